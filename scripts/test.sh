#!/usr/bin/env bash
# Builds everything, writes the demo data and runs every test through CTest,
# then every test program once more as a whole in a shuffled order.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
"$root/scripts/shuffled_tests.sh"
