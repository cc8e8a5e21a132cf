#!/usr/bin/env bash
# Installs the Debian packages alleq needs. Only what is missing is
# installed, so a prepared machine pays nothing.
#   install-deps.sh run     building and running alleq (make run, make install)
#   install-deps.sh test    that, and every tool the tests use (make test); the default
set -euo pipefail

# Building and running.
run_packages=(
  g++ make cmake pkg-config
  libhts-dev            # compressed and indexed VCF
)

# The tests add these.
test_packages=(
  libgtest-dev libgmock-dev
  bcftools tabix        # peer tool for cross-checks; bgzip/tabix for tests
  plink1.9              # peer tool for the haploview cross-check
  vcftools              # peer tool for the numbers of statistics' report
  chromium              # headless browser that opens the report in the tests
  snakemake             # the scatter/gather workflow and its test
  slurm-wlm munge       # the one-node Slurm cluster of the workflow's cluster test
  clang libclang-rt-14-dev  # libFuzzer targets (make fuzz)
  man-db groff-base bsdextrautils dpkg-dev  # the install test: man -l, col, the .deb's dependencies
)

case "${1:-test}" in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [run|test]" >&2; exit 1 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
