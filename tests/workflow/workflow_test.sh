#!/usr/bin/env bash
# Runs the scatter/gather workflow on the example data and checks it against
# the single-process chain on the whole file:
#   - each gathered VCF holds the same header and the same data lines
#     (as multisets: one process orders a batch by POS across chromosomes);
#   - the merged statistics report equals the single report up to the order
#     of the per-variant rows;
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
  "$alleq" checkad input=cohort.hfilter.vcf --quiet >/dev/null
  "$alleq" checkpl input=cohort.hfilter.ad.vcf --quiet >/dev/null
  "$alleq" evidence input=cohort.hfilter.ad.pl.vcf --quiet >/dev/null
  "$alleq" filter input=cohort.hfilter.ad.pl.evid.vcf --quiet >/dev/null
  "$alleq" statistics input=cohort.hfilter.ad.pl.evid.filter.vcf --quiet >/dev/null
)

run_workflow() {
  snakemake -s "$root/workflow/Snakefile" --directory "$work" --cores 2 --quiet --rerun-triggers mtime \
    --config input="$work/cohort.vcf.gz" alleq="$alleq" outdir="$1" chunk_size="$2" >"$work/snakemake.log" 2>&1 \
    || { cat "$work/snakemake.log"; fail "snakemake failed (outdir $1, chunk_size $2)"; }
}

compare_vcf() {  # gathered.vcf.gz single.vcf
  cmp <(zcat "$1" | grep '^#') <(grep '^#' "$2") || fail "$1: header differs from $2"
  cmp <(zcat "$1" | grep -v '^#' | LC_ALL=C sort) <(grep -v '^#' "$2" | LC_ALL=C sort) \
    || fail "$1: data lines differ from $2"
}

sorted_report() {  # the report with its per-variant rows sorted
  awk 'BEGIN{s=0} /^Statistics per variant$/{print; s=1; next} s==1 && /^Variant\t/{print; s=2; next}
       s==2 && $0==""{close("LC_ALL=C sort"); print; s=3; next}
       s==2{print | "LC_ALL=C sort"; next} {print}' "$1"
}

check_results() {  # outdir
  compare_vcf "$1/cohort.clean.vcf.gz" single/cohort.hfilter.ad.pl.evid.filter.vcf
  compare_vcf "$1/cohort.rejected.vcf.gz" single/cohort.hfilter.ad.pl.evid.rejected.vcf
  compare_vcf "$1/cohort.monomorphic.vcf.gz" single/cohort.hfilter.ad.pl.evid.monomorphic.vcf
  [ -s "$1/cohort.clean.vcf.gz.tbi" ] || fail "$1: gathered VCF not indexed"
  cmp <(sorted_report "$1/cohort.clean.stat.txt") <(sorted_report single/cohort.hfilter.ad.pl.evid.filter.stat.txt) \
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
