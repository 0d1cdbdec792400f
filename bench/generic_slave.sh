#!/usr/bin/env bash
# vx36 against a slave nobody here wrote: pymodbus's RTU server (tests/support/pymodbus_slave.py)
# on one end of a socat pseudo-terminal pair, answering at once. Prints, for the other end:
#   - how many of N `vx36 read all` runs read the slave's own registers;
#   - `vx36 watch --interval 0` polls a second beside pymodbus's own master (bench/pymodbus_poll.py)
#     reading the same eight registers on the same line;
#   - with the slave's answer held a random 0 to 700 ms a request (seeded), M `vx36 read all` runs
#     counted as right, honest failures (status 4, nothing on standard output) and wrong.
# A measurement, never a test: nothing here runs in ctest. It talks only to pseudo-terminals.
#
#   bench/generic_slave.sh [BUILD] [--runs N] [--jitter-runs M] [--seed S]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build"
runs=20
jitter_runs=24
seed=11
while (( $# > 0 )); do
  case "$1" in
    --runs) runs="${2:?}"; shift ;;
    --jitter-runs) jitter_runs="${2:?}"; shift ;;
    --seed) seed="${2:?}"; shift ;;
    *) build="$1" ;;
  esac
  shift
done
vx36="$build/vx36"
python=/usr/bin/python3
[[ -x "$vx36" ]] || { echo "generic_slave: $vx36 is not built" >&2; exit 1; }
command -v socat >/dev/null || { echo "generic_slave: socat is missing (scripts/install-deps)" >&2; exit 1; }
"$python" -c "import pymodbus" || { echo "generic_slave: pymodbus is missing (scripts/install-deps)" >&2; exit 1; }

dir="$(mktemp -d /tmp/vx36-generic-slave.XXXXXX)"
registers="0=36,1=17,2=256,3=5,4=8,5=312,40=231,41=-52,42=1000,43=0,44=-2048,45=8499,46=240,47=199"
registers+=",500=11,501=-12,506=127,507=-128,600=1,607=1"
pair=""
slave=""
stop() {
  [[ -n "$slave" ]] && kill "$slave" 2>/dev/null && wait "$slave" 2>/dev/null || true
  [[ -n "$pair" ]] && kill "$pair" 2>/dev/null && wait "$pair" 2>/dev/null || true
  slave=""
  pair=""
}
trap 'stop; rm -rf "$dir"' EXIT
start() {
  socat "pty,raw,echo=0,link=$dir/A" "pty,raw,echo=0,link=$dir/B" &
  pair=$!
  for _ in $(seq 100); do [[ -e "$dir/A" && -e "$dir/B" ]] && break; sleep 0.05; done
  "$python" "$root/tests/support/pymodbus_slave.py" --rtu "$dir/A" --registers "$registers" "$@" >"$dir/slave.out" 2>&1 &
  slave=$!
  for _ in $(seq 200); do grep -q ready "$dir/slave.out" && return; sleep 0.05; done
  echo "generic_slave: pymodbus did not start" >&2
  cat "$dir/slave.out" >&2
  exit 1
}
# The slave's own values, as read all --json gives them.
right() {
  grep -q '"address":17,"baud":9600,"baud_code":5,"module_temperature":31.2' "$1" &&
    grep -q '{"channel":2,"temperature":-5.2,"open":false,"offset":-1.2,"type":"PT100"}' "$1" &&
    grep -q '{"channel":5,"temperature":null,"open":true,"offset":0.0,"type":"PT100"}' "$1" &&
    grep -q '{"channel":8,"temperature":19.9,"open":false,"offset":-12.8,"type":"PT1000"}' "$1"
}

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
start
ok=0
for _ in $(seq "$runs"); do
  if "$vx36" read all --json --port "$dir/B" --baud 9600 >"$dir/out" 2>"$dir/err" && right "$dir/out"; then
    ok=$((ok + 1))
  fi
done
echo "read all, prompt slave: $ok of $runs read the slave's own registers"
"$vx36" watch --interval 0 --count 300 --json --port "$dir/B" --baud 9600 >"$dir/watch" 2>"$dir/watch.err" || true
echo "vx36 watch, 300 polls: $(grep ' polls, ' "$dir/watch.err")"
echo "pymodbus master, 300 polls: $("$python" "$root/bench/pymodbus_poll.py" --port "$dir/B" --count 300)"
stop

start --jitter 700 --seed "$seed"
good=0
honest=0
wrong=0
for _ in $(seq "$jitter_runs"); do
  status=0
  "$vx36" read all --json --port "$dir/B" --baud 9600 >"$dir/out" 2>"$dir/err" || status=$?
  if (( status == 0 )) && right "$dir/out"; then
    good=$((good + 1))
  elif (( status == 4 )) && [[ ! -s "$dir/out" ]]; then
    honest=$((honest + 1))
    echo "  honest failure: $(tail -n 1 "$dir/err")"
  else
    wrong=$((wrong + 1))
    echo "  WRONG (status $status): $(cat "$dir/out") $(tail -n 2 "$dir/err")"
  fi
done
echo "read all, answers held 0 to 700 ms (seed $seed): right $good, honest failures $honest, wrong $wrong of $jitter_runs"
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
