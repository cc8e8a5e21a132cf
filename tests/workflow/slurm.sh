#!/usr/bin/env bash
# Runs the workflow through workflow/profiles/slurm on a one-node Slurm
# cluster started here, and checks it against the single-process chain:
#   - munge, slurmctld and slurmd run from a temporary folder (their key,
#     configuration, state, spool and logs), on free ports, without
#     accounting; all of them, and every job, are stopped at the end;
#   - the cohort of the workflow test, cut into chunks, goes through the
#     profile's submit and status scripts; every gathered file equals the
#     single-process chain's, byte for byte, and every job wrote its log as
#     alleq.<region>.<step>.<job id>.log in the run's log folder;
#   - one job is cancelled with scancel while its alleq is reading: the
#     status script says failed, Snakemake submits it again, no output of the
#     cancelled attempt is left (under its final name or a temporary one).
# Starting slurmd needs root: without it, or when the daemons refuse to start,
# one line says so and the exit status 77 has ctest report the test skipped.
# usage: slurm.sh ALLEQ_BINARY REPOSITORY_ROOT
set -euo pipefail
alleq=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$2" && pwd)

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

[ "$(id -u)" -eq 0 ] || skip "the Slurm cluster test needs root to start slurmd"
for tool in munged mungekey slurmctld slurmd sbatch scontrol squeue sinfo scancel snakemake; do
  command -v "$tool" >/dev/null || skip "the Slurm cluster test needs $tool (scripts/install-deps.sh installs it)"
done

work=$(mktemp -d -t alleq-slurm.XXXXXX)
cluster=$work/cluster
mkdir -m 755 "$cluster" "$cluster/socket" && mkdir -m 700 "$cluster/state" "$cluster/spool" "$cluster/munge"
chmod 755 "$work"  # munged wants the folders of its socket open to everyone
export SLURM_CONF=$cluster/slurm.conf
daemons=()     # munged, slurmctld, slurmd, in the order they started
snakemake_pid=

# bounded_wait SECONDS COMMAND...: runs COMMAND every half second until it succeeds.
bounded_wait() {
  local tries=$(($1 * 2))
  shift
  while ! "$@" 2>/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.5
  done
}

no_jobs_left() { [ -z "$(squeue --noheader --format %i)" ] && [ -z "$(scontrol listpids 2>/dev/null | tail -n +2)" ]; }

stop_all() {
  set +e
  if [ -n "$snakemake_pid" ]; then
    kill "$snakemake_pid" 2>/dev/null  # timeout passes it on, and kills 10 s later
    bounded_wait 15 eval '! kill -0 "$snakemake_pid"' || kill -9 "$snakemake_pid" 2>/dev/null
  fi
  if [ "${#daemons[@]}" -eq 3 ]; then  # the controller is up: end every job before its daemons
    left=$(timeout 10 squeue --noheader --format %i 2>/dev/null)
    [ -z "$left" ] || timeout 10 scancel $left 2>/dev/null
    bounded_wait 20 no_jobs_left
  fi
  for ((i = ${#daemons[@]} - 1; i >= 0; i--)); do
    kill "${daemons[i]}" 2>/dev/null
    bounded_wait 10 eval "! kill -0 ${daemons[i]}" || kill -9 "${daemons[i]}" 2>/dev/null
  done
  [ -n "${KEEP_WORK:-}" ] || rm -rf "$work"
}
trap stop_all EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# --- A one-node cluster: this host, its CPUs and memory as slurmd sees them.
node=$(slurmd -C 2>/dev/null | head -n 1)  # NodeName=<host> CPUs=... RealMemory=...
[[ $node == NodeName=* ]] || skip "slurmd -C cannot describe this host"
host=${node#NodeName=}
host=${host%% *}
read -r controller_port node_port < <(python3 -c '
import socket
ports = [socket.socket() for _ in range(2)]
for port in ports:
    port.bind(("127.0.0.1", 0))
print(*(port.getsockname()[1] for port in ports))')
cat > "$SLURM_CONF" <<EOF
ClusterName=alleqtest
SlurmctldHost=$host(127.0.0.1)
SlurmctldPort=$controller_port
SlurmdPort=$node_port
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
CredType=cred/munge
AuthInfo=socket=$cluster/socket/munge.socket
StateSaveLocation=$cluster/state
SlurmdSpoolDir=$cluster/spool
SlurmctldPidFile=$cluster/slurmctld.pid
SlurmdPidFile=$cluster/slurmd.pid
SlurmctldLogFile=$cluster/slurmctld.log
SlurmdLogFile=$cluster/slurmd.log
MailProg=/bin/true
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
MpiDefault=none
SwitchType=switch/none
SchedulerType=sched/builtin
SelectType=select/cons_tres
SelectTypeParameters=CR_Core_Memory
ReturnToService=2
KillWait=5
MinJobAge=300
$node NodeAddr=127.0.0.1 State=UNKNOWN
PartitionName=main Nodes=ALL Default=YES MaxTime=INFINITE State=UP
EOF

mungekey --create --keyfile="$cluster/munge/munge.key"
munged --foreground --socket="$cluster/socket/munge.socket" --key-file="$cluster/munge/munge.key" \
  --pid-file="$cluster/munge/munged.pid" --log-file="$cluster/munge/munged.log" \
  --seed-file="$cluster/munge/munged.seed" >"$cluster/munged.out" 2>&1 &
daemons+=($!)
bounded_wait 10 test -S "$cluster/socket/munge.socket" \
  || skip "munged did not start: $(tail -n 1 "$cluster/munged.out")"
slurmctld -D -c -f "$SLURM_CONF" >"$cluster/slurmctld.out" 2>&1 &
daemons+=($!)
slurmd -D -f "$SLURM_CONF" -N "$host" >"$cluster/slurmd.out" 2>&1 &
daemons+=($!)
node_idle() { [ "$(sinfo --noheader --format %t)" = idle ]; }
bounded_wait 30 node_idle \
  || skip "Slurm did not start: $(grep -h -i -m 1 -E 'fatal|error' "$cluster/slurmctld.out" "$cluster/slurmd.out" | head -n 1)"

# --- The cohort, and an alleq that holds one region's first call until it is cancelled.
cd "$work"
. "$root/tests/workflow/cohort.sh"
make_cohort "$root"
single_chain "$alleq"

victim=r00003   # chr2's second chunk
mkdir marks
cat > held-alleq <<EOF
#!/bin/sh
# alleq, except for the first call in region $victim: that one gets its
# input's header and first lines, then nothing for 120 s, while its job is
# cancelled. The second attempt notes the files of its folder first.
case " \$* " in
  *" output=it's results/regions/$victim/"*) ;;
  *) exec "$alleq" "\$@" ;;
esac
for word; do case \$word in input=*) input=\${word#input=} ;; output=*) output=\${word#output=} ;; esac; done
if mkdir "$work/marks/held" 2>/dev/null; then
  echo "\$SLURM_JOB_ID" > "$work/marks/held/job"
  {
    zcat -f "\$input" | awk '/^#/ || n++ < 5 { print; next } { exit }'
    sleep 120
    zcat -f "\$input" | awk '!/^#/ && n++ >= 5'
  } | "$alleq" "\$@" input=-
  exit
fi
if mkdir "$work/marks/again" 2>/dev/null; then
  find "\$(dirname "\$output")" -type f > "$work/marks/again/files"
fi
exec "$alleq" "\$@"
EOF
chmod +x held-alleq

# --- The workflow through the profile; the cancel while it runs. The
# results' folder has an apostrophe, which once broke every submission.
# Snakemake asks about its running jobs every 10 s, or every second under CI=true.
mkdir project
started=$(date +%s)
(
  cd project
  export CI=true
  exec timeout -k 10 400 snakemake -s "$root/workflow/Snakefile" --profile "$root/workflow/profiles/slurm" \
    --config input=../cohort.vcf.gz alleq="$work/held-alleq" chunk_size=100000 "outdir=it's results"
) >snakemake.log 2>&1 &
snakemake_pid=$!

running() {  # the held job runs, or snakemake has ended
  ! kill -0 "$snakemake_pid" 2>/dev/null \
    || { [ -s marks/held/job ] && [ "$(squeue --noheader --format %T --jobs "$(cat marks/held/job)")" = RUNNING ]; }
}
bounded_wait 240 running && kill -0 "$snakemake_pid" 2>/dev/null \
  || { cat snakemake.log; fail "the held job of $victim never ran"; }
held=$(cat marks/held/job)
temporaries() { find "project/it's results/regions/$victim" -name '.*.alleq-*' | grep -q .; }
bounded_wait 30 temporaries || fail "alleq of the held job wrote no temporary file"
scancel "$held"
cancelled() { [ "$("$root/workflow/profiles/slurm/slurm-status.sh" "$held")" = failed ]; }
bounded_wait 30 cancelled || fail "slurm-status.sh does not report the cancelled job $held as failed"

wait "$snakemake_pid" && status=0 || status=$?
snakemake_pid=
finished=$(date +%s)
[ "$status" -eq 0 ] || { cat snakemake.log; fail "snakemake failed (exit status $status)"; }

# --- What is left.
check_gathered "project/it's results"
grep -q "external: $held," snakemake.log && grep -q "Trying to restart job" snakemake.log \
  || { cat snakemake.log; fail "snakemake did not report and restart the cancelled job $held"; }
[ -e marks/again/files ] || fail "$victim was not run again"
[ ! -s marks/again/files ] || fail "the cancelled attempt left files: $(cat marks/again/files)"
leftovers=$(find "project/it's results" -name '.*.alleq-*')
[ -z "$leftovers" ] || fail "temporary files left: $leftovers"

# One log per submitted job, named after its region and step, in the run's log folder.
runs=$(ls "project/it's results/logs/slurm")
[ "$(wc -l <<<"$runs")" -eq 1 ] || fail "expected one run folder of logs, got: $runs"
submitted=$(grep -c "with external jobid" snakemake.log)
logs=$(ls "project/it's results/logs/slurm/$runs")
[ "$(wc -l <<<"$logs")" -eq "$submitted" ] || fail "$submitted jobs submitted, $(wc -l <<<"$logs") logs"
badly_named=$(grep -v -E '^alleq\.(r[0-9]{5}\.)?[a-z_]+\.[0-9]+\.log$' <<<"$logs" || true)
[ -z "$badly_named" ] || fail "logs not named alleq.<region>.<step>.<job id>.log: $badly_named"
grep -q -E "^alleq\.$victim\.[a-z_]+\.$held\.log$" <<<"$logs" || fail "no log of the cancelled job $held"

echo "slurm: 1 passed, 0 failed ($submitted jobs, $((finished - started)) s)"
