#!/usr/bin/env bash
# Builds everything with clang, the address and undefined-behaviour
# sanitizers and the fuzz targets into build-asan/ (its own folder; ccache
# when present), writes the demo data there and runs every test with leak
# checking on: each test program once as a whole with its tests in a
# shuffled order (scripts/shuffled_tests.sh, as many programs at once as
# there are processors), and the checks that are not test programs through
# CTest. Any sanitizer report from the project's code fails the run; only
# leaks inside system libraries are suppressed (scripts/sanitizer/lsan.supp).
# The build keeps line tables, enough for the reports' file and line, not
# the full debug information. Settings in TB_CMAKE_ARGS go to CMake. Prints
# the time the build and the tests took. Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_ASAN_BUILD_DIR:-$root/build-asan}"

"$root/scripts/install_packages.sh" sanitizer

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
lap_start=$SECONDS
lap() { printf 'time of %s: %dm%02ds\n' "$1" $(((SECONDS - lap_start) / 60)) $(((SECONDS - lap_start) % 60)); lap_start=$SECONDS; }
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_C_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -gline-tables-only -DNDEBUG" \
  -DTB_SANITIZE=ON -DTB_FUZZ=ON "${launcher[@]}" ${TB_CMAKE_ARGS:-}
# Built without sanitizers: it only keeps libraries loaded (see env.sh).
cc -shared -fPIC -O2 -o "$build/libtb_keep_loaded.so" "$root/scripts/sanitizer/keep_loaded.c"
# The generator first: it runs on one processor, writing the data tree while
# the rest builds.
cmake --build "$build" -j "$(nproc)" --target datagen
(source "$root/scripts/sanitizer/env.sh" && exec "$build/datagen" "$build") >"$build/datagen.log" 2>&1 &
datagen_pid=$!
cmake --build "$build" -j "$(nproc)" || { kill "$datagen_pid" 2>/dev/null; exit 1; }
wait "$datagen_pid" || { cat "$build/datagen.log"; exit 1; }
cat "$build/datagen.log"
source "$root/scripts/sanitizer/env.sh"
lap "the sanitizer build and the data tree"
TB_BUILD_DIR="$build" TB_TEST_JOBS="$(nproc)" "$root/scripts/shuffled_tests.sh"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 1800 --label-exclude '^(test_program|scenario_run)$'
lap "the sanitizer tests"
