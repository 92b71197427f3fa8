#!/usr/bin/env bash
# Exchange throughput in one run: raw loopback round trips, one open-append-close of a line, and
# hybrid-test exchanges through the engine against subsim controllers (s = 1, 2, 4, 8; n = 2, 12, 48, 120).
# Uses the build of scripts/setup.sh; extra arguments go to the benchmark program, for example
# --benchmark_filter=HybridExchange.
set -euo pipefail
cd "$(dirname "$0")/.."
[ -x build/bench/exchange_bench ] || ./scripts/setup.sh
cmake --build build --target exchange_bench subsim
exec build/bench/exchange_bench "$@"
