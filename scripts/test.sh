#!/usr/bin/env bash
# Builds everything, writes the demo data and runs every test through CTest,
# then every test program once more as a whole in a shuffled order. Prints
# the time each of the three steps took.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_BUILD_DIR:-$root/build}"
lap_start=$SECONDS
lap() { printf 'time of %s: %dm%02ds\n' "$1" $(((SECONDS - lap_start) / 60)) $(((SECONDS - lap_start) % 60)); lap_start=$SECONDS; }
"$root/scripts/setup.sh"
lap "the build"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 600
lap "the tests under CTest"
"$root/scripts/shuffled_tests.sh"
lap "the shuffled pass"
