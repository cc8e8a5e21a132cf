#!/usr/bin/env bash
# Real files through the real binary: a GATK-like cohort VCF on three
# chromosomes (FILTER and INFO declarations, multi-allelic sites, indels,
# GT-only and GT:AD:DP sites beside full GT:AD:DP:GQ:PL ones, a haploid
# call) and an unsorted copy of it.
#   - every VCF the checking tools write is read by bcftools without a word
#     on standard error, splits with bcftools norm -m -any, and bgzip + tabix
#     index it;
#   - every record of the input is written, in input order (evidence: its
#     three files together), also when batches cross chromosomes;
#   - the region window, with and without chr=, on sorted and unsorted input;
#   - the README's BCF pipe into bgzip and tabix, as written.
#   tests/realfiles/run.sh ALLEQ_BINARY
set -uo pipefail

alleq=${1:?path to the alleq binary}
alleq=$(cd "$(dirname "$alleq")" && pwd)/$(basename "$alleq")
fixtures=$(cd "$(dirname "$0")/../cli/fixtures/real" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 2
cp "$fixtures"/cohort.vcf "$fixtures"/shuffled.vcf .

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# same NAME EXPECTED ACTUAL: whole texts compared
same() { [ "$2" == "$3" ] || fail "$1"$'\n'"  expected: $2"$'\n'"  actual:   $3"; }

records() { grep -v '^#' "$1" | cut -f1,2 | tr '\t' ':' | tr '\n' ' '; }
input_records=$(records cohort.vcf)

# ---- bcftools and tabix accept every VCF written ---------------------------
accepted() {  # accepted FILE
    local file=$1 err
    err=$(bcftools view "$file" 2>&1 >/dev/null)
    same "bcftools view $file: standard error" "" "$err"
    err=$(bcftools norm -m -any "$file" -o /dev/null 2>&1 | grep -v '^Lines ')
    same "bcftools norm -m -any $file: standard error" "" "$err"
    cp "$file" "$file.copy.vcf"
    err=$({ bgzip -f "$file.copy.vcf" && tabix -p vcf "$file.copy.vcf.gz"; } 2>&1) || fail "bgzip + tabix $file: $err"
    same "bgzip + tabix $file: standard error" "" "$err"
}

run() {  # run WORDS...: status 0 or 1, nothing on standard error
    local err
    err=$("$alleq" "$@" --quiet 2>&1 >/dev/null)
    local status=$?
    [ $status -le 1 ] || fail "alleq $*: status $status"
    same "alleq $*: standard error" "" "$err"
}

run hfilter input=cohort.vcf output=hf.vcf
run checkad input=cohort.vcf output=ad.vcf
run checkpl input=cohort.vcf output=pl.vcf
run evidence input=cohort.vcf output=ev.vcf
run evidence input=cohort.vcf output=evi.vcf --info
run filter input=cohort.vcf output=kept.vcf tag=PASS,.
for file in hf.vcf ad.vcf pl.vcf ev.vcf ev.rejected.vcf ev.monomorphic.vcf evi.vcf kept.vcf; do
    accepted "$file"
done

# ---- every record, in input order --------------------------------------------
for file in hf.vcf ad.vcf pl.vcf; do same "$file: records" "$input_records" "$(records $file)"; done
# evidence: each file in input order, the three together the input's records.
together=$(cat ev.vcf ev.rejected.vcf ev.monomorphic.vcf | grep -v '^#' | cut -f1,2 | tr '\t' ':')
for file in ev.vcf ev.rejected.vcf ev.monomorphic.vcf; do
    mine=$(records "$file")
    in_order=$(for record in $input_records; do [[ " $mine " == *" $record "* ]] && printf '%s ' "$record"; done)
    same "$file: input order" "$in_order" "$mine"
done
same "evidence: records of the three files" "$(echo $input_records | tr ' ' '\n' | sort)" "$(echo "$together" | sort)"

# evidence beside a compressed output: its side files are compressed too,
# and hold what the plain run's do.
run evidence input=cohort.vcf output=evz.vcf.gz
for kind in "" .rejected .monomorphic; do
    err=$(tabix -f -p vcf evz$kind.vcf.gz 2>&1) || fail "tabix evz$kind.vcf.gz: $err"
    # The lines naming each run's command differ: left out.
    cmp -s <(bgzip -dc evz$kind.vcf.gz | grep -v '^##alleq_') <(grep -v '^##alleq_' ev$kind.vcf) \
        || fail "evz$kind.vcf.gz differs from ev$kind.vcf"
done

# evidence's summary counts the lines of its files.
summary=$("$alleq" evidence input=cohort.vcf output=count.vcf | tr '\r' '\n')
count() { echo "$summary" | grep "^  $1 *:" | sed 's/.*: //' | tr -d ' '; }
data_lines() { grep -v '^#' "$1" | wc -l | tr -d ' '; }
with_filter() { grep -v '^#' count.vcf | cut -f7 | grep -cx "$1"; }
same "evidence summary: PASS" "$(with_filter PASS)" "$(count 'Variants annotated with PASS')"
same "evidence summary: WARN" "$(with_filter WARN)" "$(count 'Variants annotated with WARN')"
same "evidence summary: MISS" "$(with_filter MISS)" "$(count 'Variants annotated with MISS')"
same "evidence summary: monomorphic" "$(data_lines count.monomorphic.vcf)" \
    "$(count 'Monomorphic for reference (removed)')"
same "evidence summary: rejected" "$(data_lines count.rejected.vcf)" "$(count 'Rejected variants (removed)')"

# Batches of two variants, two workers: the same files as one batch.
for command in checkad checkpl evidence; do
    run $command input=cohort.vcf output=small.vcf buffer=2 threads=2 --no-version
    run $command input=cohort.vcf output=large.vcf buffer=1000 threads=1 --no-version
    for suffix in vcf vcf.log rejected.vcf monomorphic.vcf; do
        [ -e large.$suffix ] || continue
        cmp -s small.$suffix large.$suffix || fail "$command: buffer=2 and buffer=1000 differ in *.$suffix"
    done
    rm -f small.* large.*
done

# ---- the region window ---------------------------------------------------------
region() {  # region FILE WORDS... -> kept records
    "$alleq" filter input="$1" output=region.vcf tag=PASS,.,LowQual,VQSRTrancheSNP99.00to99.90 "${@:2}" --quiet >/dev/null
    records region.vcf
}
while IFS='|' read -r file words expected; do
    same "region $file $words" "$expected" "$(region $file $words)"
done <<'TABLE'
cohort.vcf|start=5000 end=12000|chr1:5689 chr1:9631 chr1:11623 chr2:6141 chr2:7580 chr2:9967 chr3:6919 chr3:10468 
shuffled.vcf|start=5000 end=12000|chr3:10468 chr3:6919 chr2:9967 chr1:11623 chr2:6141 chr2:7580 chr1:9631 chr1:5689 
cohort.vcf|end=9000|chr1:1376 chr1:1908 chr1:3137 chr1:5689 chr2:3228 chr2:6141 chr2:7580 chr3:3192 chr3:6919 
shuffled.vcf|end=9000|chr3:6919 chr1:1908 chr3:3192 chr2:3228 chr2:6141 chr2:7580 chr1:1376 chr1:3137 chr1:5689 
cohort.vcf|chr=chr2 start=5000 end=12000|chr2:6141 chr2:7580 chr2:9967 
cohort.vcf|chr=chr3 end=9000|chr3:3192 chr3:6919 
shuffled.vcf|chr=chr2 start=5000|chr2:12770 chr2:19219 chr2:18224 chr2:13109 chr2:9967 chr2:6141 chr2:7580 chr2:15846 
TABLE

# ---- the README's pipe, as written ------------------------------------------------
bcftools view -Ob -o x.bcf cohort.vcf 2>/dev/null || fail "bcftools view -Ob cohort.vcf"
err=$({ bcftools view -Ou x.bcf | "$alleq" filter input=- output=- tag=PASS | bgzip > y.vcf.gz && tabix -p vcf y.vcf.gz; } 2>&1 >/dev/null)
[ $? -eq 0 ] || fail "the README's pipe: $err"
same "the README's pipe: PASS records" "$(bcftools view -H -f PASS cohort.vcf | cut -f1,2 | tr '\t' ':' | tr '\n' ' ')" \
    "$(bcftools view -H y.vcf.gz | cut -f1,2 | tr '\t' ':' | tr '\n' ' ')"
same "the README's pipe: index" "yes" "$([ -s y.vcf.gz.tbi ] && echo yes)"

echo "real files: $failures failed"
[ $failures -eq 0 ]
