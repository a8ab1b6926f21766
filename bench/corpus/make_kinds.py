#!/usr/bin/python3
"""Makes scan sets of kinds where a build's rules have left out or refused right scans, with their true maps.

make_kinds.py OUT [--only CLASS[,CLASS...]] [--draw N] [--jobs N] [--list]

The format, the naming and the draws are make_unseen.py's (drawsets.py): OUT/<class>_<n>/, the first draw numbered
from 1, draw N from 10 (N - 1) + 1, so that one draw is weighed on and another judged on. The pictures are drawn from
the set's name by kinds_scenes.py, kinds_pages.py, kinds_patterns.py, listing.py and aerial.py, the scans cut by
layouts.py: strips and grids of scans of their own sizes, overlaps and turns (up to 3 degrees), some fed in upside
down, some scaled 2 to 3 % apart, and in some directory sets a scan of another page that belongs to no map.
"""
import os
import sys
from typing import Callable, NamedTuple, Optional, Tuple, Union

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import unseen_pictures as U  # noqa: E402
from aerial import aerial_photo  # noqa: E402
from drawsets import Source, main, scan_dims  # noqa: E402
from kinds_pages import bar_chart, cell_table, directory_page, manuscript_staves  # noqa: E402
from kinds_patterns import checker_marks, hex_tiles, noted_wallpaper, soft_with_lines, varied_bricks  # noqa: E402
from kinds_scenes import keyboard, night_street  # noqa: E402
from listing import listing_page  # noqa: E402


def strips(n, vertical, overlap=(0.2, 0.42), widths=(0.75, 1.3), turn=0.6, big_turn=False, scale_jit=0.0):
    """A layout of n strips, each of its own width (a share of the scan size) and overlap with the next, each
    turned up to turn degrees; with big_turn one of them about 3 degrees."""
    def layout(rng):
        sizes = tuple(round(float(rng.uniform(*widths)), 2) for _ in range(n))
        overlaps = tuple(round(float(rng.uniform(*overlap)), 2) for _ in range(n - 1))
        turns = [round(float(rng.uniform(0, turn)), 1) for _ in range(n)]
        if big_turn:
            turns[int(rng.integers(n))] = round(float(rng.uniform(2.7, 3.0)), 1)
        if vertical:
            return "uneven", sizes, overlaps, (1.0,), (), tuple(turns), scale_jit
        return "uneven", (1.0,), (), sizes, overlaps, tuple(turns), scale_jit
    return layout


def grid(rows, cols, overlap=(0.2, 0.35), sizes=(0.85, 1.15), turn=1.5, scale_jit=0.0):
    """A rows x cols layout whose columns and rows are each of their own size and overlap, scans turned up to turn."""
    def layout(rng):
        draw = lambda span, k: tuple(round(float(rng.uniform(*span)), 2) for _ in range(k))  # noqa: E731
        return ("uneven", draw(sizes, cols), draw(overlap, cols - 1), draw(sizes, rows), draw(overlap, rows - 1),
                tuple(round(float(t), 1) for t in rng.uniform(0, turn, rows * cols)), scale_jit)
    return layout


class Cut(NamedTuple):
    layout: Union[tuple, Callable]  # a layout, or (rng) -> layout
    upside_down: Tuple[int, ...] = ()
    spread: float = 0.0  # the least that the scans' scales must spread by
    mp: Tuple[float, float] = (1.1, 2.2)
    foreign_at: Optional[int] = None  # where a scan of another page of the kind stands among the scans


def sets_of(draw, what, cuts):
    """A builder that draws a picture of the kind for each set and cuts it as the set's Cut says."""
    def build(rng, i):
        cut = cuts[i % len(cuts)]
        layout = cut.layout(rng) if callable(cut.layout) else cut.layout
        W, H = layouts.source_shape(layout, *scan_dims(rng, layout, rng.uniform(*cut.mp)))
        picture = draw(rng, W, H)
        other = draw(rng, W, H) if cut.foreign_at is not None else None
        return Source(picture, layout, what, cut.upside_down, cut.spread, other, cut.foreign_at or 0)
    return build


WALLGRID_CUTS = [(("grid", 3, 3, 0.25), (), 0.0, "top"), (("owngrid", 3, 3, 0.25, 2.0, 0.0), (6,), 0.0, "side"),
                 (("owngrid", 3, 3, 0.3, 2.0, 0.015), (), 0.02, "pencil")]


def wallgrid(rng, i):
    """A wallpaper repeating exactly, with its printed edge or pencilled notes, cut as a 3 x 3 grid."""
    layout, upside_down, spread, edge = WALLGRID_CUTS[i % len(WALLGRID_CUTS)]
    W, H = layouts.source_shape(layout, *scan_dims(rng, layout, rng.uniform(1.1, 1.8)))
    picture = noted_wallpaper(rng, W, H, 3, 3, layout[3], edge)
    what = ("drawn wallpaper repeating exactly, the repeat longer than the overlaps, %s, pencilled notes where the "
            "scans overlap" % {"top": "the roll's printed edge above and below", "side": "the roll's printed edge "
                               "at both sides", "pencil": "a stain"}[edge])
    return Source(picture, layout, what, upside_down, spread)


UNEVEN_MP = (1.3, 1.7)  # with strips 0.75 to 1.3 of the scan size, 1 to 2.2 megapixels

CLASSES = [  # (class, sets, builder)
    ("keyboard", 3, sets_of(keyboard, "drawn keyboard on a desk: rows of alike keys with legends, shading", [
        Cut(strips(3, False, (0.25, 0.35), (0.95, 1.05), 1.0), (1,), mp=(1.3, 1.9)),
        Cut(strips(3, True, (0.22, 0.4), turn=1.5), (2,), mp=UNEVEN_MP),
        Cut(strips(3, False, (0.2, 0.35), (0.8, 1.2), 3.0, scale_jit=0.015), (0,), 0.02, UNEVEN_MP)])),
    ("nightstreet", 3, sets_of(night_street, "drawn street at night: dark sky, lit windows in rows, lamps, signs, cars", [
        Cut(strips(3, True, big_turn=True), mp=UNEVEN_MP),
        Cut(strips(3, False, big_turn=True), (1,), mp=UNEVEN_MP),
        Cut(strips(3, True, big_turn=True, scale_jit=0.015), (), 0.02, UNEVEN_MP)])),
    ("directory", 3, sets_of(directory_page, "drawn phone-directory page: dense columns of name ... number, runs of "
                             "near-alike lines, guide names at the head", [
        Cut(strips(3, False, (0.2, 0.42), (0.9, 1.1), 1.0), mp=UNEVEN_MP, foreign_at=3),
        Cut(strips(3, True, (0.2, 0.42), turn=1.5), (1,), mp=UNEVEN_MP),
        Cut(strips(3, True, (0.2, 0.42), turn=1.0), (2,), mp=UNEVEN_MP, foreign_at=1)])),
    ("bricks2", 3, sets_of(varied_bricks, "drawn running bond: mortar lines repeating exactly, each brick its own "
                           "shade, colour and texture", [
        Cut(("grid", 2, 2, 0.3)), Cut(("vstrips", 4, 0.3)), Cut(grid(2, 3, turn=2.0), (4,))])),
    ("hextiles", 3, sets_of(hex_tiles, "drawn hexagonal tiles: the grout repeating exactly, each tile its own glaze", [
        Cut(("grid", 2, 3, 0.25)), Cut(("hstrips", 3, 0.3)), Cut(grid(2, 2, turn=3.0, scale_jit=0.015), (), 0.02)])),
    ("staves", 3, sets_of(manuscript_staves, "drawn music paper: staves at one exact spacing, each with other notes", [
        Cut(("hstrips", 4, 0.3)), Cut(("grid", 2, 2, 0.25)), Cut(strips(3, True, (0.25, 0.35), turn=1.5), (0,),
                                                                 mp=UNEVEN_MP)])),
    ("checkermarks", 3, sets_of(checker_marks, "drawn checkerboard with sparse marks: a calibration board with "
                                "pencil marks, or a chess diagram with a few pieces", [
        Cut(("grid", 2, 2, 0.3)), Cut(("vstrips", 3, 0.3)), Cut(("owngrid", 2, 2, 0.3, 3.0, 0.015), (), 0.02)])),
    ("cardfaces", 3, sets_of(U.card_table, "drawn playing cards: 20 to 30 different faces in rows on a cloth, "
                             "scans of about 1 megapixel", [
        Cut(("grid", 3, 3, 0.25), mp=(1.05, 1.2)), Cut(("grid", 2, 3, 0.3), (3,), mp=(1.05, 1.2)),
        Cut(grid(3, 3, (0.22, 0.32), (0.92, 1.08), 3.0), (4,), mp=(0.95, 1.05))])),
    ("wallgrid", 3, wallgrid),
    ("barchart", 3, sets_of(bar_chart, "drawn bar chart: a title, labelled bars by month, an axis with ticks and "
                            "numbers, gridlines, a legend", [
        Cut(strips(3, True, (0.21, 0.23), (1.0, 1.0), 1.0), mp=(1.1, 2.0)),
        Cut(strips(3, False, (0.21, 0.23), (0.95, 1.05), 1.5), (2,), mp=(1.1, 2.0)),
        Cut(strips(3, True, (0.21, 0.23), (0.85, 1.15), 2.0, scale_jit=0.015), (), 0.02, UNEVEN_MP)])),
    ("celltable", 3, sets_of(cell_table, "drawn spreadsheet printout: a ruled grid of cells with text, lettered "
                             "columns, numbered rows", [
        Cut(grid(3, 3, (0.04, 0.1), (0.9, 1.1), 0.5)),
        Cut(grid(3, 3, (0.04, 0.1), (0.9, 1.1), 0.5, scale_jit=0.01)),
        Cut(grid(3, 3, (0.04, 0.1), (0.9, 1.1), 0.5), (5,))])),
    ("abstract2", 3, sets_of(soft_with_lines, "drawn smooth abstract: soft colour washes and blobs, a few thin sharp "
                             "curves and dots", [
        Cut(("grid", 2, 2, 0.3)), Cut(("vstrips", 4, 0.3)), Cut(strips(3, False, (0.25, 0.35), (0.8, 1.2), 2.0), (1,),
                                                                 mp=UNEVEN_MP)])),
    ("four1mp", 3, sets_of(aerial_photo, "drawn aerial photograph of farmland: fields, woods of single crowns, "
                           "hedges, villages, roads, a river; four scans of about 1 megapixel", [
        Cut(("grid", 2, 2, 0.3), mp=(1.05, 1.15)), Cut(("owngrid", 2, 2, 0.3, 2.0, 0.015), (), 0.02, (1.05, 1.15)),
        Cut(grid(2, 2, (0.25, 0.35), (0.95, 1.05), 3.0), (3,), mp=(0.95, 1.05))])),
    ("listing", 2, sets_of(listing_page, "drawn program listing on fan-fold paper: columns of numbered near-alike "
                           "lines, green bars, tractor holes", [
        Cut(("grid", 3, 4, 0.25), mp=(0.9, 1.2)), Cut(("owngrid", 4, 4, 0.25, 1.0, 0.0), (9,), mp=(0.9, 1.1))])),
]


if __name__ == "__main__":
    main(CLASSES, __doc__.split("\n")[0], "make_kinds")
