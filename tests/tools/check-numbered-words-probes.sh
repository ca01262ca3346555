#!/usr/bin/env bash
# The numbered-words check itself: on a tree holding the word names and one probe file, each named
# word given by number must be reported with its name, and no word without a name.
set -euo pipefail
top=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
for h in core/intv_words.h src/records/words.h src/records/records.h engine/sizing/records.h; do
  mkdir -p "$tree/$(dirname "$h")"; cp "$top/$h" "$tree/$h"
done
check=$top/tests/tools/check-numbered-words.sh
# The names alone pass.
"$check" "$tree" > /dev/null || { echo "the check fails on a tree without reads"; exit 1; }
# Probe text, then what the check must answer ("-" for a word it must leave alone).
probes='{I, RDWORK, 87},|rdwork::LFDSPL
{cmb::R, cmb::RDWRK2, 14},|rdwrk2::SOLID_FLOWS
{ cmb::N , cmb::RDINDX , 7 },|rdindx::COMPS
{X, RDREAC,27},|rdreac::POWER_EXP
{V, RDINDX, 42},|-
{I, RDIBAS, 5},|-
x = KDXR_RDWRK2.i(37);|rdwrk2::U
y = iw(KDXR_RDREAC, 31, n);|rdreac::FF_COUNTS'
status=0
while IFS='|' read -r text want; do
  printf '%s\n' "$text" > "$tree/src/probe.cpp"
  if out=$("$check" "$tree"); then got=-; else got=$(printf '%s\n' "$out" | sed -n 's/.*-> //p' | head -1); fi
  [ "$got" = "$want" ] || { echo "probe '$text': the check answers '$got', not '$want'"; status=1; }
done <<< "$probes"
exit $status
