#!/usr/bin/env bash
# The demo: a complete hybrid test of the two-storey example against two subsim controllers.
# Sets the machine up and builds first (scripts/setup.sh), runs in ./demo-run/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/setup.sh
runner="$root/build/tools/run/pelvaro-run"
subsim="$root/build/tools/subsim/subsim"

work="$root/demo-run"
rm -rf "$work"
mkdir -p "$work"
cp examples/two-storey/two-storey.crd examples/two-storey/ground-motion.txt "$work/"
cd "$work"

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Waits until the runner's log holds a line matching $1.
wait_for() {
  for _ in $(seq 1 200); do
    grep -q "$1" run.log 2>/dev/null && return 0
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "demo: the runner did not report '$1'; see $work/run.log" >&2
  exit 1
}

echo
echo "== pelvaro-run: stiffness evaluation (Default patterns), then the hybrid test"
# Status lines are kept in run.log and shown; the progress bar goes to the terminal.
"$runner" two-storey.crd --port 0 --sub 1=1,2 --sub 2=1 --evaluate default --test \
  --report report.html > >(tee run.log) &
run_pid=$!
pids+=("$run_pid")
wait_for "^Listening on port"
port=$(sed -n 's/^Listening on port \([0-9]*\).*/\1/p' run.log)

# Substructures are numbered in the order they announce themselves: storey 2 first. Each answer
# waits 4 ms, as a rig takes time to reach its targets, so the progress can be watched.
"$subsim" --port "$port" --k "150000,-150000;-150000,150000" --keep --delay-ms 4 \
  > subsim-1.log 2>&1 &
pids+=("$!")
wait_for "^Sub-1,"
"$subsim" --port "$port" --k 200000 --keep --delay-ms 4 > subsim-2.log 2>&1 &
pids+=("$!")

status=0
wait "$run_pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "demo: pelvaro-run ended with status $status; see $work/run.log" >&2
  exit "$status"
fi

# Column per DOF: the peak absolute value of the columns named PREFIX-i.
peaks() {
  awk -F'\t' -v prefix="$2" '
    NR == 1 { for (i = 1; i <= NF; i++) if ($i ~ "^" prefix "-[0-9]+$") col[i] = substr($i, length(prefix) + 2); next }
    { for (i in col) { v = $i + 0; if (v < 0) v = -v; if (v > peak[i]) peak[i] = v } }
    END { for (i in col) printf "%s %f\n", col[i], peak[i] }' "$1" | sort -n
}

echo
echo "== Result files in $work:"
ls "$work"
echo
echo "== Peaks over the test"
printf '%-6s %22s %24s\n' "DOF" "|displacement| (m)" "|restoring force| (N)"
join <(peaks Displacemnet.txt Displacemnet) <(peaks RestoreForce.txt RestoreForce) |
  while read -r dof d f; do printf '%-6s %22s %24s\n' "$dof" "$d" "$f"; done
echo
awk '/^Frequency:/ { part = "f"; next } /^Period:/ { part = "p"; next } /^[A-Za-z]/ { part = "" }
     part == "f" { gsub(/\t/, ""); f = f " " $0 } part == "p" { gsub(/\t/, ""); p = p " " $0 }
     END { print "Evaluated natural frequencies (rad/s):" f; print "Periods (s):" p }' \
  StructualParameterss.txt
# The frequencies come from the mean of the patterns: a stiffness that changed with the pattern
# is named by the runner's status lines.
if grep -q '^Warning: the stiffness of DOF' run.log; then
  echo "Evaluation warnings:"
  sed -n 's/^Warning: \(the stiffness of DOF .*\)/  \1/p' run.log
fi
echo
echo "== Test report (plots, peaks, exchanges per step): $work/report.html"
