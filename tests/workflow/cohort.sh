# Sourced by the workflow tests: the cohort they cut into regions, and what the
# single-process chain makes of it.

# make_cohort ROOT: cohort.vcf, cohort.vcf.gz and its index in the current
# folder, three chromosomes (the example calls, with chr2 copied as chr3).
make_cohort() {
  {
    grep '^##' "$1/examples/calls.vcf" | grep -v '^##contig'
    printf '##contig=<ID=chr1,length=100000>\n##contig=<ID=chr2,length=200000>\n##contig=<ID=chr3,length=200000>\n'
    grep '^#C' "$1/examples/calls.vcf"
    grep -v '^#' "$1/examples/calls.vcf"
    grep -v '^#' "$1/examples/calls.vcf" | awk -F'\t' -v OFS='\t' '$1=="chr2" {$1="chr3"; print}'
  } > cohort.vcf
  bgzip -c cohort.vcf > cohort.vcf.gz
  tabix -p vcf cohort.vcf.gz
}

# single_chain ALLEQ: the chain on the whole cohort.vcf, in the folder single/,
# without the header lines that name each command (the workflow's jobs
# leave them out too).
single_chain() {
  mkdir single && cp cohort.vcf single/
  (
    cd single
    "$1" hfilter input=cohort.vcf --quiet --no-version >/dev/null
    "$1" filter input=cohort.hfilter.vcf tag=PASS --quiet --no-version >/dev/null
    "$1" checkad input=cohort.hfilter.filter.vcf --quiet --no-version >/dev/null
    "$1" checkpl input=cohort.hfilter.filter.ad.vcf --quiet --no-version >/dev/null
    "$1" evidence input=cohort.hfilter.filter.ad.pl.vcf --quiet --no-version >/dev/null
    "$1" filter input=cohort.hfilter.filter.ad.pl.evid.vcf --quiet --no-version >/dev/null
    "$1" statistics input=cohort.hfilter.filter.ad.pl.evid.filter.vcf --quiet --no-version >/dev/null
  )
}

# check_gathered OUTDIR: every gathered file against the single chain's, byte for byte.
check_gathered() {
  local kind
  for kind in clean:filter rejected:rejected monomorphic:monomorphic; do
    cmp <(zcat "$1/cohort.${kind%%:*}.vcf.gz") "single/cohort.hfilter.filter.ad.pl.evid.${kind#*:}.vcf" \
      || fail "$1/cohort.${kind%%:*}.vcf.gz differs from the single-process chain"
    [ -s "$1/cohort.${kind%%:*}.vcf.gz.tbi" ] || fail "$1/cohort.${kind%%:*}.vcf.gz not indexed"
  done
  cmp "$1/cohort.clean.stat.txt" single/cohort.hfilter.filter.ad.pl.evid.filter.stat.txt \
    || fail "$1: merged statistics differ"
}
