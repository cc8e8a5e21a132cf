#!/usr/bin/env bash
# Tells Snakemake the state of one Slurm job: prints running, success or failed.
#   usage: slurm-status.sh JOBID
# The controller (scontrol) is asked first; a job it no longer knows (ended
# more than MinJobAge ago, or lost in a restart) is looked up in the
# accounting (sacct), which may not exist. A job that neither knows is taken
# as failed, so that Snakemake submits it again instead of waiting for ever:
# its outputs are written under temporary names and renamed at the end, so
# running again a job that did end well is harmless. A controller that does
# not answer gives running: Snakemake asks again at its next round. Every
# question has a time limit, and the script always exits 0 (any other status
# stops Snakemake). Snakemake asks about every running job in every round, so
# this is a shell script: it costs milliseconds, not an interpreter's start.

ask_seconds=20
jobid=${1%%;*}  # sbatch --parsable may add ";<cluster>"

verdict() {
  case ${1%+} in
    COMPLETED) echo success ;;
    # COMPLETING: the job's processes may still be ending; its end is not final yet.
    PENDING | CONFIGURING | RUNNING | COMPLETING | SUSPENDED | REQUEUED | REQUEUE_FED | REQUEUE_HOLD | \
      RESIZING | RESV_DEL_HOLD | SIGNALING | STAGE_OUT | STOPPED) echo running ;;
    FAILED | CANCELLED | TIMEOUT | OUT_OF_MEMORY | NODE_FAIL | BOOT_FAIL | DEADLINE | PREEMPTED | \
      REVOKED | SPECIAL_EXIT) echo failed ;;
    *)
      echo "slurm-status.sh: job $jobid is in the unknown state $1; taken as failed" >&2
      echo failed
      ;;
  esac
}

# The job's state in the accounting; nothing when it is not there or there is no accounting.
accounting_state() {
  timeout "$ask_seconds" sacct --jobs "$jobid" --allocations --noheader --parsable2 --format State \
    2>/dev/null | awk 'NR == 1 { print $1 }'  # "CANCELLED by 0" names the state first
}

answer=$(timeout "$ask_seconds" scontrol show job --oneliner "$jobid" 2>&1)
case $? in
  0) state=$(grep -o 'JobState=[^[:space:]]*' <<<"$answer" | head -n 1) ;;
  *) state= ;;
esac
state=${state#JobState=}
if [ -z "$state" ]; then
  state=$(accounting_state)
  if [ -z "$state" ]; then
    case $answer in
      *"Invalid job id"*)
        echo "slurm-status.sh: job $jobid is known neither to the controller nor to the accounting; taken as failed" >&2
        echo failed
        ;;
      *) echo running ;;  # the controller is busy or restarting: ask again next round
    esac
    exit 0
  fi
fi
verdict "$state"
exit 0
