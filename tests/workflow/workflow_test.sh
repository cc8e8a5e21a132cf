#!/usr/bin/env bash
# Runs the scatter/gather workflow on the example data and checks it against
# the single-process chain on the whole file:
#   - each gathered VCF holds the same header and the same data lines, in
#     the same order;
#   - the merged statistics report equals the single report;
#   - after one region's output is deleted, a rerun recomputes that region only.
# usage: workflow_test.sh ALLEQ_BINARY REPOSITORY_ROOT
set -euo pipefail
alleq=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
work=$(mktemp -d -t alleq-workflow.XXXXXX)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

# A cohort of three chromosomes: the example calls, with chr2 copied as chr3.
{
  grep '^##' "$root/examples/calls.vcf" | grep -v '^##contig'
  printf '##contig=<ID=chr1,length=100000>\n##contig=<ID=chr2,length=200000>\n##contig=<ID=chr3,length=200000>\n'
  grep '^#C' "$root/examples/calls.vcf"
  grep -v '^#' "$root/examples/calls.vcf"
  grep -v '^#' "$root/examples/calls.vcf" | awk -F'\t' -v OFS='\t' '$1=="chr2" {$1="chr3"; print}'
} > cohort.vcf
bgzip -c cohort.vcf > cohort.vcf.gz
tabix -p vcf cohort.vcf.gz

# The single-process chain on the whole file.
mkdir single && cp cohort.vcf single/
(
  cd single
  "$alleq" hfilter input=cohort.vcf --quiet >/dev/null
  "$alleq" filter input=cohort.hfilter.vcf tag=PASS --quiet >/dev/null
  "$alleq" checkad input=cohort.hfilter.filter.vcf --quiet >/dev/null
  "$alleq" checkpl input=cohort.hfilter.filter.ad.vcf --quiet >/dev/null
  "$alleq" evidence input=cohort.hfilter.filter.ad.pl.vcf --quiet >/dev/null
  "$alleq" filter input=cohort.hfilter.filter.ad.pl.evid.vcf --quiet >/dev/null
  "$alleq" statistics input=cohort.hfilter.filter.ad.pl.evid.filter.vcf --quiet >/dev/null
)

run_workflow() {
  snakemake -s "$root/workflow/Snakefile" --directory "$work" --cores 2 --quiet --rerun-triggers mtime \
    --config input="$work/cohort.vcf.gz" alleq="$alleq" outdir="$1" chunk_size="$2" >"$work/snakemake.log" 2>&1 \
    || { cat "$work/snakemake.log"; fail "snakemake failed (outdir $1, chunk_size $2)"; }
}

compare_vcf() {  # gathered.vcf.gz single.vcf
  cmp <(zcat "$1") "$2" || fail "$1 differs from $2"
}

check_results() {  # outdir
  compare_vcf "$1/cohort.clean.vcf.gz" single/cohort.hfilter.filter.ad.pl.evid.filter.vcf
  compare_vcf "$1/cohort.rejected.vcf.gz" single/cohort.hfilter.filter.ad.pl.evid.rejected.vcf
  compare_vcf "$1/cohort.monomorphic.vcf.gz" single/cohort.hfilter.filter.ad.pl.evid.monomorphic.vcf
  [ -s "$1/cohort.clean.vcf.gz.tbi" ] || fail "$1: gathered VCF not indexed"
  cmp "$1/cohort.clean.stat.txt" single/cohort.hfilter.filter.ad.pl.evid.filter.stat.txt \
    || fail "$1: merged statistics differ"
}

# One region per chromosome, then chunks of 50 kb: 2 + 4 + 4, some of them empty.
run_workflow per-chromosome 0
check_results per-chromosome
run_workflow chunked 50000
check_results chunked
regions=$(ls chunked/regions | wc -l)
[ "$regions" -eq 10 ] || fail "expected 10 chunks, got $regions"

# Deleting one region's outputs recomputes that region only (and the gathers).
touch -d 1999-01-01 cohort.vcf.gz cohort.vcf.gz.tbi
find chunked/regions -type f -exec touch -d 2000-01-01 {} +
victim=$(ls chunked/regions | sed -n 2p)
rm -r chunked/regions/"$victim"
run_workflow chunked 50000
changed=$(find chunked/regions -type f -newermt '2000-01-02' | cut -d/ -f3 | sort -u)
[ "$changed" = "$victim" ] || fail "rerun touched regions: $(echo $changed)"
check_results chunked

echo "workflow: 1 passed, 0 failed"
