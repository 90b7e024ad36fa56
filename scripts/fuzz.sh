#!/usr/bin/env bash
# Runs the fuzz targets of fuzz/ (built by scripts/sanitize.sh into
# build-asan/fuzz/) for a number of seconds each:
#
#   scripts/fuzz.sh [seconds per target, default 60] [target names...]
#
# Each target first writes its seeds (files of the generated data tree in
# build-asan/ and inputs made by the project's writers) into
# build-asan/fuzz/seeds/<target>; targets whose reader needs the data tree
# (a world built from it) find it through TB_FUZZ_DATA; new inputs the
# fuzzer finds are kept in build-asan/fuzz/corpus/<target> for the next
# run, and an input that makes a target fail is saved as
# build-asan/fuzz/crashes/<target>-*. Prints the executions of every
# target; fails when any target found a fault.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_ASAN_BUILD_DIR:-$root/build-asan}"
seconds="${1:-60}"
shift || true

source "$root/scripts/sanitizer/env.sh"
# Readers that need a device get an offscreen window and software GL.
export SDL_VIDEODRIVER=offscreen LIBGL_ALWAYS_SOFTWARE=1 TB_TEST=1
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && targets+=("$(basename "$exe" | sed 's/^fuzz_//')")
  done
fi
if [ ${#targets[@]} -eq 0 ]; then
  echo "fuzz: no targets in $build/fuzz (run scripts/sanitize.sh first)" >&2
  exit 2
fi

mkdir -p "$build/fuzz/crashes"
# Fuzzes one target after writing its seeds; its log ends with the outcome.
fuzz_one() {
  local name="$1"
  local exe="$build/fuzz/fuzz_$name" seeds="$build/fuzz/seeds/$name" corpus="$build/fuzz/corpus/$name"
  local log="$build/fuzz/$name.log"
  rm -rf "$seeds"
  mkdir -p "$corpus"
  TB_FUZZ_SEEDS_OUT="$seeds" TB_FUZZ_DATA="$build" "$exe" 2>"$log" || return 1
  TB_FUZZ_DATA="$build" "$exe" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
    -artifact_prefix="$build/fuzz/crashes/$name-" "$corpus" "$seeds" >>"$log" 2>&1
}
# The targets run side by side, as many at once as there are processors
# (TB_FUZZ_JOBS when set): each still fuzzes for its whole time.
most="${TB_FUZZ_JOBS:-$(nproc)}"
declare -A pid_of
source "$root/scripts/job_pool.sh"
for name in "${targets[@]}"; do
  while [ "$running" -ge "$most" ]; do reap_one; done
  fuzz_one "$name" &
  pid_of[$name]=$!
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do reap_one; done
failed=()
for name in "${targets[@]}"; do
  log="$build/fuzz/$name.log"
  if [ "${status_of[${pid_of[$name]}]}" -eq 0 ]; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    echo "fuzz_$name: ${runs:-?} executions in ${seconds} s"
  else
    tail -60 "$log"
    echo "fuzz_$name: FAILED (log $log)"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: faults in ${failed[*]}" >&2
  exit 1
fi
