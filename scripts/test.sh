#!/usr/bin/env bash
# Builds everything, writes the demo data and runs every test through CTest,
# then every test program once more as a whole in a shuffled order (left out
# with TB_SHUFFLED_PASS=0, for a run whose sanitizer pass runs them so).
# Prints the time each step took. CTest starts no more tests at once than
# the machine's memory holds, whatever -j says (cmake/test_memory.cmake).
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
if [ "${TB_SHUFFLED_PASS:-1}" != 0 ]; then
  "$root/scripts/shuffled_tests.sh"
  lap "the shuffled pass"
fi
