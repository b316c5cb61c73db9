#!/usr/bin/env bash
# The desktop entry is valid, and the MIME type it opens is the one the package defines for
# files ending in .hex.
#   DesktopEntryTest.sh DESKTOP_FILE MIME_XML
set -uo pipefail
desktop=$1
mime_xml=$2
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is not installed"; exit 77; }
command -v update-mime-database >/dev/null || { echo "update-mime-database is not installed"; exit 77; }

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# desktop-file-validate exits 0 on hints and warnings too; both are faults here.
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[[ -z $report ]] || fail "desktop-file-validate: $report"

# A MIME database of the package's type alone: *.hex must map to what the entry opens.
db=$(mktemp -d)
trap 'rm -rf "$db"' EXIT
mkdir "$db/packages"
cp "$mime_xml" "$db/packages/"
update-mime-database "$db" >/dev/null 2>&1 || fail "update-mime-database rejects $(basename "$mime_xml")"
hex_type=$(awk -F: '$3 == "*.hex" { print $2 }' "$db/globs2" 2>/dev/null)
opens=$(sed -n 's/^MimeType=//p' "$desktop")
[[ -n $hex_type ]] || fail "no MIME type for *.hex"
[[ ";$opens" == *";$hex_type;"* ]] || fail "the entry opens '$opens', not $hex_type"

((failures == 0)) && echo "desktop entry: valid, opens $hex_type"
exit $((failures > 0))
