"""Pictures whose outlines repeat exactly while what fills them does not: bricks, hexagonal tiles, a checkerboard
with marks, a wallpaper with notes, and soft abstracts with few sharp features.

Each drawer takes (rng, W, H[, options]) and returns a W x H BGR uint8 picture, as unseen_pictures.py's do.
"""
import math

import cv2
import numpy as np

import unseen_pictures as U

BRICK_COLOURS = np.array([(40, 60, 150), (50, 80, 170), (60, 100, 180), (35, 45, 110), (70, 120, 190),
                          (90, 110, 140), (45, 55, 90), (80, 140, 200), (60, 70, 120), (110, 130, 160)], np.float32)


def varied_bricks(rng, W, H):
    """A running bond whose mortar lines repeat exactly; each brick its own colour, shade and texture."""
    bw, bh, g = int(rng.integers(170, 260)), int(rng.integers(60, 86)), int(rng.integers(9, 15))
    yy, xx = np.mgrid[0:H, 0:W]
    row = yy // bh
    shifted = xx + (row % 2) * (bw // 2)
    col = shifted // bw
    mortar = ((yy % bh) < g) | ((shifted % bw) < g)
    rows, cols = H // bh + 2, W // bw + 3
    base = BRICK_COLOURS[rng.integers(len(BRICK_COLOURS), size=(rows, cols))]
    base *= rng.uniform(0.7, 1.25, (rows, cols, 1)) * rng.uniform(0.9, 1.1, (rows, cols, 3))
    roughness = rng.uniform(4, 22, (rows, cols))
    img = base[row, col]
    img += (roughness[row, col] * U.fractal_field(rng, W, H, (40, 12, 4)))[..., None]
    speckle = rng.random((H, W)) < 0.004 * (roughness[row, col] / 10)
    img[speckle] *= 0.55
    grey = np.float32(rng.uniform(150, 200))
    img[mortar] = grey + 8 * U.smooth_field(rng, W, H, 6)[mortar, None]
    return U.printed(cv2.GaussianBlur(img, (0, 0), 0.9), rng, 0, 1.2)


TILE_PALETTES = [[(60, 90, 170), (70, 110, 190), (40, 70, 140), (200, 210, 215)],  # terracotta and white
                 [(150, 90, 30), (190, 140, 60), (220, 200, 170), (120, 60, 20)],  # blues
                 [(80, 140, 90), (60, 110, 70), (170, 200, 190), (50, 160, 200)],  # greens and ochre
                 [(40, 40, 45), (210, 215, 220), (120, 125, 130), (60, 110, 160)]]  # monochrome, one warm


def hex_tiles(rng, W, H):
    """Pointy-top hexagons of one size, the grout between them repeating exactly; each tile its own glaze."""
    size = float(rng.uniform(45, 95))
    g = rng.uniform(0.06, 0.1)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    q = (math.sqrt(3) / 3 * xx - yy / 3) / size
    r = (2 / 3 * yy) / size
    x, z = q, r
    y = -x - z
    rx, ry, rz = np.round(x), np.round(y), np.round(z)
    dx, dy, dz = np.abs(rx - x), np.abs(ry - y), np.abs(rz - z)
    fix_x = (dx > dy) & (dx > dz)
    fix_y = ~fix_x & (dy > dz)
    rx = np.where(fix_x, -ry - rz, rx)
    ry = np.where(fix_y, -rx - rz, ry)
    rz = np.where(~fix_x & ~fix_y, -rx - ry, rz)
    u = xx - size * math.sqrt(3) * (rx + rz / 2)
    v = yy - size * 1.5 * rz
    au = np.abs(u)
    edge = np.maximum(au, au / 2 + np.abs(v) * math.sqrt(3) / 2) / (size * math.sqrt(3) / 2)  # 1 on the rim
    palette = np.array(TILE_PALETTES[int(rng.integers(len(TILE_PALETTES)))], np.float32)
    n = 97  # tiles apart before a colour comes round again: more than any picture holds
    shade = rng.uniform(0.82, 1.15, (n, n, 1)) * rng.uniform(0.95, 1.05, (n, n, 3))
    tone = palette[rng.integers(len(palette), size=(n, n))] * shade
    img = tone[rx.astype(np.int64) % n, rz.astype(np.int64) % n]
    glaze = 1.05 - 0.1 * edge  # each tile a little brighter at its middle
    img *= glaze[..., None]
    img += (4 * U.fractal_field(rng, W, H, (30, 8)))[..., None]
    grout = edge > 1 - g
    img[grout] = np.float32(rng.uniform(160, 215)) + 6 * U.smooth_field(rng, W, H, 5)[grout, None]
    return U.printed(cv2.GaussianBlur(img, (0, 0), 0.8), rng, 0, 1.2)


def pencil_marks(rng, img, count, size):
    """A few words and ticks by hand, here and there."""
    H, W = img.shape[:2]
    mask = np.zeros((H, W), np.float32)
    for _ in range(count):
        x, y = rng.uniform(0.05, 0.85) * W, rng.uniform(0.08, 0.95) * H
        if rng.random() < 0.7:
            U.hand_text(rng, mask, x, y, str(rng.choice(U.PHRASES)), size)
        else:
            U.polyline(mask, U.wobbly_path(rng, (x, y), (x + rng.uniform(-1, 1) * 4 * size,
                                                         y + rng.uniform(-1, 1) * 2 * size), 2), 1.0, 3)
    U.ink(img, mask, (70, 70, 75), 0.8)


CHESS = "\u2654\u2655\u2656\u2657\u2658\u2659\u265a\u265b\u265c\u265d\u265e\u265f"


def checker_marks(rng, W, H):
    """A checkerboard in a white border: a calibration board with pencil marks on it, or a chess diagram with a
    few pieces; its squares repeat exactly, the marks are sparse."""
    img = U.paper(rng, W, H, (238, 242, 244), grain=2.0)
    border = int(rng.uniform(0.06, 0.1) * min(W, H))
    side = float(rng.uniform(70, 150))
    n_x, n_y = int((W - 2 * border) / side), int((H - 2 * border) / side)
    x0, y0 = (W - n_x * side) / 2, (H - n_y * side) / 2
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    i, j = np.floor((xx - x0) / side), np.floor((yy - y0) / side)
    inside = (i >= 0) & (i < n_x) & (j >= 0) & (j < n_y)
    chess = rng.random() < 0.5
    dark = np.array((95, 120, 140) if chess else (25, 25, 25), np.float32)
    img[inside & ((i + j) % 2 == 1)] = dark
    labels = []
    if chess:
        for k in range(int(rng.integers(4, 10))):
            cx, cy = x0 + (rng.integers(n_x) + 0.5) * side, y0 + (rng.integers(n_y) + 0.5) * side
            labels.append(((cx, cy), str(rng.choice(list(CHESS))), U.SANS, side * 0.8, (15, 15, 15), "mm"))
        for k in range(n_x):
            labels.append(((x0 + (k + 0.5) * side, y0 + n_y * side + side * 0.35), chr(97 + k % 26), U.SANS,
                           side * 0.25, (40, 40, 40), "mm"))
        for k in range(n_y):
            labels.append(((x0 - side * 0.3, y0 + (n_y - k - 0.5) * side), str(k + 1), U.SANS, side * 0.25,
                           (40, 40, 40), "mm"))
        caption = "%s to move" % rng.choice(["White", "Black"])
    else:
        caption = "CALIBRATION %d x %d  %d mm  No. %04d" % (n_x, n_y, rng.integers(10, 40), rng.integers(1, 9999))
    labels.append(((x0, y0 - border * 0.3), caption, U.SANS_BOLD, border * 0.3, (30, 30, 30), "ls"))
    img = U.draw_labels(U.to_u8(img), labels).astype(np.float32)
    pencil_marks(rng, img, int(rng.integers(3, 7)), side * 0.35)
    return U.printed(img, rng, 0.6, 1.2)


def noted_wallpaper(rng, W, H, rows, cols, overlap, edge):
    """A wallpaper repeating exactly every pw x ph, longer than the overlaps of a rows x cols grid; pencilled notes
    sit where the grid's scans overlap, so each overlap holds something that does not repeat."""
    across, down = W / (cols - (cols - 1) * overlap) * overlap, H / (rows - (rows - 1) * overlap) * overlap
    pw = int(max(across * 1.15, rng.uniform(480, 700)))
    ph = int(max(down * 1.15, pw * rng.uniform(0.9, 1.15)))
    img = U.repeating_wallpaper(rng, W, H, pw, ph, bool(rng.random() < 0.5), edge).astype(np.float32)
    mask = np.zeros((H, W), np.float32)
    tile_w, tile_h = W / (cols - (cols - 1) * overlap), H / (rows - (rows - 1) * overlap)
    seams = [((c + 1) * tile_w * (1 - overlap) + across / 2, (r + 0.5) * tile_h * (1 - overlap) + tile_h * overlap / 2)
             for r in range(rows) for c in range(cols - 1)]
    seams += [((c + 0.5) * tile_w * (1 - overlap) + tile_w * overlap / 2, (r + 1) * tile_h * (1 - overlap) + down / 2)
              for r in range(rows - 1) for c in range(cols)]
    for sx, sy in seams:
        text = str(rng.choice(["cut", "%d cm" % rng.integers(40, 300), "match", "top", "x2", "ok", "hall",
                               "left wall", "%d" % rng.integers(1, 40)]))
        U.hand_text(rng, mask, sx - rng.uniform(20, 80), sy + rng.uniform(-30, 30), text, rng.uniform(30, 42))
    U.ink(img, mask, (80, 80, 85), 0.75)
    return U.to_u8(img)


def soft_with_lines(rng, W, H):
    """A soft colour wash with blobs, crossed by one to three thin sharp curves and a few crisp dots."""
    img = U.soft_abstract(rng, W, H).astype(np.float32)
    for _ in range(int(rng.integers(1, 4))):
        start = (rng.uniform(0, W), rng.uniform(0, H))
        curve = U.wandering_curve(rng, start, rng.uniform(0, 2 * math.pi), rng.uniform(0.4, 1.0) * max(W, H), 12, 0.03)
        U.polyline(img, curve, tuple(float(c) for c in rng.uniform(20, 240, 3)), rng.uniform(1.5, 3.5))
    for _ in range(int(rng.integers(2, 6))):
        cv2.circle(img, (int(rng.uniform(0, W)), int(rng.uniform(0, H))), int(rng.uniform(4, 14)),
                   tuple(float(c) for c in rng.uniform(20, 240, 3)), -1, cv2.LINE_AA)
    return U.printed(img, rng, 0.5, 1.0)
