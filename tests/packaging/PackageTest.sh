#!/usr/bin/env bash
# The Debian package made from the build tree: exactly the files it should install, and a
# dependency on the package of every shared library the programs load.
#   PackageTest.sh BUILD_DIR
set -uo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
    command -v $tool >/dev/null || { echo "$tool is not installed"; exit 77; }
done

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log"; exit 1; }
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$out/flashprog_${version}_$arch.deb
[[ -f $deb ]] || { fail "no $(basename "$deb") in: $(ls "$out")"; exit 1; }

expected=(
    /usr/bin/flashprog
    /usr/bin/flashprog-cli
    /usr/bin/flashsim
    /usr/lib/udev/rules.d/70-flashprog-kit.rules
    /usr/share/applications/flashprog.desktop
    /usr/share/bash-completion/completions/flashprog-cli
    /usr/share/flashprog/manual.pdf
    /usr/share/man/man1/flashprog.1.gz
    /usr/share/man/man1/flashprog-cli.1.gz
    /usr/share/man/man1/flashsim.1.gz
    /usr/share/mime/packages/flashprog.xml
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/flashprog.png")
done
files=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./|/|' | sort)
want=$(printf '%s\n' "${expected[@]}" | sort)
if [[ $files != "$want" ]]; then
    fail "the package's files differ from the expected ones:"
    diff <(echo "$want") <(echo "$files") | grep '^[<>]'
fi

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == flashprog ]] || fail "Package: $(field Package)"
[[ $(field Version) == "$version" ]] || fail "Version: $(field Version), not $version"
[[ $(field Architecture) == "$arch" ]] || fail "Architecture: $(field Architecture)"

# Every library a program needs comes from a package the Depends field names.
depends=$(field Depends)
for program in app/flashprog cli/flashprog-cli sim/flashsim; do
    resolved=$(ldd "$build/$program")
    for soname in $(objdump -p "$build/$program" | awk '$1 == "NEEDED" { print $2 }'); do
        path=$(awk -v so="$soname" '$1 == so { print $3 }' <<<"$resolved")
        # The loader finds /lib, which dpkg knows as /lib or as /usr/lib (merged /usr).
        package=$(dpkg -S "$path" 2>/dev/null || dpkg -S "/usr$path" 2>/dev/null)
        package=$(head -1 <<<"$package" | cut -d: -f1)
        [[ -n $package ]] || { fail "no package holds $soname"; continue; }
        [[ ", $depends," == *", $package "* || ", $depends," == *", $package,"* ]] ||
            fail "Depends ($depends) lacks $package, which holds $soname for $program"
    done
done

((failures == 0)) && echo "package: $(basename "$deb"), $(wc -l <<<"$files") files, Depends: $depends"
exit $((failures > 0))
