#!/usr/bin/env bash
# Measures the peak memory (resident MiB) of every test of the test
# programs, one test at a time as CTest runs them, and prints the tests
# from the largest down:
#   test_memory.sh [program-name pattern] [gtest filter]
# e.g. `test_memory.sh saveload 'WorldRoundTrip.*'`. A test that holds more
# than the light share, or more than its line of the memory table in
# tests/CMakeLists.txt says, belongs in that table. Expects a build with
# the data tree written (TB_BUILD_DIR, or build/) and GNU time
# (/usr/bin/time, Debian package "time").
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_BUILD_DIR:-$root/build}"
programs="${1:-}"
filter="${2:-*}"
[ -x /usr/bin/time ] || { echo "test_memory.sh: /usr/bin/time is missing (package \"time\")" >&2; exit 2; }
cd "$build"
out="$(mktemp)"
lines="$(mktemp)"
trap 'rm -f "$out" "$lines"' EXIT
for program in tests/tests_*; do
  [[ -f "$program" && -x "$program" && "$program" != *.cmake ]] || continue
  [[ -z "$programs" || "$program" == *"$programs"* ]] || continue
  suite=""
  while IFS= read -r line; do
    line="${line%%#*}"
    line="${line%"${line##*[! ]}"}"
    if [[ "$line" == "  "* ]]; then
      test="$suite${line#  }"
      status=0
      TB_TEST=1 /usr/bin/time -f '%M %e' -o "$out" "./$program" --gtest_filter="$test" \
        --gtest_also_run_disabled_tests >/dev/null 2>&1 </dev/null || status=$?
      read -r kb seconds < <(tail -n 1 "$out")
      printf '%6d MiB %7.1f s  %s%s\n' $((kb / 1024)) "$seconds" "$test" \
        "$([ "$status" -eq 0 ] || echo "  (status $status)")" >>"$lines"
    elif [ -n "$line" ]; then
      suite="$line"
    fi
  done < <("./$program" --gtest_list_tests --gtest_filter="$filter")
done
sort -rn "$lines"
