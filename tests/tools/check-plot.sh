#!/usr/bin/env bash
# `koldrax run --csv` and scripts/plot on one example: the CSV holds, row for row and digit for
# digit, the stage values of the run's JSON, and the plot writes its PNG. Skipped (77) without
# Debian's python3 and its matplotlib, which `scripts/plot --packages` installs (scripts/test does).
set -euo pipefail
koldrax=$1 source=$2 scratch=$3
py=/usr/bin/python3
if ! [ -x "$py" ] || ! "$py" -c 'import matplotlib' >/dev/null 2>&1; then
  echo "skipped: no python3-matplotlib (scripts/plot --packages installs it)"
  exit 77
fi
rm -rf "$scratch" && mkdir -p "$scratch"
cp "$source/examples/benzene-toluene.toml" "$scratch/"
"$koldrax" run --json --csv "$scratch/benzene-toluene.toml" >"$scratch/benzene-toluene.json" 2>"$scratch/run.err" ||
  { cat "$scratch/run.err"; exit 1; }
"$py" - "$scratch/benzene-toluene.json" "$scratch/benzene-toluene.csv" <<'PY'
import csv, json, sys
doc = json.load(open(sys.argv[1]))
rows = list(csv.reader(open(sys.argv[2], newline="")))
names = doc["components"]
want = ["stage", "T [K]", "P [N/m2]", "L [kmol/s]", "V [kmol/s]", "Q [W]"]
want += ["x %s [-]" % c for c in names] + ["y %s [-]" % c for c in names]
assert rows[0] == want, rows[0]
assert len(rows) - 1 == len(doc["stages"]) > 1, (len(rows), len(doc["stages"]))
for row, s in zip(rows[1:], doc["stages"]):
    values = [s["stage"], s["T"], s["P"], s["L"], s["V"], s["Q"]] + [s["x"][c] for c in names] + [s["y"][c] for c in names]
    for field, v in zip(row, values):
        assert float(field) == v, (s["stage"], field, v)
PY
KOLDRAX=$koldrax "$source/scripts/plot" "$scratch/benzene-toluene.csv" >/dev/null
png="$scratch/benzene-toluene.png"
[ -s "$png" ] || { echo "no plot written: $png"; exit 1; }
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || { echo "$png is not a PNG"; exit 1; }
echo "csv and plot of benzene-toluene: ok"
