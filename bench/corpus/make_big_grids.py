#!/usr/bin/python3
"""Makes grids of 100 and 196 scans of about 1.5 megapixels, to measure how a build's cost grows with the scans.

make_big_grids.py OUT [--only CLASS[,CLASS...]] [--draw N] [--jobs N] [--list]

aerial100_1 (10 x 10) and aerial196_1 (14 x 14) are scans of a drawn aerial photograph with detail everywhere
(aerial.py), listing196_1 (14 x 14), listing100_1, _2 (10 x 10) and listing49_1, _2 (7 x 7) of a drawn program listing
of near-alike lines (listing.py); the format, names and draws are make_kinds.py's. The pictures (90 and 170 megapixels) are drawn in tiles on --jobs processes, one set at a
time; keep them out of the folders of the other draws, they are large.
"""
import multiprocessing
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import drawsets  # noqa: E402
import layouts  # noqa: E402
from aerial import aerial_tile  # noqa: E402
from listing import listing_tile  # noqa: E402

TILE = 2048


def _tile(args):
    draw, seed, W, H, x0, y0 = args
    return x0, y0, draw(seed, W, H, x0, y0, min(TILE, W - x0), min(TILE, H - y0))


def tiled(draw, seed, W, H):
    """The seed's W x H picture, its tiles drawn on drawsets.JOBS processes."""
    img = np.empty((H, W, 3), np.uint8)
    parts = [(draw, seed, W, H, x0, y0) for y0 in range(0, H, TILE) for x0 in range(0, W, TILE)]
    with multiprocessing.get_context("fork").Pool(drawsets.JOBS) as pool:
        for x0, y0, tile in pool.imap_unordered(_tile, parts):
            img[y0:y0 + tile.shape[0], x0:x0 + tile.shape[1]] = tile
    return img


def big_grid(draw, n, what):
    """An n x n grid of scans of about 1.5 megapixels, 25 to 30 % overlap, turned up to 1.5 degrees."""
    def build(rng, i):
        layout = ("owngrid", n, n, round(float(rng.uniform(0.25, 0.3)), 2), 1.5, 0.0)
        W, H = layouts.source_shape(layout, *drawsets.scan_dims(rng, layout, rng.uniform(1.45, 1.6)))
        return drawsets.Source(tiled(draw, int(rng.integers(1 << 30)), W, H), layout, what)
    return build


LISTING = "drawn program listing on fan-fold paper: columns of numbered near-alike lines, green bars, tractor holes"
AERIAL = "drawn aerial photograph of farmland: fields, woods of single crowns, hedges, villages, roads, a river"
CLASSES = [  # (class, sets, builder)
    ("aerial100", 1, big_grid(aerial_tile, 10, AERIAL)),
    ("aerial196", 1, big_grid(aerial_tile, 14, AERIAL)),
    ("listing196", 1, big_grid(listing_tile, 14, LISTING)),
    ("listing100", 2, big_grid(listing_tile, 10, LISTING)),
    ("listing49", 2, big_grid(listing_tile, 7, LISTING)),
]


if __name__ == "__main__":
    drawsets.main(CLASSES, __doc__.split("\n")[0], "make_big_grids", one_at_a_time=True)
