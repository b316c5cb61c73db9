#!/usr/bin/env bash
# The manual pages render without a warning, and each describes every option its program's
# --help offers.
#   ManPagesTest.sh MAN_DIR FLASHPROG FLASHPROG_CLI FLASHSIM
set -uo pipefail
man_dir=$1
window=$2
cli=$3
sim=$4
command -v man >/dev/null || { echo "man is not installed"; exit 77; }

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
# The long options a help text names.
options_in() { grep -o -- '--[a-z][a-z-]*' | sort -u; }

# check PAGE HELP_TEXT: renders cleanly and names every option of the help text.
check() {
    local page=$man_dir/$1.1 rendered warnings option
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$1.1 renders with warnings: $warnings"
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
    grep -q "^NAME" <<<"$rendered" || fail "$1.1 has no NAME section"
    for option in $(options_in <<<"$2"); do
        grep -qF -- "$option" <<<"$rendered" || fail "$1.1 does not describe $option"
    done
}

check flashprog "$("$window" --help)"
cli_help=$("$cli" --help)
for command in info program erase read ports doctor; do
    cli_help+=$'\n'$("$cli" "$command" --help)
done
check flashprog-cli "$cli_help"
check flashsim "$("$sim" --help)"

((failures == 0)) && echo "manual pages: all render and cover their program's options"
exit $((failures > 0))
