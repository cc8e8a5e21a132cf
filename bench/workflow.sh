#!/usr/bin/env bash
# Times the scatter/gather workflow against the single-process clean (and the
# chain of seven commands) on the same bgzipped, indexed cohort (default
# 1,000,000 variants x 100 samples over 10 chromosomes), and one region's job
# on the whole file against the same job on a file holding only that region.
# Run by hand: bash bench/workflow.sh
#   VARIANTS=200000 CORES=2 bash bench/workflow.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build}
variants=${VARIANTS:-1000000}
samples=${SAMPLES:-100}
cores=${CORES:-2}
data=$root/bench/data/workflow-$variants-$samples
mkdir -p "$data"
cd "$data"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "$cores" --target alleq bench_gen_vcf >/dev/null
alleq=$build/alleq

if [ ! -s cohort.vcf.gz.tbi ]; then
  "$build/bench/bench_gen_vcf" calls -o cohort.vcf --variants "$variants" --samples "$samples" --chromosomes 10 --seed 11
  bgzip -f -@ "$cores" cohort.vcf
  tabix -f -p vcf cohort.vcf.gz
fi

seconds() { /usr/bin/time -f %e -o time.txt "$@" >/dev/null 2>&1; cat time.txt; }

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"

rm -rf single && mkdir single
chain() {
  cd single
  "$alleq" hfilter input=../cohort.vcf.gz output=c.hfilter.vcf threads="$cores" --quiet
  "$alleq" filter input=c.hfilter.vcf tag=PASS threads="$cores" --quiet
  "$alleq" checkad input=c.hfilter.filter.vcf threads="$cores" --quiet
  "$alleq" checkpl input=c.hfilter.filter.ad.vcf threads="$cores" --quiet
  "$alleq" evidence input=c.hfilter.filter.ad.pl.vcf threads="$cores" --quiet
  "$alleq" filter input=c.hfilter.filter.ad.pl.evid.vcf threads="$cores" --quiet
  "$alleq" statistics input=c.hfilter.filter.ad.pl.evid.filter.vcf threads="$cores" --quiet
}
export -f chain
export alleq cores
single=$(seconds bash -c chain)
echo "single-process chain of seven commands: $single s"
rm -rf single && mkdir single
clean=$(seconds "$alleq" clean input=cohort.vcf.gz output=single/c.clean.vcf report=none threads="$cores" --quiet)
echo "single-process clean: $clean s"

rm -rf results .snakemake
workflow=$(seconds snakemake -s "$root/workflow/Snakefile" --directory "$data" --cores "$cores" \
  --config input="$data/cohort.vcf.gz" alleq="$alleq" outdir=results chunk_size=0 threads=1)
echo "workflow, --cores $cores, one region per chromosome: $workflow s (ratio to clean $(awk -v w="$workflow" -v s="$clean" 'BEGIN{printf "%.2f", w/s}'))"

# One region's job: on the whole indexed file, and on a file of that region only.
tabix -h cohort.vcf.gz chr5 | bgzip > chr5.vcf.gz && tabix -f -p vcf chr5.vcf.gz
whole=$(seconds "$alleq" hfilter input=cohort.vcf.gz output=whole.vcf chr=chr5 --quiet)
alone=$(seconds "$alleq" hfilter input=chr5.vcf.gz output=alone.vcf chr=chr5 --quiet)
echo "hfilter chr=chr5: $whole s on the 10-chromosome file, $alone s on a file of chr5 alone"
