#!/usr/bin/env bash
# The bash completion of flashprog-cli, driven as bash would: COMP_WORDS split at blanks and at
# colons (readline's word breaks), COMP_LINE and COMP_POINT at the end of the line.
#   CompletionTest.sh COMPLETION_FILE FLASHPROG_CLI
set -uo pipefail
completion=$1
cli=$2
source "$completion"

failures=0
# Completes LINE and prints the candidates, one a line, sorted.
complete_line() {
    local line=$1 word
    COMP_WORDS=()
    for word in $line; do
        while [[ $word == *:* ]]; do
            [[ -n ${word%%:*} ]] && COMP_WORDS+=("${word%%:*}")
            COMP_WORDS+=(":")
            word=${word#*:}
        done
        [[ -n $word ]] && COMP_WORDS+=("$word")
    done
    [[ $line == *" " ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=$cli
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    _flashprog_cli
    printf '%s\n' "${COMPREPLY[@]}" | sort
}
# expect LINE CANDIDATE...: exactly these candidates.
expect() {
    local line=$1
    shift
    local got want
    got=$(complete_line "$line")
    want=$(printf '%s\n' "$@" | sort)
    if [[ $got != "$want" ]]; then
        echo "FAIL: '$line'"$'\n'"  want: "$want$'\n'"  got:  "$got
        failures=$((failures + 1))
    fi
}
# expect_among LINE CANDIDATE...: at least these candidates.
expect_among() {
    local line=$1 c got
    shift
    got=$(complete_line "$line")
    for c in "$@"; do
        if ! grep -qxF -- "$c" <<<"$got"; then
            echo "FAIL: '$line' does not offer $c (got: "$got")"
            failures=$((failures + 1))
        fi
    done
}

expect "flashprog-cli " info program erase read ports doctor --help --version
expect "flashprog-cli pro" program
expect "flashprog-cli program x.hex --b" --baud
expect "flashprog-cli program x.hex --baud " 9600 19200 38400
expect "flashprog-cli erase x.hex --recovery-id " 1 2
expect "flashprog-cli ports " --json --help
expect "flashprog-cli info x.hex --" --json --id --help
expect "flashprog-cli info x.hex --id " # a value only the user knows

# --port: the kit's adapter, the simulated cards, and every port "flashprog-cli ports" lists,
# by its path and by its COM name.
ports=(usb sim sim:chip sim:basecard sim:subsys)
while IFS= read -r p; do ports+=("$p"); done < <("$cli" ports --json |
    sed -n 's/^ *"\(device\|name\)": "\(.*\)",\{0,1\}$/\2/p')
expect_among "flashprog-cli program x.hex --port " "${ports[@]}"
expect_among "flashprog-cli doctor --port " "${ports[@]}"
# After a colon readline replaces only what follows it.
expect "flashprog-cli program x.hex --port sim:" chip basecard subsys
expect "flashprog-cli program x.hex --port sim:b" basecard
expect "flashprog-cli read x.hex --port u" usb
expect "flashprog-cli read x.hex --port sim" sim sim:chip sim:basecard sim:subsys

# Firmware files: names ending in hex in any case or in bin (raw images, lower case only),
# and folders to go on from.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/sub"
touch "$dir/a.hex" "$dir/B.HEX" "$dir/c.bin" "$dir/d.BIN" "$dir/e.txt" "$dir/hexfile"
cd "$dir"
expect "flashprog-cli program " a.hex B.HEX c.bin sub
expect "flashprog-cli info a" a.hex
expect "flashprog-cli ports --json " --json --help
expect "flashprog-cli doctor --root " sub

((failures == 0)) && echo "completion: all cases pass"
exit $((failures > 0))
