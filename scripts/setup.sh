#!/usr/bin/env bash
# Installs what the build needs (when missing), configures, builds and writes
# the demo data tree beside the built program. Safe to run again.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TB_BUILD_DIR:-$root/build}"

packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libepoxy-dev
          libfreetype-dev libfontconfig-dev fonts-ipafont-gothic zlib1g-dev
          libpng-dev libgtest-dev libgl1-mesa-dri libegl-mesa0 libegl-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi

cmake -S "$root" -B "$build" -G Ninja ${TB_CMAKE_ARGS:-}
cmake --build "$build" -j "$(nproc)"
"$build/datagen" "$build"
