"""Draws scan sets from their names: the machinery that make_unseen.py and make_kinds.py share.

A script gives a table of classes, each (class, sets, builder), where a builder (rng, index of the set in its class)
returns a Source; main() makes OUT/<class>_<n>/ for each set in the corpus's format (layouts.write_set) with an
about.json. The rng of a set is seeded by its name, so the same name makes the same set; --draw N draws other pictures
and cuts of the same kinds and layouts, numbered from 10 (N - 1) + 1.
"""
import argparse
import json
import multiprocessing
import os
import zlib
from typing import NamedTuple, Optional, Tuple

import numpy as np

import layouts


class Source(NamedTuple):
    picture: np.ndarray
    layout: tuple
    what: str
    upside_down: Tuple[int, ...] = ()  # scans (from 0) the user fed in turned round
    scale_spread: float = 0.0  # the least that the largest scan's scale must exceed the smallest's by
    foreign_page: Optional[np.ndarray] = None  # another page of the kind, one scan of which slipped into the set
    foreign_at: int = 0  # where that scan stands among the set's scans (from 0)


STRIP_KINDS = ("vstrips", "hstrips", "vnarrow", "hnarrow")


def strip_way(layout):
    """"v" for strips side by side, "h" for strips stacked, "" for a grid."""
    kind = layout[0]
    if kind == "uneven":
        cols, rows = len(layout[1]), len(layout[3])
        return "v" if rows == 1 < cols else "h" if cols == 1 < rows else ""
    return kind[0] if kind in STRIP_KINDS else ""


def scan_dims(rng, layout, mp):
    """A scan's w x h near mp megapixels: strips long and thin, grid tiles near square."""
    way = strip_way(layout)
    aspect = rng.uniform(1.8, 2.8) if way else rng.uniform(0.8, 1.3)
    long_side, short_side = (mp * 1e6 * aspect) ** 0.5, (mp * 1e6 / aspect) ** 0.5
    if way == "v":
        return int(short_side), int(long_side)
    return int(long_side), int(short_side)


def drawn(draw, rng, layout, mp, **options):
    W, H = layouts.source_shape(layout, *scan_dims(rng, layout, mp))
    return draw(rng, W, H, **options)


def kind(draw, what, layout_per_set, mp=(1.1, 2.2)):
    """A builder that draws one picture of a kind for each set, the set's layout taken in turn."""
    def build(rng, i):
        layout = layout_per_set[i % len(layout_per_set)]
        return Source(drawn(draw, rng, layout, rng.uniform(*mp)), layout, what)
    return build


def turned_round(img, A):
    """The scan fed in upside down: its pixels turned 180 degrees, its map made to match."""
    h, w = img.shape[:2]
    flip = np.array([[-1.0, 0.0, w - 1.0], [0.0, -1.0, h - 1.0], [0.0, 0.0, 1.0]])
    return np.ascontiguousarray(img[::-1, ::-1]), (np.array(A) @ flip).tolist()


def scale_of(A):
    return float(np.hypot(A[0][0], A[1][0]))


def cut_with_spread(source, rng):
    """The layout's scans; cut again (the cutter draws each scale at random) until their scales spread enough."""
    for _ in range(50):
        pieces = layouts.cut_layout(source.picture, source.layout, rng)
        scales = [scale_of(A) for _, A in pieces]
        if max(scales) / min(scales) - 1 >= source.scale_spread:
            return pieces
    raise RuntimeError("no cut of %s spreads its scales by %.1f %%" % (source.what, 100 * source.scale_spread))


def foreign_scan(page, like, rng):
    """A scan of another page as large as `like`, from anywhere on it, turned a little."""
    h, w = like.shape[:2]
    H, W = page.shape[:2]
    m = layouts.margin_for(w, h, 2.0, 0.0)
    box = (int(rng.integers(m, max(m + 1, W - w - m))), int(rng.integers(m, max(m + 1, H - h - m))), w, h)
    return layouts.view(page, box, rng.uniform(-2.0, 2.0), 1.0, rng)


CLASSES = []  # the running script's table, set by main before the workers fork
JOBS = 1  # processes a builder may use itself, where the sets are made one at a time


def all_sets():
    return [(cls, i, build) for cls, count, build in CLASSES for i in range(1, count + 1)]


def set_name(cls, i, draw):
    return "%s_%d" % (cls, i + 10 * (draw - 1))


def make_set(args):
    out, k, draw = args
    cls, i, build = all_sets()[k]
    name = "%s_%d" % (cls, i)
    rng = np.random.default_rng(zlib.crc32((name if draw == 1 else "%s draw %d" % (name, draw)).encode()))
    name = set_name(cls, i, draw)
    source = build(rng, i - 1)
    pieces = cut_with_spread(source, rng)
    pieces = [turned_round(*p) if n in source.upside_down else p for n, p in enumerate(pieces)]
    foreign = None
    if source.foreign_page is not None:
        pieces.insert(source.foreign_at, foreign_scan(source.foreign_page, pieces[0][0], rng))
        foreign = (source.foreign_at, source.foreign_page)
    d = os.path.join(out, name)
    layouts.write_set(d, source.picture, pieces, rng, foreign)
    sizes = sorted({"%dx%d" % (im.shape[1], im.shape[0]) for im, _ in pieces})
    what = source.what + "".join(", scan %d fed in upside down" % (n + 1 + (foreign is not None and n >= source.foreign_at))
                                 for n in source.upside_down)
    if foreign:
        what += ", scan %d from another page (in no map)" % (source.foreign_at + 1)
    about = {"class": cls, "layout": layouts.describe(source.layout), "source": what, "scans": len(pieces),
             "scan_sizes": sizes, "source_size": [source.picture.shape[1], source.picture.shape[0]]}
    with open(os.path.join(d, "about.json"), "w") as f:
        json.dump(about, f, indent=1)
    return "%s: %d scans (%s) %s; %s" % (name, len(pieces), ", ".join(sizes), about["layout"], what)


def main(classes, description, prog, one_at_a_time=False):
    """one_at_a_time: the sets are made one after another, each builder free to use --jobs processes itself."""
    global CLASSES, JOBS
    CLASSES = classes
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("out")
    ap.add_argument("--only", default="", help="classes to make, comma-separated (default: all)")
    ap.add_argument("--draw", type=int, default=1, help="which draw of the sets to make (default 1)")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--list", action="store_true", help="list the sets and make nothing")
    a = ap.parse_args()
    only = set(filter(None, a.only.split(",")))
    unknown = only - {c for c, _, _ in CLASSES}
    if unknown:
        raise SystemExit("%s: no class %s" % (prog, ", ".join(sorted(unknown))))
    sets = [k for k, s in enumerate(all_sets()) if not only or s[0] in only]
    if a.list:
        for k in sets:
            cls, i = all_sets()[k][:2]
            print(set_name(cls, i, a.draw))
        return
    os.makedirs(a.out, exist_ok=True)
    jobs = [(a.out, k, a.draw) for k in sets]
    if one_at_a_time:
        JOBS = a.jobs
        for line in map(make_set, jobs):
            print(line, flush=True)
        return
    with multiprocessing.get_context("fork").Pool(a.jobs) as pool:
        for line in pool.imap(make_set, jobs):
            print(line, flush=True)
