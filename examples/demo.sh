#!/usr/bin/env bash
# The demo of `make run`: the cleaning chain a user runs on raw calls (in one
# pass, and as seven commands for comparison), then the conversions, on a
# copy of the example data in demo-output/.
set -uo pipefail
alleq="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../demo-output"
rm -rf "$out" && mkdir -p "$out" && cp "$here"/calls.vcf "$here"/phased.vcf "$here"/reference.fa \
  "$here"/segments.bed "$here"/populations.txt "$out"/
cd "$out"

status=0
step() { echo; echo "\$ alleq $*"; "$alleq" "$@" || status=1; }

# The cleaning chain on raw calls, in one pass: hfilter, filter for PASS,
# checkad, checkpl, evidence, filter, statistics.
step clean input=calls.vcf

# The same chain as seven commands, each reading the previous one's output
# (evidence writes its own verdict into FILTER, so the hard filter's is
# applied first, by keeping the sites that passed it), gives the same files.
# --no-version leaves out the header lines naming each command, which differ.
quiet() { "$alleq" "$@" --quiet --no-version >/dev/null || status=1; }
quiet clean input=calls.vcf output=same.vcf
quiet hfilter input=calls.vcf
quiet filter input=calls.hfilter.vcf tag=PASS
quiet checkad input=calls.hfilter.filter.vcf
quiet checkpl input=calls.hfilter.filter.ad.vcf
quiet evidence input=calls.hfilter.filter.ad.pl.vcf
quiet filter input=calls.hfilter.filter.ad.pl.evid.vcf
quiet statistics input=calls.hfilter.filter.ad.pl.evid.filter.vcf
echo
echo "\$ cmp: clean's files against the seven commands' ones"
chain=calls.hfilter.filter.ad.pl
for pair in same.vcf:$chain.evid.filter.vcf same.rejected.vcf:$chain.evid.rejected.vcf \
            same.monomorphic.vcf:$chain.evid.monomorphic.vcf same.stat.txt:$chain.evid.filter.stat.txt \
            same.hfilter.log:calls.hfilter.vcf.log same.ad.log:calls.hfilter.filter.ad.vcf.log \
            same.pl.log:$chain.vcf.log; do
  if cmp "${pair%%:*}" "${pair#*:}"; then echo "  same: ${pair%%:*} ${pair#*:}"; else status=1; fi
done

# Conversions.
step fasta input=phased.vcf reference=reference.fa chr=chr1 start=1 end=600
step transcript input=phased.vcf reference=reference.fa bed=segments.bed output=phased.segments.fas
step haploview input=calls.clean.vcf
step arlequin input=calls.clean.vcf pop=populations.txt
step genepop input=calls.clean.vcf pop=populations.txt

echo
echo "Outputs are in $(cd "$out" && pwd)"
exit $status
