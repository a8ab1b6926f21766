"""A program listing printed on fan-fold paper, drawn from a seed: columns of numbered monospaced lines, long runs of
them near alike (tables of data, rows of one statement with other numbers), green bars every three lines and the
tractor holes down both edges, repeating exactly.

Like aerial.py it draws any part on its own, listing_tile(seed, W, H, x0, y0, w, h), so that a page of any size is
drawn in tiles; listing_page(rng, W, H) draws a whole one.
"""
import numpy as np

import unseen_pictures as U

TEMPLATES = [
    lambda r, k, b: "        DC.W    $%04X,$%04X,$%04X,$%04X  ; frame %d" % (b + 16 * k, b + 16 * k + 2, r.integers(0, 4) * 8, 0, k),
    lambda r, k, b: "    table[%d] = entry(0x%04X, %d, FLAG_%s);" % (k, b + 4 * k, r.integers(0, 9), r.choice(["READ", "WRITE", "NONE"])),
    lambda r, k, b: "        MOVE.L  D%d,(A%d)+" % (r.integers(0, 8), r.integers(0, 7)),
    lambda r, k, b: "%-12s %9.2f %9.2f %6d   %s" % (U.made_up_word(r).upper(), r.uniform(0, 999), r.uniform(0, 999),
                                                   r.integers(0, 99999), r.choice(["OK", "OK", "OK", "HOLD", "LATE"])),
    lambda r, k, b: "    if (code == %d) return handle_%s(buf, %d);" % (b + k, U.made_up_word(r, (1, 3)), r.integers(1, 64)),
    lambda r, k, b: "  %04X: %02X %02X %02X %02X %02X %02X %02X %02X" % ((b + 8 * k) & 0xFFFF, *r.integers(0, 256, 8)),
]


def listing_text(seed, count):
    """count lines: runs of one template, each run under a comment or a label."""
    rng = np.random.default_rng([seed, 1])
    lines = []
    while len(lines) < count:
        name = U.made_up_word(rng).upper()
        lines.append(str(rng.choice(["; ---- %s ----" % name, "%s:" % name, "/* %s */" % name.lower(), ""])))
        template, base = TEMPLATES[int(rng.integers(len(TEMPLATES)))], int(rng.integers(0, 0x8000))
        lines += [template(rng, k, base) for k in range(int(rng.integers(4, 40)))]
    return lines[:count]


class Page:
    """Where each line and hole lies on the seed's W x H sheet."""

    def __init__(self, seed, W, H):
        rng = np.random.default_rng([seed, 0])
        self.size = float(rng.uniform(20, 27))
        self.pitch = self.size * 1.45
        self.char = self.size * 0.602
        self.edge = int(self.pitch * 2.2)  # the strip of holes down each side
        self.gutter = self.char * 4
        self.col_w = self.char * 80
        self.cols = max(1, int((W - 2 * self.edge) / (self.col_w + self.gutter)))
        self.left = (W - self.cols * self.col_w - (self.cols - 1) * self.gutter) / 2
        self.top = self.pitch * float(rng.uniform(1.0, 2.5))
        self.rows = int((H - self.top) / self.pitch)
        self.first = int(rng.integers(1, 5000))
        self.text = listing_text(seed, self.cols * self.rows)
        self.W, self.H = W, H


def listing_tile(seed, W, H, x0, y0, w, h):
    """The part (x0, y0, w, h) of the seed's W x H listing, as BGR uint8."""
    p = Page(seed, W, H)
    img = np.empty((h, w, 3), np.float32)
    img[:] = (238, 244, 246)
    ys = np.arange(y0, y0 + h, dtype=np.float32)
    band = np.floor((ys - p.top + p.pitch * 0.25) / (3 * p.pitch)).astype(int) % 2 == 1
    xs = np.arange(x0, x0 + w)
    paper = (xs >= p.edge) & (xs < W - p.edge)
    img[np.ix_(band, paper)] = (205, 232, 210)
    pil, d = U.pil_draw(U.to_u8(img))
    for x in (p.edge, W - p.edge):
        d.line([(x - x0, 0), (x - x0, h)], fill=(170, 180, 180), width=1)
    hole = p.pitch * 3
    for k in range(int(y0 / hole) - 1, int((y0 + h) / hole) + 2):
        for cx in (p.edge / 2, W - p.edge / 2):
            cy, r = (k + 0.5) * hole, p.pitch * 0.42
            d.ellipse([cx - r - x0, cy - r - y0, cx + r - x0, cy + r - y0], fill=(70, 70, 75))
    f = U.font(U.MONO, p.size)
    first_row, last_row = max(0, int((y0 - p.top) / p.pitch) - 1), min(p.rows, int((y0 + h - p.top) / p.pitch) + 2)
    for c in range(p.cols):
        x = p.left + c * (p.col_w + p.gutter)
        if x + p.col_w < x0 or x > x0 + w:
            continue
        for r in range(first_row, last_row):
            line = "%5d  %s" % (p.first + c * p.rows + r, p.text[c * p.rows + r])
            d.text((x - x0, p.top + (r + 1) * p.pitch - y0), line[:80], font=f, fill=(40, 40, 45), anchor="ls")
    out = np.asarray(pil).astype(np.float32)
    out += np.random.default_rng([seed, x0, y0]).normal(0, 1.5, (h, w)).astype(np.float32)[..., None]
    return U.to_u8(out)


def listing_page(rng, W, H):
    return listing_tile(int(rng.integers(1 << 30)), W, H, 0, 0, W, H)
