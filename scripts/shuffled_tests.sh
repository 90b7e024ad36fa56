#!/usr/bin/env bash
# Runs every test program once as a whole with its tests in a shuffled
# order, the programs side by side. CTest runs each test in a process of its
# own; this pass catches a test that leaves something behind (a video layer,
# a hook, a global, a current directory) that changes the next test in the
# same process. Prints each program's seed; a failing order is repeated with
#   build/tests/tests_<folder> --gtest_shuffle --gtest_random_seed=<seed>
# (run in the build folder). Expects a build with the data tree written.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_BUILD_DIR:-$root/build}"
cd "$build"
logs="$(mktemp -d)"
names=()
seeds=()
pids=()
for program in tests/tests_*; do
  [[ -f "$program" && -x "$program" && "$program" != *.cmake ]] || continue
  name="$(basename "$program")"
  seed=$((RANDOM % 99999 + 1))
  "./$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$logs/$name.log" 2>&1 &
  names+=("$name")
  seeds+=("$seed")
  pids+=($!)
done
failed=()
for i in "${!names[@]}"; do
  name="${names[$i]}"
  status=passed
  wait "${pids[$i]}" || { status=FAILED; failed+=("$name"); }
  echo "shuffled $name (seed ${seeds[$i]}): $status"
done
for name in "${failed[@]}"; do
  echo "---- $name"
  cat "$logs/$name.log"
done
rm -rf "$logs"
[ ${#failed[@]} -eq 0 ]
