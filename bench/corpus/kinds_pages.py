"""Printed pages whose lines look alike: a phone directory, a bar chart, a ruled table of cells, staves of music.

Each drawer takes (rng, W, H) and returns a W x H BGR uint8 picture, as unseen_pictures.py's do.
"""
import itertools

import numpy as np

import unseen_pictures as U

STREETS = ("Mill Rd", "High St", "Church Ln", "Park Ave", "Station Rd", "Green Way", "Bridge St", "Hill Cres",
           "Oak Dr", "Manor Cl", "Kings Rd", "Water Ln", "Orchard Pl", "Elm Gro", "Market Sq", "North Pde")


def surnames(rng, n):
    return sorted({U.made_up_word(rng, (2, 4)).capitalize() for _ in range(n)})


def directory_entries(rng, count):
    """(text, number, bold) lines in order of name: each surname a run of near-alike lines."""
    lines = []
    for name in surnames(rng, count // 3):
        for _ in range(int(rng.integers(1, 9))):
            initials = " ".join(chr(65 + int(k)) for k in rng.integers(0, 26, int(rng.integers(1, 3))))
            where = "%d %s" % (rng.integers(1, 240), rng.choice(STREETS))
            number = "%d %04d" % (rng.integers(200, 999), rng.integers(0, 10000))
            lines.append(("%s %s, %s" % (name, initials, where), number, False))
        if rng.random() < 0.08:
            lines.append(("%s & Sons %s" % (name, rng.choice(["Builders", "Bakers", "Garage", "Solicitors"])),
                          "%d %04d" % (rng.integers(200, 999), rng.integers(0, 10000)), True))
    return lines


def dotted_line(d, x0, x1, y, text, number, face, size, ink):
    """Name at the left, number at the right, dot leaders between."""
    f = U.font(face, size)
    d.text((x0, y), text, font=f, fill=ink, anchor="ls")
    d.text((x1, y), number, font=f, fill=ink, anchor="rs")
    start, end = x0 + f.getlength(text) + 6, x1 - f.getlength(number) - 6
    dot = f.getlength(" .")
    if end - start > dot:
        d.text((end, y), " ." * int((end - start) / dot), font=f, fill=ink, anchor="rs")


def directory_page(rng, W, H):
    """A phone-directory page: guide names and a page number at the head, dense columns of name ... number."""
    ink = (30, 30, 35)
    img = U.to_u8(U.paper(rng, W, H, (212, 226, 232), grain=3.0))
    pil, d = U.pil_draw(img)
    margin, size = int(0.04 * W), float(rng.uniform(17, 22))
    pitch = size * 1.22
    cols = max(2, int(round((W - 2 * margin) / rng.uniform(520, 700))))
    gap = size * 1.5
    col_w = (W - 2 * margin - (cols - 1) * gap) / cols
    top = margin + 3 * size
    per_col = int((H - margin - top) / pitch)
    lines = directory_entries(rng, cols * per_col)
    first, last = lines[0][0].split()[0], lines[min(len(lines), cols * per_col) - 1][0].split()[0]
    d.text((margin, margin + size), first.upper(), font=U.font(U.SANS_BOLD, size * 1.4), fill=ink, anchor="ls")
    d.text((W - margin, margin + size), last.upper(), font=U.font(U.SANS_BOLD, size * 1.4), fill=ink, anchor="rs")
    d.text((W / 2, margin + size), str(rng.integers(20, 900)), font=U.font(U.SANS_BOLD, size * 1.2), fill=ink,
           anchor="ms")
    d.line([(margin, top - size), (W - margin, top - size)], fill=ink, width=2)
    for k, (text, number, bold) in enumerate(lines[:cols * per_col]):
        c, r = divmod(k, per_col)
        x0 = margin + c * (col_w + gap)
        dotted_line(d, x0, x0 + col_w, top + (r + 1) * pitch, text, number, U.SANS_BOLD if bold else U.SANS,
                    size, ink)
    for c in range(1, cols):
        x = margin + c * (col_w + gap) - gap / 2
        d.line([(x, top), (x, H - margin)], fill=ink, width=1)
    return U.printed(np.asarray(pil), rng, 0.5, 1.5)


MONTHS = "Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec".split()
SERIES_COLOURS = [(170, 110, 40), (60, 130, 230), (80, 160, 80), (60, 60, 190), (150, 150, 150)]


def nice_step(top):
    for s in (1, 2, 2.5, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000):
        if top / s <= 10:
            return s
    return 1000


def bar_chart(rng, W, H):
    """A printed bar chart: a title, labelled bars by month, an axis with ticks and numbers, gridlines, a legend."""
    ink = (35, 35, 35)
    img = U.to_u8(U.paper(rng, W, H, (240, 243, 245), grain=1.5))
    pil, d = U.pil_draw(img)
    size = max(W, H) / rng.uniform(70, 95)
    left, right, top, bottom = 6 * size, W - 3 * size, 7 * size, H - 6 * size
    series = int(rng.integers(1, 3))
    n = int(rng.integers(12, 25))
    year = int(rng.integers(2015, 2024))
    months = ["%s %02d" % (MONTHS[k % 12], (year + k // 12) % 100) for k in range(n)]
    values = np.abs(np.cumsum(rng.normal(0, 30, (series, n)), axis=1) + rng.uniform(80, 300, (series, 1)))
    step = nice_step(values.max() * 1.15)
    ymax = step * np.ceil(values.max() * 1.1 / step)
    to_y = lambda v: bottom - (bottom - top) * v / ymax  # noqa: E731
    tick = 0.0
    while tick <= ymax + 1e-6:
        y = to_y(tick)
        d.line([(left, y), (right, y)], fill=(200, 200, 200), width=1)
        d.line([(left - size * 0.5, y), (left, y)], fill=ink, width=2)
        d.text((left - size * 0.8, y), "%g" % tick, font=U.font(U.SANS, size), fill=ink, anchor="rm")
        tick += step
    slot = (right - left) / n
    bar = slot * rng.uniform(0.6, 0.8) / series
    first = int(rng.integers(len(SERIES_COLOURS)))
    for s in range(series):
        colour = SERIES_COLOURS[(first + s) % len(SERIES_COLOURS)]
        for k in range(n):
            x = left + k * slot + (slot - bar * series) / 2 + s * bar
            d.rectangle([x, to_y(values[s, k]), x + bar, bottom], fill=colour, outline=ink)
            d.text((x + bar / 2, to_y(values[s, k]) - size * 0.3), "%d" % values[s, k],
                   font=U.font(U.SANS, size * 0.75), fill=ink, anchor="ms")
        d.rectangle([right - 12 * size, top + s * 1.6 * size, right - 11 * size, top + (s * 1.6 + 1) * size],
                    fill=colour, outline=ink)
        d.text((right - 10.5 * size, top + (s * 1.6 + 0.5) * size), str(rng.choice(["North", "South", "Online",
               "Stores", "Exports", "Local"])), font=U.font(U.SANS, size), fill=ink, anchor="lm")
    for k, m in enumerate(months):
        d.text((left + (k + 0.5) * slot, bottom + size * 1.3), m, font=U.font(U.SANS, size * 0.85), fill=ink,
               anchor="ms")
    d.line([(left, top - size), (left, bottom), (right, bottom)], fill=ink, width=3)
    title = "%s %s by month" % (U.made_up_word(rng).capitalize(), rng.choice(["sales", "orders", "visitors", "rainfall"]))
    d.text((W / 2, top - 3.5 * size), title, font=U.font(U.SANS_BOLD, size * 2), fill=ink, anchor="ms")
    d.text((left, top - 1.6 * size), str(rng.choice(["units", "thousands", "mm", "tonnes"])),
           font=U.font(U.SANS_OBLIQUE, size), fill=ink, anchor="ls")
    d.text((left, H - 2.5 * size), "Source: %s %s office, %d" % (U.place_name(rng), rng.choice(["county", "trade",
           "weather"]), year + n // 12), font=U.font(U.SANS_OBLIQUE, size * 0.8), fill=ink, anchor="ls")
    return U.printed(np.asarray(pil), rng, 0.5, 1.2)


def cell_text(rng, kind):
    if kind == 0:
        return "%.2f" % rng.uniform(0, 9999), True
    if kind == 1:
        return "%d" % rng.integers(0, 500), True
    if kind == 2:
        return "%02d/%02d/%d" % (rng.integers(1, 29), rng.integers(1, 13), rng.integers(2018, 2026)), True
    return " ".join(U.made_up_word(rng, (1, 3)) for _ in range(int(rng.integers(1, 3)))).capitalize(), False


def cell_table(rng, W, H):
    """A spreadsheet printout: a ruled grid with lettered columns and numbered rows, each column one kind of
    entry, a few cells empty, shaded or bold."""
    ink, rule = (30, 30, 30), (150, 150, 150)
    img = U.to_u8(U.paper(rng, W, H, (246, 247, 248), grain=1.2))
    pil, d = U.pil_draw(img)
    row_h = int(rng.integers(30, 40))
    size = row_h * 0.55
    x, xs = int(rng.uniform(30, 60)), []
    while x < W:
        xs.append(x)
        x += int(rng.integers(90, 230)) if len(xs) > 1 else int(row_h * 1.5)
    kinds = [int(rng.integers(4)) for _ in xs]
    y0 = int(rng.uniform(30, 60))
    ys = list(range(y0, H, row_h))
    d.rectangle([xs[0], ys[0], W, ys[0] + row_h], fill=(215, 215, 215))
    d.rectangle([xs[0], ys[0], xs[1], H], fill=(215, 215, 215))
    for c in range(1, len(xs) - 1):
        d.text(((xs[c] + xs[c + 1]) / 2, ys[0] + row_h * 0.72), chr(64 + c) if c <= 26 else "A" + chr(38 + c),
               font=U.font(U.SANS, size), fill=ink, anchor="ms")
    for r in range(1, len(ys)):
        y = ys[r]
        d.text(((xs[0] + xs[1]) / 2, y + row_h * 0.72), str(r), font=U.font(U.SANS, size), fill=ink, anchor="ms")
        bold = r == 1 or rng.random() < 0.04
        if rng.random() < 0.05:
            d.rectangle([xs[1], y, W, y + row_h], fill=(200, 230, 240))
        for c in range(1, len(xs) - 1):
            if r > 1 and rng.random() < 0.12:
                continue
            text, right = cell_text(rng, 3 if r == 1 else kinds[c])
            face = U.font(U.SANS_BOLD if bold else U.SANS, size)
            if right:
                d.text((xs[c + 1] - 6, y + row_h * 0.72), text, font=face, fill=ink, anchor="rs")
            else:
                d.text((xs[c] + 6, y + row_h * 0.72), text[:int((xs[c + 1] - xs[c]) / (size * 0.6))], font=face,
                       fill=ink, anchor="ls")
    for x in xs:
        d.line([(x, ys[0]), (x, H)], fill=rule, width=1)
    for y in ys:
        d.line([(xs[0], y), (W, y)], fill=rule, width=1)
    return U.printed(np.asarray(pil), rng, 0.5, 1.2)


def manuscript_staves(rng, W, H):
    """Music paper whose staves are printed at one exact spacing down the page, each filled with other notes."""
    ink = (30, 30, 35)
    img = U.to_u8(U.paper(rng, W, H, (226, 238, 242), grain=2.0))
    margin = int(rng.integers(70, 120))
    d = float(rng.uniform(12, 18))
    period = int(d * rng.uniform(7.5, 9.5))
    beats, key = int(rng.choice([3, 4])), (int(rng.integers(0, 4)), bool(rng.random() < 0.5))
    labels, step = [], int(rng.integers(1, 8))
    silent = itertools.repeat(("", True))
    top, first = margin + 3 * d, True
    while top + 6 * d < H - margin:
        staff = U.Staff(img, margin, W - margin, top, d, ink)
        step, _ = U.music_line(rng, staff, beats, key, silent, labels, first, step)
        first, top = False, top + period
    return U.printed(U.draw_labels(img, [lab for lab in labels if lab[1]]), rng, 0.5, 1.5)
