#!/usr/bin/env bash
# Builds the program, the demo-data program and the tests with clang and the
# thread sanitizer into build-tsan/ (its own folder; ccache when present),
# writes the demo data there and runs the tests named by the arguments (a
# ctest -R pattern; none: every test). Races inside system libraries alone
# are suppressed (scripts/sanitizer/tsan.supp); any other report fails the
# run. Run the program itself with the same TSAN_OPTIONS, e.g.
#   source scripts/sanitizer/tsan_env.sh; cd build-tsan && ./TessaronBench
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_TSAN_BUILD_DIR:-$root/build-tsan}"

"$root/scripts/install_packages.sh" sanitizer

launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTB_TSAN=ON "${launcher[@]}"
cmake --build "$build" -j "${TB_JOBS:-$(nproc)}"

source "$root/scripts/sanitizer/tsan_env.sh"
"$build/datagen" "$build"
cd "$build"
ctest --output-on-failure -j "${TB_JOBS:-$(nproc)}" --timeout 1800 ${1:+-R "$1"}
