#!/usr/bin/env bash
# Builds everything with clang, the address and undefined-behaviour
# sanitizers and the fuzz targets into build-asan/ (its own folder; ccache
# when present), writes the demo data there and runs every test with leak
# checking on. Any sanitizer report from the project's code fails the run;
# only leaks inside system libraries are suppressed
# (scripts/sanitizer/lsan.supp). Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_ASAN_BUILD_DIR:-$root/build-asan}"

"$root/scripts/install_packages.sh" sanitizer

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTB_SANITIZE=ON -DTB_FUZZ=ON "${launcher[@]}"
cmake --build "$build" -j "$(nproc)"

# Built without sanitizers: it only keeps libraries loaded (see env.sh).
cc -shared -fPIC -O2 -o "$build/libtb_keep_loaded.so" "$root/scripts/sanitizer/keep_loaded.c"
source "$root/scripts/sanitizer/env.sh"
"$build/datagen" "$build"
cd "$build"
ctest --output-on-failure -j "$(nproc)" --timeout 1800
