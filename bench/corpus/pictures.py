"""Source pictures drawn from a seed: papers and prints, textures, smooth scenes. Each takes (rng, W, H) and returns
a W x H BGR picture; the same seed draws the same picture."""
import math

import cv2
import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONTS = "/usr/share/fonts/truetype/dejavu/"
WORDS = ("total account north river paper order blue seven market house garden letter station winter copper "
         "signal harbour field morning number amber street office window table summer lantern basket mirror "
         "silver record corner valley meadow thunder").split()


def font(size, kind="DejaVuSans.ttf"):
    return ImageFont.truetype(FONTS + kind, int(size))


def lowfreq(rng, W, H, cell, channels=1):
    """Smooth noise in about [-1, 1] whose features are about cell pixels across."""
    g = rng.normal(0, 1, (H // cell + 3, W // cell + 3, channels)).astype(np.float32)
    big = cv2.resize(g, ((W // cell + 3) * cell, (H // cell + 3) * cell), interpolation=cv2.INTER_CUBIC)
    big = big.reshape(big.shape[0], big.shape[1], channels)
    return big[cell:cell + H, cell:cell + W] / 1.5


def paper(rng, W, H, tone=(236, 240, 243), grain=3.0):
    base = np.empty((H, W, 3), np.float32)
    base[:] = tone
    base += 4 * lowfreq(rng, W, H, 300)
    base += cv2.GaussianBlur(rng.normal(0, grain, (H, W)).astype(np.float32), (0, 0), 0.8)[..., None]
    return base


def done(img):
    return np.clip(img, 0, 255).astype(np.uint8)


def scribble(img, rng, n, color=(120, 40, 20), region=None, size=14):
    """Handwriting-like words: wiggles along a baseline."""
    H, W = img.shape[:2]
    x_lo, y_lo, x_hi, y_hi = region or (0, 0, W, H)
    for _ in range(n):
        x, y = rng.uniform(x_lo, max(x_lo + 1, x_hi - 200)), rng.uniform(y_lo + size, max(y_lo + size + 1, y_hi - size))
        length = rng.uniform(60, 220)
        t = np.linspace(0, length, int(length / 2))
        f = rng.uniform(0.15, 0.3)
        ys = y + size * 0.5 * np.sin(t * f + rng.uniform(0, 6)) * (0.6 + 0.4 * np.sin(t * 0.05 + rng.uniform(0, 6)))
        pts = np.stack([x + t, ys], 1).astype(np.int32)
        cv2.polylines(img, [pts], False, color, 2, cv2.LINE_AA)


def graph(rng, W, H):
    img = paper(rng, W, H)
    p = int(rng.integers(18, 40))
    color = [(200, 170, 120), (150, 200, 150), (90, 150, 230)][int(rng.integers(3))]
    for k, x in enumerate(range(int(rng.integers(0, p)), W, p)):
        cv2.line(img, (x, 0), (x, H), color, 2 if k % 5 == 0 else 1, cv2.LINE_AA)
    for k, y in enumerate(range(int(rng.integers(0, p)), H, p)):
        cv2.line(img, (0, y), (W, y), color, 2 if k % 5 == 0 else 1, cv2.LINE_AA)
    if rng.random() < 0.6:
        scribble(img, rng, int(rng.integers(3, 30)), color=(90, 60, 30))
    return done(img)


def ruled(rng, W, H):
    img = paper(rng, W, H, tone=(232, 242, 246))
    p = int(rng.integers(28, 38))
    for y in range(int(rng.integers(60, 160)), H, p):
        cv2.line(img, (0, y), (W, y), (200, 160, 120), 2, cv2.LINE_AA)
    mx = int(rng.integers(80, 200))
    cv2.line(img, (mx, 0), (mx, H), (90, 90, 220), 2, cv2.LINE_AA)
    for y in np.linspace(H * 0.15, H * 0.85, 3):
        cv2.circle(img, (mx // 3, int(y)), 16, (60, 60, 60), -1, cv2.LINE_AA)
    if rng.random() < 0.7:
        scribble(img, rng, int(rng.integers(5, 60)), region=(mx + 10, 0, W, H), size=p * 0.6)
    return done(img)


def spreadsheet(rng, W, H):
    im = Image.fromarray(done(paper(rng, W, H, tone=(250, 250, 250), grain=1.5)))
    d = ImageDraw.Draw(im)
    cw, ch = int(rng.integers(110, 170)), int(rng.integers(28, 38))
    f = font(ch * 0.55)
    for r, y in enumerate(range(0, H, ch)):
        if r == 0:
            d.rectangle([0, 0, W, ch], fill=(215, 215, 215))
        for c, x in enumerate(range(0, W, cw)):
            if c == 0:
                d.rectangle([x, y, x + cw, y + ch], fill=(225, 225, 225))
                d.text((x + 6, y + 4), str(r), fill=(0, 0, 0), font=f)
            elif r == 0:
                d.text((x + cw // 2, y + 4), chr(64 + (c - 1) % 26 + 1), fill=(0, 0, 0), font=f)
            elif rng.random() < 0.75:
                v = "%.2f" % rng.uniform(0, 10 ** rng.integers(1, 5)) if rng.random() < 0.8 else WORDS[rng.integers(len(WORDS))]
                d.text((x + 6, y + 4), v, fill=(20, 20, 20), font=f)
    a = np.array(im)
    for x in range(0, W, cw):
        a[:, x] = (170, 170, 170)
    for y in range(0, H, ch):
        a[y] = (170, 170, 170)
    return a


def calendar(rng, W, H):
    im = Image.fromarray(done(paper(rng, W, H, tone=(248, 248, 244), grain=2)))
    d = ImageDraw.Draw(im)
    top = int(H * 0.12)
    d.text((W * 0.05, top * 0.2), "%s %d" % (WORDS[rng.integers(len(WORDS))].upper(), 2000 + rng.integers(30)),
           fill=(30, 30, 120), font=font(top * 0.5, "DejaVuSerif-Bold.ttf"))
    rows = 6
    cw, ch = W / 7, (H - top) / rows
    start = int(rng.integers(0, 7))
    fb, fs = font(ch * 0.3, "DejaVuSans-Bold.ttf"), font(ch * 0.1)
    for r in range(rows):
        for c in range(7):
            x0, y0 = int(c * cw), int(top + r * ch)
            d.rectangle([x0, y0, int(x0 + cw), int(y0 + ch)], outline=(80, 80, 80), width=2)
            day = r * 7 + c - start + 1
            if 1 <= day <= 31:
                d.text((x0 + 10, y0 + 6), str(day), fill=(200, 30, 30) if c == 6 else (30, 30, 30), font=fb)
                if rng.random() < 0.3:
                    d.text((x0 + 10, y0 + ch * 0.6), " ".join(rng.choice(WORDS, 2)), fill=(40, 80, 40), font=fs)
    return np.array(im)


def staves(rng, W, H):
    img = paper(rng, W, H, tone=(240, 244, 246))
    sp = int(rng.integers(12, 20))
    gap = sp * int(rng.integers(9, 13))
    bar = int(rng.integers(200, 320))
    for y0 in range(int(rng.integers(40, 120)), H - 5 * sp, gap):
        for k in range(5):
            cv2.line(img, (0, y0 + k * sp), (W, y0 + k * sp), (40, 40, 40), 2, cv2.LINE_AA)
        for x in range(int(rng.integers(20, bar)), W, bar):
            cv2.line(img, (x, y0), (x, y0 + 4 * sp), (40, 40, 40), 3, cv2.LINE_AA)
        x = 30.0
        while x < W - 20:
            step = int(rng.integers(-4, 10))
            yy = int(y0 + step * sp / 2)
            cv2.ellipse(img, (int(x), yy), (int(sp * 0.65), int(sp * 0.45)), -20, 0, 360, (20, 20, 20),
                        -1 if rng.random() < 0.7 else 2, cv2.LINE_AA)
            up = step > 4
            cv2.line(img, (int(x + (sp * 0.6 if up else -sp * 0.6)), yy),
                     (int(x + (sp * 0.6 if up else -sp * 0.6)), yy + (-1 if up else 1) * sp * 3), (20, 20, 20), 2)
            x += rng.choice([sp * 2.5, sp * 3.5, sp * 5])
    return done(img)


def crossword(rng, W, H):
    img = paper(rng, W, H, tone=(245, 245, 245), grain=2)
    cell = int(rng.integers(40, 64))
    n_c, n_r = W // cell, H // cell
    black = rng.random((n_r, n_c)) < 0.18
    black = black | black[::-1, ::-1]
    x0, y0 = (W - n_c * cell) // 2, (H - n_r * cell) // 2
    letters = rng.random() < 0.5
    for r in range(n_r):
        for c in range(n_c):
            p0, p1 = (x0 + c * cell, y0 + r * cell), (x0 + (c + 1) * cell, y0 + (r + 1) * cell)
            if black[r, c]:
                cv2.rectangle(img, p0, p1, (25, 25, 25), -1)
            else:
                cv2.rectangle(img, p0, p1, (40, 40, 40), 2)
                if (c == 0 or black[r, c - 1] or r == 0 or black[r - 1, c]) and rng.random() < 0.7:
                    cv2.putText(img, str(rng.integers(1, 99)), (p0[0] + 3, p0[1] + cell // 4), cv2.FONT_HERSHEY_SIMPLEX,
                                cell / 160, (30, 30, 30), 1, cv2.LINE_AA)
                if letters and rng.random() < 0.6:
                    cv2.putText(img, chr(65 + rng.integers(26)), (p0[0] + cell // 3, p1[1] - cell // 5),
                                cv2.FONT_HERSHEY_SIMPLEX, cell / 50, (110, 50, 20), 2, cv2.LINE_AA)
    return done(img)


def label_sheet(rng, W, H):
    im = Image.fromarray(done(paper(rng, W, H, tone=(250, 250, 250), grain=1.5)))
    d = ImageDraw.Draw(im)
    cols, rows = int(rng.integers(2, 4)), int(rng.integers(6, 11))
    lw, lh = W / cols, H / rows
    f = font(lh * 0.13)
    for r in range(rows):
        for c in range(cols):
            x0, y0 = c * lw + 12, r * lh + 12
            d.rounded_rectangle([x0, y0, x0 + lw - 24, y0 + lh - 24], radius=18, outline=(170, 170, 170), width=2)
            for k in range(3):
                d.text((x0 + 20, y0 + 16 + k * lh * 0.2), " ".join(s.capitalize() for s in rng.choice(WORDS, 2)) +
                       (" %d" % rng.integers(1, 400) if k == 1 else ""), fill=(20, 20, 20), font=f)
    return np.array(im)


def wood_plank(rng, w, h, along_x):
    tone = np.array([60, 110, 160]) * rng.uniform(0.75, 1.15)
    n = lowfreq(rng, w, h, 40)[..., 0]
    streak = cv2.resize(rng.normal(0, 1, (h if along_x else 8, 8 if along_x else w)).astype(np.float32), (w, h))
    g = tone[None, None, :] * (1 + 0.08 * n[..., None] + 0.07 * streak[..., None])
    return g


def parquet(rng, W, H):
    img = np.zeros((H, W, 3), np.float32)
    L, T = int(rng.integers(150, 260)), int(rng.integers(40, 60))
    k = L // T
    L = k * T
    for by in range(0, H, L):
        for bx in range(0, W, L):
            horiz = ((bx // L) + (by // L)) % 2 == 0
            for j in range(k):
                if horiz:
                    y0 = by + j * T
                    h, w = min(T, H - y0), min(L, W - bx)
                    if h > 0 and w > 0:
                        img[y0:y0 + h, bx:bx + w] = wood_plank(rng, L, T, True)[:h, :w]
                else:
                    x0 = bx + j * T
                    h, w = min(L, H - by), min(T, W - x0)
                    if h > 0 and w > 0:
                        img[by:by + h, x0:x0 + w] = wood_plank(rng, T, L, False)[:h, :w]
    for y in range(0, H, T):
        img[y] *= 0.6
    for x in range(0, W, T):
        img[:, x] *= 0.6
    return done(img)


def dots(rng, W, H):
    img = paper(rng, W, H, tone=(245, 245, 245), grain=1.5)
    p = int(rng.integers(18, 44))
    r = max(2, int(p * rng.uniform(0.08, 0.3)))
    color = tuple(int(v) for v in rng.integers(30, 200, 3))
    for y in range(p // 2, H, p):
        for x in range(p // 2, W, p):
            cv2.circle(img, (x, y), r, color, -1, cv2.LINE_AA)
    if rng.random() < 0.4:
        scribble(img, rng, int(rng.integers(2, 15)))
    return done(img)


def halftone(rng, W, H):
    field = 0.5 + 0.5 * np.clip(lowfreq(rng, W, H, int(rng.integers(200, 600)))[..., 0], -1, 1)
    p = rng.uniform(7, 14)
    a = math.radians(rng.choice([15, 45, 75]))
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    u = (xx * math.cos(a) + yy * math.sin(a)) / p
    v = (-xx * math.sin(a) + yy * math.cos(a)) / p
    du, dv = u - np.round(u), v - np.round(v)
    dist = np.sqrt(du * du + dv * dv)
    ink = dist < 0.62 * np.sqrt(field)
    ink = cv2.GaussianBlur(ink.astype(np.float32), (0, 0), 0.6)
    color = np.array([40, 30, 30]) if rng.random() < 0.5 else np.array([140, 40, 20])
    img = paper(rng, W, H, tone=(245, 245, 245), grain=1.5) * (1 - ink[..., None]) + color * ink[..., None]
    return done(img)


def mesh(rng, W, H):
    base = np.empty((H, W, 3), np.float32)
    base[:] = rng.integers(120, 220, 3)
    base += 25 * lowfreq(rng, W, H, 200, 3)
    p = int(rng.integers(16, 40))
    a = math.radians(rng.uniform(0, 45))
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    u = (xx * math.cos(a) + yy * math.sin(a)) / p
    v = (-xx * math.sin(a) + yy * math.cos(a)) / p
    t = 0.12
    wire = np.maximum(np.clip(1 - np.abs(u - np.round(u)) / t, 0, 1), np.clip(1 - np.abs(v - np.round(v)) / t, 0, 1))
    img = base * (1 - 0.8 * wire[..., None]) + 40 * wire[..., None]
    return done(img)


def tiles(rng, W, H, vary=False):
    grout = np.array(rng.integers(150, 230, 3), np.float32)
    img = np.empty((H, W, 3), np.float32)
    img[:] = grout
    s = int(rng.integers(90, 200))
    g = max(4, s // 18)
    palette = rng.integers(40, 230, (5, 3))
    base = palette[0]
    y = 0
    while y < H:
        hs = int(s * (rng.uniform(0.85, 1.15) if vary else 1))
        x = 0
        while x < W:
            ws = int(s * (rng.uniform(0.85, 1.15) if vary else 1))
            col = palette[rng.integers(5)] * rng.uniform(0.9, 1.1) if vary else base * rng.uniform(0.98, 1.02)
            img[y + g:y + hs, x + g:x + ws] = col
            x += ws
        y += hs
    img += cv2.GaussianBlur(rng.normal(0, 3, (H, W)).astype(np.float32), (0, 0), 1.0)[..., None]
    return done(cv2.GaussianBlur(img, (0, 0), 0.8))


def checkers(rng, W, H):
    s = int(rng.integers(40, 120))
    c1, c2 = rng.integers(0, 110, 3), rng.integers(150, 255, 3)
    yy, xx = np.mgrid[0:H, 0:W]
    m = ((yy // s + xx // s) % 2).astype(np.float32)
    img = c1 * m[..., None] + c2 * (1 - m[..., None])
    img += cv2.GaussianBlur(rng.normal(0, 3, (H, W)).astype(np.float32), (0, 0), 0.8)[..., None]
    return done(cv2.GaussianBlur(img.astype(np.float32), (0, 0), 0.7))


def knitting(rng, W, H, vary=False):
    sw, sh = int(rng.integers(14, 24)), int(rng.integers(12, 20))
    stitch = np.zeros((sh, sw), np.float32)
    yy, xx = np.mgrid[0:sh, 0:sw].astype(np.float32)
    for side in (-1, 1):  # two slanted loops make a V
        cx = sw / 2 + side * sw / 4
        u = (xx - cx) * math.cos(side * 0.5) + (yy - sh / 2) * math.sin(side * 0.5)
        v = -(xx - cx) * math.sin(side * 0.5) + (yy - sh / 2) * math.cos(side * 0.5)
        stitch = np.maximum(stitch, np.clip(1 - (u / (sw * 0.28)) ** 2 - (v / (sh * 0.62)) ** 2, 0, 1))
    shade = 0.45 + 0.55 * np.sqrt(stitch)
    reps = np.tile(shade, (H // sh + 1, W // sw + 1))[:H, :W]
    if vary:  # a pattern of colours, each stitch its own tone
        palette = rng.integers(30, 230, (4, 3)).astype(np.float32)
        ny, nx = H // sh + 1, W // sw + 1
        motif = rng.integers(0, 4, (int(rng.integers(5, 13)), int(rng.integers(5, 13))))
        idx = np.tile(motif, (ny // motif.shape[0] + 1, nx // motif.shape[1] + 1))[:ny, :nx]
        cols = palette[idx] * rng.uniform(0.88, 1.12, (ny, nx, 1))
        cols = np.repeat(np.repeat(cols, sh, 0), sw, 1)[:H, :W]
    else:
        cols = np.empty((H, W, 3), np.float32)
        cols[:] = rng.integers(40, 220, 3)
    img = cols * reps[..., None]
    img += cv2.GaussianBlur(rng.normal(0, 2, (H, W)).astype(np.float32), (0, 0), 0.7)[..., None]
    return done(img)


def sky(rng, W, H):
    t = np.linspace(0, 1, H, dtype=np.float32)[:, None, None]
    top, bottom = np.array([170, 90, 40]) * rng.uniform(0.8, 1.2), np.array([235, 200, 170])
    img = top * (1 - t) + bottom * t + np.zeros((1, W, 1), np.float32)
    cl = lowfreq(rng, W, H, int(rng.integers(150, 400)))[..., 0] + 0.5 * lowfreq(rng, W, H, 60)[..., 0]
    cover = np.clip((cl - rng.uniform(0.0, 0.6)) * 1.5, 0, 1)[..., None]
    img = img * (1 - cover) + np.array([245, 245, 245]) * cover
    return done(img + rng.normal(0, 1.0, img.shape))


def fog(rng, W, H):
    img = np.full((H, W, 3), 200.0, np.float32)
    for k in range(int(rng.integers(2, 5))):
        x = np.arange(W, dtype=np.float32)
        ridge = H * rng.uniform(0.3, 0.8) + 40 * lowfreq(rng, W, 3, 300)[1, :, 0] + 10 * lowfreq(rng, W, 3, 30)[1, :, 0]
        mask = (np.arange(H)[:, None] > ridge[None, :]).astype(np.float32)
        img -= (8 + 6 * k) * mask[..., None]
    img = cv2.GaussianBlur(img, (0, 0), rng.uniform(4, 12))
    img += 3 * lowfreq(rng, W, H, 120, 3)
    return done(img + rng.normal(0, 1.0, img.shape))


def watercolour(rng, W, H):
    img = paper(rng, W, H, tone=(235, 240, 242), grain=4)
    for _ in range(int(rng.integers(6, 18))):
        cx, cy, r = rng.uniform(0, W), rng.uniform(0, H), rng.uniform(80, 500)
        ang = np.linspace(0, 2 * np.pi, 24, endpoint=False)
        rad = r * (1 + 0.3 * rng.normal(0, 1, 24))
        pts = np.stack([cx + rad * np.cos(ang), cy + rad * np.sin(ang)], 1).astype(np.int32)
        m = np.zeros((H, W), np.float32)
        cv2.fillPoly(m, [pts], 1.0)
        m = cv2.GaussianBlur(m, (0, 0), rng.uniform(5, 25))
        edge = np.clip(m * (1 - m) * 4, 0, 1) * 0.5  # pigment gathers at the rim
        gran = 1 + 0.15 * lowfreq(rng, W, H, 6)[..., 0]
        a = (0.35 * m + edge) * gran
        color = rng.integers(30, 230, 3).astype(np.float32)
        img = img * (1 - a[..., None] * 0.8) + color * a[..., None] * 0.8
    return done(img)


def lowpoly(rng, W, H):
    n = int(rng.integers(150, 500))
    pts = np.concatenate([rng.uniform((0, 0), (W - 1, H - 1), (n, 2)),
                          [[0, 0], [W - 1, 0], [0, H - 1], [W - 1, H - 1]]])
    sub = cv2.Subdiv2D((0, 0, W, H))
    for p in pts:
        sub.insert((float(p[0]), float(p[1])))
    field = lowfreq(rng, W, H, 700, 3)
    base = rng.integers(60, 200, 3)
    img = np.zeros((H, W, 3), np.uint8)
    for t in sub.getTriangleList():
        tri = t.reshape(3, 2)
        if (tri < -1).any() or (tri[:, 0] > W + 1).any() or (tri[:, 1] > H + 1).any():
            continue
        c = tri.mean(0)
        col = base + 60 * field[min(H - 1, int(c[1])), min(W - 1, int(c[0]))] + rng.normal(0, 6, 3)
        cv2.fillConvexPoly(img, np.round(tri).astype(np.int32), tuple(float(v) for v in np.clip(col, 0, 255)), cv2.LINE_AA)
    return img


def smooth_abstract(rng, W, H):
    img = np.zeros((H, W, 3), np.float32)
    img[:] = rng.integers(40, 200, 3)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    for _ in range(int(rng.integers(3, 8))):
        cx, cy, s = rng.uniform(0, W), rng.uniform(0, H), rng.uniform(0.15, 0.5) * max(W, H)
        g = np.exp(-((xx - cx) ** 2 + (yy - cy) ** 2) / (2 * s * s))
        img += g[..., None] * rng.uniform(-90, 90, 3)
    img += 20 * lowfreq(rng, W, H, 500, 3)
    return done(img + rng.normal(0, 1.0, img.shape))


def woven(rng, W, H):
    """A plain or twill weave of two threads: exactly periodic, a few dozen pixels a repeat."""
    t = int(rng.integers(6, 13))
    twill = rng.random() < 0.5
    k = 4 if twill else 2
    P = t * k
    yy, xx = np.mgrid[0:P, 0:P]
    i, j = xx // t, yy // t
    warp_up = ((i + j) % k) < (k // 2) if twill else ((i + j) % 2 == 0)
    across = (xx % t + 0.5) / t
    along = (yy % t + 0.5) / t
    shade_w = np.sin(np.pi * across) * (0.75 + 0.25 * np.sin(np.pi * along))
    shade_h = np.sin(np.pi * along) * (0.75 + 0.25 * np.sin(np.pi * across))
    cw, ch = rng.integers(40, 230, 3).astype(np.float32), rng.integers(40, 230, 3).astype(np.float32)
    cell = np.where(warp_up[..., None], cw * (0.4 + 0.6 * shade_w[..., None]), ch * (0.4 + 0.6 * shade_h[..., None]))
    img = np.tile(cell, (H // P + 1, W // P + 1, 1))[:H, :W]
    return done(cv2.GaussianBlur(img.astype(np.float32), (0, 0), 0.6))


def bricks(rng, W, H, vary=True):
    mortar = np.array(rng.integers(150, 210, 3), np.float32)
    img = np.empty((H, W, 3), np.float32)
    img[:] = mortar
    bh, bw, g = int(rng.integers(50, 80)), int(rng.integers(160, 240)), int(rng.integers(8, 14))
    base = np.array([50, 70, 150], np.float32) * rng.uniform(0.8, 1.2)
    y, row = 0, 0
    while y < H:
        h = int(bh * (rng.uniform(0.9, 1.1) if vary else 1))
        x = -(bw // 2) * (row % 2) - (int(rng.integers(0, bw // 3)) if vary else 0)
        while x < W:
            w = int(bw * (rng.uniform(0.8, 1.2) if vary else 1))
            col = base * (rng.uniform(0.65, 1.35, 3) if vary else rng.uniform(0.97, 1.03))
            x0, x1 = max(0, x + g // 2), min(W, x + w - g // 2)
            if x1 > x0:
                img[y + g // 2:min(H, y + h - g // 2), x0:x1] = col
            x += w
        y += h
        row += 1
    img += 10 * lowfreq(rng, W, H, 8, 1)
    return done(cv2.GaussianBlur(img, (0, 0), 1.0))


def form(rng, w, h, serial=None):
    """One printed form, w x h: boxes, lines, captions and tick boxes."""
    im = Image.new("RGB", (w, h), (250, 250, 248))
    d = ImageDraw.Draw(im)
    fb, fs = font(h * 0.045, "DejaVuSans-Bold.ttf"), font(h * 0.024)
    d.text((w * 0.05, h * 0.03), "APPLICATION FORM " + WORDS[rng.integers(len(WORDS))].upper(), fill=(10, 10, 80), font=fb)
    d.rectangle([w * 0.8, h * 0.02, w * 0.95, h * 0.12], outline=(10, 10, 80), width=4)
    y = h * 0.15
    while y < h * 0.9:
        x = w * 0.05
        for _ in range(int(rng.integers(1, 4))):
            bw = w * rng.uniform(0.15, 0.4)
            if x + bw > w * 0.95:
                break
            d.text((x, y), " ".join(rng.choice(WORDS, 2)).capitalize(), fill=(40, 40, 40), font=fs)
            d.rectangle([x, y + h * 0.035, x + bw, y + h * 0.08], outline=(60, 60, 60), width=2)
            x += bw + w * 0.04
        if rng.random() < 0.4:
            for k in range(int(rng.integers(2, 6))):
                bx = w * 0.05 + k * w * 0.17
                d.rectangle([bx, y + h * 0.09, bx + h * 0.025, y + h * 0.115], outline=(60, 60, 60), width=2)
                d.text((bx + h * 0.035, y + h * 0.088), WORDS[rng.integers(len(WORDS))], fill=(40, 40, 40), font=fs)
            y += h * 0.05
        y += h * 0.11
    d.line([0, h - 3, w, h - 3], fill=(120, 120, 120), width=2)
    if serial is not None:
        d.text((w * 0.82, h * 0.05), "No %d" % serial, fill=(150, 20, 20), font=fs)
    return np.array(im)


def repeated_forms(rng, W, H, copies, filled=False):
    """One form printed copies times down the page; filled: each copy filled in by hand, so no two are the same."""
    h = H // copies
    one = form(rng, W, h)
    page = np.concatenate([one] * copies + [np.full((H - h * copies, W, 3), 250, np.uint8)], 0).astype(np.float32)
    if filled:
        for k in range(copies):
            band = page[k * h:(k + 1) * h]
            scribble(band, rng, int(rng.integers(4, 12)), color=(140, 50, 10), size=h * 0.025)
    page += cv2.GaussianBlur(rng.normal(0, 2.5, (H, W)).astype(np.float32), (0, 0), 0.8)[..., None]
    return done(page)


def ticket(rng, w, h):
    im = Image.new("RGB", (w, h), tuple(int(v) for v in rng.integers(170, 250, 3)))
    d = ImageDraw.Draw(im)
    d.rectangle([6, 6, w - 7, h - 7], outline=(40, 40, 40), width=3)
    d.text((w * 0.08, h * 0.1), "ADMIT ONE", fill=(120, 20, 20), font=font(h * 0.13, "DejaVuSerif-Bold.ttf"))
    d.text((w * 0.08, h * 0.4), " ".join(rng.choice(WORDS, 3)).upper(), fill=(20, 20, 20), font=font(h * 0.08))
    d.text((w * 0.08, h * 0.6), "ROW %d  SEAT %d" % (rng.integers(1, 30), rng.integers(1, 60)), fill=(20, 20, 20),
           font=font(h * 0.08))
    for yy in range(10, h - 10, 14):
        d.ellipse([w * 0.82 - 3, yy - 3, w * 0.82 + 3, yy + 3], fill=(60, 60, 60))
    return np.array(im)


def stamp(rng, w, h):
    im = Image.new("RGB", (w, h), (245, 245, 240))
    d = ImageDraw.Draw(im)
    col = tuple(int(v) for v in rng.integers(40, 200, 3))
    d.rectangle([w * 0.1, h * 0.1, w * 0.9, h * 0.9], fill=col)
    d.ellipse([w * 0.25, h * 0.22, w * 0.75, h * 0.62], fill=(240, 230, 200))
    d.text((w * 0.15, h * 0.7), "%d" % rng.integers(5, 95), fill=(255, 255, 255), font=font(h * 0.12, "DejaVuSans-Bold.ttf"))
    d.text((w * 0.45, h * 0.72), WORDS[rng.integers(len(WORDS))].upper(), fill=(255, 255, 255), font=font(h * 0.06))
    for x in np.arange(0, w, 16):
        d.ellipse([x - 4, -4, x + 4, 4], fill=(200, 200, 195))
        d.ellipse([x - 4, h - 4, x + 4, h + 4], fill=(200, 200, 195))
    for y in np.arange(0, h, 16):
        d.ellipse([-4, y - 4, 4, y + 4], fill=(200, 200, 195))
        d.ellipse([w - 4, y - 4, w + 4, y + 4], fill=(200, 200, 195))
    return np.array(im)


def table_block(rng, w, h):
    im = Image.new("RGB", (w, h), (250, 250, 250))
    d = ImageDraw.Draw(im)
    rows = int(rng.integers(5, 9))
    rh = h / rows
    f = font(rh * 0.45)
    cols = np.cumsum(rng.uniform(0.1, 0.3, 5))
    cols = cols / cols[-1] * w
    for r in range(rows):
        if r == 0:
            d.rectangle([0, 0, w, rh], fill=(200, 215, 235))
        for c in range(5):
            x0 = 0 if c == 0 else cols[c - 1]
            txt = WORDS[rng.integers(len(WORDS))].capitalize() if c == 0 or r == 0 else "%.1f" % rng.uniform(0, 999)
            d.text((x0 + 8, r * rh + rh * 0.2), txt, fill=(20, 20, 20), font=f)
        d.line([0, r * rh, w, r * rh], fill=(120, 120, 120), width=2)
    for x in cols[:-1]:
        d.line([x, 0, x, h], fill=(120, 120, 120), width=2)
    d.line([0, h - 2, w, h - 2], fill=(20, 20, 20), width=4)
    return np.array(im)


def repeated_block(rng, W, H, block, period, vertical):
    """One block repeated at period across the sheet (down it when vertical), on paper."""
    if vertical:
        cell = block(rng, W, period)
        reps = np.concatenate([cell] * (H // period + 1), 0)[:H]
    else:
        cell = block(rng, period, H)
        reps = np.concatenate([cell] * (W // period + 1), 1)[:, :W]
    img = reps.astype(np.float32)
    img += cv2.GaussianBlur(rng.normal(0, 2.5, (H, W)).astype(np.float32), (0, 0), 0.8)[..., None]
    return done(img)


def stamp_sheet(rng, W, H, pw, ph):
    one = stamp(rng, pw, ph)
    reps = np.tile(one, (H // ph + 1, W // pw + 1, 1))[:H, :W].astype(np.float32)
    reps += cv2.GaussianBlur(rng.normal(0, 2.5, (H, W)).astype(np.float32), (0, 0), 0.8)[..., None]
    return done(reps)


def lake(rng, W, H):
    """Dusk over still water: smooth sky and water, one thin line of trees between them."""
    hy = int(H * rng.uniform(0.4, 0.6))
    t = np.linspace(0, 1, hy, dtype=np.float32)[:, None, None]
    top, glow = np.array([110, 50, 40]) * rng.uniform(0.8, 1.2), np.array([90, 150, 235]) * rng.uniform(0.9, 1.05)
    sky_part = top * (1 - t) ** 1.5 + glow * (1 - (1 - t) ** 1.5) + np.zeros((1, W, 1), np.float32)
    water = sky_part[::-1][:H - hy] * 0.7
    if water.shape[0] < H - hy:
        water = np.concatenate([water, np.repeat(water[-1:], H - hy - water.shape[0], 0)], 0)
    img = np.concatenate([sky_part, water], 0).astype(np.float32)
    img += 6 * lowfreq(rng, W, H, 400, 3)
    x = np.arange(W)
    heights = 5 + 6 * (1 + lowfreq(rng, W, 3, 200)[1, :, 0]) + 10 * np.clip(lowfreq(rng, W, 3, 9)[1, :, 0], 0, 1)
    heights *= rng.uniform(0.6, 1.4)
    trees = np.arange(H)[:, None]
    mask = ((trees >= hy - heights[None, :]) & (trees < hy + heights[None, :] * 0.35)).astype(np.float32)
    mask = cv2.GaussianBlur(mask, (0, 0), 0.8)
    img = img * (1 - mask[..., None]) + np.array([25, 30, 25]) * mask[..., None]
    return done(img + rng.normal(0, 1.0, img.shape))


def text_page(rng, W, H):
    """A page of drawn text in columns, for pages without a document behind them."""
    im = Image.fromarray(done(paper(rng, W, H, tone=(248, 248, 246), grain=1.5)))
    d = ImageDraw.Draw(im)
    cols = int(rng.integers(1, 3))
    size = rng.uniform(22, 34)
    f = font(size, "DejaVuSerif.ttf")
    margin = W * 0.08
    cw = (W - 2 * margin) / cols
    for c in range(cols):
        y = H * 0.07
        x0 = margin + c * cw
        while y < H * 0.92:
            if rng.random() < 0.08:
                y += size * 1.5
                continue
            line, n = "", 0
            while True:
                wd = WORDS[rng.integers(len(WORDS))]
                if d.textlength(line + " " + wd, font=f) > cw - 30:
                    break
                line = (line + " " + wd).strip()
            d.text((x0, y), line, fill=(20, 20, 20), font=f)
            y += size * 1.4
    return np.array(im)


GENERATORS = {
    "graph": graph, "ruled": ruled, "spreadsheet": spreadsheet, "calendar": calendar, "staves": staves,
    "crossword": crossword, "labelsheet": label_sheet, "parquet": parquet, "dots": dots, "halftone": halftone,
    "mesh": mesh, "tiles": tiles, "checkers": checkers, "knitting": knitting, "sky": sky, "fog": fog,
    "watercolour": watercolour, "lowpoly": lowpoly, "abstract": smooth_abstract, "woven": woven, "lake": lake,
    "textdrawn": text_page,
}
