#!/usr/bin/python3
"""One set's row of the corpus table, from a finished run.

set_result.py RUNDIR SET CLASS EXIT SECONDS [PICTURE]: RUNDIR holds the set's scans and truth.json as the run saw
them, the cameras the run left there (results\\bundle\\cameras\\...) and log.txt, the run's standard error with
--verbose. Prints one tab-separated row: set, class, exit, warning, scans, joined, left, refused, worst_px,
per_scan, why, seconds, picture_px.

A scan of another page (listed in truth.json under "foreign", in no map) is counted in scans, never in left or refused:
leaving it out is right; joined, it reads as lying twice the source's size off, so the picture counts as wrong.

joined: scans the picture holds (a camera, included); left: scans an exit-0 picture leaves out; refused: every scan
of a set the engine refuses whole (no picture: exit 2, or exit 1 where it names the cause, "No two of the scans can
be placed together", say). worst_px: the worst joined scan's departure from one
similarity of its truth (bench/camera_placement.py). why: for each scan not joined, what the log says of its pairs
(the pixel verdict's reasons; "no pair past the matches" when the match count accepted none of its pairs). picture_px: the judge of
shared/evalsets/placement.py on the picture, when a picture is given and the judge is found.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))


def scan_number(name):
    return int(name[len("scan_"):name.index(".")])


def camera_placement(rundir, names):
    """{scan number: px or None (left out)} and the worst px, off the cameras; None when there are no cameras.
    names: the scans in the order camera_placement.py reads them (its labels hold two digits only)."""
    r = subprocess.run([sys.executable, os.path.join(here, "..", "camera_placement.py"), rundir],
                       capture_output=True, text=True)
    if r.returncode != 0 or not r.stdout.startswith("worst"):
        return None, None
    fields = r.stdout.split()
    per = {}
    for name, f in zip(names, fields[2:]):
        v = f.split(":")[1]
        per[scan_number(name)] = None if v == "out" else float(v)
    return per, float(fields[1])


def placement_with_foreign(rundir, truth):
    """camera_placement.py wants a map for every scan: the run seen again with each scan of another page mapped twice
    the source's size off it."""
    if not truth.get("foreign"):
        return camera_placement(rundir, sorted(truth["maps"]))
    shadow = tempfile.mkdtemp(prefix="set_result_")
    try:
        for f in os.listdir(rundir):
            if f != "truth.json":
                os.symlink(os.path.abspath(os.path.join(rundir, f)), os.path.join(shadow, f))
        W, H = truth["size"]
        maps = dict(truth["maps"], **{n: [[1, 0, 2 * W], [0, 1, 2 * H]] for n in truth["foreign"]})
        with open(os.path.join(shadow, "truth.json"), "w") as f:
            json.dump({"maps": maps, "size": truth["size"]}, f)
        return camera_placement(shadow, sorted(maps))
    finally:
        shutil.rmtree(shadow)


def pair_reasons(log):
    """{scan index: set of reasons} from the pixel verdict's lines "   k>l pixels disagree: ... (why)"."""
    out = {}
    for m in re.finditer(r"^\s+(\d+)>(\d+) pixels disagree:.*?(?:\(([^)]*)\))?\s*$", log, re.M):
        why = m.group(3) or "disagree"
        for k in (int(m.group(1)), int(m.group(2))):
            out.setdefault(k, set()).add(why)
    return out


def accepted_by_matches(log):
    """Scan indices with a pair the match count accepted ("k>l, ... - ACCEPT")."""
    out = set()
    for m in re.finditer(r"^(\d+)>(\d+),.*- ACCEPT\s*$", log, re.M):
        out.update((int(m.group(1)), int(m.group(2))))
    return out


def picture_judge(rundir, picture):
    places = [os.environ.get("EVALSETS", ""), os.path.join(here, "..", "..", "..", "shared", "evalsets"),
              os.path.join(here, "..", "..", "..", "..", "shared", "evalsets"), "/work/shared/evalsets"]
    judge = next((os.path.join(p, "placement.py") for p in places if p and os.path.isfile(os.path.join(p, "placement.py"))), None)
    if not judge or not picture or not os.path.isfile(picture):
        return ""
    r = subprocess.run([sys.executable, judge, rundir, picture], capture_output=True, text=True)
    try:
        j = json.loads(r.stdout.strip().splitlines()[-1])
    except (ValueError, IndexError):
        return "judge failed"
    return "%.2f" % j["worst_px"] if j.get("ok") else j.get("why", "not judged")


def main():
    rundir, name, cls, status, seconds = sys.argv[1:6]
    picture = sys.argv[6] if len(sys.argv) > 6 else ""
    status = int(status)
    truth = json.load(open(os.path.join(rundir, "truth.json")))
    scans = sorted(list(truth["maps"]) + list(truth.get("foreign", {})))
    foreign = {scan_number(n) for n in truth.get("foreign", {})}
    log = open(os.path.join(rundir, "log.txt"), errors="replace").read()
    warning = "insufficient_overlap" if "insufficient_overlap" in log else ""
    per, worst = placement_with_foreign(rundir, truth) if status == 0 else (None, None)
    if status == 0 and per is not None:
        joined = [k for k, v in per.items() if v is not None]
        left = [k for k, v in per.items() if v is None and k not in foreign]
        refused = []
    else:
        joined, left = [], []
        refused = [scan_number(s) for s in scans if scan_number(s) not in foreign] if status in (1, 2) else []
    reasons, accepted = pair_reasons(log), accepted_by_matches(log)
    why = []
    for k in left + refused:
        r = reasons.get(k - 1)
        if r:
            why.append("%02d: %s" % (k, "; ".join(sorted(r))))
        else:
            why.append("%02d: %s" % (k, "a pair accepted, left out after" if k - 1 in accepted else "no pair past the matches"))
    if status not in (0, 2):
        last = [l for l in log.splitlines() if l.startswith("morvstitch:")]
        why.append(last[-1] if last else "exit %d" % status)
    per_scan = " ".join("%02d:%s" % (k, "out" if v is None else "%.2f" % v) for k, v in sorted(per.items())) if per else ""
    judge = picture_judge(rundir, picture) if picture and os.environ.get("PICTURE_JUDGE") == "1" else ""
    row = [name, cls, str(status), warning, str(len(scans)), str(len(joined)), str(len(left)), str(len(refused)),
           "" if worst is None else "%.2f" % worst, per_scan, " | ".join(why), seconds, judge]
    print("\t".join(x.replace("\t", " ") for x in row))


if __name__ == "__main__":
    main()
