#!/usr/bin/env bash
# Runs every test program once as a whole with its tests in a shuffled
# order, the programs side by side (at most TB_TEST_JOBS of them at once
# when set). CTest runs each test in a process of its own; this pass catches
# a test that leaves something behind (a video layer, a hook, a global, a
# current directory) that changes the next test in the same process. Prints
# each program's seed; a failing order is repeated with
#   build/tests/tests_<folder> --gtest_shuffle --gtest_random_seed=<seed>
# (run in the build folder). A program still running after an hour counts
# as failed. Expects a build with the data tree written.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_BUILD_DIR:-$root/build}"
most="${TB_TEST_JOBS:-0}"
cd "$build"
logs="$(mktemp -d)"
names=()
seeds=()
source "$root/scripts/job_pool.sh"
# The largest programs first: with a limit, the long ones do not come last.
programs=()
while IFS= read -r program; do programs+=("$program"); done < <(ls -S tests/tests_* 2>/dev/null)
pids=()
for program in "${programs[@]}"; do
  [[ -f "$program" && -x "$program" && "$program" != *.cmake ]] || continue
  name="$(basename "$program")"
  seed=$((RANDOM % 99999 + 1))
  while [ "$most" -gt 0 ] && [ "$running" -ge "$most" ]; do reap_one; done
  timeout --kill-after=30 3600 "./$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 \
    >"$logs/$name.log" 2>&1 &
  names+=("$name")
  seeds+=("$seed")
  pids+=($!)
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do reap_one; done
failed=()
for i in "${!names[@]}"; do
  name="${names[$i]}"
  status=passed
  [ "${status_of[${pids[$i]}]}" -eq 0 ] || { status=FAILED; failed+=("$name"); }
  echo "shuffled $name (seed ${seeds[$i]}): $status"
done
for name in "${failed[@]}"; do
  echo "---- $name"
  cat "$logs/$name.log"
done
rm -rf "$logs"
[ ${#failed[@]} -eq 0 ]
