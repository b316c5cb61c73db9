#!/usr/bin/env bash
# Makes the Debian package from build/: flashprog_<version>_amd64.deb in OUTDIR (default build/).
#   tools/package.sh [OUTDIR]
# Installs what is missing and builds first, as ./run does.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="$(realpath -m "${1:-$top/build}")"
"$top/tools/setup.sh"
cpack -G DEB --config "$top/build/CPackConfig.cmake" -B "$out" >&2
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$top/build/CMakeCache.txt")"
echo "$out/flashprog_${version}_$(dpkg --print-architecture).deb"
