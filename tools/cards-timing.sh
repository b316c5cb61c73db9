#!/usr/bin/env bash
# Times flashprog-cli programming the 16K example into simulated cards with the real line
# timing: one card alone, then several at once, in one run. Prints each run's wall time, its
# ratio to the single card's and the CLI's peak memory, as /usr/bin/time -v reports them.
#   tools/cards-timing.sh [COUNTS...]   (default: 1 4 8)
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cli="$top/build/cli/flashprog-cli"
counts=("${@:-1 4 8}")
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Settings of its own, so that the stored port cannot add an adapter search.
export XDG_CONFIG_HOME="$work"
single=
for n in ${counts[*]}; do
    ports=()
    for ((i = 0; i < n; i++)); do ports+=(--port sim); done
    /usr/bin/time -v -o "$work/time" "$cli" program "$top/examples/controller-16k.hex" "${ports[@]}" \
        --yes --json >"$work/out" 2>/dev/null || { echo "$n cards: exit $?" >&2; exit 1; }
    wall="$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')"
    rss="$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time")"
    single="${single:-$wall}"
    awk -v n="$n" -v w="$wall" -v s="$single" -v r="$rss" \
        'BEGIN { printf "%2d cards: %6.2f s wall  %.3f x one card  %5.1f MiB peak\n", n, w, w / s, r / 1024 }'
done
