#!/usr/bin/env bash
# Runs the whole test suite of an existing build/.
set -euo pipefail
cd "$(dirname "$0")/.."
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 600
