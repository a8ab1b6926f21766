"""How a set of scans is laid over its source: each scan a rigid view of the source (turned, with its own gain and
noise), its true map scan pixel (u, v) -> source (a u + b v + c, d u + e v + f).

Plain grids and strips come from the evaluation sets' cutter (shared/evalsets/cut.py), imported, so the corpus cuts as
they do; that cutter shrinks each strip by the room its turn needs, so its overlaps come out narrower than asked.
Layouts it has no form for (an overlap given in pixels, scans whose scales differ) are cut here: their boxes lie
inside the source by a margin that holds the turned, scaled view, so no scan reaches past the source's edge.
"""
import json
import math
import os
import shutil
import sys

import cv2
import numpy as np


def _import_cut():
    here = os.path.dirname(os.path.abspath(__file__))
    places = [os.environ.get("EVALSETS", ""),
              os.path.join(here, "..", "..", "..", "shared", "evalsets"),
              os.path.join(here, "..", "..", "..", "..", "shared", "evalsets"),
              "/work/shared/evalsets"]
    for p in places:
        if p and os.path.isfile(os.path.join(p, "cut.py")):
            sys.path.insert(0, os.path.abspath(p))
            import cut
            return cut
    sys.exit("make_corpus: cannot find shared/evalsets/cut.py (set EVALSETS to its folder)")


cut = _import_cut()


def view(src, box, deg, scale, rng):
    """One scan of box (x0, y0, w, h), turned deg about the box centre and scale source pixels to a scan pixel;
    gain and noise as the cutter gives them."""
    x0, y0, w, h = box
    th = math.radians(deg)
    c, si = math.cos(th) * scale, math.sin(th) * scale
    cx, cy = x0 + w / 2, y0 + h / 2
    A = np.array([[c, -si, cx - c * w / 2 + si * h / 2],
                  [si, c, cy - si * w / 2 - c * h / 2]])
    img = cv2.warpAffine(src, A, (int(w), int(h)), flags=cv2.INTER_CUBIC | cv2.WARP_INVERSE_MAP,
                         borderMode=cv2.BORDER_REFLECT)
    g = rng.uniform(0.93, 1.07)
    img = np.clip(img.astype(np.float32) * g + rng.normal(0, 2.0, img.shape), 0, 255).astype(np.uint8)
    return img, A.tolist()


def margin_for(w, h, max_deg, scale_jit):
    """Room round a box that its turned, scaled view needs to stay inside the source."""
    r = max(w, h) / 2
    return int(math.ceil(r * math.sin(math.radians(max_deg)) + r * scale_jit)) + 4


def own_strips(src, n, overlap_px, vertical, rng, max_deg, scale_jit):
    """n strips side by side (vertical) or stacked, each pair overlapping overlap_px at its centre line."""
    H, W = src.shape[:2]
    long_side = H if vertical else W
    across = W if vertical else H
    m = margin_for(long_side, long_side, max_deg, scale_jit)
    inner = across - 2 * m
    w = (inner + (n - 1) * overlap_px) / n
    boxes = []
    for i in range(n):
        a0 = m + i * (w - overlap_px)
        boxes.append((round(a0), m, round(w), long_side - 2 * m) if vertical else (m, round(a0), long_side - 2 * m, round(w)))
    return [view(src, b, rng.uniform(-max_deg, max_deg), 1.0 + rng.uniform(-scale_jit, scale_jit), rng) for b in boxes]


def own_grid(src, rows, cols, overlap, rng, max_deg, scale_jit):
    """rows x cols scans with overlap (a fraction of a scan) between neighbours."""
    H, W = src.shape[:2]
    guess_w, guess_h = W / (cols - (cols - 1) * overlap), H / (rows - (rows - 1) * overlap)
    m = margin_for(guess_w, guess_h, max_deg, scale_jit)
    iw, ih = W - 2 * m, H - 2 * m
    tw, th = iw / (cols - (cols - 1) * overlap), ih / (rows - (rows - 1) * overlap)
    out = []
    for r in range(rows):
        for c in range(cols):
            box = (round(m + c * tw * (1 - overlap)), round(m + r * th * (1 - overlap)), round(tw), round(th))
            out.append(view(src, box, rng.uniform(-max_deg, max_deg), 1.0 + rng.uniform(-scale_jit, scale_jit), rng))
    return out


def spans(sizes, overlaps):
    """Where each of a row's scans starts and how long it is, in units of the layout's scan size: neighbours
    overlapping by a fraction of the shorter."""
    starts, at = [], 0.0
    for k, s in enumerate(sizes):
        starts.append(at)
        if k < len(overlaps):
            at += s - overlaps[k] * min(s, sizes[k + 1])
    return starts, starts[-1] + sizes[-1]


def uneven_margin(layout, scan_w, scan_h):
    _, widths, _, heights, _, turns, scale_jit = layout
    return margin_for(max(widths) * scan_w, max(heights) * scan_h, max(turns), scale_jit)


def uneven_grid(src, layout, rng):
    """("uneven", widths, col_overlaps, heights, row_overlaps, turns, scale_jit): columns and rows of their own
    widths and heights (in scan units), each neighbouring pair overlapping by its own fraction of the narrower; each
    scan turned by its own degrees (row by row), either way, its scale within 1 +- scale_jit."""
    _, widths, col_ov, heights, row_ov, turns, scale_jit = layout
    H, W = src.shape[:2]
    xs, across = spans(widths, col_ov)
    ys, down = spans(heights, row_ov)
    sw, sh = W / across, H / down
    for _ in range(3):  # the margin grows with the scans it holds
        m = uneven_margin(layout, sw, sh)
        sw, sh = (W - 2 * m) / across, (H - 2 * m) / down
    out = []
    for r, (y, h) in enumerate(zip(ys, heights)):
        for c, (x, w) in enumerate(zip(xs, widths)):
            box = (round(m + x * sw), round(m + y * sh), round(w * sw), round(h * sh))
            deg = turns[r * len(widths) + c] * rng.choice([-1.0, 1.0])
            out.append(view(src, box, deg, 1.0 + rng.uniform(-scale_jit, scale_jit), rng))
    return out


def scan_share(layout):
    """The share of the source's area one scan takes, to size sources for a wanted scan size."""
    kind = layout[0]
    if kind in ("grid", "owngrid"):
        _, r, c, ov = layout[:4]
        return 1.0 / ((r - (r - 1) * ov) * (c - (c - 1) * ov))
    if kind in ("vstrips", "hstrips"):
        _, n, ov = layout[:3]
        return 1.0 / (n - (n - 1) * ov)
    if kind in ("vnarrow", "hnarrow"):
        _, n, px = layout[:3]
        return 1.0 / n
    if kind == "uneven":
        return 1.0 / (spans(layout[1], layout[2])[1] * spans(layout[3], layout[4])[1])
    raise ValueError(kind)


def source_shape(layout, scan_w, scan_h):
    """The source size (W, H) whose scans of layout come out near scan_w x scan_h."""
    kind = layout[0]
    if kind in ("grid", "owngrid"):
        _, r, c, ov = layout[:4]
        return int(scan_w * (c - (c - 1) * ov)), int(scan_h * (r - (r - 1) * ov))
    if kind == "vstrips":
        _, n, ov = layout[:3]
        return int(scan_w * (n - (n - 1) * ov)), scan_h
    if kind == "hstrips":
        _, n, ov = layout[:3]
        return scan_w, int(scan_h * (n - (n - 1) * ov))
    if kind == "vnarrow":
        _, n, px = layout[:3]
        return int(n * scan_w - (n - 1) * px), scan_h
    if kind == "hnarrow":
        _, n, px = layout[:3]
        return scan_w, int(n * scan_h - (n - 1) * px)
    if kind == "uneven":
        m = uneven_margin(layout, scan_w, scan_h)
        return int(spans(layout[1], layout[2])[1] * scan_w + 2 * m), int(spans(layout[3], layout[4])[1] * scan_h + 2 * m)
    raise ValueError(kind)


def cut_layout(src, layout, rng):
    """The scans of layout: a list of (image, 2x3 map)."""
    kind = layout[0]
    if kind == "grid":  # (grid, rows, cols, overlap)
        return cut.grid(src, layout[1], layout[2], layout[3], rng)
    if kind in ("vstrips", "hstrips"):  # (strips, n, overlap[, scale_jit])
        sj = layout[3] if len(layout) > 3 else 0.0
        return cut.strips(src, layout[1], layout[2], kind == "vstrips", rng, 3.0, sj)
    if kind in ("vnarrow", "hnarrow"):  # (narrow, n, overlap_px[, max_deg, scale_jit])
        deg = layout[3] if len(layout) > 3 else 0.6
        sj = layout[4] if len(layout) > 4 else 0.0
        return own_strips(src, layout[1], layout[2], kind == "vnarrow", rng, deg, sj)
    if kind == "owngrid":  # (owngrid, rows, cols, overlap, max_deg, scale_jit)
        return own_grid(src, layout[1], layout[2], layout[3], rng, layout[4], layout[5])
    if kind == "uneven":
        return uneven_grid(src, layout, rng)
    raise ValueError(kind)


def describe(layout):
    kind = layout[0]
    if kind == "grid":
        return "%dx%d grid, %d %% overlap" % (layout[1], layout[2], round(layout[3] * 100))
    if kind in ("vstrips", "hstrips"):
        s = "%d %s strips, %d %% overlap" % (layout[1], "portrait" if kind == "vstrips" else "landscape",
                                             round(layout[2] * 100))
        return s + (", scales within %.1f %%" % (layout[3] * 100) if len(layout) > 3 and layout[3] else "")
    if kind in ("vnarrow", "hnarrow"):
        s = "%d %s strips, %d px overlap" % (layout[1], "portrait" if kind == "vnarrow" else "landscape", layout[2])
        return s + (", scales within %.1f %%" % (layout[4] * 100) if len(layout) > 4 and layout[4] else "")
    if kind == "owngrid":
        s = "%dx%d grid, %d %% overlap, turns within %.1f deg" % (layout[1], layout[2], round(layout[3] * 100), layout[4])
        return s + (", scales within %.1f %%" % (layout[5] * 100) if layout[5] else "")
    if kind == "uneven":
        return describe_uneven(layout)
    return str(layout)


def describe_uneven(layout):
    _, widths, col_ov, heights, row_ov, turns, scale_jit = layout
    rows, cols = len(heights), len(widths)
    shape = ("%d portrait strips" % cols if rows == 1 else "%d landscape strips" % rows if cols == 1
             else "%dx%d grid" % (rows, cols))
    parts = [shape]
    if cols > 1:
        parts.append("widths %s, overlaps %s %%" % ("/".join("%.2f" % w for w in widths),
                                                   "/".join("%d" % round(100 * o) for o in col_ov)))
    if rows > 1:
        parts.append("heights %s, overlaps %s %%" % ("/".join("%.2f" % h for h in heights),
                                                    "/".join("%d" % round(100 * o) for o in row_ov)))
    parts.append("turns %s deg" % "/".join("%.1f" % t for t in turns))
    if scale_jit:
        parts.append("scales within %.1f %%" % (100 * scale_jit))
    return ", ".join(parts)


def write_set(d, src, pieces, rng, foreign=None):
    """The set's folder made anew: its scans (JPEG of a quality drawn from rng), truth.png and truth.json. foreign,
    (k, page): scan k is a view of another page, foreign.png, and is listed under "foreign", in no map of the source."""
    if os.path.isdir(d):
        shutil.rmtree(d)
    os.makedirs(d)
    maps, strangers = {}, {}
    digits = max(2, len(str(len(pieces))))  # names that sort in the order of their numbers
    for k, (img, A) in enumerate(pieces):
        name = "scan_%0*d.jpg" % (digits, k + 1)
        cv2.imwrite(os.path.join(d, name), img, [cv2.IMWRITE_JPEG_QUALITY, int(rng.integers(85, 96))])
        if foreign and k == foreign[0]:
            strangers[name] = {"source": "foreign.png", "map": A}
        else:
            maps[name] = A
    cv2.imwrite(os.path.join(d, "truth.png"), src, [cv2.IMWRITE_PNG_COMPRESSION, 1])
    truth = {"maps": maps, "size": [src.shape[1], src.shape[0]]}
    if foreign:
        cv2.imwrite(os.path.join(d, "foreign.png"), foreign[1], [cv2.IMWRITE_PNG_COMPRESSION, 1])
        truth["foreign"] = strangers
    with open(os.path.join(d, "truth.json"), "w") as f:
        json.dump(truth, f, indent=1)
