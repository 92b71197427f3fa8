#!/usr/bin/env bash
# Fidelity cases: the bundled examples with each integrator, an elastic-plastic controller and
# the boundary program, run with the pelvaro-run and subsim of BIN (a build folder, or a folder
# holding both); each case's project folder is left under OUT. Two builds give the same results
# when `diff -r -x run.log -x run.err -x RunRecord.log OUT1 OUT2` finds nothing: the runner's
# output and the run record hold ports and clock times, and ReceiveForce.txt is sorted by
# substructure, stably, since the controllers' answers arrive in either order.
# usage: scripts/fidelity.sh BIN OUT     e.g. scripts/fidelity.sh build /tmp/after
set -euo pipefail
bin=$1; out=$2
examples="$(cd "$(dirname "$0")/.." && pwd)/examples"
runner=$bin/pelvaro-run; [ -x "$runner" ] || runner=$bin/tools/run/pelvaro-run
subsim=$bin/subsim; [ -x "$subsim" ] || subsim=$bin/tools/subsim/subsim
rm -rf "$out"; mkdir -p "$out"

# case NAME EXAMPLE ALGORITHM-LINE RUNNER-ARGS -- SUBSIM-ARGS-1 -- SUBSIM-ARGS-2 ...
run_case() {
  local name=$1 example=$2 algorithm=$3; shift 3
  local dir=$out/$name; mkdir -p "$dir"
  cp "$examples/$example"/* "$dir/"
  [ -n "$algorithm" ] && sed -i "s/^\(Explicit\|Implicit\),[A-Za-z]*,.*\r\?$/$algorithm\r/" "$dir/$example.crd"
  local args=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do args+=("$1"); shift; done
  ( cd "$dir" && "$runner" "$example.crd" --port 0 "${args[@]}" > run.log 2> run.err ) &
  local rp=$!
  local port=""
  for _ in $(seq 1 600); do port=$(sed -n 's/^Listening on port \([0-9]*\).*/\1/p' "$dir/run.log" 2>/dev/null); [ -n "$port" ] && break; sleep 0.05; done
  local k=0
  while [ $# -gt 0 ]; do
    shift  # --
    local sargs=()
    while [ $# -gt 0 ] && [ "$1" != -- ]; do sargs+=("$1"); shift; done
    k=$((k+1))
    "$subsim" --port "$port" "${sargs[@]}" > "$dir/subsim-$k.log" 2>&1 &
    for _ in $(seq 1 200); do grep -q "^Sub-$k," "$dir/run.log" && break; sleep 0.05; done
  done
  wait $rp || echo "$name: runner exit $?" >> "$out/exits.txt"
  wait || true
  rm -f "$dir/subsim-"*.log
  # Each controller's answers in their order.
  if [ -f "$dir/ReceiveForce.txt" ]; then
    awk -F'\t' 'NR == 1 { print; next } { print | "sort -s -n -k1,1" }' "$dir/ReceiveForce.txt" \
      > "$dir/ReceiveForce.by-sub" && mv "$dir/ReceiveForce.by-sub" "$dir/ReceiveForce.txt"
  fi
}

frame=(--sub 1=1,2 --sub 2=1 --evaluate default --test -- --k "150000,-150000;-150000,150000" --keep -- --k 200000 --keep)
run_case frame-cd two-storey "" "${frame[@]}"
run_case frame-en two-storey "Explicit,ExplicitNewmark,0.5," "${frame[@]}"
run_case frame-nb two-storey "Implicit,Newmarkbeita,0.25,0.5," "${frame[@]}"
run_case frame-aos two-storey "Explicit,AlphaOS,-0.05" "${frame[@]}"
run_case frame-cr two-storey "Explicit,ChenRicles," "${frame[@]}"
run_case frame-epp two-storey "" --sub 1=1,2 --sub 2=1 --evaluate default --test -- --k "150000,-150000;-150000,150000" --keep -- --model epp --k 200000 --fy 300 --keep
run_case single single-dof "" --evaluate patterns.txt --test -- --k 100000 --keep
bound=(--sub 1=1 --sub 2=1 --evaluate default --test -- --boundary --k 100 --c 2 --m 1 --keep -- --boundary --k 300 --c 1 --m 0.5 --keep)
run_case boundary-nb boundary-springs "" "${bound[@]}"
run_case boundary-cd boundary-springs "Explicit,CentralDifference," "${bound[@]}"
run_case boundary-en boundary-springs "Explicit,ExplicitNewmark,0.5," "${bound[@]}"
echo "done: $(ls "$out" | wc -l) cases in $out"
