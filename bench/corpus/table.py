#!/usr/bin/python3
"""The corpus table of several builds, as Markdown.

    table.py FIRST.tsv [MORE.tsv...] > RESULTS.md
    table.py --results DIR BUILD [BUILD...] > RESULTS.md

Each TSV is run_corpus.sh's output for one build on one collection of sets. The first form takes the corpus's TSVs
alone, each named for its build (060499e.tsv). The second takes the collections per build from DIR:
DIR/BUILD.tsv (the corpus, /work/corpus), DIR/unseen/BUILD.tsv (the new kinds, /work/unseen_sets),
DIR/eval/BUILD.tsv (the evalsets) and DIR/kinds/BUILD.tsv (make_kinds.py's sets, /work/kinds_sets); a build missing
from a collection shows "—" there.

The corpus is split in halves by set number: odd sets (forms_1, forms_3, ...) are the weighing half, where thresholds
may be weighed, even sets (and any without a number) the held-out half.

One row per set, a section per collection: for each build joined/left/refused scans, the worst joined scan in px and
the exit status, and the flags. Then the flagged sets, totals per build for the weighing half, the held-out half,
the new kinds, the evalsets, the kinds of make_kinds.py and all of them, and totals per class.

Flags: WRONG b: build b wrote a picture (exit 0) with a joined scan more than 1 px from one similarity of its truth.
FEWER b (c joined n): b joined fewer scans than n, the most that any other build joined right on that set (exit 0,
no joined scan more than 1 px off); c names the builds that did.
"""
import csv
import os
import sys
from collections import OrderedDict

LIMIT = 1.0

# (key, subfolder of DIR, title)
COLLECTIONS = [("corpus", "", "the corpus"), ("unseen", "unseen", "the new kinds"), ("eval", "eval", "the evalsets"),
               ("kinds", "kinds", "the kinds of make_kinds.py"), ("big", "big", "the grids of make_big_grids.py")]
GROUPS = [("weighing", "corpus, weighing half (odd sets)"), ("held-out", "corpus, held-out half (even sets)"),
          ("unseen", "new kinds"), ("eval", "evalsets"), ("kinds", "kinds of make_kinds.py"),
          ("big", "grids of make_big_grids.py"), ("all", "all")]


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


def right(r):
    return r is not None and r["exit"] == "0" and not wrong(r) and off_scans(r) == 0


def cell(r):
    if r is None:
        return "—", "—", "—"
    w = worst(r)
    return "%s/%s/%s" % (r["joined"], r["left"], r["refused"]), ("%.2f" % w) if w is not None else "", r["exit"]


def set_key(name):
    cls, _, n = name.rpartition("_")
    return (cls, int(n) if n.isdigit() else 0) if cls else (name, 0)


def group_of(coll, name):
    if coll != "corpus":
        return coll
    n = name.rpartition("_")[2]
    return "weighing" if n.isdigit() and int(n) % 2 == 1 else "held-out"


def flags_of(builds, rows):
    """rows: {build: row or None} of one set."""
    f = ["WRONG " + b for b in builds if wrong(rows[b])]
    for b in builds:
        r = rows[b]
        if r is None:
            continue
        best = [(int(rows[o]["joined"]), o) for o in builds if o != b and right(rows[o])]
        if not best:
            continue
        n = max(j for j, _ in best)
        if int(r["joined"]) < n:
            f.append("FEWER %s (%s joined %d)" % (b, ", ".join(o for j, o in best if j == n), n))
    return f


def main():
    args = sys.argv[1:]
    usage = "usage: table.py FIRST.tsv [MORE.tsv...]  or  table.py --results DIR BUILD [BUILD...]"
    # runs[coll][build]: {set: row}, or None when the build has no TSV for that collection
    if args and args[0] == "--results":
        if len(args) < 3:
            sys.exit(usage)
        top, builds = args[1], args[2:]
        if len(set(builds)) != len(builds):
            sys.exit("a build named twice: " + " ".join(builds))
        runs = {}
        for coll, sub, _ in COLLECTIONS:
            runs[coll] = {}
            for b in builds:
                p = os.path.join(top, sub, b + ".tsv")
                runs[coll][b] = read(p) if os.path.isfile(p) else None
        missing = [b for b in builds if all(runs[c][b] is None for c in runs)]
        if missing:
            sys.exit("no TSV of %s under %s" % (", ".join(missing), top))
        made_by = "bench/corpus/table.py --results %s %s" % (top, " ".join(builds))
    else:
        if not args or args[0].startswith("-"):
            sys.exit(usage)
        builds = [os.path.basename(p).rsplit(".", 1)[0] for p in args]
        if len(set(builds)) != len(builds):
            sys.exit("two TSVs are named for one build: " + " ".join(args))
        runs = {"corpus": {b: read(p) for b, p in zip(builds, args)}}
        made_by = "bench/corpus/table.py %s" % " ".join(os.path.basename(p) for p in args)
    colls = [c for c in COLLECTIONS if c[0] in runs and any(runs[c[0]][b] is not None for b in builds)]
    present = [c for c, _, _ in colls]
    groups = [(g, t) for g, t in GROUPS if g == "all" or (g in ("weighing", "held-out") and "corpus" in present)
              or g in present]

    def rows_of(coll, s):
        return {b: (runs[coll][b].get(s) if runs[coll][b] is not None else None) for b in builds}

    entries = []
    for coll, _, _ in colls:
        names = set().union(*[run.keys() for run in runs[coll].values() if run is not None])
        for s in sorted(names, key=set_key):
            entries.append((coll, s))
    group = {e: group_of(*e) for e in entries}
    flags = {e: flags_of(builds, rows_of(*e)) for e in entries}

    def scans(e):
        return next(r for r in rows_of(*e).values() if r is not None)["scans"]

    def has(b, coll):
        return runs[coll][b] is not None

    titles = [t for _, _, t in colls]
    print("# Placement on %s\n" % (" and ".join([", ".join(titles[:-1])] + titles[-1:]) if len(titles) > 1
                                   else titles[0]))
    print("Made by `%s` (bench/corpus/README.md says how the sets are made and run)." % made_by)
    print("Per build: scans joined/left out/refused, the worst joined scan's px from one similarity of its truth "
          "(off the cameras), the exit status; — where the build was not run. The corpus is split by set number: "
          "odd sets are the weighing half (thresholds may be weighed there), even sets the held-out half. "
          "WRONG b: an exit-0 picture of build b with a joined scan more than %g px off. FEWER b (c joined n): b "
          "joins fewer scans than n, the most any other build c joined right there (exit 0, no joined scan more "
          "than %g px off). The time sums the stitches' seconds of each run, at whatever load the machine had.\n"
          % (LIMIT, LIMIT))

    flagged = [e for e in entries if flags[e]]
    print("## Flagged sets\n")
    if not flagged:
        print("None.\n")
    else:
        print("| collection | set | flags | " + " | ".join("%s j/l/r, worst px, per scan" % b for b in builds) + " |")
        print("|---|---|---|" + "---|" * len(builds))
        for e in flagged:
            cells = []
            for b, r in rows_of(*e).items():
                c = cell(r)
                cells.append("—" if r is None else
                             "%s, %s, exit %s; %s" % (c[0], c[1] or "—", c[2], r.get("per_scan", "")))
            print("| %s | %s | %s | %s |" % (group[e], e[1], ", ".join(flags[e]), " | ".join(cells)))
        print()

    print("## Every set\n")
    for coll, _, t in colls:
        print("### %s\n" % (t[0].upper() + t[1:]))
        half = coll == "corpus"
        print("| set | " + ("half | " if half else "") + "scans | " +
              " | ".join("%s j/l/r | px | exit" % b for b in builds) + " | flags |")
        print("|---|" + ("---|" if half else "") + "---|" + "---|---|---|" * len(builds) + "---|")
        for e in entries:
            if e[0] != coll:
                continue
            cells = []
            for r in rows_of(*e).values():
                cells.extend(cell(r))
            print("| %s | %s%s | %s | %s |" % (e[1], (group[e] + " | ") if half else "", scans(e), " | ".join(cells),
                                              ", ".join(flags[e])))
        print()

    print("## Totals per build\n")
    print("Per group: sets, scans, joined, left out, refused; the exit statuses; wrong pictures (and their scans "
          "more than %g px off); sets where the build joined fewer than another joined right; the worst px of its "
          "right pictures; the seconds. In \"all\", a build not run on a collection says which.\n" % LIMIT)
    print("| group | build | sets | scans | joined | left out | refused | exit 0 / 2 / other | wrong pictures "
          "(scans > %g px) | fewer | worst px of right pictures | time s |" % LIMIT)
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")
    for g, gt in groups:
        for b in builds:
            if g == "all":
                mine = [e for e in entries if has(b, e[0])]
                lacks = [c for c, _, _ in colls if not has(b, c)]
            else:
                coll = "corpus" if g in ("weighing", "held-out") else g
                if not has(b, coll):
                    print("| %s | %s |" % (gt, b) + " — |" * 10)
                    continue
                mine = [e for e in entries if group[e] == g]
                lacks = []
            rows = [r for r in (rows_of(*e)[b] for e in mine) if r is not None]
            n = lambda k: sum(int(r[k]) for r in rows)
            ex = [r["exit"] for r in rows]
            wr = [r for r in rows if wrong(r)]
            right_px = [worst(r) for r in rows if right(r) and worst(r) is not None]
            fewer = sum(1 for e in mine if any(f.startswith("FEWER %s (" % b) for f in flags[e]))
            print("| %s | %s | %d%s | %d | %d | %d | %d | %d / %d / %d | %d (%d) | %d | %s | %.0f |" % (
                gt, b, len(rows), " (not run: %s)" % ", ".join(lacks) if lacks else "", n("scans"), n("joined"),
                n("left"), n("refused"), ex.count("0"), ex.count("2"), len(ex) - ex.count("0") - ex.count("2"),
                len(wr), sum(off_scans(r) for r in wr), fewer, "%.2f" % max(right_px) if right_px else "—",
                sum(float(r["seconds"] or 0) for r in rows)))
    print()

    print("## Per class\n")
    print("Per build: scans joined, wrong sets, fewer sets.\n")
    print("| collection | class | sets | scans | " + " | ".join(b for b in builds) + " |")
    print("|---|---|---|---|" + "---|" * len(builds))
    for coll, _, _ in colls:
        cls_of = {e: next(r for r in rows_of(*e).values() if r is not None)["class"] for e in entries if e[0] == coll}
        for c in sorted(set(cls_of.values())):
            names = [e for e in cls_of if cls_of[e] == c]
            cells = []
            for b in builds:
                if not has(b, coll):
                    cells.append("—")
                    continue
                rs = [r for r in (rows_of(*e)[b] for e in names) if r is not None]
                fewer = sum(1 for e in names if any(f.startswith("FEWER %s (" % b) for f in flags[e]))
                cells.append("%d, %d, %d" % (sum(int(r["joined"]) for r in rs), sum(1 for r in rs if wrong(r)),
                                             fewer))
            print("| %s | %s | %d | %d | %s |" % (coll, c, len(names), sum(int(scans(e)) for e in names),
                                                   " | ".join(cells)))


if __name__ == "__main__":
    main()
