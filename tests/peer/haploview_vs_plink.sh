#!/usr/bin/env bash
# Cross-check of `alleq haploview` against plink 1.9 (`--recode`) on biallelic
# SNPs: for every sample and site the PED genotype letters must be the same.
# plink orders the two letters of a heterozygote by allele frequency and
# writes 0 for a missing allele, so each pair is compared as a set, 0 read
# as N. Sample names and marker positions must match too.
# Usage: haploview_vs_plink.sh ALLEQ_BINARY
set -euo pipefail
alleq="$1"
if ! plink=$(command -v plink1.9); then
    echo "FAIL: plink1.9 is not installed (scripts/install-deps.sh installs it)" >&2
    exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 3000 SNPs on two chromosomes x 25 samples; phased and unphased calls, both
# heterozygote orders, missing genotypes. Park-Miller steps stay exact in awk.
awk -v sites=3000 -v samples=25 'function next_random() { x = (x * 16807) % 2147483647; return x / 2147483647 }
BEGIN {
    x = 20240611
    split("A C G T", bases, " ")
    printf "##fileformat=VCFv4.2\n##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">\n"
    printf "##FORMAT=<ID=DP,Number=1,Type=Integer,Description=\"Depth\">\n"
    printf "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT"
    for (s = 1; s <= samples; s++) printf "\tS%d", s
    printf "\n"
    position = 0
    for (i = 1; i <= sites; i++) {
        chromosome = i <= sites / 2 ? "chr1" : "chr2"
        if (i == sites / 2 + 1) position = 0
        position += 1 + int(next_random() * 200)
        ref = 1 + int(next_random() * 4)
        alt = 1 + (ref + int(next_random() * 3)) % 4
        frequency = next_random()
        id = next_random() < 0.5 ? "." : "rs" i
        printf "%s\t%d\t%s\t%s\t%s\t50\tPASS\t.\tGT:DP", chromosome, position, id, bases[ref], bases[alt]
        for (s = 1; s <= samples; s++) {
            if (next_random() < 0.05) { printf "\t./.:0"; continue }
            a = next_random() < frequency ? 1 : 0
            b = next_random() < frequency ? 1 : 0
            printf "\t%d%s%d:%d", a, next_random() < 0.3 ? "|" : "/", b, 1 + int(next_random() * 30)
        }
        printf "\n"
    }
}' > "$work/snps.vcf"

"$alleq" haploview input="$work/snps.vcf" --quiet > "$work/alleq.log"
(cd "$work" && "$plink" --vcf snps.vcf --recode --allow-extra-chr --out peer > plink.log) || {
    cat "$work/plink.log" >&2
    echo "FAIL: plink1.9 could not recode the VCF" >&2
    exit 1
}

awk 'FNR == 1 { file++ }
function pair(a, b) { if (a == "0") a = "N"; if (b == "0") b = "N"; return a < b ? a b : b a }
file == 1 { ours[FNR] = $0; lines = FNR; next }
{
    if (!(FNR in ours)) { print "FAIL: plink wrote more PED lines"; bad = 1; exit }
    split(ours[FNR], mine, " ")
    if (length(mine) != NF) { print "FAIL: line " FNR ": " length(mine) " fields, plink " NF; bad = 1; exit }
    if (mine[1] != $1 || mine[2] != $2) { print "FAIL: line " FNR ": sample " mine[2] ", plink " $2; bad = 1; exit }
    for (i = 7; i < NF; i += 2) {
        compared++
        if (pair(mine[i], mine[i + 1]) != pair($i, $(i + 1))) {
            if (++wrong <= 5) print "FAIL: sample " $2 " site " (i - 5) / 2 ": " mine[i] " " mine[i + 1] ", plink " $i " " $(i + 1)
        }
    }
    seen = FNR
}
END {
    if (bad) exit 1
    if (seen != lines) { print "FAIL: " lines " PED lines, plink " seen; exit 1 }
    if (wrong) { print "FAIL: " wrong " of " compared " genotypes differ"; exit 1 }
    if (compared == 0) { print "FAIL: nothing compared"; exit 1 }
    print compared " genotypes compared: all equal"
}' "$work/snps.ped" "$work/peer.ped"

if ! cmp -s <(cut -f 4 "$work/snps.map") <(cut -f 4 "$work/peer.map"); then
    echo "FAIL: marker positions differ from plink's" >&2
    exit 1
fi
echo "$(wc -l < "$work/snps.map") marker positions equal"
