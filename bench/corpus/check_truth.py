#!/usr/bin/python3
"""Checks that each set's true maps are right: the source warped by a scan's map must look like the scan.

check_truth.py SET_DIR... ; prints each scan's correlation with its warped source (grey, the scan's rim left out)
and exits 1 if any is below 0.9. A scan of another page (truth.json's "foreign") is checked against that page.
"""
import json
import os
import sys

import cv2
import numpy as np


def correlation(a, b):
    """Of the two pictures lightly blurred, so that the scan's own noise does not hide a faint picture's match."""
    a, b = cv2.GaussianBlur(a, (0, 0), 1.0), cv2.GaussianBlur(b, (0, 0), 1.0)
    a, b = a - a.mean(), b - b.mean()
    return float((a * b).sum() / max(1e-9, np.sqrt((a * a).sum() * (b * b).sum())))


def scan_fit(d, name, src, A):
    scan = cv2.imread(os.path.join(d, name), cv2.IMREAD_GRAYSCALE).astype(np.float32)
    h, w = scan.shape
    want = cv2.warpAffine(src, np.array(A), (w, h), flags=cv2.INTER_LINEAR | cv2.WARP_INVERSE_MAP,
                          borderMode=cv2.BORDER_REFLECT).astype(np.float32)
    rim = 8  # reflected border and the cutter's turn may differ there
    return correlation(scan[rim:-rim, rim:-rim], want[rim:-rim, rim:-rim])


def check_set(d):
    truth = json.load(open(os.path.join(d, "truth.json")))
    src = cv2.imread(os.path.join(d, "truth.png"), cv2.IMREAD_GRAYSCALE)
    fits = [scan_fit(d, name, src, A) for name, A in sorted(truth["maps"].items())]
    for name, f in sorted(truth.get("foreign", {}).items()):
        fits.append(scan_fit(d, name, cv2.imread(os.path.join(d, f["source"]), cv2.IMREAD_GRAYSCALE), f["map"]))
    return min(fits)


def main():
    bad = 0
    for d in sys.argv[1:]:
        c = check_set(d)
        bad += c < 0.9
        print("%-24s worst correlation %.3f%s" % (os.path.basename(d.rstrip("/")), c, "  BAD" if c < 0.9 else ""))
    sys.exit(1 if bad else 0)


if __name__ == "__main__":
    main()
