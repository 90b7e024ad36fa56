#!/usr/bin/env bash
# Installs what the build needs (when missing), configures, builds and writes
# the demo data tree beside the built program. Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_BUILD_DIR:-$root/build}"

"$root/scripts/install_packages.sh" build

# A configured build folder configures itself again when a CMake file
# changes; settings given through TB_CMAKE_ARGS always go through CMake.
if [ ! -f "$build/build.ninja" ] || [ -n "${TB_CMAKE_ARGS:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja ${TB_CMAKE_ARGS:-}
fi
cmake --build "$build" -j "$(nproc)"
# The data tree is written only when it is missing, damaged or written by
# another generator (datagen --force writes it anyway).
"$build/datagen" "$build"
