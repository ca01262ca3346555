#!/usr/bin/env python3
"""Scaled water-hydrocarbon columns: examples/stabiliser-decanter.toml made longer and wider.

The same feed with n-heptane onwards added at 5 kmol/hr each (C = 7 + the number added), the feed
at 5/12 of the column, the same distillate rate and decanter. Writes the input files for each
N x C asked for and runs them through `koldrax run --json` under each algorithm, printing the
status and the iterations of each run.

    bench/scaled_stabiliser.py [--koldrax build/koldrax] [--dir DIR] [--algorithms 3-PHASE,3P-NEWTON]
                               [--sizes 12x7,24x7,...|long] [--write-only]
"""
import argparse
import json
import os
import subprocess
import sys
import time

BASE = [("PROPANE", 10), ("ISOBUTANE", 8), ("N-BUTANE", 15), ("ISOPENTANE", 12),
        ("N-PENTANE", 15), ("N-HEXANE", 38)]
HEAVY = ["N-HEPTANE", "N-OCTANE", "N-NONANE", "N-DECANE", "N-UNDECANE", "N-DODECANE",
         "N-TRIDECANE", "N-TETRADECANE"]
SIZES = ["12x7", "24x7", "24x11", "48x7", "96x7", "48x11", "48x15", "96x15"]
# `--sizes long`: the lengths between and beyond, where the water liquid of the upper stages and
# the three-phase start's passes decide whether 3-PHASE dries up.
LONG_SIZES = ["60x7", "66x7", "72x7", "78x7", "84x7", "90x7", "108x7", "120x7", "72x11", "96x11"]


def column_text(nstage, ncomp, algorithm):
    heavy = HEAVY[:ncomp - 7]
    comps = [c for c, _ in BASE] + heavy + ["WATER"]
    flows = BASE + [(c, 5) for c in heavy] + [("WATER", 2)]
    feed = max(2, round(5 * nstage / 12))
    names = ", ".join('"%s"' % c for c in comps)
    mole = ", ".join('%s = "%g kmol/hr"' % (c, f) for c, f in flows)
    return f'''# The decanter stabiliser scaled to {nstage} stages and {ncomp} components.
TITLE = "Stabiliser with a decanter, {nstage}x{ncomp}"
COMPONENTS = [{names}]
PROPERTIES = "PENG-ROB"

[STREAMS.FEED]
TEMP = "90 C"
PRES = "12 bar"
MOLE-FLOW = {{ {mole} }}

[COLUMN]
ID = "STAB"
NSTAGE = {nstage}
ALGORITHM = "{algorithm}"
CONDENSER = "TOTAL"
REBOILER = "KETTLE"
FEEDS = [{{ STREAM = "FEED", STAGE = {feed} }}]
PRODUCTS = [
  {{ STREAM = "LPG", STAGE = 1, PHASE = "L1" }},
  {{ STREAM = "H2O", STAGE = 1, PHASE = "L2" }},
  {{ STREAM = "NAPHTHA", STAGE = {nstage}, PHASE = "L" }},
]
P-SPEC = [{{ STAGE = 1, PRES = "10 bar" }}]
DP-COL = "0.3 bar"
L2-COMPS = ["WATER"]
L2-STAGES = [{{ TRAY1 = 1, TRAY2 = {nstage} }}]
DECANTERS = [{{ STAGE = 1, L1-SPEC = 0.6667, L2-SPEC = 0.0 }}]

[COLUMN.COL-SPECS]
D = "33.25 kmol/hr"
'''


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--koldrax", default="build/koldrax")
    ap.add_argument("--dir", default="/tmp/koldrax-scaled")
    ap.add_argument("--algorithms", default="3-PHASE,3P-NEWTON")
    ap.add_argument("--sizes", default=",".join(SIZES))
    ap.add_argument("--write-only", action="store_true")
    args = ap.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    algs = args.algorithms.split(",")
    print("%-6s " % "NxC" + " ".join("%-28s" % a for a in algs))
    sizes = LONG_SIZES if args.sizes == "long" else args.sizes.split(",")
    for size in sizes:
        n, c = (int(v) for v in size.split("x"))
        cells = []
        for alg in algs:
            path = os.path.join(args.dir, "stab-%dx%d-%s.toml" % (n, c, alg.lower()))
            with open(path, "w") as f:
                f.write(column_text(n, c, alg))
            if args.write_only:
                cells.append(path)
                continue
            t0 = time.time()
            out = subprocess.run([args.koldrax, "run", "--json", path], capture_output=True,
                                 text=True)
            dt = time.time() - t0
            try:
                doc = json.loads(out.stdout)
                cells.append("%5d (%3d it, %5.1fs)" % (doc["status"], doc["iterations"], dt))
            except (ValueError, KeyError):
                cells.append("no JSON (exit %d)" % out.returncode)
        print("%-6s " % size + " ".join("%-28s" % s for s in cells), flush=True)


if __name__ == "__main__":
    sys.exit(main())
