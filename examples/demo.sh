#!/usr/bin/env bash
# The demo of `make run`: the chain a user runs on raw calls, then the
# conversions, on a copy of the example data in demo-output/.
set -uo pipefail
alleq="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../demo-output"
rm -rf "$out" && mkdir -p "$out" && cp "$here"/calls.vcf "$here"/phased.vcf "$here"/reference.fa \
  "$here"/segments.bed "$here"/populations.txt "$out"/
cd "$out"

status=0
step() { echo; echo "\$ alleq $*"; "$alleq" "$@" || status=1; }

# Cleaning chain on raw calls: each step reads the previous step's output.
# evidence writes its own verdict into FILTER, so the hard filter's is
# applied first, by keeping the sites that passed it.
step hfilter input=calls.vcf
step filter input=calls.hfilter.vcf tag=PASS
step checkad input=calls.hfilter.filter.vcf
step checkpl input=calls.hfilter.filter.ad.vcf
step evidence input=calls.hfilter.filter.ad.pl.vcf
step filter input=calls.hfilter.filter.ad.pl.evid.vcf
step statistics input=calls.hfilter.filter.ad.pl.evid.filter.vcf

# Conversions.
step fasta input=phased.vcf reference=reference.fa chr=chr1 start=1 end=600
step transcript input=phased.vcf reference=reference.fa bed=segments.bed output=phased.segments.fas
step haploview input=calls.hfilter.filter.ad.pl.evid.filter.vcf
step arlequin input=calls.hfilter.filter.ad.pl.evid.filter.vcf pop=populations.txt
step genepop input=calls.hfilter.filter.ad.pl.evid.filter.vcf pop=populations.txt

echo
echo "Outputs are in $(cd "$out" && pwd)"
exit $status
