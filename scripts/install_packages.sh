#!/usr/bin/env bash
# Installs the Debian packages of a build kind that are not installed yet
# (as root or through sudo):
#   install_packages.sh build       what the ordinary build and tests need
#   install_packages.sh sanitizer   that, plus clang with its sanitizer and
#                                   fuzzer runtimes and the symbolizer
set -euo pipefail
build_packages=(build-essential cmake ninja-build pkg-config libsdl2-dev libepoxy-dev libfreetype-dev
                libfontconfig-dev fonts-ipafont-gothic zlib1g-dev libpng-dev libgtest-dev libgl1-mesa-dri
                libegl-mesa0 libegl-dev lld)
sanitizer_packages=(clang libclang-rt-14-dev llvm)
case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  sanitizer) wanted=("${build_packages[@]}" "${sanitizer_packages[@]}") ;;
  *) echo "install_packages.sh: unknown kind $1" >&2; exit 2 ;;
esac
missing=()
# One query for all of them: what is installed, by name (an architecture
# suffix dropped). dpkg-query fails when any of them is unknown to it, which
# is just the case this script is for.
installed=" $({ dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null || true; } |
              awk '$2 == "install" && $3 == "ok" && $4 == "installed" { sub(/:.*/, "", $1); printf "%s ", $1 }')"
for p in "${wanted[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "install: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
fi
