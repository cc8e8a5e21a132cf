#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing alleq need.
# Only what is missing is installed, so a prepared machine pays nothing.
set -euo pipefail

packages=(
  g++ make cmake
  libgtest-dev libgmock-dev
  libhts-dev            # compressed and indexed VCF
  bcftools tabix        # peer tool for cross-checks; bgzip/tabix for tests
  plink1.9              # peer tool for the haploview cross-check
  vcftools              # peer tool for the numbers of statistics' report
  chromium              # headless browser that opens the report in the tests
  snakemake             # the scatter/gather workflow and its test
  slurm-wlm munge       # the one-node Slurm cluster of the workflow's cluster test
  clang libclang-rt-14-dev  # libFuzzer targets (make fuzz)
)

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
