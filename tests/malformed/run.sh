#!/usr/bin/env bash
# Malformed input through the real binary: every command on every file of a
# zoo of bad inputs (as the VCF, and as the reference, BED or population file
# where the command reads one). A run passes when it ends by itself with
# status 0 or 1 (never a signal or a time-out), writes nothing on standard
# error (where the sanitizers report), and a failed run (status 1) says why
# on standard output.
#   tests/malformed/run.sh ALLEQ_BINARY
set -uo pipefail

alleq=${1:?path to the alleq binary}
alleq=$(cd "$(dirname "$alleq")" && pwd)/$(basename "$alleq")
work=$(mktemp -d)
trap 'chmod -R u+w "$work" 2>/dev/null; rm -rf "$work"' EXIT
cd "$work" || exit 2
mkdir zoo good out

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

# ---- good companions -------------------------------------------------------
H='#CHROM	POS	ID	REF	ALT	QUAL	FILTER	INFO	FORMAT	S1	S2'
META='##fileformat=VCFv4.2'
S='GT:AD:DP:GQ:PL'
printf '>chr1\nACGTACGTACGTACGTACGTACGTACGTACGTACGTACGT\n' > good/ref.fa
printf 'chr1\t1\t20\nchr1\t21\t40\n' > good/segments.bed
printf 'S1,POP1\nS2,POP2\n' > good/pops.txt
{
  echo "$META"; echo "$H"
  printf 'chr1\t5\t.\tA\tC\t50\tPASS\tQD=2;FS=1\t%s\t0|1:3,17:20:99:300,0,200\t1|1:0,30:30:90:900,90,0\n' "$S"
} > good/calls.vcf

# ---- the zoo -----------------------------------------------------------------
z=zoo
: > $z/empty.vcf
{ printf 'chr1\t5\t.\tA\tC\t50\tPASS\t.\t%s\t0|1:3,17:20:99:300,0,200\t0|0:30,0:30:90:0,90,900\n' "$S"; } > $z/no_header.vcf
{ echo "$META"; echo "$H"; } > $z/header_only.vcf
{ echo "$META"; echo "$H"; printf 'chr1\n'; printf 'chr1\t7\n'; printf 'chr1\t8\t.\tA\tC\n'; printf 'chr1\t9\t.\tA\tC\t1\tPASS\t.\t%s\n' "$S"; } > $z/short_lines.vcf
{ echo "$META"; echo "$H"; printf '\t\t\t\t\t\t\t\t\t\t\n\t\n\t\t\t\n'; } > $z/tabs_only.vcf
sed 's/$/\r/' good/calls.vcf > $z/crlf.vcf
{
  echo "$META"; echo "$H"
  printf 'chr1\tPOS\t.\tA\tC\t50\tPASS\tQD=x;FS=;SOR\t%s\t0/1:3,17:20:99:300,0,200\t0/0:30,0:30:90:0,90,900\n' "$S"
  printf 'chr1\t6\t.\tA\tC\tq\tPASS\tQD=nan;FS=inf;MQ=-inf\t%s\ta/b:x,y:z:q:a,b,c\t.:.:.:.:.\n' "$S"
  printf 'chr1\t7\t.\tA\tC\t50\tPASS\t.\t%s\t0|x:,:-:+:,,\t/:3:4:5:6\n' "$S"
  printf 'chr1\t8\t.\tA\tC\t50\tPASS\t.\t%s\t|:1,2,3,4:5\t0/1/2:::::::\n' "$S"
} > $z/non_numeric.vcf
{
  echo "$META"; echo "$H"
  big=99999999999999999999999
  printf 'chr1\t%s\t.\tA\tC\t1e999\tPASS\tQD=1e999;FS=-1e999\t%s\t0/1:%s,5:%s:%s:%s,0,%s\t0/1:5,-2147483649:2147483648:1:1,1,1\n' \
    "$big" "$S" "$big" "$big" "$big" "$big" "$big"
  printf 'chr1\t2147483647\t.\tA\tC\t50\tPASS\t.\t%s\t99999999999|1:1,1:2:3:0,0,0\t65536|65535:1,1:2:3:0,0,0\n' "$S"
  printf 'chr1\t-5\t.\tA\tC\t50\tPASS\t.\t%s\t1|0:1,1:2:3:0,0,0\t0|0:1,1:2:3:0,0,0\n' "$S"
} > $z/huge_numbers.vcf
{
  echo "$META"; echo "$H"
  alts=$(seq 1 1000 | awk '{printf "%s%s", (NR>1?",":""), "ACGT"}')
  pl=$(seq 1 3000 | awk '{printf "%s%d", (NR>1?",":""), NR}')
  ad=$(seq 0 1000 | awk '{printf "%s%d", (NR>1?",":""), NR}')
  printf 'chr1\t5\t.\tA\t%s\t50\tPASS\t.\t%s\t1000|999:%s:30:10:%s\t0|1000:%s:30:10:%s\n' "$alts" "$S" "$ad" "$pl" "$ad" "$pl"
} > $z/thousand_alts.vcf
{
  echo "$META"; echo "$H"
  long=$(head -c 100000 /dev/zero | tr '\0' 'A')
  printf 'chr1\t5\t.\tA\t%s\t50\tPASS\tQD=%s\t%s\t0|1:3,17:20:99:300,0,200\t1|1:0,30:30:90:900,90,0\n' "$long" "$long" "$S"
  printf '%s\n' "$long"
} > $z/long_lines.vcf
# Every byte value, many times over, with some tabs and line ends between.
{ echo "$META"; echo "$H"; for _ in $(seq 1 16); do printf "$(printf '\\%03o' $(seq 0 255))"; printf 'chr1\t5\t\0\t\n'; done; } > $z/binary.vcf
# A later header without FORMAT (the earlier FORMAT index stays), then a
# line with more sample columns than any header names.
{
  echo "$META"; echo "$H"; printf 'chr1\t5\t.\tA\tC\t50\tPASS\t.\t%s\t0|1\t1|1\n' "$S"; echo "#CHROM	POS"
  printf 'chr1\t6\t.\tA\tC\t50\tPASS\t.\tGT'; for _ in $(seq 1 40); do printf '\t0|1'; done; echo
} > $z/second_short_header.vcf
{ echo "$META"; echo "#CHROM	POS	ID	REF	ALT	QUAL	FILTER	INFO	S1"; printf 'chr1\t5\t.\tA\tC\t50\tPASS\t.\t0|1\n'; } > $z/no_format.vcf
# More distinct genotypes than two-byte codes can number (70,000 samples).
awk 'BEGIN {
  OFS = "\t"; n = 70000
  printf "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT"
  for (i = 1; i <= n; i++) printf "\tS%d", i
  printf "\nchr1\t5\t.\tA\tC\t50\tPASS\t.\tGT"
  for (i = 1; i <= n; i++) printf "\t%d|%d", i % 300, int(i / 300)
  printf "\n"
}' > $z/many_genotypes.vcf
printf '\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03' > $z/truncated.vcf.gz
mkdir $z/directory.vcf
cp good/calls.vcf $z/unreadable.vcf
chmod 000 $z/unreadable.vcf  # as root this file stays readable: the run reads it
# A file that opens but whose first read fails, even for root.
ln -s /proc/self/mem $z/read_fails.vcf

# ---- runs ----------------------------------------------------------------------
failures=0
runs=0
run() {  # run NAME ARGS...
  local name=$1; shift
  runs=$((runs + 1))
  timeout 120 "$alleq" "$@" --quiet >out/stdout 2>out/stderr
  local status=$?
  local problem=""
  if [ $status -ge 124 ]; then problem="status $status (signal or time-out)"
  elif [ $status -gt 1 ]; then problem="status $status"
  elif [ -s out/stderr ]; then problem="standard error not empty"
  elif [ $status -eq 1 ] && [ ! -s out/stdout ]; then problem="failed without a word"
  fi
  if [ -n "$problem" ]; then
    failures=$((failures + 1))
    echo "FAIL $name: $problem: alleq $*"
    head -c 3000 out/stderr
  fi
}

commands=(filter hfilter evidence checkad checkpl statistics fasta transcript haploview arlequin genepop)
extra_args() {  # the companion files each command needs
  case $1 in
    fasta) echo "reference=good/ref.fa" ;;
    transcript) echo "reference=good/ref.fa bed=good/segments.bed" ;;
    arlequin|genepop) echo "pop=good/pops.txt" ;;
    statistics) echo "pop=good/pops.txt report=out/report.html" ;;
    *) ;;
  esac
}

for file in $z/*; do
  base=$(basename "$file")
  for command in "${commands[@]}"; do
    # shellcheck disable=SC2046
    run "$command/$base" "$command" "input=$file" $(extra_args "$command") "output=out/$command.$base.out"
  done
  # The same file as every companion input.
  run "evidence-reference/$base" evidence input=good/calls.vcf "reference=$file" output=out/e.vcf
  run "fasta-reference/$base" fasta input=good/calls.vcf "reference=$file" output=out/f.fas
  run "transcript-reference/$base" transcript input=good/calls.vcf "reference=$file" bed=good/segments.bed output=out/t.fas
  run "transcript-bed/$base" transcript input=good/calls.vcf reference=good/ref.fa "bed=$file" output=out/t.fas
  run "arlequin-pop/$base" arlequin input=good/calls.vcf "pop=$file" output=out/a.arp
  run "genepop-pop/$base" genepop input=good/calls.vcf "pop=$file" output=out/g.txt
  run "statistics-pop/$base" statistics input=good/calls.vcf "pop=$file" report=out/report.html output=out/s.txt
done

# Outputs that cannot be written: under a file, in a missing folder, on a
# full device, in a read-only folder (root writes there all the same).
touch out/plain_file
mkdir out/read_only && chmod 555 out/read_only
for target in out/plain_file/x out/missing/x /dev/full out/read_only/x; do
  for command in "${commands[@]}"; do
    # shellcheck disable=SC2046
    run "$command/output=$target" "$command" input=good/calls.vcf $(extra_args "$command") "output=$target"
  done
done

# Bad command lines.
for command in "${commands[@]}"; do
  run "$command/bad-words" "$command" input=good/calls.vcf "output=out/w.$command" start=x end=-1 threads=-4 \
      buffer=-1 alpha=99999999999 delta=nan gl=inf mincov=-1 minprop=1e40 maxmiss=-1 chr= QD=x =x input
  run "$command/many-threads" "$command" input=good/calls.vcf "output=out/t.$command" threads=100000 buffer=1
done

echo "malformed: $runs runs, $failures failed"
echo "$((runs - failures)) passed, $failures failed"
[ $failures -eq 0 ]
