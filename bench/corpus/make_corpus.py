#!/usr/bin/python3
"""Makes the placement corpus: scan sets of many kinds of picture, each with its true maps.

make_corpus.py OUT [--only CLASS[,CLASS...]] [--jobs N] [--list]

Writes OUT/<class>_<n>/scan_NN.jpg, truth.json ({"maps": {scan: [[a, b, c], [d, e, f]]}, "size": [W, H]}: scan pixel
(u, v) -> source (a u + b v + c, d u + e v + f), as bench/camera_placement.py and shared/evalsets/placement.py read
it), truth.png (the source) and about.json (class, layout, source). Every scan is a rigid view of its source, turned
by up to 3 degrees (less where the overlap is narrow), some scaled by a few per cent, with its own gain, noise and
JPEG quality. Sources are pictures that Debian packages ship and pictures drawn here from a seed; the same packages
and seed make the same corpus. Needs python3-opencv, python3-pil, poppler-utils and the picture packages
(install_sources.sh installs them).
"""
import argparse
import glob
import gzip
import json
import multiprocessing
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layouts  # noqa: E402
import pictures as P  # noqa: E402

WP = "/usr/share/wallpapers/"
MATE = "/usr/share/backgrounds/mate/"
PHOTOS = [WP + n + "/contents/images/2560x1600.jpg" for n in
          ("Autumn", "BytheWater", "Path", "Kite", "FallenLeaf", "summer_1am", "EveningGlow", "OneStandsOut",
           "DarkestHour", "ColdRipple")] + \
         [MATE + "nature/" + n + ".jpg" for n in
          ("Aqua", "Dune", "FreshFlower", "Garden", "GreenMeadow", "LadyBird", "RainDrops", "Storm", "TwoWings",
           "Wood", "YellowFlower")] + [MATE + "abstract/Elephants_3840x2160.jpg"]
SMOOTH = [MATE + "abstract/Silk.png", MATE + "abstract/Waves.png", WP + "Flow/contents/images/5120x2880.jpg",
          MATE + "abstract/Gulp.png", WP + "Honeywave/contents/images/5120x2880.jpg"]
LOWPOLY = [WP + "PastelHills/contents/images/3200x2000.jpg"]
CUPS = WP + "ColorfulCups/contents/images/2560x1600.jpg"
PDFS = ["/usr/share/doc/valgrind/valgrind_manual.pdf.gz", "/usr/share/doc/gnucobol3/gnucobol.pdf.gz",
        "/usr/share/doc/nettle-dev/nettle.pdf.gz", "/usr/share/doc/bzip2/manual.pdf.gz",
        "/usr/share/doc/fontconfig/fontconfig-user.pdf.gz", "/usr/share/doc/libtasn1-doc/libtasn1.pdf",
        "/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf"]
GIMP_PATTERNS = "/usr/share/gimp/2.0/patterns/"


def read_gimp_pattern(path):
    """A GIMP .pat pattern tile as BGR."""
    data = open(path, "rb").read()
    header, _, w, h, depth = struct.unpack(">5I", data[:20])
    px = np.frombuffer(data[header:header + w * h * depth], np.uint8).reshape(h, w, depth)
    if depth == 1:
        return cv2.cvtColor(px, cv2.COLOR_GRAY2BGR)
    return cv2.cvtColor(px[..., :3], cv2.COLOR_RGB2BGR)


def pdf_page(path, page, dpi):
    with tempfile.TemporaryDirectory() as tmp:
        pdf = path
        if path.endswith(".gz"):
            pdf = os.path.join(tmp, "doc.pdf")
            with gzip.open(path) as f, open(pdf, "wb") as o:
                shutil.copyfileobj(f, o)
        info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True, text=True).stdout
        pages = int(next(l.split()[1] for l in info.splitlines() if l.startswith("Pages:")))
        page = 1 + (page - 1) % pages
        subprocess.run(["pdftoppm", "-f", str(page), "-l", str(page), "-r", str(dpi), "-png", pdf,
                        os.path.join(tmp, "p")], check=True)
        out = glob.glob(os.path.join(tmp, "p*.png"))
        if not out:
            raise RuntimeError("%s has no page %d" % (path, page))
        img = cv2.imread(out[0])
    noise = cv2.GaussianBlur(np.random.default_rng(page).normal(0, 2.0, img.shape[:2]).astype(np.float32), (0, 0), 0.8)
    return np.clip(img.astype(np.float32) + noise[..., None], 0, 255).astype(np.uint8), page


def fit_to(img, layout, mp):
    """img shrunk (never enlarged) so that its scans of layout come out near mp megapixels."""
    H, W = img.shape[:2]
    f = min(1.0, (mp * 1e6 / (W * H * layouts.scan_share(layout))) ** 0.5)
    return img if f > 0.98 else cv2.resize(img, (int(W * f), int(H * f)), interpolation=cv2.INTER_AREA)


def pick_layout(rng, narrow_share=0.12, scale_share=0.15):
    """A layout as users scan: grids, strips both ways; some narrow overlaps, some scans of differing scale."""
    u = rng.random()
    ov = float(rng.choice([0.25, 0.3, 0.35]))
    if u < narrow_share:
        return ("vnarrow" if rng.random() < 0.6 else "hnarrow", int(rng.integers(3, 6)), int(rng.integers(40, 61)))
    if u < narrow_share + scale_share:
        if rng.random() < 0.5:
            return ("owngrid", 2, 2, ov, 3.0, float(rng.choice([0.02, 0.03, 0.04])))
        return ("vstrips", int(rng.integers(3, 7)), ov, float(rng.choice([0.02, 0.03, 0.04])))
    k = rng.integers(5)
    if k == 0:
        return ("grid", 2, 2, ov)
    if k == 1:
        return ("grid", 3, 2, ov) if rng.random() < 0.5 else ("grid", 2, 3, ov)
    if k in (2, 3):
        return ("vstrips", int(rng.integers(3, 9)), ov)
    return ("hstrips", int(rng.integers(3, 7)), ov)


def scan_size(rng, layout, mp):
    """A scan's w x h for layout at about mp megapixels: strips long and thin, grid tiles near square."""
    kind = layout[0]
    aspect = rng.uniform(1.6, 3.2) if kind in ("vstrips", "hstrips", "vnarrow", "hnarrow") else rng.uniform(0.75, 1.35)
    long_, short = (mp * 1e6 * aspect) ** 0.5, (mp * 1e6 / aspect) ** 0.5
    if kind in ("vstrips", "vnarrow"):
        return int(short), int(long_)
    if kind in ("hstrips", "hnarrow"):
        return int(long_), int(short)
    return int(long_), int(short)


def drawn(gen, rng, layout, mp, **kw):
    w, h = scan_size(rng, layout, mp)
    W, H = layouts.source_shape(layout, w, h)
    return gen(rng, W, H, **kw) if kw else gen(rng, W, H)


# Each builder: (rng, index) -> (source picture, layout, what the source is).

def synthetic(name, narrow_share=0.12, scale_share=0.15, **kw):
    gen = P.GENERATORS[name] if name in P.GENERATORS else None

    def build(rng, i):
        layout = pick_layout(rng, narrow_share, scale_share)
        return drawn(gen, rng, layout, rng.uniform(1.0, 2.0), **kw), layout, "drawn %s" % name
    return build


def varied(gen_name):
    gen = {"bricks": P.bricks, "tiles": P.tiles, "knitting": P.knitting}[gen_name]

    def build(rng, i):
        layout = [("vstrips", 8, 0.25), ("grid", 2, 2, 0.3), ("vstrips", 5, 0.3), ("hstrips", 4, 0.25),
                  ("grid", 3, 2, 0.25)][i % 5]
        return drawn(gen, rng, layout, rng.uniform(1.0, 1.8), vary=True), layout, "drawn %s, elements varied" % gen_name
    return build


def photo(rng, i):
    layout = pick_layout(rng, 0.0, 0.2)
    path = PHOTOS[(i * 7) % len(PHOTOS)]
    return fit_to(cv2.imread(path), layout, rng.uniform(1.0, 2.2)), layout, path


def photo_scaled(rng, i):
    layout = [("owngrid", 2, 2, 0.3, 3.0, 0.03), ("vstrips", 4, 0.3, 0.04), ("owngrid", 3, 2, 0.3, 2.0, 0.02),
              ("vstrips", 6, 0.25, 0.03)][i % 4]
    path = PHOTOS[(i * 5 + 3) % len(PHOTOS)]
    return fit_to(cv2.imread(path), layout, rng.uniform(1.0, 2.0)), layout, path


def lowpoly(rng, i):
    if i == 0:
        layout = ("grid", 2, 3, 0.3)
        return fit_to(cv2.imread(LOWPOLY[0]), layout, 1.2), layout, LOWPOLY[0]
    return synthetic("lowpoly")(rng, i)


def textpage(rng, i):
    if i >= len(PDFS):
        layout = [("grid", 3, 2, 0.25), ("hstrips", 4, 0.3)][i % 2]
        return drawn(P.text_page, rng, layout, 1.0), layout, "drawn text page"
    layout = [("grid", 3, 2, 0.25), ("grid", 2, 2, 0.3), ("hstrips", 3, 0.3), ("hstrips", 4, 0.25),
              ("grid", 2, 2, 0.25), ("hnarrow", 3, 55), ("owngrid", 2, 2, 0.3, 3.0, 0.03)][i % 7]
    page = 5 + int(rng.integers(0, 25))
    dpi = int(rng.choice([200, 250]))
    img, page = pdf_page(PDFS[i], page, dpi)
    return img, layout, "%s page %d at %d dpi" % (PDFS[i], page, dpi)


def forms(rng, i):
    # (page W, H, copies, filled): the first is one form 4 times, period 820, on 2480 x 3280
    W, H, copies, filled = [(2480, 3280, 4, False), (1860, 2460, 4, False), (2480, 3280, 4, True),
                            (2100, 2700, 3, False)][i % 4]
    layout = ("hstrips", copies, 0.25 if copies == 4 else 0.3)
    return P.repeated_forms(rng, W, H, copies, filled), layout, "%d copies of one form%s, period %d px" % (
        copies, ", each filled in by hand" if filled else "", H // copies)


def tickets(rng, i):
    period = int(rng.integers(600, 760))
    n = [4, 5, 6][i % 3]
    H = int(rng.integers(1300, 1700))
    W = period * n - int(rng.integers(0, period // 2))
    layout = ("vstrips", n, 0.25)
    return P.repeated_block(rng, W, H, P.ticket, period, False), layout, "one ticket repeated every %d px" % period


def label_row(rng, w, h):
    cols = 3
    one = P.label_sheet(np.random.default_rng(int(rng.integers(1 << 30))), w // cols, h)
    return np.concatenate([one] * cols + [np.full((h, w - cols * (w // cols), 3), 250, np.uint8)], 1)


def labelrepeat(rng, i):
    period = int(rng.integers(330, 420))
    W, H = int(rng.integers(1800, 2300)), int(rng.integers(2300, 2800))
    layout = ("hstrips", 4, 0.25)
    return P.repeated_block(rng, W, H, label_row, period, True), layout, "one address label repeated, period %d px" % period


def stamps(rng, i):
    pw, ph = int(rng.integers(440, 540)), int(rng.integers(470, 580))
    layout = [("grid", 2, 2, 0.3), ("vstrips", 4, 0.25), ("grid", 2, 3, 0.25)][i % 3]
    W, H = layouts.source_shape(layout, *scan_size(rng, layout, 1.4))
    return P.stamp_sheet(rng, W, H, pw, ph), layout, "a sheet of one stamp, %d x %d px apart" % (pw, ph)


def tablerepeat(rng, i):
    period = int(rng.integers(400, 600))
    W, H = int(rng.integers(1800, 2300)), int(rng.integers(2400, 2900))
    layout = ("hstrips", 4, 0.25)
    return P.repeated_block(rng, W, H, P.table_block, period, True), layout, "a table whose row block repeats every %d px" % period


def woven(rng, i):
    layout = [("vstrips", 6, 0.25), ("grid", 2, 2, 0.3), ("hstrips", 4, 0.3), ("vstrips", 4, 0.35),
              ("grid", 3, 2, 0.25)][i % 5]
    if i == 4:
        tile = read_gimp_pattern(GIMP_PATTERNS + "Fabric/burlap.pat")
        W, H = layouts.source_shape(layout, *scan_size(rng, layout, 1.2))
        img = np.tile(tile, (H // tile.shape[0] + 1, W // tile.shape[1] + 1, 1))[:H, :W]
        return img, layout, "burlap.pat of gimp-data tiled, period %d px" % tile.shape[1]
    return drawn(P.woven, rng, layout, rng.uniform(1.0, 1.6)), layout, "drawn weave"


def blurred(rng, i):
    layout = [("grid", 2, 2, 0.35), ("grid", 2, 2, 0.35), ("vstrips", 4, 0.3), ("grid", 3, 2, 0.3),
              ("grid", 2, 2, 0.35), ("hstrips", 3, 0.3)][i % 6]
    path = PHOTOS[(i * 3 + 1) % len(PHOTOS)]
    img = fit_to(cv2.imread(path), layout, rng.uniform(1.0, 1.8))
    sigma = float(rng.uniform(20, 30))
    return cv2.GaussianBlur(img, (0, 0), sigma), layout, "%s blurred, sigma %.0f" % (path, sigma)


# Photographs the other classes never use: blurred sets tried on pictures no rule was weighed on.
UNSEEN = [WP + n + "/contents/images/" for n in
          ("Altai", "Canopee", "Cluster", "Elarun", "Kay", "Kokkini", "MilkyWay", "SafeLanding", "Volna", "Grey",
           "Patak", "Shell")]


def largest_image(folder):
    names = [n for n in os.listdir(folder) if n.split("x")[0].isdigit()]
    return folder + max(names, key=lambda n: int(n.split("x")[0]))


def blurredwide(rng, i):
    layout = [("grid", 2, 2, 0.35), ("vstrips", 4, 0.3), ("grid", 3, 2, 0.3), ("hstrips", 3, 0.3)][i % 4]
    path = largest_image(UNSEEN[i % len(UNSEEN)])
    img = fit_to(cv2.imread(path), layout, rng.uniform(1.0, 1.8))
    sigma = float(rng.uniform(20, 32))
    return cv2.GaussianBlur(img, (0, 0), sigma), layout, "%s blurred, sigma %.0f" % (path, sigma)


def abstract(rng, i):
    layout = [("vstrips", 8, 0.25), ("grid", 2, 2, 0.3), ("vstrips", 5, 0.3), ("hstrips", 4, 0.25),
              ("grid", 3, 2, 0.3), ("vstrips", 6, 0.25)][i % 6]
    if i < 3:
        path = SMOOTH[i]
        return fit_to(cv2.imread(path), layout, rng.uniform(1.0, 1.6)), layout, path
    return drawn(P.smooth_abstract, rng, layout, rng.uniform(1.0, 1.6)), layout, "drawn smooth abstract"


def narrow(rng, i):
    px = int(rng.integers(40, 61))
    if i < 2:
        layout = ("vnarrow", 3, px)
        return fit_to(cv2.imread(CUPS), layout, 1.6), layout, CUPS
    layout = (["vnarrow", "hnarrow"][i % 2], 3 + i % 3, px)
    path = PHOTOS[(i * 4 + 2) % len(PHOTOS)]
    return fit_to(cv2.imread(path), layout, rng.uniform(1.0, 1.8)), layout, path


def lake(rng, i):
    w, h = int(rng.integers(900, 1200)), int(rng.integers(1200, 1600))
    n = 3 + i % 2
    layout = ("vnarrow", n, int(w * 0.3), 2.0, float(rng.choice([0.02, 0.03, 0.04])))
    W, H = layouts.source_shape(layout, w, h)
    return P.lake(rng, W, H), layout, "drawn lake at dusk"


CLASSES = [  # (class, sets, builder)
    ("photo", 12, photo), ("photoscaled", 4, photo_scaled), ("lowpoly", 4, lowpoly), ("textpage", 9, textpage),
    ("graph", 3, synthetic("graph")), ("ruled", 3, synthetic("ruled")),
    ("spreadsheet", 3, synthetic("spreadsheet")), ("calendar", 3, synthetic("calendar")),
    ("staves", 3, synthetic("staves")), ("crossword", 3, synthetic("crossword")),
    ("labelsheet", 3, synthetic("labelsheet")), ("parquet", 3, synthetic("parquet")),
    ("dots", 3, synthetic("dots")), ("halftone", 3, synthetic("halftone")), ("mesh", 3, synthetic("mesh")),
    ("tiles", 3, synthetic("tiles")), ("checkers", 3, synthetic("checkers")), ("knitting", 3, synthetic("knitting")),
    ("sky", 3, synthetic("sky")), ("fog", 3, synthetic("fog")), ("watercolour", 3, synthetic("watercolour")),
    ("forms", 4, forms), ("tickets", 3, tickets), ("labelrepeat", 2, labelrepeat), ("stamps", 3, stamps),
    ("tablerepeat", 3, tablerepeat), ("woven", 5, woven), ("blurred", 6, blurred), ("abstract", 6, abstract),
    ("narrow", 8, narrow), ("lake", 5, lake),
    ("bricksvaried", 4, varied("bricks")), ("tilesvaried", 3, varied("tiles")), ("knitvaried", 3, varied("knitting")),
    ("blurredwide", 12, blurredwide),
]


def all_sets():
    return [(cls, i, build) for cls, count, build in CLASSES for i in range(1, count + 1)]


def make_set(args):
    out, k = args
    cls, i, build = all_sets()[k]
    name = "%s_%d" % (cls, i)
    rng = np.random.default_rng(zlib.crc32(name.encode()))
    src, layout, what = build(rng, i - 1)
    pieces = layouts.cut_layout(src, layout, rng)
    d = os.path.join(out, name)
    layouts.write_set(d, src, pieces, rng)
    sizes = sorted({"%dx%d" % (im.shape[1], im.shape[0]) for im, _ in pieces})
    about = {"class": cls, "layout": layouts.describe(layout), "source": what, "scans": len(pieces),
             "scan_sizes": sizes, "source_size": [src.shape[1], src.shape[0]]}
    json.dump(about, open(os.path.join(d, "about.json"), "w"), indent=1)
    return "%s: %d scans (%s) %s; %s" % (name, len(pieces), ", ".join(sizes), about["layout"], what)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("out")
    ap.add_argument("--only", default="", help="classes to make, comma-separated (default: all)")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--list", action="store_true", help="list the sets and make nothing")
    a = ap.parse_args()
    only = set(filter(None, a.only.split(",")))
    sets = [k for k, s in enumerate(all_sets()) if not only or s[0] in only]
    if a.list:
        for k in sets:
            print("%s_%d" % all_sets()[k][:2])
        return
    os.makedirs(a.out, exist_ok=True)
    with multiprocessing.Pool(a.jobs) as pool:
        for line in pool.imap(make_set, [(a.out, k) for k in sets]):
            print(line, flush=True)


if __name__ == "__main__":
    main()
