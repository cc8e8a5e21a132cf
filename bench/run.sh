#!/usr/bin/env bash
# Times alleq commands against the peer tools doing the same job.
#
#   bash bench/run.sh [--runs N] [--large] [--no-install] [COMMAND ...]
#
# COMMAND: filter hfilter checkad checkpl evidence statistics haploview
# arlequin genepop fasta transcript split (default: all of them). A command
# whose implementation is still a stub is reported as such and skipped.
#
# --runs N      timed runs per tool (default 5), after one untimed warm-up run
# --large       also the memory runs of checkad, checkpl and statistics on
#               1,000,000 variants x 100 samples (a 2.6 GB file, one run each)
# --no-install  do not install missing tools
#
# Environment: BUILD (build folder, default build), JOBS (build jobs),
# BENCH_DATA (data folder, default bench/data), ALLEQ_REVISION (the revision
# to print when the tree is not a git checkout).
# Data is made once in bench/data/ (seeded, git-ignored) and remade when the
# generator changes; results go to bench/results/ (git-ignored).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/.." && pwd)"
build="${BUILD:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"
data="${BENCH_DATA:-$here/data}"
results="$here/results"
runs=5
warmup=1
large=0
install=1
all=(filter hfilter checkad checkpl evidence statistics haploview arlequin genepop fasta transcript split)
wanted=()

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --large) large=1; shift ;;
    --no-install) install=0; shift ;;
    -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) wanted+=("$1"); shift ;;
  esac
done
[ ${#wanted[@]} -eq 0 ] && wanted=("${all[@]}")
for c in "${wanted[@]}"; do
  [[ " ${all[*]} " == *" $c "* ]] || { echo "unknown command: $c (one of: ${all[*]})" >&2; exit 2; }
done

# ---------------------------------------------------------------- tools
# Bench-only tools; make test never needs them.
bench_packages=(bcftools tabix vcftools plink1.9 time libbenchmark-dev libboost-dev)
if [ "$install" -eq 1 ]; then
  missing=()
  for p in "${bench_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing bench tools: ${missing[*]}"
    SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
fi

# ---------------------------------------------------------------- build
[ -f "$build/CMakeCache.txt" ] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
targets=(alleq bench_gen_vcf)
[[ " ${wanted[*]} " == *" split "* ]] && targets+=(bench_split)
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null
alleq="$build/alleq"
gen="$build/bench/bench_gen_vcf"

# ---------------------------------------------------------------- data
mkdir -p "$data" "$results"
make_data() {  # make_data FILE generator-args...: made again when the arguments or the generator change
  local file="$1"; shift
  local stamp; stamp="$(sha1sum < "$here/gen_vcf.cpp" | cut -c1-40) $*"
  if [ ! -s "$file" ] || [ "$(cat "$file.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "Making $(basename "$file") ..."
    "$gen" "$@"
    echo "$stamp" > "$file.stamp"
  fi
}
calls="$data/calls_100k_100.vcf"
make_data "$calls" calls -o "$calls" --variants 100000 --samples 100 --seed 7
phased="$data/phased_10k_20.vcf"
reference="$data/reference_1m.fa"
make_data "$phased" phased -o "$phased" --reference "$reference" --variants 10000 --samples 20 --length 1000000 --seed 11
if [ ! -s "$phased.gz.tbi" ] || [ "$phased" -nt "$phased.gz.tbi" ]; then  # the peer of fasta reads it indexed
  bgzip -c "$phased" > "$phased.gz" && tabix -f -p vcf "$phased.gz"
fi
# 20 segments of 5 kb, spread over the reference (1-based, inclusive)
segments="$data/segments_20.bed"
for i in $(seq 0 19); do echo -e "chr1\t$((i * 49000 + 1001))\t$((i * 49000 + 6000))"; done > "$segments"
# four populations of 25 samples
populations="$data/populations_100.txt"
for i in $(seq 1 100); do printf 'S%04d,pop%d\n' "$i" $(((i - 1) % 4 + 1)); done > "$populations"
if [ "$large" -eq 1 ]; then
  calls_large="$data/calls_1m_100.vcf"
  make_data "$calls_large" calls -o "$calls_large" --variants 1000000 --samples 100 --seed 7
fi
consensus="$data/consensus.sh"  # the peer of fasta: one consensus run per sample and haplotype
{
  echo "set -e; : > \"\$1\""
  for s in $(bcftools query -l "$phased.gz"); do
    for h in 1 2; do
      echo "bcftools consensus -s $s -H $h -f '$reference' '$phased.gz' 2>/dev/null >> \"\$1\""
    done
  done
} > "$consensus"

stamp="$(date -u +%Y%m%d-%H%M%S)"
out="$results/$stamp"
mkdir -p "$out/files"
summary="$out/summary.md"

# ---------------------------------------------------------------- timing
# measure LABEL COMMAND: one warm-up run, then $runs timed runs; sets
# last_median (seconds) and last_memory (peak resident set, KB, largest run).
measure() {
  local label="$1" cmd="$2" times=() peak=0 t0 t1 kb
  cd "$out/files"
  if [ "$warmup" -eq 1 ] && ! bash -c "$cmd" >/dev/null 2>"$out/stderr.txt"; then
    echo "  $label: failed: $(tail -n 2 "$out/stderr.txt" | tr '\n' ' ')"
    last_median=""; last_memory=""
    return
  fi
  for _ in $(seq 1 "$runs"); do
    t0=$(date +%s%N)
    if ! /usr/bin/time -f %M -o "$out/mem.txt" bash -c "$cmd" >/dev/null 2>"$out/stderr.txt"; then
      echo "  $label: failed: $(grep -v 'exited with non-zero' "$out/stderr.txt" | tail -n 2 | tr '\n' ' ')"
      last_median=""; last_memory=""
      return
    fi
    t1=$(date +%s%N)
    times+=("$(( (t1 - t0) / 1000 ))")
    kb=$(tail -n 1 "$out/mem.txt")
    [ "$kb" -gt "$peak" ] && peak=$kb
  done
  last_median=$(printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.3f", m / 1e6}')
  last_memory=$peak
}

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

echo "| command | data | alleq median | alleq peak RSS | peer | peer median | alleq / peer | peer peak RSS |" > "$summary"
echo "|---|---|---|---|---|---|---|---|" >> "$summary"

# bench NAME DATA-LABEL ALLEQ-COMMAND [PEER-LABEL PEER-COMMAND]...
bench() {
  local name="$1" dlabel="$2" acmd="$3"; shift 3
  printf '\n== %s (%s)\n' "$name" "$dlabel"
  measure "alleq $name" "$acmd"
  local a_med="$last_median" a_mem="$last_memory"
  [ -n "$a_med" ] || { echo "| $name | $dlabel | failed | | | | | |" >> "$summary"; return; }
  printf '  %-44s median %8.3f s   peak %8s MB\n' "alleq $name" "$a_med" "$(mb "$a_mem")"
  if [ $# -eq 0 ]; then
    echo "| $name | $dlabel | $a_med s | $(mb "$a_mem") MB | (none) | | | |" >> "$summary"
  fi
  while [ $# -ge 2 ]; do
    local plabel="$1" pcmd="$2"; shift 2
    measure "$plabel" "$pcmd"
    if [ -z "$last_median" ]; then
      echo "| $name | $dlabel | $a_med s | $(mb "$a_mem") MB | $plabel | failed | | |" >> "$summary"
      continue
    fi
    local ratio; ratio=$(awk -v a="$a_med" -v p="$last_median" 'BEGIN { printf "%.2f", (p > 0) ? a / p : 0 }')
    printf '  %-44s median %8.3f s   peak %8s MB   alleq/peer %s\n' "$plabel" "$last_median" "$(mb "$last_memory")" "$ratio"
    echo "| $name | $dlabel | $a_med s | $(mb "$a_mem") MB | \`$plabel\` | $last_median s | $ratio | $(mb "$last_memory") MB |" >> "$summary"
  done
}

# is_stub COMMAND: the build still says the command is not available.
ex="$root/examples"
is_stub() {
  local probe="$out/probe" args text
  rm -rf "$probe" && mkdir -p "$probe"
  cp "$ex"/calls.vcf "$ex"/phased.vcf "$ex"/reference.fa "$ex"/segments.bed "$probe"/  # some outputs land beside the input
  case "$1" in
    fasta) args="input=$probe/phased.vcf reference=$probe/reference.fa output=$probe/x.fas" ;;
    transcript) args="input=$probe/phased.vcf reference=$probe/reference.fa bed=$probe/segments.bed output=$probe/x.fas" ;;
    *) args="input=$probe/calls.vcf output=$probe/x.out" ;;
  esac
  # shellcheck disable=SC2086
  text="$("$alleq" "$1" $args 2>&1 || true)"
  [[ "$text" == *"is not available"* ]]
}

revision() {  # the commit built, marked when the tree differs from it
  local rev
  rev=$(git -C "$root" rev-parse --short HEAD 2>/dev/null) || { echo "(not a git checkout)"; return; }
  git -C "$root" diff --quiet HEAD 2>/dev/null && echo "$rev" || echo "$rev + uncommitted changes"
}

hf_expr='QD<2 || FS>60 || SOR>3 || MQ<40 || MQRankSum<-2.5 || MQRankSum>2.5 || ReadPosRankSum<-1 || ReadPosRankSum>3.5'
plink_cmd() { echo "plink1.9 --vcf '$1' --recode --allow-extra-chr --out plink_out"; }

{
  echo "alleq benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo) RAM"
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "alleq ${ALLEQ_REVISION:-$(revision)}; $(bcftools --version | head -1); $(vcftools --version 2>&1 | head -1); $(plink1.9 --version 2>&1 | head -1)"
  echo "runs per tool: $runs (median wall time; peak RSS of the largest run)"
} | tee "$out/machine.txt"

for c in "${wanted[@]}"; do
  if [ "$c" = split ]; then
    printf '\n== split (micro-benchmark)\n'
    if [ -x "$build/bench/bench_split" ]; then
      "$build/bench/bench_split" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
        2>/dev/null | tee "$out/split.txt" | grep -E '_median|Benchmark|^-'
    else
      echo "  bench_split not built (Google Benchmark missing)"
    fi
    continue
  fi
  if is_stub "$c"; then
    printf '\n== %s: not implemented in this build (stub), skipped\n' "$c"
    echo "| $c | | stub | | | | | |" >> "$summary"
    continue
  fi
  o="$out/files"
  case "$c" in
    filter)
      bench filter "100k x 100" "'$alleq' filter input='$calls' output=$o/a.vcf tag=PASS,. --quiet" \
        "bcftools view -f PASS,." "bcftools view --no-version -f PASS,. '$calls' -o $o/p.vcf" \
        "cp" "cp '$calls' $o/c.vcf" ;;
    hfilter)
      bench hfilter "100k x 100" "'$alleq' hfilter input='$calls' output=$o/a.vcf --quiet" \
        "bcftools filter -s LowQual -e ..." "bcftools filter --no-version -s LowQual -e '$hf_expr' '$calls' -o $o/p.vcf" \
        "cp" "cp '$calls' $o/c.vcf" ;;
    checkad)
      bench checkad "100k x 100" "'$alleq' checkad input='$calls' output=$o/a.vcf --quiet" \
        "bcftools +setGT (hom & DP<8)" "bcftools +setGT --no-version '$calls' -o $o/p.vcf -- -t q -n . -i 'GT=\"hom\" & FMT/DP<8'" ;;
    checkpl)
      bench checkpl "100k x 100" "'$alleq' checkpl input='$calls' output=$o/a.vcf --quiet" \
        "bcftools +setGT (GQ<20)" "bcftools +setGT --no-version '$calls' -o $o/p.vcf -- -t q -n . -i 'FMT/GQ<20'" ;;
    evidence)
      bench evidence "100k x 100" "'$alleq' evidence input='$calls' output=$o/a.vcf --quiet" \
        "bcftools +fill-tags AC,AN,AF,F_MISSING" "bcftools +fill-tags --no-version '$calls' -o $o/p.vcf -- -t AC,AN,AF,F_MISSING" ;;
    statistics)
      bench statistics "100k x 100" "'$alleq' statistics input='$calls' output=$o/a.txt --quiet" \
        "vcftools --missing-indv" "vcftools --vcf '$calls' --missing-indv --out $o/vcftools" \
        "bcftools stats -s -" "bcftools stats -s - '$calls' > $o/p.txt" ;;
    haploview|arlequin|genepop)
      pop=""; [ "$c" != haploview ] && pop="pop=$populations"
      bench "$c" "100k x 100" "'$alleq' $c input='$calls' output=$o/a.out $pop --quiet" \
        "plink1.9 --recode" "$(plink_cmd "$calls")" ;;
    fasta)
      bench fasta "10k x 20 phased, 1 Mb" "'$alleq' fasta input='$phased' reference='$reference' output=$o/a.fas --quiet" \
        "bcftools consensus x 40" "bash '$consensus' $o/p.fas" ;;
    transcript)
      bench transcript "10k x 20 phased, 20 segments" \
        "'$alleq' transcript input='$phased' reference='$reference' bed='$segments' output=$o/a.fas --quiet" ;;
  esac
  rm -f "$o"/* "$data"/*.map
done

if [ "$large" -eq 1 ]; then
  saved_runs=$runs; runs=1; warmup=0
  for c in checkad checkpl statistics; do
    if is_stub "$c"; then printf '\n== %s (1M x 100): stub, skipped\n' "$c"; continue; fi
    ext=vcf; [ "$c" = statistics ] && ext=txt
    bench "$c" "1M x 100" "'$alleq' $c input='$calls_large' output=$out/files/a.$ext --quiet"
    rm -f "$out/files"/*
  done
  runs=$saved_runs; warmup=1
fi

rm -rf "$out/files" "$out/probe"
printf '\nSummary (also in %s):\n\n' "$summary"
cat "$summary"
