#!/usr/bin/env bash
# Times alleq commands against the peer tools doing the same job.
#
#   bash bench/run.sh [--runs N] [--large] [--wide] [--threads] [--memory] [--bcf]
#                     [--report] [--all] [--no-base] [--scale F] [--no-install] [COMMAND ...]
#
# COMMAND: filter hfilter checkad checkpl evidence statistics haploview
# arlequin genepop fasta transcript split (default: all of them). Every part
# runs the chosen commands it covers. A command whose implementation is still
# a stub is reported as such and skipped.
#
# Without options: the base runs, every command on 100,000 variants x 100
# samples (fasta and transcript on 10,000 phased variants x 20 samples),
# alleq against its peers, median wall time and ratio alleq / peer.
#
# --runs N      timed runs per tool (default 5), after one untimed warm-up run
# --large       also the memory runs of checkad, checkpl and statistics on
#               1,000,000 variants x 100 samples (a 2.6 GB file, one run each)
# --wide        also the wide case, 20,000 variants x 2,504 samples (1.2 GB,
#               FORMAT GT:AD:DP:GQ:PL): filter and hfilter against cp, checkad
#               and checkpl against bcftools +setGT, evidence against
#               +fill-tags, statistics against vcftools --missing-indv,
#               haploview, arlequin and genepop against plink1.9 --recode
# --threads     also checkad, checkpl, evidence and statistics on the
#               1,000,000 x 100 file with threads=1 and threads=2, N runs of
#               each taken in turn: wall, user and system time, threads=2 /
#               threads=1; outputs are real files in bench/results/<date>/files
# --memory      also peak memory, one run each: statistics, checkad,
#               haploview, arlequin and genepop on 100k, 1M and 2M variants
#               x 100 samples (the 2M file is 5.2 GB); haploview, arlequin and
#               genepop on a GT-only panel of 200,000 variants x 2,504 samples
#               (2 GB); transcript against fasta for the same output (BED
#               segments tiling the window fasta writes), on the 1 Mb phased
#               file and on a 5 Mb one of 50,000 variants x 50 samples
# --bcf         also filter and hfilter reading the 100k x 100 file as BCF
#               (made once with bcftools view -Ob) against bcftools view of
#               it, every VCF to /dev/null (hfilter's through standard output,
#               so that its log lands in bench/results, not in /dev)
# --report      also statistics with report= (and pop=) against the same run
#               without it, on the 100k x 100 file (4 populations) and on
#               20,000 variants x 2,504 samples (26 populations), N pairs
#               taken in turn: medians, the spread, report / plain
# --cores       also each command on 1,000,000 x 100 and 20,000 x 2,504 with
#               both cores against the same run pinned to one (taskset -c 0),
#               threads=1 both, N pairs taken in turn, outputs on tmpfs
#               (BENCH_TMPFS, default /dev/shm) and removed before each run
#               (outside the timing); with the peers the issue targets name,
#               also in pairs: haploview, arlequin, genepop against plink1.9
#               --recode, hfilter and filter against cp, checkad and checkpl
#               against bcftools +setGT (on 20,000 x 2,504)
# --clean       also clean against the seven commands of its chain (run one
#               after the other on their outputs) and against checkad alone,
#               on 1,000,000 x 100 and 20,000 x 2,504, pairs in turn on tmpfs:
#               wall, peak RSS, and the files left in the output folder
# --all         every part above
# --no-base     leave out the base runs (only the parts asked for)
# --scale F     divide every variant count of the generated files (and the
#               5 Mb window) by F, for quick trials (--scale 100 --runs 1);
#               the labels show the sizes used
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
base=1
large=0
wide=0
threads_part=0
memory=0
bcf=0
report_part=0
cores_part=0
clean_part=0
scale=1
install=1
all=(filter hfilter checkad checkpl evidence statistics haploview arlequin genepop fasta transcript split)
wanted=()

while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs="$2"; shift 2 ;;
    --large) large=1; shift ;;
    --wide) wide=1; shift ;;
    --threads) threads_part=1; shift ;;
    --memory) memory=1; shift ;;
    --bcf) bcf=1; shift ;;
    --report) report_part=1; shift ;;
    --cores) cores_part=1; shift ;;
    --clean) clean_part=1; shift ;;
    --all) large=1; wide=1; threads_part=1; memory=1; bcf=1; report_part=1; cores_part=1; clean_part=1; shift ;;
    --no-base) base=0; shift ;;
    --scale) scale="$2"; shift 2 ;;
    --no-install) install=0; shift ;;
    -h|--help) awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; exit 0 ;;
    -*) echo "unknown option: $1" >&2; exit 2 ;;
    *) wanted+=("$1"); shift ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "--runs takes a whole number above 0" >&2; exit 2; }
[[ "$scale" =~ ^[1-9][0-9]*$ ]] || { echo "--scale takes a whole number above 0" >&2; exit 2; }
[ ${#wanted[@]} -eq 0 ] && wanted=("${all[@]}")
for c in "${wanted[@]}"; do
  [[ " ${all[*]} " == *" $c "* ]] || { echo "unknown command: $c (one of: ${all[*]})" >&2; exit 2; }
done
chosen() { [[ " ${wanted[*]} " == *" $1 "* ]]; }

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
[ "$base" -eq 1 ] && chosen split && targets+=(bench_split)
cmake --build "$build" -j "$jobs" --target "${targets[@]}" >/dev/null
alleq="$build/alleq"
gen="$build/bench/bench_gen_vcf"

# ---------------------------------------------------------------- data
mkdir -p "$data" "$results"
make_data() {  # make_data FILE generator-args...: made again when the arguments or the generator change
  local file="$1"; shift
  local stamp; stamp="$(sha1sum < "$here/gen_vcf.cpp" | cut -c1-40) $*"
  if [ ! -s "$file" ] || [ "$(cat "$file.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "Making $(basename "$file") ..." >&2
    "$gen" "$@"
    echo "$stamp" > "$file.stamp"
  fi
}
scaled() { local n=$(($1 / scale)); [ "$n" -lt 1 ] && n=1; echo "$n"; }
label() {  # 100000 -> 100k, 1000000 -> 1M, 2504 -> 2,504
  local n="$1"
  if [ "$n" -ge 1000000 ] && [ $((n % 1000000)) -eq 0 ]; then echo "$((n / 1000000))M"
  elif [ "$n" -ge 1000 ] && [ $((n % 1000)) -eq 0 ]; then echo "$((n / 1000))k"
  else echo "$n" | sed -e ':a' -e 's/\([0-9]\)\([0-9]\{3\}\)\($\|,\)/\1,\2\3/' -e 'ta'
  fi
}
short() { label "$1" | tr -d , | tr M m; }  # for file names: 100k, 1m, 2504
calls_file() {  # calls_file VARIANTS SAMPLES: the unphased calls of that size, made when missing
  local file
  file="$data/calls_$(short "$1")_$2.vcf"
  make_data "$file" calls -o "$file" --variants "$1" --samples "$2" --seed 7
  echo "$file"
}
populations_file() {  # populations_file SAMPLES GROUPS: samples dealt in turn to the groups
  local file="$data/populations_$1.txt"
  awk -v n="$1" -v g="$2" 'BEGIN { for (i = 1; i <= n; ++i) printf "S%04d,pop%02d\n", i, (i - 1) % g + 1 }' > "$file"
  echo "$file"
}
tiling_bed() {  # tiling_bed FILE LENGTH SEGMENT: segments tiling chr1:1-LENGTH (1-based, inclusive)
  awk -v n="$2" -v w="$3" 'BEGIN { for (s = 1; s <= n; s += w) printf "chr1\t%d\t%d\n", s, (s + w - 1 < n) ? s + w - 1 : n }' > "$1"
}

v_base=$(scaled 100000)
dbase="$(label "$v_base") x 100"
calls="$(calls_file "$v_base" 100)"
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
populations="$(populations_file 100 4)"
if [ "$large" -eq 1 ] || [ "$threads_part" -eq 1 ] || [ "$memory" -eq 1 ] || [ "$cores_part" -eq 1 ] || [ "$clean_part" -eq 1 ]; then
  v_large=$(scaled 1000000)
  dlarge="$(label "$v_large") x 100"
  calls_large="$(calls_file "$v_large" 100)"
fi
if [ "$wide" -eq 1 ] || [ "$report_part" -eq 1 ] || [ "$cores_part" -eq 1 ] || [ "$clean_part" -eq 1 ]; then
  v_wide=$(scaled 20000)
  dwide="$(label "$v_wide") x 2,504"
  calls_wide="$(calls_file "$v_wide" 2504)"
  populations_wide="$(populations_file 2504 26)"  # 26 populations of 96-97 samples
fi
if [ "$memory" -eq 1 ]; then
  v_huge=$(scaled 2000000)
  calls_file "$v_huge" 100 > /dev/null
  v_panel=$(scaled 200000)
  panel="$data/panel_$(short "$v_panel")_2504.vcf"
  make_data "$panel" calls -o "$panel" --variants "$v_panel" --samples 2504 --seed 13 --format GT
  # transcript against fasta: BED segments of 5 kb tiling the whole window
  tiles="$data/tiles_1m.bed"
  tiling_bed "$tiles" 1000000 5000
  big_length=$(scaled 5000000); [ "$big_length" -lt 10000 ] && big_length=10000
  v_big=$(scaled 50000)
  phased_big="$data/phased_$(short "$v_big")_50.vcf"
  reference_big="$data/reference_$(short "$big_length").fa"
  make_data "$phased_big" phased -o "$phased_big" --reference "$reference_big" --variants "$v_big" --samples 50 --length "$big_length" --seed 11
  tiles_big="$data/tiles_$(short "$big_length").bed"
  tiling_bed "$tiles_big" "$big_length" 5000
fi
if [ "$bcf" -eq 1 ]; then
  calls_bcf="${calls%.vcf}.bcf"
  if [ ! -s "$calls_bcf" ] || [ "$calls" -nt "$calls_bcf" ]; then
    echo "Making $(basename "$calls_bcf") ..."
    bcftools view --no-version -Ob -o "$calls_bcf" "$calls"
  fi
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
o="$out/files"
mkdir -p "$o"
summary="$out/summary.md"
ratios="$out/ratios.md"
threads_table="$out/threads.md"
memory_table="$out/memory.md"
transcript_table="$out/transcript.md"
report_table="$out/report.md"
cores_table="$out/cores.md"
clean_table="$out/clean.md"

# ---------------------------------------------------------------- timing
# run_once RECORD COMMAND: one timed run of COMMAND in $out/files; appends
# "wall-seconds user-seconds system-seconds peak-RSS-KB" to RECORD.
run_once() {
  local record="$1" cmd="$2" t0 t1
  cd "$o"
  t0=$(date +%s%N)
  /usr/bin/time -f '%M %U %S' -o "$out/time.txt" bash -c "$cmd" >/dev/null 2>"$out/stderr.txt" || return 1
  t1=$(date +%s%N)
  awk -v w="$(((t1 - t0) / 1000))" 'END { printf "%.6f %s %s %s\n", w / 1e6, $2, $3, $1 }' "$out/time.txt" >> "$record"
}
failure() { grep -v 'exited with non-zero' "$out/stderr.txt" | tail -n 2 | tr '\n' ' '; }

# figures RECORD: sets last_median, last_user, last_sys (medians, seconds)
# and last_memory (peak resident set, KB, largest run).
median() { sort -n | awk '{ a[NR] = $1 } END { m = (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2; printf "%.3f", m }'; }
figures() {
  last_median=$(cut -d' ' -f1 "$1" | median)
  last_user=$(cut -d' ' -f2 "$1" | median | xargs printf '%.2f')  # GNU time gives hundredths
  last_sys=$(cut -d' ' -f3 "$1" | median | xargs printf '%.2f')
  last_memory=$(cut -d' ' -f4 "$1" | sort -n | tail -n 1)
}

# measure LABEL COMMAND: one warm-up run (unless warmup=0), then $runs timed
# runs; sets the figures above, or last_median="" when the command fails.
measure() {
  local label="$1" cmd="$2" record="$out/record.txt"
  : > "$record"
  cd "$o"
  if [ "$warmup" -eq 1 ] && ! bash -c "$cmd" >/dev/null 2>"$out/stderr.txt"; then
    echo "  $label: failed: $(tail -n 2 "$out/stderr.txt" | tr '\n' ' ')"
    last_median=""; last_memory=""
    return
  fi
  for _ in $(seq 1 "$runs"); do
    if ! run_once "$record" "$cmd"; then
      echo "  $label: failed: $(failure)"
      last_median=""; last_memory=""
      return
    fi
  done
  figures "$record"
}

mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
ratio() { awk -v a="$1" -v p="$2" 'BEGIN { printf "%.2f", (p > 0) ? a / p : 0 }'; }

echo "| command | data | alleq median | alleq peak RSS | peer | peer median | alleq / peer | peer peak RSS |" > "$ratios"
echo "|---|---|---|---|---|---|---|---|" >> "$ratios"

# bench NAME DATA-LABEL ALLEQ-COMMAND [PEER-LABEL PEER-COMMAND]...
bench() {
  local name="$1" dlabel="$2" acmd="$3"; shift 3
  printf '\n== %s (%s)\n' "$name" "$dlabel"
  measure "alleq $name" "$acmd"
  local a_med="$last_median" a_mem="$last_memory"
  [ -n "$a_med" ] || { echo "| $name | $dlabel | failed | | | | | |" >> "$ratios"; return; }
  printf '  %-44s median %8.3f s   peak %8s MB\n' "alleq $name" "$a_med" "$(mb "$a_mem")"
  if [ $# -eq 0 ]; then
    echo "| $name | $dlabel | $a_med s | $(mb "$a_mem") MB | (none) | | | |" >> "$ratios"
  fi
  while [ $# -ge 2 ]; do
    local plabel="$1" pcmd="$2"; shift 2
    measure "$plabel" "$pcmd"
    if [ -z "$last_median" ]; then
      echo "| $name | $dlabel | $a_med s | $(mb "$a_mem") MB | $plabel | failed | | |" >> "$ratios"
      continue
    fi
    local r; r=$(ratio "$a_med" "$last_median")
    printf '  %-44s median %8.3f s   peak %8s MB   alleq/peer %s\n' "$plabel" "$last_median" "$(mb "$last_memory")" "$r"
    echo "| $name | $dlabel | $a_med s | $(mb "$a_mem") MB | \`$plabel\` | $last_median s | $r | $(mb "$last_memory") MB |" >> "$ratios"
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
declare -A stub_seen=()
stub() {  # stub COMMAND [PART]: is_stub, asked once per command; says so when it is
  if [ -z "${stub_seen[$1]:-}" ]; then
    if is_stub "$1"; then stub_seen[$1]=yes; else stub_seen[$1]=no; fi
  fi
  [ "${stub_seen[$1]}" = yes ] || return 1
  printf '\n== %s%s: not implemented in this build (stub), skipped\n' "$1" "${2:+ ($2)}"
  return 0
}
clean() { rm -f "$o"/* "$data"/*.map; }  # haploview's marker file lands beside its input

revision() {  # the commit built, marked when the tree differs from it
  local rev
  rev=$(git -C "$root" rev-parse --short HEAD 2>/dev/null) || { echo "(not a git checkout)"; return; }
  git -C "$root" diff --quiet HEAD 2>/dev/null && echo "$rev" || echo "$rev + uncommitted changes"
}

hf_expr='QD<2 || FS>60 || SOR>3 || MQ<40 || MQRankSum<-2.5 || MQRankSum>2.5 || ReadPosRankSum<-1 || ReadPosRankSum>3.5'
plink_cmd() { echo "plink1.9 --vcf '$1' --recode --allow-extra-chr --out plink_out"; }

# bench_command COMMAND DATA-LABEL VCF POPULATIONS ALL-PEERS: one command on one
# calls file. ALL-PEERS 0 keeps one peer per command: cp for filter and
# hfilter, vcftools for statistics.
bench_command() {
  local c="$1" dlabel="$2" vcf="$3" pops="$4" every="$5" pop=""
  case "$c" in
    filter)
      local peers=()
      [ "$every" -eq 1 ] && peers=("bcftools view -f PASS,." "bcftools view --no-version -f PASS,. '$vcf' -o $o/p.vcf")
      bench filter "$dlabel" "'$alleq' filter input='$vcf' output=$o/a.vcf tag=PASS,. --quiet" \
        "${peers[@]}" "cp" "cp '$vcf' $o/c.vcf" ;;
    hfilter)
      local peers=()
      [ "$every" -eq 1 ] && peers=("bcftools filter -s LowQual -e ..."
        "bcftools filter --no-version -s LowQual -e '$hf_expr' '$vcf' -o $o/p.vcf")
      bench hfilter "$dlabel" "'$alleq' hfilter input='$vcf' output=$o/a.vcf --quiet" \
        "${peers[@]}" "cp" "cp '$vcf' $o/c.vcf" ;;
    checkad)
      bench checkad "$dlabel" "'$alleq' checkad input='$vcf' output=$o/a.vcf --quiet" \
        "bcftools +setGT (hom & DP<8)" "bcftools +setGT --no-version '$vcf' -o $o/p.vcf -- -t q -n . -i 'GT=\"hom\" & FMT/DP<8'" ;;
    checkpl)
      bench checkpl "$dlabel" "'$alleq' checkpl input='$vcf' output=$o/a.vcf --quiet" \
        "bcftools +setGT (GQ<20)" "bcftools +setGT --no-version '$vcf' -o $o/p.vcf -- -t q -n . -i 'FMT/GQ<20'" ;;
    evidence)
      bench evidence "$dlabel" "'$alleq' evidence input='$vcf' output=$o/a.vcf --quiet" \
        "bcftools +fill-tags AC,AN,AF,F_MISSING" "bcftools +fill-tags --no-version '$vcf' -o $o/p.vcf -- -t AC,AN,AF,F_MISSING" ;;
    statistics)
      if [ "$every" -eq 1 ]; then
        bench statistics "$dlabel" "'$alleq' statistics input='$vcf' output=$o/a.txt --quiet" \
          "vcftools --missing-indv" "vcftools --vcf '$vcf' --missing-indv --out $o/vcftools" \
          "bcftools stats -s -" "bcftools stats -s - '$vcf' > $o/p.txt"
      else
        bench statistics "$dlabel" "'$alleq' statistics input='$vcf' output=$o/a.txt --quiet" \
          "vcftools --missing-indv" "vcftools --vcf '$vcf' --missing-indv --out $o/vcftools"
      fi ;;
    haploview|arlequin|genepop)
      [ "$c" != haploview ] && pop="pop=$pops"
      bench "$c" "$dlabel" "'$alleq' $c input='$vcf' output=$o/a.out $pop --quiet" \
        "plink1.9 --recode" "$(plink_cmd "$vcf")" ;;
  esac
  clean
}

parts="base"
[ "$base" -eq 0 ] && parts=""
for p in large wide threads memory bcf report cores clean; do
  v="$p"; [ "$p" = threads ] && v=threads_part; [ "$p" = report ] && v=report_part
  [ "$p" = cores ] && v=cores_part; [ "$p" = clean ] && v=clean_part
  [ "${!v}" -eq 1 ] && parts="${parts:+$parts, }--$p"
done
{
  echo "alleq benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//'), $(awk '/MemTotal/ {printf "%.0f GB", $2 / 1048576}' /proc/meminfo) RAM"
  echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo "alleq ${ALLEQ_REVISION:-$(revision)}; $(bcftools --version | head -1); $(vcftools --version 2>&1 | head -1); $(plink1.9 --version 2>&1 | head -1)"
  echo "runs per tool: $runs (median wall time; peak RSS of the largest run); parts: ${parts:-none}"
  [ "$scale" -ne 1 ] && echo "variant counts divided by $scale (--scale)"
  echo "MB = 2^20 bytes"
} | tee "$out/machine.txt"

# ---------------------------------------------------------------- base
if [ "$base" -eq 1 ]; then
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
    if stub "$c"; then
      echo "| $c | | stub | | | | | |" >> "$ratios"
      continue
    fi
    case "$c" in
      fasta)
        bench fasta "10k x 20 phased, 1 Mb" "'$alleq' fasta input='$phased' reference='$reference' output=$o/a.fas --quiet" \
          "bcftools consensus x 40" "bash '$consensus' $o/p.fas" ;;
      transcript)
        bench transcript "10k x 20 phased, 20 segments" \
          "'$alleq' transcript input='$phased' reference='$reference' bed='$segments' output=$o/a.fas --quiet" ;;
      *) bench_command "$c" "$dbase" "$calls" "$populations" 1 ;;
    esac
    clean
  done
fi

# ---------------------------------------------------------------- wide
if [ "$wide" -eq 1 ]; then
  for c in filter hfilter checkad checkpl evidence statistics haploview arlequin genepop; do
    chosen "$c" || continue
    stub "$c" "$dwide" && continue
    bench_command "$c" "$dwide" "$calls_wide" "$populations_wide" 0
  done
fi

# ---------------------------------------------------------------- bcf
if [ "$bcf" -eq 1 ]; then
  # hfilter writes its log beside its output, or beside its input when the
  # output is a stream: it reads the BCF through a link in the results folder
  # and writes its VCF to standard output, thrown away.
  for c in filter hfilter; do
    chosen "$c" || continue
    stub "$c" BCF && continue
    ln -sf "$calls_bcf" "$o/calls.bcf"
    if [ "$c" = filter ]; then
      acmd="'$alleq' filter input='$calls_bcf' output=/dev/null tag=PASS --quiet"
    else
      acmd="'$alleq' hfilter input=$o/calls.bcf output=- --quiet > /dev/null"
    fi
    bench "$c" "$dbase, BCF" "$acmd" "bcftools view x.bcf > /dev/null" "bcftools view '$calls_bcf' > /dev/null"
    clean
  done
fi

# ---------------------------------------------------------------- large
saved_runs=$runs
if [ "$large" -eq 1 ]; then
  runs=1; warmup=0
  for c in checkad checkpl statistics; do
    chosen "$c" || continue
    stub "$c" "$dlarge" && continue
    ext=vcf; [ "$c" = statistics ] && ext=txt
    bench "$c" "$dlarge" "'$alleq' $c input='$calls_large' output=$o/a.$ext --quiet"
    clean
  done
  runs=$saved_runs; warmup=1
fi

# ---------------------------------------------------------------- threads
if [ "$threads_part" -eq 1 ]; then
  {
    echo "| command | data | threads=1 wall | user | sys | threads=2 wall | user | sys | threads=2 / threads=1 wall | user + sys | peak RSS threads=1 / 2 |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|"
  } > "$threads_table"
  cat "$calls_large" > /dev/null  # into the page cache before the first timed run
  for c in checkad checkpl evidence statistics; do
    chosen "$c" || continue
    stub "$c" "$dlarge, threads" && continue
    printf '\n== %s (%s), threads=1 and threads=2, %s runs each in turn\n' "$c" "$dlarge" "$runs"
    ext=vcf; [ "$c" = statistics ] && ext=txt
    : > "$out/t1.txt"; : > "$out/t2.txt"
    failed=""
    for _ in $(seq 1 "$runs"); do
      for t in 1 2; do
        if ! run_once "$out/t$t.txt" "'$alleq' $c input='$calls_large' output=$o/a.$ext threads=$t --quiet"; then
          failed="threads=$t: $(failure)"; break 2
        fi
        clean
      done
    done
    clean
    if [ -n "$failed" ]; then
      echo "  failed: $failed"
      echo "| $c | $dlarge | failed | | | | | | | | |" >> "$threads_table"
      continue
    fi
    figures "$out/t1.txt"; w1=$last_median; u1=$last_user; s1=$last_sys; m1=$last_memory
    figures "$out/t2.txt"; w2=$last_median; u2=$last_user; s2=$last_sys; m2=$last_memory
    rw=$(ratio "$w2" "$w1")
    rc=$(awk -v a="$u2" -v b="$s2" -v c="$u1" -v d="$s1" 'BEGIN { printf "%.2f", (c + d > 0) ? (a + b) / (c + d) : 0 }')
    printf '  threads=1  wall %8.3f s  user %7.2f s  sys %6.2f s  peak %6s MB\n' "$w1" "$u1" "$s1" "$(mb "$m1")"
    printf '  threads=2  wall %8.3f s  user %7.2f s  sys %6.2f s  peak %6s MB   threads=2/threads=1: wall %s, CPU %s\n' \
      "$w2" "$u2" "$s2" "$(mb "$m2")" "$rw" "$rc"
    echo "| $c | $dlarge | $w1 s | $u1 s | $s1 s | $w2 s | $u2 s | $s2 s | $rw | $rc | $(mb "$m1") / $(mb "$m2") MB |" >> "$threads_table"
  done
fi

# ---------------------------------------------------------------- report
# statistics with report= against the same run without it, pairs in turn so
# that a busy machine weighs on both alike.
if [ "$report_part" -eq 1 ] && chosen statistics && ! stub statistics report; then
  {
    echo "| data | plain wall (min-max) | user + sys | report= wall (min-max) | user + sys | report / plain wall | pair ratios min-max | report= peak RSS |"
    echo "|---|---|---|---|---|---|---|---|"
  } > "$report_table"
  for which in base wide; do
    if [ "$which" = base ]; then vcf="$calls"; pops="$populations"; dlabel="$dbase, 4 populations"
    else vcf="$calls_wide"; pops="$populations_wide"; dlabel="$dwide, 26 populations"; fi
    printf '\n== statistics with and without report= (%s), %s pairs in turn\n' "$dlabel" "$runs"
    cat "$vcf" > /dev/null  # into the page cache before the first timed run
    : > "$out/plain.txt"; : > "$out/report.txt"
    failed=""
    for _ in $(seq 1 "$runs"); do
      run_once "$out/plain.txt" "'$alleq' statistics input='$vcf' output=$o/a.txt --quiet" || { failed="plain: $(failure)"; break; }
      clean
      run_once "$out/report.txt" "'$alleq' statistics input='$vcf' output=$o/a.txt pop='$pops' report=$o/r.html --quiet" ||
        { failed="report=: $(failure)"; break; }
      clean
    done
    if [ -n "$failed" ]; then
      echo "  failed: $failed"
      echo "| $dlabel | failed | | | | | | |" >> "$report_table"
      continue
    fi
    spread() { cut -d' ' -f1 "$1" | sort -n | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%.3f-%.3f", a, b }'; }
    cpu() { awk '{ print $2 + $3 }' "$1" | median; }
    figures "$out/plain.txt"; pw=$last_median; pc=$(cpu "$out/plain.txt"); ps=$(spread "$out/plain.txt")
    figures "$out/report.txt"; rw=$last_median; rc=$(cpu "$out/report.txt"); rs=$(spread "$out/report.txt"); rm_=$last_memory
    pairs=$(paste -d' ' "$out/plain.txt" "$out/report.txt" | awk '{ r = $5 / $1; if (NR == 1 || r < a) a = r; if (NR == 1 || r > b) b = r } END { printf "%.2f-%.2f", a, b }')
    r=$(ratio "$rw" "$pw")
    printf '  plain     wall %8.3f s (%s)  CPU %7.2f s\n' "$pw" "$ps" "$pc"
    printf '  report=   wall %8.3f s (%s)  CPU %7.2f s   report/plain %s (pairs %s)   peak %s MB\n' "$rw" "$rs" "$rc" "$r" "$pairs" "$(mb "$rm_")"
    echo "| $dlabel | $pw s ($ps) | $pc s | $rw s ($rs) | $rc s | $r | $pairs | $(mb "$rm_") MB |" >> "$report_table"
  done
fi

# ---------------------------------------------------------------- pairs on tmpfs
# Outputs on tmpfs, so that the disk does not set the pace, removed before
# each run and outside its timing (replacing a large file frees its pages).
tmp_out="${BENCH_TMPFS:-/dev/shm}/alleq-bench-$$"
# in_pairs RECORD-A RECORD-B COMMAND-A COMMAND-B: $runs pairs taken in turn,
# A then B, each on an emptied $tmp_out; false when a run fails.
in_pairs() {
  local a="$1" b="$2" ca="$3" cb="$4"
  : > "$a"; : > "$b"
  for _ in $(seq 1 "$runs"); do
    rm -rf "$tmp_out" && mkdir -p "$tmp_out"
    run_once "$a" "$ca" || return 1
    rm -rf "$tmp_out" && mkdir -p "$tmp_out"
    run_once "$b" "$cb" || return 1
  done
  rm -rf "$tmp_out"
}
# pair_ratios A B: "median (min-max)" of A/B pair by pair
pair_ratios() {
  paste -d' ' "$1" "$2" | awk '{ print $1 / $5 }' | sort -n |
    awk '{ r[NR] = $1 } END { m = (NR % 2) ? r[(NR + 1) / 2] : (r[NR / 2] + r[NR / 2 + 1]) / 2; printf "%.2f (%.2f-%.2f)", m, r[1], r[NR] }'
}
# pair_row LABEL DATA COMMAND-A COMMAND-B TABLE: one row of medians and pair ratios
pair_row() {
  local label="$1" dlabel="$2" ca="$3" cb="$4" table="$5" wa ma wb mb_ r
  printf '\n== %s (%s), %s pairs in turn\n' "$label" "$dlabel" "$runs"
  if ! in_pairs "$out/pa.txt" "$out/pb.txt" "$ca" "$cb"; then
    echo "  failed: $(failure)"
    echo "| $label | $dlabel | failed | | | |" >> "$table"
    return
  fi
  figures "$out/pa.txt"; wa=$last_median; ma=$last_memory
  figures "$out/pb.txt"; wb=$last_median; mb_=$last_memory
  r=$(pair_ratios "$out/pa.txt" "$out/pb.txt")
  printf '  A %8.3f s (peak %s MB)   B %8.3f s (peak %s MB)   A/B %s\n' "$wa" "$(mb "$ma")" "$wb" "$(mb "$mb_")" "$r"
  echo "| $label | $dlabel | $wa s | $wb s | $r | $(mb "$ma") / $(mb "$mb_") MB |" >> "$table"
}

# ---------------------------------------------------------------- cores
if [ "$cores_part" -eq 1 ]; then
  {
    echo "| A / B | data | A wall | B wall | A/B median (min-max) | peak RSS A / B |"
    echo "|---|---|---|---|---|---|"
  } > "$cores_table"
  for which in large wide; do
    if [ "$which" = large ]; then vcf="$calls_large"; pops="$populations"; dlabel="$dlarge"
    else vcf="$calls_wide"; pops="$populations_wide"; dlabel="$dwide"; fi
    cat "$vcf" > /dev/null  # into the page cache before the first timed run
    for c in filter hfilter checkad checkpl evidence statistics haploview arlequin genepop clean; do
      [ "$c" = clean ] || chosen "$c" || continue
      extra=""
      case "$c" in
        filter) extra="tag=PASS,." ;;
        haploview) extra="markers=$tmp_out/a.map" ;;
        arlequin|genepop) extra="pop=$pops" ;;
        clean) extra="report=none" ;;
      esac
      cmd="'$alleq' $c input='$vcf' output=$tmp_out/a.out $extra threads=1 --quiet"
      pair_row "$c: 2 cores / 1 core" "$dlabel" "$cmd" "taskset -c 0 $cmd" "$cores_table"
    done
    # Against the peers the targets name.
    for c in haploview arlequin genepop; do
      chosen "$c" || continue
      extra="markers=$tmp_out/a.map"; [ "$c" != haploview ] && extra="pop=$pops"
      pair_row "$c / plink1.9 --recode" "$dlabel" "'$alleq' $c input='$vcf' output=$tmp_out/a.out $extra --quiet" \
        "plink1.9 --vcf '$vcf' --recode --allow-extra-chr --out $tmp_out/plink" "$cores_table"
    done
    for c in filter hfilter; do
      chosen "$c" || continue
      extra=""; [ "$c" = filter ] && extra="tag=PASS,."
      pair_row "$c / cp" "$dlabel" "'$alleq' $c input='$vcf' output=$tmp_out/a.vcf $extra --quiet" \
        "cp '$vcf' $tmp_out/c.vcf" "$cores_table"
    done
    if [ "$which" = wide ]; then
      if chosen checkad; then
        pair_row "checkad / bcftools +setGT" "$dlabel" "'$alleq' checkad input='$vcf' output=$tmp_out/a.vcf --quiet" \
          "bcftools +setGT --no-version '$vcf' -o $tmp_out/p.vcf -- -t q -n . -i 'GT=\"hom\" & FMT/DP<8'" "$cores_table"
      fi
      if chosen checkpl; then
        pair_row "checkpl / bcftools +setGT" "$dlabel" "'$alleq' checkpl input='$vcf' output=$tmp_out/a.vcf --quiet" \
          "bcftools +setGT --no-version '$vcf' -o $tmp_out/p.vcf -- -t q -n . -i 'FMT/GQ<20'" "$cores_table"
      fi
    fi
  done
fi

# ---------------------------------------------------------------- clean
if [ "$clean_part" -eq 1 ]; then
  {
    echo "| A / B | data | A wall | B wall | A/B median (min-max) | peak RSS A / B |"
    echo "|---|---|---|---|---|---|"
  } > "$clean_table"
  # The chain as a user runs it: each command on the previous one's output.
  chain="$out/chain.sh"
  {
    echo "set -e"
    echo "cd '$tmp_out'"
    echo "'$alleq' hfilter input=\"\$1\" output=1.vcf --quiet"
    echo "'$alleq' filter input=1.vcf output=2.vcf tag=PASS --quiet"
    echo "'$alleq' checkad input=2.vcf output=3.vcf --quiet"
    echo "'$alleq' checkpl input=3.vcf output=4.vcf --quiet"
    echo "'$alleq' evidence input=4.vcf output=5.vcf --quiet"
    echo "'$alleq' filter input=5.vcf output=6.vcf --quiet"
    echo "'$alleq' statistics input=6.vcf output=7.txt --quiet"
  } > "$chain"
  for which in large wide; do
    if [ "$which" = large ]; then vcf="$calls_large"; dlabel="$dlarge"; else vcf="$calls_wide"; dlabel="$dwide"; fi
    cat "$vcf" > /dev/null
    clean_cmd="'$alleq' clean input='$vcf' output=$tmp_out/clean.vcf report=none --quiet"
    pair_row "clean / the seven commands" "$dlabel" "$clean_cmd" "bash '$chain' '$vcf'" "$clean_table"
    pair_row "clean / checkad alone" "$dlabel" "$clean_cmd" "'$alleq' checkad input='$vcf' output=$tmp_out/a.vcf --quiet" \
      "$clean_table"
    # What clean leaves: its own files, no VCF in between.
    rm -rf "$tmp_out" && mkdir -p "$tmp_out"
    bash -c "$clean_cmd" > /dev/null
    left=$(cd "$tmp_out" && ls -A | tr '\n' ' ')
    printf '  files clean left: %s\n' "$left"
    echo "| files clean left | $dlabel | $left | | | |" >> "$clean_table"
    rm -rf "$tmp_out"
  done
fi

# ---------------------------------------------------------------- memory
if [ "$memory" -eq 1 ]; then
  runs=1; warmup=0
  {
    echo "| command | data | wall | peak RSS | genotypes / 4 bytes |"
    echo "|---|---|---|---|---|"
  } > "$memory_table"
  # memory_run NAME DATA-LABEL COMMAND [EXPECTED]: one run, a row of the memory table
  memory_run() {
    printf '\n== %s (%s), peak memory\n' "$1" "$2"
    measure "alleq $1" "$3"
    if [ -z "$last_median" ]; then
      echo "| $1 | $2 | failed | | |" >> "$memory_table"
    else
      printf '  %-44s wall %8.3f s   peak %8s MB%s\n' "alleq $1" "$last_median" "$(mb "$last_memory")" "${4:+   genotypes / 4: $4 MB}"
      echo "| $1 | $2 | $last_median s | $(mb "$last_memory") MB | ${4:+$4 MB} |" >> "$memory_table"
    fi
    clean
  }
  quarter() { awk -v v="$1" -v s="$2" 'BEGIN { printf "%.1f", v * s / 4 / 1048576 }'; }
  for c in statistics checkad haploview arlequin genepop; do
    chosen "$c" || continue
    stub "$c" memory && continue
    for size in "$v_base" "$v_large" "$v_huge"; do
      vcf="$(calls_file "$size" 100)"
      pop=""; [ "$c" = arlequin ] || [ "$c" = genepop ] && pop="pop=$populations"
      expected=""; [ "$c" = haploview ] || [ "$c" = arlequin ] || [ "$c" = genepop ] && expected=$(quarter "$size" 100)
      ext=out; [ "$c" = checkad ] && ext=vcf
      memory_run "$c" "$(label "$size") x 100" "'$alleq' $c input='$vcf' output=$o/a.$ext $pop --quiet" "$expected"
    done
  done
  populations_panel="$(populations_file 2504 26)"
  for c in haploview arlequin genepop; do
    chosen "$c" || continue
    stub "$c" memory && continue
    pop=""; [ "$c" != haploview ] && pop="pop=$populations_panel"
    memory_run "$c" "$(label "$v_panel") x 2,504 GT-only" "'$alleq' $c input='$panel' output=$o/a.out $pop --quiet" \
      "$(quarter "$v_panel" 2504)"
  done

  # transcript against fasta: the same haplotypes, fasta over the whole
  # window, transcript over BED segments of 5 kb that tile it.
  if chosen fasta && chosen transcript && ! stub fasta memory && ! stub transcript memory; then
    {
      echo "| data | output | fasta wall | fasta peak RSS | transcript wall | transcript peak RSS | transcript / fasta peak RSS |"
      echo "|---|---|---|---|---|---|---|"
    } > "$transcript_table"
    # transcript_pair DATA-LABEL VCF REFERENCE LENGTH BED
    transcript_pair() {
      local dlabel="$1" vcf="$2" ref="$3" length="$4" bed="$5" fw fm fs tw tm ts r
      printf '\n== fasta and transcript (%s), peak memory\n' "$dlabel"
      measure "alleq fasta" "'$alleq' fasta input='$vcf' reference='$ref' chr=chr1 start=1 end=$length output=$o/a.fas --quiet"
      fw=$last_median; fm=$last_memory; fs=$(stat -c %s "$o/a.fas" 2>/dev/null || echo 0)
      clean
      measure "alleq transcript" "'$alleq' transcript input='$vcf' reference='$ref' bed='$bed' output=$o/a.fas --quiet"
      tw=$last_median; tm=$last_memory; ts=$(stat -c %s "$o/a.fas" 2>/dev/null || echo 0)
      clean
      if [ -z "$fw" ] || [ -z "$tw" ]; then
        echo "| $dlabel | | ${fw:-failed} | | ${tw:-failed} | | |" >> "$transcript_table"
        return
      fi
      r=$(ratio "$tm" "$fm")
      printf '  fasta       wall %8.3f s   peak %8s MB   output %s MB\n' "$fw" "$(mb "$fm")" "$(mb $((fs / 1024)))"
      printf '  transcript  wall %8.3f s   peak %8s MB   output %s MB   transcript/fasta peak %s\n' "$tw" "$(mb "$tm")" "$(mb $((ts / 1024)))" "$r"
      echo "| $dlabel | $(mb $((fs / 1024))) MB / $(mb $((ts / 1024))) MB | $fw s | $(mb "$fm") MB | $tw s | $(mb "$tm") MB | $r |" >> "$transcript_table"
    }
    transcript_pair "10k x 20 phased, 1 Mb, $(wc -l < "$tiles") segments" "$phased" "$reference" 1000000 "$tiles"
    transcript_pair "$(label "$v_big") x 50 phased, $(label "$big_length" | sed 's/M$/ Mb/; s/k$/ kb/'), $(wc -l < "$tiles_big") segments" \
      "$phased_big" "$reference_big" "$big_length" "$tiles_big"
  fi
  runs=$saved_runs; warmup=1
fi

# ---------------------------------------------------------------- summary
rm -rf "$o" "$out/probe"
{
  cat "$out/machine.txt"
  if [ "$(wc -l < "$ratios")" -gt 2 ]; then
    echo
    echo "Median wall time, alleq against its peers (outputs written to files; the BCF rows to /dev/null):"
    echo
    cat "$ratios"
  fi
  if [ -s "$threads_table" ]; then
    echo
    echo "threads=1 against threads=2, medians of $runs runs each taken in turn, outputs written to files in bench/results:"
    echo
    cat "$threads_table"
  fi
  if [ -s "$memory_table" ]; then
    echo
    echo "Peak memory, one run each (genotypes / 4 bytes: the genotype table at 2 bits per genotype):"
    echo
    cat "$memory_table"
  fi
  if [ -s "$transcript_table" ]; then
    echo
    echo "transcript against fasta for the same output, one run each (output: fasta's / transcript's):"
    echo
    cat "$transcript_table"
  fi
  if [ -s "$cores_table" ]; then
    echo
    echo "Both cores against one, and against the peers, $runs pairs taken in turn, outputs on tmpfs (wall: median; A/B: median and min-max of the pairs):"
    echo
    cat "$cores_table"
  fi
  if [ -s "$clean_table" ]; then
    echo
    echo "clean against the chain of seven commands and against checkad alone, $runs pairs taken in turn, outputs on tmpfs:"
    echo
    cat "$clean_table"
  fi
  if [ -s "$report_table" ]; then
    echo
    echo "statistics with report= and pop= against the same run without, $runs pairs taken in turn (wall: median, min-max):"
    echo
    cat "$report_table"
  fi
} > "$summary"
printf '\nSummary (also in %s):\n\n' "$summary"
cat "$summary"
