#!/usr/bin/env bash
# Long fuzz run of the peer and file input (clang++ with libFuzzer, sanitizers on).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]    default: 3600 s each for message_stream,
#                                            coordinator_stream, project_file and records
#
# Builds into build-fuzz/. What a run learns stays in build-fuzz/corpus-TARGET for the next run;
# a crash, hang, leak or out-of-memory input is written to build-fuzz/findings/ and ends the
# target's run. Keep each finding: fix it, then copy the input into tests/fuzz/corpus/TARGET/
# (named finding-WHAT) so every build replays it.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-3600}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(message_stream coordinator_stream project_file records)

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCMAKE_CXX_COMPILER=clang++ -DQUELVRA_FUZZ=ON >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "${targets[@]/#/fuzz_}"

mkdir -p build-fuzz/findings
status=0
for target in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus-$target"
  echo "== fuzz_$target for $seconds s"
  build-fuzz/tests/fuzz/"fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$PWD/build-fuzz/findings/$target-" \
      "$PWD/build-fuzz/corpus-$target" "$PWD/tests/fuzz/corpus/$target" || status=1
done
exit $status
