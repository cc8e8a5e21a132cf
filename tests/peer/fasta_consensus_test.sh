#!/usr/bin/env bash
# Cross-check of fasta and transcript against bcftools consensus: on a phased
# VCF of sorted, non-overlapping SNPs, insertions and deletions, every _h1 and
# _h2 sequence must equal what `bcftools consensus -H 1|2 -s SAMPLE` builds
# over the same window. bcftools, bgzip and tabix are required (installed by
# scripts/install-deps.sh): their absence fails the test.
# Usage: fasta_consensus_test.sh path/to/alleq
set -euo pipefail

alleq="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
for tool in bcftools bgzip tabix; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is required (scripts/install-deps.sh installs it)"; exit 1; }
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Reference chr1 of 20,000 bases (60 per line) and a phased VCF over it with
# four samples; a few chr2 lines at the end must be left out by chr=chr1.
# windows.txt: windows that cut no variant's REF span.
awk -v seed=7 '
function base() { return substr("ACGT", int(rand() * 4) + 1, 1) }
function gt(alts,   a, b) { a = int(rand() * (alts + 1)); b = int(rand() * (alts + 1)); return a "|" b }
BEGIN {
  srand(seed); n = 20000
  for (i = 1; i <= n; i++) ref[i] = base()
  print ">chr1 synthetic" > "ref.fa"
  line = ""
  for (i = 1; i <= n; i++) { line = line ref[i]; if (length(line) == 60 || i == n) { print line > "ref.fa"; line = "" } }
  vcf = "calls.vcf"
  print "##fileformat=VCFv4.2" > vcf
  print "##contig=<ID=chr1,length=" n ">" > vcf
  print "##contig=<ID=chr2,length=" n ">" > vcf
  print "##FORMAT=<ID=GT,Number=1,Type=String,Description=\"Genotype\">" > vcf
  print "#CHROM\tPOS\tID\tREF\tALT\tQUAL\tFILTER\tINFO\tFORMAT\tS1\tS2\tS10\tS3" > vcf
  pos = 40; k = 0
  while (pos < n - 100) {
    kind = rand(); r = ref[pos]; alts = 1
    if (kind < 0.6) { do { a = base() } while (a == r); alt = a }
    else if (kind < 0.7) { do { a = base() } while (a == r); do { b = base() } while (b == r || b == a); alt = a "," b; alts = 2 }
    else if (kind < 0.85) { alt = r; len = 1 + int(rand() * 5); for (j = 0; j < len; j++) alt = alt base() }
    else { len = 2 + int(rand() * 5); for (j = 1; j < len; j++) r = r ref[pos + j]; alt = ref[pos] }
    if (kind >= 0.9 && kind < 0.95) alt = alt "," ref[pos] base() base() ; if (index(alt, ",") && alts == 1) alts = 2
    k++; start[k] = pos; stop[k] = pos + length(r) - 1
    printf "chr1\t%d\t.\t%s\t%s\t50\tPASS\t.\tGT\t%s\t%s\t%s\t%s\n", pos, r, alt, gt(alts), gt(alts), gt(alts), gt(alts) > vcf
    pos = stop[k] + 2 + int(rand() * 40)
  }
  for (p = 100; p <= 500; p += 100) printf "chr2\t%d\t.\t%s\tT\t50\tPASS\t.\tGT\t1|1\t1|1\t1|1\t1|1\n", p, (ref[p] == "T" ? "A" : ref[p]) > vcf
  # Windows: from a variant, from a gap, and the whole span of variants.
  print start[10], start[61] - 1 > "windows.txt"
  print stop[120] + 1, start[200] - 1 > "windows.txt"
  print start[1], stop[k] > "windows.txt"
  print stop[230] + 1, start[260] - 1 > "windows.txt"
}' /dev/null

bgzip -c calls.vcf > calls.vcf.gz
tabix -p vcf calls.vcf.gz
grep -v '^>' ref.fa | tr -d '\n' > ref.txt

samples="S1 S2 S10 S3"
failures=0

# The record named $2 of FASTA file $1, as one line (bcftools wraps lines).
sequence_of() { awk -v want="$2" '/^>/ { on = (substr($0, 2) == want); next } on { printf "%s", $0 }' "$1"; }

check() {  # label expected actual
  if [ -z "$2" ] || [ "$2" != "$3" ]; then
    echo "FAIL: $1 differs (lengths ${#2} vs ${#3})"
    failures=$((failures + 1))
  fi
}

n=0
while read -r from to; do
  n=$((n + 1))
  printf '>chr1:%d-%d\n%s\n' "$from" "$to" "$(cut -c "$from-$to" ref.txt)" > "window$n.fa"
  "$alleq" fasta input=calls.vcf reference=ref.fa chr=chr1 start="$from" end="$to" output="w$n.fas" --quiet >/dev/null
  for s in $samples; do
    for h in 1 2; do
      peer="$(bcftools consensus -f "window$n.fa" -H "$h" -s "$s" calls.vcf.gz 2>/dev/null | sequence_of /dev/stdin "chr1:$from-$to")"
      check "fasta chr1:$from-$to ${s}_h$h" "$peer" "$(sequence_of "w$n.fas" "${s}_h$h")"
    done
  done
done < windows.txt

# transcript over the disjoint windows, listed out of order: each haplotype is
# the peer's window sequences joined in order of their starts.
sed -n '4p;1p;2p' windows.txt | awk '{ print "chr1\t" $1 "\t" $2 }' > segments.bed
"$alleq" transcript input=calls.vcf reference=ref.fa bed=segments.bed output=joined.fas --quiet >/dev/null
names="$(grep '^>' joined.fas | tr '\n' ' ')"
check "transcript record order" ">S10_h1 >S10_h2 >S1_h1 >S1_h2 >S2_h1 >S2_h2 >S3_h1 >S3_h2 " "$names"
cat window1.fa window2.fa window4.fa > segments.fa
for s in $samples; do
  for h in 1 2; do
    bcftools consensus -f segments.fa -H "$h" -s "$s" calls.vcf.gz 2>/dev/null > peer.fa
    peer=""
    while read -r from to; do peer="$peer$(sequence_of peer.fa "chr1:$from-$to")"; done < <(sed -n '1p;2p;4p' windows.txt)
    check "transcript ${s}_h$h" "$peer" "$(sequence_of joined.fas "${s}_h$h")"
  done
done
leftover="$(ls | grep -c '^joined\.fas\.' || true)"
check "segment files left behind" "0" "$leftover"

if [ "$failures" -gt 0 ]; then echo "$failures mismatches"; exit 1; fi
echo "fasta and transcript agree with bcftools consensus on $n windows and 3 segments"
