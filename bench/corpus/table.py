#!/usr/bin/python3
"""The corpus table of several builds, as Markdown.

table.py FIRST.tsv [MORE.tsv...] > RESULTS.md: each file is run_corpus.sh's output for one build, named for the
build (060499e.tsv). One row per set: for each build joined/left/refused scans, the worst joined scan in px and the
exit status; the flags the placement goals judge; then totals per build and per class.

Flags: WRONG b: build b wrote a picture (exit 0) with a joined scan more than 1 px from one similarity of its truth.
FEWER b: build b joined fewer scans than the first build, which misplaced none there.
"""
import csv
import os
import sys
from collections import OrderedDict

LIMIT = 1.0


def read(path):
    with open(path, newline="") as f:
        return OrderedDict((r["set"], r) for r in csv.DictReader(f, delimiter="\t"))


def worst(r):
    return float(r["worst_px"]) if r and r["worst_px"] else None


def wrong(r):
    w = worst(r)
    return r is not None and r["exit"] == "0" and w is not None and w > LIMIT


def off_scans(r):
    """Joined scans more than LIMIT px off."""
    if not r or not r["per_scan"]:
        return 0
    return sum(1 for f in r["per_scan"].split() if f.split(":")[1] != "out" and float(f.split(":")[1]) > LIMIT)


def cell(r):
    if r is None:
        return "—", "—", "—"
    w = worst(r)
    return "%s/%s/%s" % (r["joined"], r["left"], r["refused"]), ("%.2f" % w) if w is not None else "", r["exit"]


def set_key(name):
    cls, _, n = name.rpartition("_")
    return (cls, int(n) if n.isdigit() else 0)


def main():
    paths = sys.argv[1:]
    if not paths:
        sys.exit("usage: table.py FIRST.tsv [MORE.tsv...]")
    builds = [os.path.basename(p).rsplit(".", 1)[0] for p in paths]
    runs = [read(p) for p in paths]
    sets = sorted(set().union(*[r.keys() for r in runs]), key=set_key)
    first = runs[0]
    flags = {}
    for s in sets:
        f = []
        for b, run in zip(builds, runs):
            if wrong(run.get(s)):
                f.append("WRONG " + b)
        base = first.get(s)
        if base is not None and not wrong(base) and off_scans(base) == 0:
            for b, run in zip(builds[1:], runs[1:]):
                r = run.get(s)
                if r is not None and int(r["joined"]) < int(base["joined"]):
                    f.append("FEWER " + b)
        flags[s] = f

    print("# Placement on the corpus\n")
    print("Made by `bench/corpus/table.py %s` (bench/corpus/README.md says how the corpus is made and run)."
          % " ".join(os.path.basename(p) for p in paths))
    print("Per build: scans joined/left out/refused, the worst joined scan's px from one similarity of its truth "
          "(off the cameras), the exit status. WRONG b: an exit-0 picture of build b with a joined scan more than "
          "%g px off. FEWER b: b joins fewer scans than %s, which misplaced none there.\n" % (LIMIT, builds[0]))

    flagged = [s for s in sets if flags[s]]
    print("## Flagged sets\n")
    if not flagged:
        print("None.\n")
    else:
        print("| set | flags | " + " | ".join("%s j/l/r, worst px, per scan" % b for b in builds) + " |")
        print("|---|---|" + "---|" * len(builds))
        for s in flagged:
            cells = []
            for run in runs:
                r = run.get(s)
                c = cell(r)
                cells.append("%s, %s, exit %s; %s" % (c[0], c[1] or "—", c[2], (r or {}).get("per_scan", "")))
            print("| %s | %s | %s |" % (s, ", ".join(flags[s]), " | ".join(cells)))
        print()

    print("## Every set\n")
    print("| set | scans | " + " | ".join("%s j/l/r | px | exit" % b for b in builds) + " | flags |")
    print("|---|---|" + "---|---|---|" * len(builds) + "---|")
    for s in sets:
        any_r = next(run[s] for run in runs if s in run)
        cells = []
        for run in runs:
            cells.extend(cell(run.get(s)))
        print("| %s | %s | %s | %s |" % (s, any_r["scans"], " | ".join(cells), ", ".join(flags[s])))
    print()

    print("## Totals per build\n")
    print("| build | sets | scans | joined | left out | refused | exit 0 / 2 / other | wrong pictures "
          "(scans > %g px) | fewer than %s | worst px of right pictures | time s |" % (LIMIT, builds[0]))
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for b, run in zip(builds, runs):
        rows = list(run.values())
        n = lambda k: sum(int(r[k]) for r in rows)
        ex = [r["exit"] for r in rows]
        wr = [r for r in rows if wrong(r)]
        right_px = [worst(r) for r in rows if r["exit"] == "0" and not wrong(r) and worst(r) is not None]
        fewer = sum(1 for s in sets if "FEWER " + b in flags[s])
        print("| %s | %d | %d | %d | %d | %d | %d / %d / %d | %d (%d) | %s | %s | %.0f |" % (
            b, len(rows), n("scans"), n("joined"), n("left"), n("refused"), ex.count("0"), ex.count("2"),
            len(ex) - ex.count("0") - ex.count("2"), len(wr), sum(off_scans(r) for r in wr),
            "—" if b == builds[0] else str(fewer), "%.2f" % max(right_px) if right_px else "—",
            sum(float(r["seconds"] or 0) for r in rows)))
    print()

    print("## Per class\n")
    classes = sorted({run[s]["class"] for run in runs for s in run})
    print("| class | sets | scans | " + " | ".join("%s joined, wrong sets" % b for b in builds) + " |")
    print("|---|---|---|" + "---|" * len(builds))
    for c in classes:
        names = [s for s in sets if any(s in run and run[s]["class"] == c for run in runs)]
        scans = sum(int(next(run[s] for run in runs if s in run)["scans"]) for s in names)
        cells = []
        for run in runs:
            rs = [run[s] for s in names if s in run]
            cells.append("%d, %d" % (sum(int(r["joined"]) for r in rs), sum(1 for r in rs if wrong(r))))
        print("| %s | %d | %d | %s |" % (c, len(names), scans, " | ".join(cells)))


if __name__ == "__main__":
    main()
