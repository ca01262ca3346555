#!/usr/bin/env python3
"""Runs columns through two builds of `koldrax run --json` and compares them.

  bench/regression_runs.py BASE_KOLDRAX NEW_KOLDRAX [--jobs N] [--only examples|generated]
                           [--sizes 20x5,50x10,...] [--out DIR]

Two sets of columns:
- every example in examples/ under each two-phase algorithm (STANDARD, NONIDEAL, SUM-RATES,
  NEWTON) and under its own;
- the generated splitters of bench/generated_column.h (the first NC components of its list, an
  equimolar saturated-liquid feed at mid-column, reflux ratio 3, distillate 48 kmol/hr) at the
  given sizes under STANDARD, NEWTON and SUM-RATES, with IDEAL and PENG-ROB.

For every run it prints the status and iterations of both builds; a column the base build
converged that the new one does not is a regression, and so is a converged example whose
results (stream flows, duties, stage temperatures and flows) moved by more than a hundred times
its algorithm's outside-loop tolerance, relatively, or that takes more than three times as long
(and a second more). Exit status 1 when there is a regression.
This is a benchmark, not a test: the big columns take minutes.
"""
import argparse
import concurrent.futures as cf
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time

TOP = pathlib.Path(__file__).resolve().parent.parent
ALGORITHMS = ["STANDARD", "NONIDEAL", "SUM-RATES", "NEWTON"]
GENERATED_ALGORITHMS = ["STANDARD", "NEWTON", "SUM-RATES"]
METHODS = ["IDEAL", "PENG-ROB"]
DEFAULT_SIZES = "20x5,50x10,100x10,50x20,100x20,200x20"


def generated_column(nstg, nc, algorithm, method):
    """The splitter bench/generated-column writes (it reads its names from the header)."""
    out = subprocess.run([sys.executable, str(TOP / "bench" / "generated-column"), str(nstg), str(nc), algorithm,
                          method], check=True, capture_output=True, text=True)
    return out.stdout


def with_algorithm(text, algorithm):
    """The example's text with its ALGORITHM replaced ("" keeps it)."""
    if not algorithm:
        return text
    out, done = [], False
    for line in text.splitlines():
        if re.match(r"^ALGORITHM\s*=", line):
            continue
        out.append(line)
        if line.strip() == "[COLUMN]" and not done:
            out.append(f'ALGORITHM = "{algorithm}"')
            done = True
    return "\n".join(out) + "\n"


def run(koldrax, text, name, workdir, timeout):
    d = pathlib.Path(workdir) / name
    d.mkdir(parents=True, exist_ok=True)
    f = d / "column.toml"
    f.write_text(text)
    t0 = time.time()
    try:
        p = subprocess.run([koldrax, "run", "--json", f.name], cwd=d, capture_output=True, text=True,
                           timeout=timeout)
        doc = json.loads(p.stdout) if p.stdout.strip().startswith("{") else None
    except (subprocess.TimeoutExpired, json.JSONDecodeError):
        doc = None
    dt = time.time() - t0
    if doc is None:
        return {"status": None, "iterations": None, "time": dt, "doc": None, "message": "no result"}
    return {"status": doc.get("status"), "iterations": doc.get("iterations"), "time": dt, "doc": doc,
            "message": doc.get("message", "")}


def numbers(doc):
    """The results compared between builds, by a stable key."""
    out = {}
    for s in doc.get("streams", []):
        for c, v in (s.get("flows") or {}).items():
            out[f"stream {s.get('id')} {c}"] = v
        if "flow" in s:
            out[f"stream {s.get('id')} flow"] = s["flow"]
    for k, v in enumerate(doc.get("duties", []) if isinstance(doc.get("duties"), list) else []):
        if isinstance(v, dict):
            for kk, vv in v.items():
                if isinstance(vv, (int, float)):
                    out[f"duty {k} {kk}"] = vv
    if isinstance(doc.get("duties"), dict):
        for kk, vv in doc["duties"].items():
            if isinstance(vv, (int, float)):
                out[f"duty {kk}"] = vv
    for j, st in enumerate(doc.get("stages", []), 1):
        for key in ("T", "L", "V"):
            if isinstance(st.get(key), (int, float)):
                out[f"stage {j} {key}"] = st[key]
    return out


def difference(a, b):
    """Largest relative difference of the results of two converged documents, and where."""
    na, nb = numbers(a), numbers(b)
    worst, where = 0.0, ""
    scale = {}
    for k, v in na.items():
        group = k.rsplit(" ", 1)[0] if k.startswith("stream") else k.split(" ")[0] + k.split(" ")[-1]
        scale[group] = max(scale.get(group, 0.0), abs(v))
    for k in set(na) | set(nb):
        va, vb = na.get(k), nb.get(k)
        if va is None or vb is None:
            return float("inf"), k + " missing"
        group = k.rsplit(" ", 1)[0] if k.startswith("stream") else k.split(" ")[0] + k.split(" ")[-1]
        s = max(scale.get(group, 0.0), 1e-30)
        r = abs(va - vb) / s
        if r > worst:
            worst, where = r, k
    return worst, where


def tolerance(text, algorithm):
    m = re.search(r"^TOL-OL\s*=\s*([0-9.eE+-]+)", text, re.M)
    if m:
        return float(m.group(1))
    return 1e-5 if algorithm == "NEWTON" else 1e-4


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("base")
    ap.add_argument("new")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--only", choices=["examples", "generated"])
    ap.add_argument("--sizes", default=DEFAULT_SIZES)
    ap.add_argument("--timeout", type=float, default=600)
    ap.add_argument("--out", default="")
    args = ap.parse_args()
    work = args.out or tempfile.mkdtemp(prefix="kdx_regression_")

    cases = []  # (label, text, algorithm, compare results)
    if args.only != "generated":
        for f in sorted((TOP / "examples").glob("*.toml")):
            text = f.read_text()
            own = re.search(r'^ALGORITHM\s*=\s*"([^"]+)"', text, re.M)
            own = own.group(1) if own else "STANDARD"
            for alg in [""] + [a for a in ALGORITHMS if a != own]:
                cases.append((f"{f.stem} {alg or own}", with_algorithm(text, alg), alg or own, True))
    if args.only != "examples":
        for size in args.sizes.split(","):
            n, c = (int(x) for x in size.split("x"))
            for method in METHODS:
                for alg in GENERATED_ALGORITHMS:
                    cases.append((f"generated {size} {method} {alg}", generated_column(n, c, alg, method), alg,
                                  False))

    def both(case):
        label, text, alg, compare = case
        safe = re.sub(r"[^A-Za-z0-9]+", "_", label)
        return case, run(args.base, text, "base_" + safe, work, args.timeout), run(
            args.new, text, "new_" + safe, work, args.timeout)

    regressions = 0
    print(f"{'column':58} {'base':>14} {'new':>14}  note")
    with cf.ThreadPoolExecutor(max_workers=args.jobs) as ex:
        for (label, text, alg, compare), a, b in ex.map(both, cases):
            note = ""
            if a["status"] == 0 and b["status"] != 0:
                note, regressions = "REGRESSION: no longer converges", regressions + 1
            elif a["status"] == 0 and b["status"] == 0 and compare:
                d, where = difference(a["doc"], b["doc"])
                if d > 100 * tolerance(text, alg):
                    note, regressions = f"REGRESSION: results moved {d:.2e} at {where}", regressions + 1
                elif d > 0:
                    note = f"moved {d:.1e}"
            elif a["status"] != 0 and b["status"] == 0:
                note = "now converges"
            # A converged column that takes many times as long (the same iterations on a slower
            # factorisation path, say) is a regression too; the margin keeps a loaded machine's
            # noise out of it.
            if a["status"] == 0 and b["status"] == 0 and b["time"] > 3 * a["time"] and b["time"] - a["time"] > 1.0:
                note, regressions = f"REGRESSION: {b['time'] / max(a['time'], 1e-9):.1f} times as long", regressions + 1
            fa = f"{a['status']}/{a['iterations']} {a['time']:.1f}s"
            fb = f"{b['status']}/{b['iterations']} {b['time']:.1f}s"
            print(f"{label:58} {fa:>14} {fb:>14}  {note}", flush=True)
    print(f"{regressions} regression(s); runs in {work}")
    return 1 if regressions else 0


if __name__ == "__main__":
    sys.exit(main())
