#!/usr/bin/env bash
# Runs the scatter/gather workflow on the example data and checks it against
# the single-process chain on the whole file:
#   - each gathered VCF holds the same header and the same data lines, in
#     the same order;
#   - the merged statistics report equals the single report;
#   - after one region's output is deleted, a rerun recomputes that region only;
#   - a second run into an outdir that another run is writing is refused;
#   - run from a folder of the user's own, it takes paths from there and finds
#     alleq by itself; a bad input gets an error that names the fix.
# usage: workflow_test.sh ALLEQ_BINARY REPOSITORY_ROOT
set -euo pipefail
alleq=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)
work=$(mktemp -d -t alleq-workflow.XXXXXX)
trap '[ -n "${KEEP_WORK:-}" ] || rm -rf "$work"' EXIT
cd "$work"

fail() { echo "FAIL: $*"; exit 1; }

. "$root/tests/workflow/cohort.sh"
make_cohort "$root"
single_chain "$alleq"

run_workflow() {
  snakemake -s "$root/workflow/Snakefile" --directory "$work" --cores 2 --quiet --rerun-triggers mtime \
    --config input="$work/cohort.vcf.gz" alleq="$alleq" outdir="$1" chunk_size="$2" >"$work/snakemake.log" 2>&1 \
    || { cat "$work/snakemake.log"; fail "snakemake failed (outdir $1, chunk_size $2)"; }
}

# The workflow from any folder. A copy of the repository whose build/alleq is
# the binary under test, a project folder beside it, and PATH without alleq.
path_without_alleq=$(tr : '\n' <<<"$PATH" | while read -r dir; do [ -x "$dir/alleq" ] || printf '%s:' "$dir"; done)
mkdir -p repo/build project on-path
cp -r "$root/workflow" repo/
ln -s "$alleq" repo/build/alleq
ln -s "$alleq" on-path/alleq
ln -s "$alleq" given-alleq
cp cohort.vcf.gz project/unindexed.vcf.gz

dry_run() {  # PATH, then --config words: the dry run's commands or its error
  (cd project && PATH=$1 snakemake -s ../repo/workflow/Snakefile -n -p --cores 1 --config outdir=dry "${@:2}" 2>&1) || true
}
expect_line() {  # line, output
  grep -qxF -- "$1" <<<"$2" || { echo "$2"; fail "no line: $1"; }
}

# One region per chromosome, run as a user runs it from a project folder: the
# input named from there, alleq found in build/ beside the workflow.
(cd project && PATH=$path_without_alleq snakemake -s ../repo/workflow/Snakefile --cores 2 --quiet \
   --config input=../cohort.vcf.gz chunk_size=0 >"$work/snakemake.log" 2>&1) \
  || { cat "$work/snakemake.log"; fail "snakemake failed from the project folder"; }
check_gathered project/results

# Which alleq: alleq= first, then PATH, then build/alleq; the input's errors name the fix.
clean="clean input=../cohort.vcf.gz output=dry/regions/r00001/cohort.clean.vcf.gz chr=chr1 start=0 end=0"
expect_line "$work/on-path/alleq $clean" "$(dry_run "$work/on-path:$PATH" input=../cohort.vcf.gz | sed 's/ QD=.*//')"
expect_line "$work/given-alleq $clean" \
  "$(dry_run "$work/on-path:$PATH" input=../cohort.vcf.gz alleq=../given-alleq | sed 's/ QD=.*//')"
rm repo/build/alleq
expect_line "alleq not found: it is not on PATH and not built in $work/repo/build/alleq; build it (make build) or give --config alleq=/path/to/alleq" \
  "$(dry_run "$path_without_alleq" input=../cohort.vcf.gz)"
expect_line "../cohort.vcf is not bgzip-compressed: run 'bgzip -k ../cohort.vcf', then 'tabix -p vcf ../cohort.vcf.gz', and give input=../cohort.vcf.gz" \
  "$(dry_run "$work/on-path:$PATH" input=../cohort.vcf)"
expect_line "unindexed.vcf.gz needs a tabix (.tbi) or CSI (.csi) index: run 'tabix -p vcf unindexed.vcf.gz'" \
  "$(dry_run "$work/on-path:$PATH" input=unindexed.vcf.gz)"
# Settings that are no number are named, not a traceback.
expect_line "threads=two: a whole number of 1 or more is needed" \
  "$(dry_run "$work/on-path:$PATH" input=../cohort.vcf.gz threads=two)"
expect_line "chunk_size=-5: a whole number of 0 or more is needed" \
  "$(dry_run "$work/on-path:$PATH" input=../cohort.vcf.gz chunk_size=-5)"
expect_line "input is empty: name the bgzip-compressed, indexed VCF to clean" "$(dry_run "$work/on-path:$PATH" input=)"
# YAML reads these as numbers: an outdir of digits, a chunk size in exponent form.
expect_line "$work/on-path/alleq ${clean/dry\//2024/}" \
  "$(dry_run "$work/on-path:$PATH" input=../cohort.vcf.gz outdir=2024 chunk_size=0e0 | sed 's/ QD=.*//')"

# Chunks of 50 kb: 2 + 4 + 4, some of them empty.
run_workflow chunked 50000
check_gathered chunked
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
check_gathered chunked

# One run at a time writes an outdir: a run leaves no lock behind, a lock of
# a live run refuses a second, and one of a run that was killed (or an empty
# one) is taken over.
[ ! -e chunked/.alleq-workflow.lock ] || fail "a finished run left its lock"
echo "$(hostname) $$" > chunked/.alleq-workflow.lock
rm -r chunked/regions/"$victim"
refused=$(snakemake -s "$root/workflow/Snakefile" --directory "$work" --cores 2 --quiet --rerun-triggers mtime \
  --config input="$work/cohort.vcf.gz" alleq="$alleq" outdir=chunked chunk_size=50000 2>&1) \
  && fail "a second run into a busy outdir was not refused"
expect_line "outdir=chunked is being written by another run (process $$ on $(hostname)): give this run an outdir of its own, or remove chunked/.alleq-workflow.lock if no run is going on" "$refused"
[ ! -e chunked/regions/"$victim" ] || fail "a refused run wrote a region"
sleep 0 & gone=$!; wait "$gone"
echo "$(hostname) $gone" > chunked/.alleq-workflow.lock
run_workflow chunked 50000
check_gathered chunked
[ ! -e chunked/.alleq-workflow.lock ] || fail "a run that took over a lock left it"
: > chunked/.alleq-workflow.lock  # not what a run writes: taken over too
run_workflow chunked 50000
[ ! -e chunked/.alleq-workflow.lock ] || fail "a run that took over an empty lock left it"
[ -z "$(ls -A chunked | grep alleq-workflow)" ] || fail "a run left a lock's draft"

# Inputs the field makes, each gathered file against one clean run on the
# whole file: NCBI-style chromosome names (with '|' and ';'), a record at POS
# 0 in the first chunk, positions past 2^29 (a CSI index), a sample name that
# is no UTF-8, known variants for evidence, and a path with a space.
mkdir -p "odd in" odd-single
odd_record() {  # CHROM POS
  printf '%s\t%s\t.\tA\tT\t50\tPASS\tQD=20\tGT:AD:DP:GQ:PL\t0/1:10,10:20:99:200,0,200\t1/1:0,20:20:99:200,60,0\n' "$1" "$2"
}
{
  printf '##fileformat=VCFv4.2\n'
  printf '##FORMAT=<ID=GT,Number=1,Type=String,Description="Genotype">\n'
  printf '##FORMAT=<ID=AD,Number=R,Type=Integer,Description="Allelic depths">\n'
  printf '##FORMAT=<ID=DP,Number=1,Type=Integer,Description="Depth">\n'
  printf '##FORMAT=<ID=GQ,Number=1,Type=Integer,Description="Genotype quality">\n'
  printf '##FORMAT=<ID=PL,Number=G,Type=Integer,Description="Likelihoods">\n'
  printf '#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS\xe92\n'
} > "odd in/header.vcf"
{
  cat "odd in/header.vcf"
  odd_record 'gi|123|ref|NC_1|' 0; odd_record 'gi|123|ref|NC_1|' 100; odd_record 'gi|123|ref|NC_1|' 60000
  odd_record 'chr2;x' 100; odd_record big 100; odd_record big 600000000
} > "odd in/odd.vcf"
odd_record big 600000000 | cat "odd in/header.vcf" - > known.vcf
for name in odd header; do
  bgzip -c "odd in/$name.vcf" > "odd in/$name.vcf.gz"
  tabix -C -p vcf "odd in/$name.vcf.gz" 2>/dev/null
  "$alleq" clean input="odd in/$name.vcf" output="odd-single/$name.clean.vcf" reference=known.vcf report=none \
    --no-version --quiet >/dev/null || fail "clean of $name.vcf failed"
  snakemake -s "$root/workflow/Snakefile" --directory "$work" --cores 2 --quiet --rerun-triggers mtime \
    --config input="odd in/$name.vcf.gz" alleq="$alleq" outdir="odd out" chunk_size=100000000 \
    'evidence={"mincov": 12, "minprop": 0.3, "maxmiss": 0.1, "reference": "known.vcf"}' \
    >"$work/snakemake.log" 2>&1 || { cat "$work/snakemake.log"; fail "snakemake failed on $name.vcf.gz"; }
  for kind in clean:vcf rejected:rejected.vcf monomorphic:monomorphic.vcf; do
    cmp <(zcat "odd out/$name.${kind%%:*}.vcf.gz") "odd-single/$name.clean.${kind#*:}" \
      || fail "odd out/$name.${kind%%:*}.vcf.gz differs from one clean run"
    [ -s "odd out/$name.${kind%%:*}.vcf.gz.csi" ] || fail "odd out/$name.${kind%%:*}.vcf.gz has no CSI index"
  done
  cmp "odd out/$name.clean.stat.txt" "odd-single/$name.clean.stat.txt" || fail "odd out/$name: statistics differ"
done
[ "$(zcat "odd out/odd.clean.vcf.gz" | grep -vc '^#')" -eq 6 ] || fail "records lost from odd.vcf.gz"
# Known variants that change run the regions again, and an index older than
# its file is refused.
odd_record 'chr2;x' 100 >> known.vcf
dry=$(snakemake -s "$root/workflow/Snakefile" --directory "$work" -n --cores 1 \
  --config input="odd in/odd.vcf.gz" alleq="$alleq" outdir="odd out" chunk_size=100000000 \
  'evidence={"mincov": 12, "minprop": 0.3, "maxmiss": 0.1, "reference": "known.vcf"}' 2>&1 || true)
grep -q '^rule clean:' <<<"$dry" || { echo "$dry"; fail "changed known variants ran no region again"; }
touch -d 2000-01-01 "odd in/odd.vcf.gz.csi"
expect_line "odd in/odd.vcf.gz.csi is older than odd in/odd.vcf.gz: run 'tabix -f -C -p vcf odd in/odd.vcf.gz'" \
  "$(cd "$work" && snakemake -s "$root/workflow/Snakefile" -n --cores 1 --config input="odd in/odd.vcf.gz" \
     alleq="$alleq" outdir=dry 2>&1 || true)"

echo "workflow: 1 passed, 0 failed"
