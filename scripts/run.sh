#!/usr/bin/env bash
# Builds everything and starts the benchmark from the build folder. With no
# display the program renders offscreen; Ctrl+C closes it through its own
# close path.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_BUILD_DIR:-$root/build}"
"$root/scripts/setup.sh"
cd "$build"
exec ./TessaronBench "$@"
