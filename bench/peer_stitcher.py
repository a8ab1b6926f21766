#!/usr/bin/python3
"""The peer's stitcher in SCANS mode on the given scans: peer_stitcher.py THREADS OUT SCAN..."""
import sys

import cv2


def main():
    threads, output, scans = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    cv2.setNumThreads(threads)
    images = [cv2.imread(path) for path in scans]
    if any(image is None for image in images):
        sys.exit("a scan could not be read")
    status, picture = cv2.Stitcher.create(cv2.Stitcher_SCANS).stitch(images)
    if status == cv2.Stitcher_ERR_NEED_MORE_IMGS:
        # As morvstitch says it: the scans do not overlap (too few of them do).
        print("the peer finds too few of the scans overlapping", file=sys.stderr)
        sys.exit(2)
    if status != cv2.Stitcher_OK:
        sys.exit(f"the peer could not stitch the set (status {status})")
    cv2.imwrite(output, picture)


if __name__ == "__main__":
    main()
