#!/usr/bin/env bash
# Submits one Snakemake job script to Slurm and prints the Slurm job id.
#   usage: slurm-submit.sh [--log-dir DIR] --rule RULE --threads N JOBSCRIPT
# DIR defaults to $ALLEQ_SLURM_LOGS, which the workflow sets to <outdir>/logs/slurm.
# The job asks for the rule's threads and for the memory (mem_mb), time limit
# (runtime, minutes), partition (slurm_partition) and account (slurm_account)
# among the job's resources, read from the properties that Snakemake writes
# into the job script; a resource that is missing or empty is not passed, so
# that Slurm's default applies. The job is named alleq.<region>.<rule>
# (alleq.<rule> for a job of no region) and writes to
# DIR/<run>/<name>.<Slurm job id>.log, one folder per run of Snakemake.
# Snakemake submits every job through this script, one after the other, so it
# stays a shell script: milliseconds, not an interpreter's start.
set -euo pipefail

log_dir=${ALLEQ_SLURM_LOGS:-logs/slurm} rule=job threads=1
while [ "$#" -gt 1 ]; do
  case $1 in
    --log-dir) log_dir=$2 ;;
    --rule) rule=$2 ;;
    --threads) threads=$2 ;;
    *) echo "slurm-submit.sh: unknown option $1" >&2; exit 1 ;;
  esac
  shift 2
done
jobscript=${1:?slurm-submit.sh: no job script}

# The job's properties are one line of JSON; its wildcards and its resources
# are flat objects of numbers and strings.
properties=$(sed -n 's/^# properties = //p' "$jobscript")
object() { grep -o "\"$1\": {[^}]*}" <<<"$properties" | head -n 1 || true; }
wildcards=$(object wildcards)
resources=$(object resources)
number() { grep -o "\"$1\": [0-9]*" <<<"$resources" | grep -o '[0-9]*$' || true; }
text() { grep -o "\"$1\": \"[^\"]*\"" <<<"$2" | cut -d '"' -f 4 || true; }
region=$(text region "$wildcards")
mem_mb=$(number mem_mb)
runtime=$(number runtime)
partition=$(text slurm_partition "$resources")
account=$(text slurm_account "$resources")
name=alleq${region:+.$region}.$rule

# This run's log folder. Snakemake writes the job scripts of one run into a
# temporary folder of its own: the first submission of a run creates the log
# folder and links it from there, the later ones follow the link.
link=$(dirname "$jobscript")/slurm-log-folder
if ! folder=$(readlink "$link"); then
  mkdir -p "$log_dir"
  stamp=$(cd "$log_dir" && pwd)/$(date +%Y%m%d-%H%M%S)
  folder=$stamp
  for n in $(seq 2 100); do
    mkdir "$folder" 2>/dev/null && break
    folder=$stamp-$n
  done
  [ -d "$folder" ] || { echo "slurm-submit.sh: cannot create a log folder in $log_dir" >&2; exit 1; }
  if ! ln -s "$folder" "$link" 2>/dev/null; then  # another submission of this run was first
    rmdir "$folder"
    folder=$(readlink "$link")
  fi
fi

words=(--parsable "--job-name=$name" "--output=$folder/$name.%j.log" "--cpus-per-task=$threads")
[ -z "$mem_mb" ] || words+=("--mem=${mem_mb}M")
[ -z "$runtime" ] || words+=("--time=$runtime")
[ -z "$partition" ] || words+=("--partition=$partition")
[ -z "$account" ] || words+=("--account=$account")
# sbatch waits for a busy controller by itself; past two minutes, give up.
if ! answer=$(timeout 120 sbatch "${words[@]}" "$jobscript"); then
  echo "slurm-submit.sh: sbatch ${words[*]} $jobscript failed" >&2
  exit 1
fi
echo "${answer%%;*}"  # --parsable prints "<job id>" or "<job id>;<cluster>"
