#!/usr/bin/env bash
# Cross-check of the figures of `alleq statistics report=` against vcftools
# on the same files: F, O(HOM), E(HOM) and N_SITES (--het), the missing share
# (--missing-indv), singletons per sample (--singletons) and the weighted
# F_ST of every pair of populations (--weir-fst-pop).
# Two files: the two-population fixture whose figures the unit test works
# out by hand, and a generated cohort with multi-allelic sites, haploid
# calls, calls with one allele missing and bare "." calls. Both programs
# leave multi-allelic sites out of F and keep them in F_ST, and leave every
# site with a haploid call out of both. They differ on a bare ".": alleq
# reads it as "./." (as statistics counts it), vcftools as a haploid call
# that drops its site from --het and --weir-fst-pop; so vcftools reads a
# copy of the file with every bare "." written "./.".
# Usage: report_vs_vcftools.sh ALLEQ_BINARY FIXTURES_DIR
set -euo pipefail
alleq="$1"
fixtures="$2"
if ! command -v vcftools > /dev/null; then
    echo "FAIL: vcftools is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 80 samples: P1, P2, P3 of 25 each, 5 in no population; 1500 sites, one in
# ten with two ALT alleles, one in twenty with a haploid call.
awk -v sites=1500 -v samples=80 'function next_random() { x = (x * 16807) % 2147483647; return x / 2147483647 }
BEGIN {
    x = 4242
    printf "##fileformat=VCFv4.2\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    printf "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT"
    for (s = 1; s <= samples; s++) printf "\tS%d", s
    printf "\n"
    for (i = 1; i <= sites; i++) {
        multi = next_random() < 0.1
        haploid = next_random() < 0.05
        printf "chr1\t%d\t.\tA\t%s\t50\tPASS\t.\tGT", i * 10, multi ? "C,G" : "C"
        # Rare alleles most often, as in real cohorts; each population its own shift.
        base = next_random() ^ 3
        for (s = 1; s <= samples; s++) {
            population = s <= 75 ? int((s - 1) / 25) : 3
            frequency = base * (1 + population) / 2
            if (frequency > 1) frequency = 1
            roll = next_random()
            if (roll < 0.03) { printf "\t./."; continue }
            if (roll < 0.04) { printf "\t."; continue }
            if (roll < 0.05) { printf "\t./%d", next_random() < frequency; continue }
            a = next_random() < frequency ? (multi && next_random() < 0.5 ? 2 : 1) : 0
            if (haploid && s == 3) { printf "\t%d", a; continue }
            b = next_random() < frequency ? (multi && next_random() < 0.5 ? 2 : 1) : 0
            printf "\t%d%s%d", a, next_random() < 0.3 ? "|" : "/", b
        }
        printf "\n"
    }
}' > "$work/cohort.vcf"
for s in $(seq 1 75); do echo "S$s,P$(( (s - 1) / 25 + 1 ))"; done > "$work/cohort.pop.txt"
cp "$fixtures/report/two_populations.vcf" "$fixtures/report/two_populations.pop.txt" "$work/"

failures=0
compare() {  # name pop-file
    local name="$1" pops="$2"
    (cd "$work" && "$alleq" statistics input="$name.vcf" pop="$pops" report="$name.html" --quiet > /dev/null)
    awk 'BEGIN { OFS = "\t" } /^#/ { print; next } { for (i = 10; i <= NF; i++) if ($i == ".") $i = "./."; print }' \
        "$work/$name.vcf" > "$work/$name.peer.vcf"
    (cd "$work" && vcftools --vcf "$name.peer.vcf" --het --out "$name" > "$name.log" 2>&1 &&
        vcftools --vcf "$name.peer.vcf" --missing-indv --out "$name" >> "$name.log" 2>&1 &&
        vcftools --vcf "$name.peer.vcf" --singletons --out "$name" >> "$name.log" 2>&1) || {
        cat "$work/$name.log" >&2
        echo "FAIL: vcftools could not read $name" >&2
        exit 1
    }
    # Per sample: --het, --missing-indv and --singletons against the TSV.
    if ! awk -F '\t' -v name="$name" 'FILENAME ~ /samples.tsv$/ { if (FNR > 1) { het[$1] = $9; o[$1] = $10; e[$1] = $11; n[$1] = $12; f[$1] = $13; miss[$1] = $7; single[$1] = $14; samples++ } next }
        FILENAME ~ /\.het$/ { if (FNR > 1) { seen_het++
              if (o[$1] != $2 || n[$1] != $4) { print "FAIL: " name " " $1 ": O(HOM) " o[$1] ", N_SITES " n[$1] "; vcftools " $2 ", " $4; bad++ }
              if ((e[$1] - $3) ^ 2 > 0.0501 ^ 2) { print "FAIL: " name " " $1 ": E(HOM) " e[$1] ", vcftools " $3; bad++ }
              if (($5 == "nan" || $5 == "-nan") != (f[$1] == "NA") || (f[$1] != "NA" && (f[$1] - $5) ^ 2 > 1e-8)) { print "FAIL: " name " " $1 ": F " f[$1] ", vcftools " $5; bad++ }
              compared++ } next }
        FILENAME ~ /\.imiss$/ { if (FNR > 1) { seen_miss++; if ((miss[$1] - $5) ^ 2 > 1e-8) { print "FAIL: " name " " $1 ": missing " miss[$1] ", vcftools " $5; bad++ } compared++ } next }
        FILENAME ~ /\.singletons$/ { if (FNR > 1 && $3 == "S") peer_single[$5]++; next }
        END {
            for (s in single) { compared++; if (single[s] != peer_single[s] + 0) { print "FAIL: " name " " s ": singletons " single[s] ", vcftools " peer_single[s] + 0; bad++ } }
            if (seen_het != samples || seen_miss != samples) { print "FAIL: " name ": " samples " samples, vcftools " seen_het " and " seen_miss; bad++ }
            if (bad) exit 1
            print name ": " compared " figures of " samples " samples equal to vcftools"
        }' "$work/$name.samples.tsv" "$work/$name.het" "$work/$name.imiss" "$work/$name.singletons"; then
        failures=$((failures + 1))
    fi
    # Every pair of populations: the weighted F_ST of --weir-fst-pop.
    while IFS=$'\t' read -r first second sites fst; do
        [ "$first" = population1 ] && continue
        awk -F, -v p="$first" '$2 == p { print $1 }' "$work/$pops" > "$work/first.txt"
        awk -F, -v p="$second" '$2 == p { print $1 }' "$work/$pops" > "$work/second.txt"
        peer=$(cd "$work" && vcftools --vcf "$name.peer.vcf" --weir-fst-pop first.txt --weir-fst-pop second.txt \
                   --out pair 2>&1 | awk '/weighted Fst estimate/ { print $NF }')
        if awk -v a="$fst" -v b="$peer" 'BEGIN { exit !((a - b) ^ 2 <= 1e-8) }'; then
            echo "$name: F_ST $first / $second $fst, vcftools $peer"
        else
            echo "FAIL: $name: F_ST $first / $second $fst, vcftools $peer"
            failures=$((failures + 1))
        fi
    done < "$work/$name.fst.tsv"
}

compare two_populations two_populations.pop.txt
compare cohort cohort.pop.txt
[ "$failures" -eq 0 ] || exit 1
