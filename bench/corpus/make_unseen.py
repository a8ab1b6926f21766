#!/usr/bin/python3
"""Makes the unseen sets: scan sets of kinds of picture no rule of the engine was weighed on, with their true maps.

make_unseen.py OUT [--only CLASS[,CLASS...]] [--draw N] [--jobs N] [--list]

Writes the corpus's format (make_corpus.py): OUT/<class>_<n>/scan_NN.jpg, truth.json ({"maps": {scan: [[a, b, c],
[d, e, f]]}, "size": [W, H]}: scan pixel (u, v) -> source (a u + b v + c, d u + e v + f)), truth.png (the source) and
about.json (class, layout, source, scans, sizes). Every source is drawn here from the set's name (unseen_pictures.py)
and cut by layouts.py as the corpus is, so the same name makes the same set. --draw N (default 1) draws other
pictures and cuts of the same kinds and layouts, numbered from 10 (N - 1) + 1 (lake_11 is the second draw of lake_1),
so that the draws may share a folder: a rule weighed on one draw is judged on another. Needs python3-opencv, python3-pil and
fonts-dejavu-core (install_sources.sh installs them).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import unseen_pictures as U  # noqa: E402
from drawsets import Source, drawn, kind, main, scan_dims  # noqa: E402


# Each builder: (rng, index of the set in its class) -> Source.

def cards(rng, i):
    """Cards laid out on a cloth; in the second set one scan went in upside down, and cards look alike turned."""
    layout = [("grid", 2, 2, 0.3), ("vstrips", 4, 0.3), ("grid", 2, 3, 0.25), ("hstrips", 3, 0.3)][i % 4]
    turned = (2,) if i == 1 else ()
    what = "drawn playing cards: 20 to 30 different faces laid in rows on a cloth"
    return Source(drawn(U.card_table, rng, layout, rng.uniform(1.1, 2.0)), layout, what, turned)


def receipt(rng, i):
    """A long till receipt on a desk, swiped down in strips as wide as the receipt and its desk."""
    w, h = int(rng.integers(1250, 1550)), int(rng.integers(760, 950))
    layout = [("hstrips", 5, 0.3), ("hstrips", 4, 0.25), ("hnarrow", 6, int(0.3 * h), 1.5, 0.02)][i % 3]
    W, H = layouts.source_shape(layout, w, h)
    return Source(U.receipt(rng, W, H), layout, "drawn till receipt on a desk: items, prices, totals, a barcode")


WALLPAPER_SETS = [  # (layout, period range, half drop, what keeps the repeat from being all there is)
    (("vstrips", 4, 0.25), (600, 700), False, "top"), (("hstrips", 4, 0.25), (650, 800), True, "side"),
    (("grid", 2, 2, 0.3), (800, 900), False, "pencil"), (("vstrips", 5, 0.3), (500, 560), True, "top")]


def overlap_px(layout, W, H):
    """How wide the layout's overlaps are asked to be, across its strips or (grids) both ways."""
    kind, n, ov = layout[0], layout[1], layout[-1] if layout[0] != "grid" else layout[3]
    if kind == "vstrips":
        return W / (n - (n - 1) * ov) * ov, 0
    if kind == "hstrips":
        return 0, H / (n - (n - 1) * ov) * ov
    rows, cols = layout[1], layout[2]
    return W / (cols - (cols - 1) * ov) * ov, H / (rows - (rows - 1) * ov) * ov


def wallpaper(rng, i):
    """A wallpaper sample whose motif repeats, exactly alike, further apart than the scans overlap."""
    layout, (lo, hi), half_drop, edge = WALLPAPER_SETS[i % len(WALLPAPER_SETS)]
    pw = int(rng.integers(lo, hi))
    ph = int(pw * rng.uniform(0.9, 1.2))
    W, H = layouts.source_shape(layout, *scan_dims(rng, layout, rng.uniform(1.2, 2.0)))
    across, down = overlap_px(layout, W, H)
    assert across < pw and down < ph, "an overlap as long as the repeat"
    edges = {"top": "the roll's printed edge above and below", "side": "the roll's printed edge at both sides",
             "pencil": "pencilled notes and a stain"}
    what = "drawn wallpaper: a damask motif repeated every %d x %d px%s, overlaps of %d px or less; %s" % (
        pw, ph, " (half drop)" if half_drop else "", max(across, down), edges[edge])
    return Source(U.repeating_wallpaper(rng, W, H, pw, ph, half_drop, edge), layout, what)


def lake(rng, i):
    """A lake: smooth sky and water, one thin line of shore; 3 or 4 strips a little differently scaled."""
    w, h = int(rng.integers(850, 1150)), int(rng.integers(1250, 1650))
    n = [3, 4, 3][i % 3]
    layout = ("vnarrow", n, int(w * 0.3), 2.0, 0.02)
    W, H = layouts.source_shape(layout, w, h)
    spread = [0.02, 0.03, 0.025][i % 3]
    return Source(U.lake(rng, W, H), layout, "drawn lake: smooth sky and still water, one thin line of trees; "
                  "scales spread by %.1f %% or more" % (100 * spread), scale_spread=spread)


CLASSES = [  # (class, sets, builder)
    ("roadmap", 4, kind(U.road_map, "drawn road map: land use, rivers, roads, towns, a grid of coordinates",
                        [("grid", 2, 3, 0.3), ("vstrips", 5, 0.25), ("owngrid", 2, 2, 0.3, 3.0, 0.03),
                         ("hstrips", 4, 0.35)])),
    ("schematic", 3, kind(U.schematic, "drawn circuit schematic: parts on a grid of wires, a border and a title block",
                          [("grid", 2, 2, 0.25), ("hstrips", 3, 0.3), ("grid", 3, 2, 0.3)])),
    ("cards", 4, cards),
    ("receipt", 3, receipt),
    ("stars", 3, kind(U.star_field, "drawn star field: dark sky, stars of every brightness, the Milky Way's band",
                      [("grid", 2, 2, 0.35), ("vstrips", 6, 0.3), ("hstrips", 3, 0.25)])),
    ("wallpaper", 4, wallpaper),
    ("graphpaper", 3, kind(U.graph_pencil, "drawn graph paper worked in pencil: plots, figures, handwriting",
                           [("grid", 3, 2, 0.2), ("owngrid", 2, 2, 0.3, 3.0, 0.03), ("hstrips", 4, 0.3)])),
    ("softstrips", 3, kind(U.soft_abstract, "drawn smooth abstract: a colour wash with large soft blobs",
                           [("vstrips", 8, 0.25), ("vstrips", 6, 0.3), ("vstrips", 7, 0.35)], mp=(1.2, 1.8))),
    ("lake", 3, lake),
    ("album", 3, kind(U.album_page, "drawn family album page: snapshots held by corners on card, captions by hand",
                      [("grid", 2, 2, 0.3), ("vstrips", 3, 0.3), ("grid", 2, 3, 0.35)])),
    ("newspaper", 3, kind(U.newspaper_page, "drawn newspaper page: a headline, justified columns, "
                          "a halftone photograph, a crossword part done in pencil",
                          [("grid", 3, 2, 0.25), ("hstrips", 5, 0.3), ("owngrid", 2, 2, 0.25, 3.0, 0.02)])),
    ("crayon", 3, kind(U.crayon_drawing, "drawn child's crayon drawing: sky, sun, house, family, flowers, a name",
                       [("vstrips", 3, 0.3), ("grid", 2, 2, 0.25), ("hstrips", 3, 0.35)])),
    ("sheetmusic", 3, kind(U.sheet_music, "drawn song sheet: staves of a melody with its words under them",
                           [("hstrips", 4, 0.3), ("grid", 3, 2, 0.25), ("vstrips", 3, 0.35)])),
]


if __name__ == "__main__":
    main(CLASSES, __doc__.split("\n")[0], "make_unseen")
