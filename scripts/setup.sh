#!/usr/bin/env bash
# Installs what the build needs (when missing), configures, builds and writes
# the demo data tree beside the built program. Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_BUILD_DIR:-$root/build}"

"$root/scripts/install_packages.sh" build

cmake -S "$root" -B "$build" -G Ninja ${TB_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
"$build/datagen" "$build"
