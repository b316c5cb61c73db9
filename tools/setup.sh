#!/usr/bin/env bash
# Shared by ./run and ./test: installs the Debian packages the build needs when any is
# missing, then configures and builds incrementally into build/. With --sanitize it also
# builds build-sanitize/: clang with AddressSanitizer, UndefinedBehaviorSanitizer and the
# fuzz targets, the second build that ./test runs the whole suite in.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev qt6-serialport-dev libftdi1-dev libusb-1.0-0-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    srecord binutils socat
    dpkg-dev desktop-file-utils shared-mime-info man-db groff-base
    clang libclang-rt-14-dev
)

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing missing packages: ${missing[*]}" >&2
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# build_into DIR [cmake options]: configures DIR on first use, then builds it incrementally.
build_into() {
    local dir="$1"
    shift
    if [ ! -f "$dir/build.ninja" ]; then
        cmake -S "$top" -B "$dir" -G Ninja "$@" >&2
    fi
    cmake --build "$dir" -j "$(nproc)" >&2
}

build_into "$top/build"
if [ "${1:-}" = "--sanitize" ]; then
    build_into "$top/build-sanitize" -DCMAKE_CXX_COMPILER=clang++ -DFLASHPROG_SANITIZE=ON -DFLASHPROG_FUZZ=ON
fi
