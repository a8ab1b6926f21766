"""Photograph-like scenes full of look-alike parts: a computer keyboard on a desk, a street at night.

Each drawer takes (rng, W, H) and returns a W x H BGR uint8 picture, as unseen_pictures.py's do.
"""
import math

import cv2
import numpy as np

import unseen_pictures as U

FKEYS = [("Esc", 1), (None, 1)] + [("F%d" % k, 1) for k in range(1, 5)] + [(None, 0.5)] + \
        [("F%d" % k, 1) for k in range(5, 9)] + [(None, 0.5)] + [("F%d" % k, 1) for k in range(9, 13)]
MAIN = [
    [(c, 1) for c in "`1234567890-="] + [("Backspace", 2)],
    [("Tab", 1.5)] + [(c, 1) for c in "QWERTYUIOP[]"] + [("\\", 1.5)],
    [("Caps Lock", 1.75)] + [(c, 1) for c in "ASDFGHJKL;'"] + [("Enter", 2.25)],
    [("Shift", 2.25)] + [(c, 1) for c in "ZXCVBNM,./"] + [("Shift", 2.75)],
    [("Ctrl", 1.25), ("Win", 1.25), ("Alt", 1.25), ("", 6.25), ("Alt", 1.25), ("Fn", 1.25), ("Menu", 1.25),
     ("Ctrl", 1.25)],
]
NAV = [[("PrtSc", 1), ("ScrLk", 1), ("Pause", 1)], [("Ins", 1), ("Home", 1), ("PgUp", 1)],
       [("Del", 1), ("End", 1), ("PgDn", 1)], [], [(None, 1), ("\u2191", 1)],
       [("\u2190", 1), ("\u2193", 1), ("\u2192", 1)]]
NUMPAD = [[], [("Num", 1), ("/", 1), ("*", 1), ("-", 1)], [("7", 1), ("8", 1), ("9", 1), ("+", 1, 2)],
          [("4", 1), ("5", 1), ("6", 1)], [("1", 1), ("2", 1), ("3", 1), ("Enter", 1, 2)], [("0", 2), (".", 1)]]
KEYBOARD_COLOURS = [((40, 40, 42), (225, 225, 225), (25, 25, 28)),     # black keys, white legends
                    ((200, 210, 214), (50, 50, 55), (170, 180, 185)),  # light grey keys, dark legends
                    ((185, 205, 215), (60, 55, 50), (150, 170, 180))]  # beige


def key_cells(u, x0, y0):
    """Each key's (x, y, w, h, legend) in pixels for a key unit of u: function row, main block, arrows, numpad."""
    cells = []

    def row(keys, x, y):
        for key in keys:
            legend, w = key[0], key[1]
            h = key[2] if len(key) > 2 else 1
            if legend is not None:
                cells.append((x, y, w * u, h * u, legend))
            x += w * u
    row(FKEYS, x0, y0)
    for r, keys in enumerate(MAIN):
        row(keys, x0, y0 + (r + 1.5) * u)
    for r, keys in enumerate(NAV):
        row(keys, x0 + 15.5 * u, y0 + (r + (0.5 if r else 0)) * u)
    for r, keys in enumerate(NUMPAD):
        row(keys, x0 + 19 * u, y0 + (r + 0.5) * u)
    return cells


def rounded_mask(h, w, r):
    m = np.zeros((h, w), np.uint8)
    r = max(1, min(r, h // 2, w // 2))
    cv2.rectangle(m, (r, 0), (w - 1 - r, h - 1), 1, -1)
    cv2.rectangle(m, (0, r), (w - 1, h - 1 - r), 1, -1)
    for cx, cy in ((r, r), (w - 1 - r, r), (r, h - 1 - r), (w - 1 - r, h - 1 - r)):
        cv2.circle(m, (cx, cy), r, 1, -1)
    return m.astype(bool)


def paint_key(rng, img, x, y, w, h, u, colour):
    """A key cap: its darker skirt, and its top face set back towards the top, lighter at its upper edge."""
    gap = 0.06 * u
    x0, y0, x1, y1 = int(x + gap), int(y + gap), int(x + w - gap), int(y + h - gap)
    if x1 - x0 < 4 or y1 - y0 < 4:
        return None
    skirt = rounded_mask(y1 - y0, x1 - x0, int(0.12 * u))
    base = np.array(colour, np.float32) * rng.uniform(0.95, 1.05)
    img[y0:y1, x0:x1][skirt] = base * 0.72
    fx0, fy0, fx1, fy1 = x0 + int(0.1 * u), y0 + int(0.05 * u), x1 - int(0.1 * u), y1 - int(0.16 * u)
    face = rounded_mask(fy1 - fy0, fx1 - fx0, int(0.1 * u))
    ramp = np.linspace(1.1, 0.95, fy1 - fy0, dtype=np.float32)[:, None, None] * base
    ramp = np.broadcast_to(ramp, (fy1 - fy0, fx1 - fx0, 3))
    img[fy0:fy1, fx0:fx1][face] = ramp[face]
    return fx0, fy0, fx1, fy1


def desk_things(rng, img, avoid):
    """What lies about a desk: a cable, a pen, a note in handwriting, a ring left by a cup."""
    H, W = img.shape[:2]
    ax0, ay0, ax1, ay1 = avoid
    cable = U.wandering_curve(rng, ((ax0 + ax1) / 2, ay0), -math.pi / 2 + rng.uniform(-0.5, 0.5), H, 10, 0.05)
    U.polyline(img, cable, (30, 30, 32), max(6, 0.012 * W))
    for _ in range(int(rng.integers(2, 5))):
        x, y = rng.uniform(0, W), rng.choice([rng.uniform(0, max(1, ay0)), rng.uniform(min(H - 1, ay1), H)])
        what = rng.integers(3)
        if what == 0:  # a pen
            box = cv2.boxPoints(((x, y), (rng.uniform(0.1, 0.16) * W, rng.uniform(10, 16)), rng.uniform(0, 180)))
            U.fill_poly(img, box + 4, (20, 20, 20))
            U.fill_poly(img, box, tuple(float(c) for c in rng.uniform(30, 220, 3)))
        elif what == 1:  # a sticky note
            s = rng.uniform(0.08, 0.12) * max(W, H)
            note = np.zeros((H, W), np.float32)
            cv2.rectangle(note, (int(x), int(y)), (int(x + s), int(y + s)), 1.0, -1)
            U.ink(img, note, (120, 230, 245), 0.95)
            words = np.zeros((H, W), np.float32)
            for k in range(3):
                U.hand_text(rng, words, x + 0.08 * s, y + (k + 1) * 0.27 * s, U.made_up_word(rng), 0.16 * s)
            U.ink(img, words, (120, 60, 30), 0.85)
        else:  # a cup's ring
            ring = np.zeros((H, W), np.float32)
            cv2.circle(ring, (int(x), int(y)), int(rng.uniform(0.03, 0.05) * max(W, H)), 1.0, 6, cv2.LINE_AA)
            U.ink(img, cv2.GaussianBlur(ring, (0, 0), 2), (40, 60, 90), 0.35)


def keyboard(rng, W, H):
    """A full-size keyboard seen from above on a wooden desk: rows of alike keys with their legends, shaded."""
    img = U.desk(rng, W, H)
    key, legend, body = KEYBOARD_COLOURS[int(rng.integers(len(KEYBOARD_COLOURS)))]
    u = min(0.88 * W / 23.8, 0.8 * H / 7.3)
    kw, kh = 23.8 * u, 7.3 * u
    bx0, by0 = (W - kw) / 2 + rng.uniform(-0.04, 0.04) * W, (H - kh) / 2 + rng.uniform(-0.06, 0.06) * H
    bx0, by0 = float(np.clip(bx0, 4, W - kw - 4)), float(np.clip(by0, 4, H - kh - 4))
    desk_things(rng, img, (bx0, by0, bx0 + kw, by0 + kh))
    shadow = np.zeros((H, W), np.float32)
    cv2.rectangle(shadow, (int(bx0 + 0.15 * u), int(by0 + 0.3 * u)), (int(bx0 + kw + 0.15 * u), int(by0 + kh + 0.3 * u)),
                  1.0, -1)
    img *= (1 - 0.5 * cv2.GaussianBlur(shadow, (0, 0), 0.25 * u))[..., None]
    m = rounded_mask(int(kh), int(kw), int(0.3 * u))
    img[int(by0):int(by0) + m.shape[0], int(bx0):int(bx0) + m.shape[1]][m] = body
    faces = []
    for x, y, w, h, text in key_cells(u, bx0 + 0.4 * u, by0 + 0.4 * u):
        face = paint_key(rng, img, x, y, w, h, u, key)
        if face:
            faces.append((face, text))
    light = 1 + 0.12 * U.smooth_field(rng, W, H, int(max(W, H) / 2))
    img *= light[..., None]
    labels = []
    for (fx0, fy0, fx1, fy1), text in faces:
        size = (0.3 if len(text) <= 1 else 0.17) * u
        anchor = "mm" if len(text) <= 1 else "lt"
        at = ((fx0 + fx1) / 2, (fy0 + fy1) / 2) if len(text) <= 1 else (fx0 + 0.08 * u, fy0 + 0.08 * u)
        labels.append((at, text, U.SANS, size, legend, anchor))
    logo = ((bx0 + 19.4 * u, by0 + 0.75 * u), U.made_up_word(rng).upper(), U.SANS_BOLD, 0.22 * u, legend, "lm")
    img = U.draw_labels(U.to_u8(img), labels + [logo]).astype(np.float32)
    return U.printed(img, rng, 0.7, 1.5)


# ---------------------------------------------------------------- a street at night

WINDOW_LIGHTS = [(90, 190, 250), (110, 210, 255), (70, 160, 240), (200, 190, 160), (150, 220, 250)]
SIGN_WORDS = ["HOTEL", "BAR", "CAFE", "PHARMACY", "OPEN", "24h", "PIZZA", "CINEMA", "BOOKS", "TAXI", "DINER"]


def glow(layer, x, y, radius, colour):
    cv2.circle(layer, (int(x), int(y)), int(radius), tuple(float(c) for c in colour), -1, cv2.LINE_AA)


def night_sky(rng, W, H, ground):
    t = (np.arange(H, dtype=np.float32) / max(1, ground))[:, None, None].clip(0, 1)
    top, low = np.array((45, 18, 8), np.float32), np.array((70, 50, 55), np.float32) * rng.uniform(0.8, 1.2)
    img = np.broadcast_to(top + (low - top) * t ** 2, (H, W, 3)).copy()
    n = int(W * ground / 4000)
    xs, ys = rng.uniform(0, W, n), rng.uniform(0, ground * 0.7, n)
    for x, y, b in zip(xs, ys, rng.uniform(60, 200, n)):
        img[int(y), int(x)] = b
    return img


def building(rng, img, lights, x0, x1, top, ground):
    """A facade: its own brick tone, a cornice, rows of windows lit or dark, a shop front with a sign."""
    tone = np.array((30, 32, 38), np.float32) * rng.uniform(0.7, 1.6)
    cv2.rectangle(img, (int(x0), int(top)), (int(x1), int(ground)), tuple(float(c) for c in tone), -1)
    cv2.rectangle(img, (int(x0) - 4, int(top)), (int(x1) + 4, int(top + 10)), tuple(float(c) for c in tone * 1.3), -1)
    ww, wh = rng.uniform(18, 34), rng.uniform(26, 44)
    gx, gy = ww * rng.uniform(0.6, 1.4), wh * rng.uniform(0.5, 0.9)
    cols = max(1, int((x1 - x0 - gx) / (ww + gx)))
    left = x0 + (x1 - x0 - cols * (ww + gx) + gx) / 2
    lit_share = rng.uniform(0.25, 0.6)
    shop = ground - rng.uniform(70, 110)
    y = top + 30
    while y + wh < shop - 20:
        for c in range(cols):
            x = left + c * (ww + gx)
            if rng.random() < lit_share:
                colour = np.array(WINDOW_LIGHTS[int(rng.integers(len(WINDOW_LIGHTS)))], np.float32) * rng.uniform(0.5, 1.0)
                cv2.rectangle(img, (int(x), int(y)), (int(x + ww), int(y + wh)), tuple(float(v) for v in colour), -1)
                if rng.random() < 0.4:  # a curtain half drawn
                    cv2.rectangle(img, (int(x), int(y)), (int(x + ww * rng.uniform(0.3, 0.6)), int(y + wh)),
                                  tuple(float(v) for v in colour * 0.45), -1)
                cv2.line(img, (int(x + ww / 2), int(y)), (int(x + ww / 2), int(y + wh)), tuple(float(v) for v in tone), 2)
                cv2.rectangle(lights, (int(x), int(y)), (int(x + ww), int(y + wh)), tuple(float(v) * 0.25 for v in colour), -1)
            else:
                cv2.rectangle(img, (int(x), int(y)), (int(x + ww), int(y + wh)), (42, 34, 30), -1)
        y += wh + gy
    front = np.array(WINDOW_LIGHTS[int(rng.integers(len(WINDOW_LIGHTS)))], np.float32) * rng.uniform(0.4, 0.9)
    cv2.rectangle(img, (int(x0 + 10), int(shop + 25)), (int(x1 - 10), int(ground - 5)), tuple(float(v) for v in front), -1)
    return (x0 + x1) / 2, shop + 12


def street(rng, img, lights, haze, ground, labels):
    """The road: kerb and pavement, lamps with pools of light, cars with head and tail lights."""
    H, W = img.shape[:2]
    cv2.rectangle(img, (0, int(ground)), (W, H), (34, 34, 36), -1)
    cv2.rectangle(img, (0, int(ground)), (W, int(ground + 0.25 * (H - ground))), (50, 52, 55), -1)
    mid = ground + 0.65 * (H - ground)
    x = rng.uniform(0, 80)
    while x < W:
        cv2.line(img, (int(x), int(mid)), (int(x + 60), int(mid)), (120, 130, 135), 4)
        x += 140
    x = rng.uniform(40, 200)
    while x < W:
        head = ground - rng.uniform(0.22, 0.32) * ground
        cv2.line(img, (int(x), int(ground + 0.2 * (H - ground))), (int(x), int(head)), (20, 22, 24), 6)
        cv2.line(img, (int(x), int(head)), (int(x + 40), int(head)), (20, 22, 24), 5)
        glow(lights, x + 40, head + 6, 10, (170, 230, 255))
        glow(haze, x + 40, head + 6, 45, (40, 80, 110))
        cv2.ellipse(haze, (int(x + 40), int(ground + 0.5 * (H - ground))), (110, 30), 0, 0, 360, (20, 45, 60), -1)
        x += rng.uniform(260, 480)
    for _ in range(int(W / 450)):
        cx, w = rng.uniform(0, W), rng.uniform(170, 260)
        cy = ground + rng.uniform(0.35, 0.85) * (H - ground)
        body = tuple(float(c) for c in rng.uniform(15, 70, 3))
        cv2.rectangle(img, (int(cx), int(cy - 45)), (int(cx + w), int(cy)), body, -1)
        cv2.rectangle(img, (int(cx + 0.2 * w), int(cy - 75)), (int(cx + 0.75 * w), int(cy - 45)), body, -1)
        cv2.rectangle(img, (int(cx + 0.25 * w), int(cy - 70)), (int(cx + 0.7 * w), int(cy - 48)), (30, 25, 20), -1)
        front_left = rng.random() < 0.5
        hx, tx = (cx + 6, cx + w - 6) if front_left else (cx + w - 6, cx + 6)
        glow(lights, hx, cy - 22, 7, (230, 245, 255))
        glow(haze, hx, cy - 22, 30, (90, 100, 110))
        glow(lights, tx, cy - 25, 5, (40, 40, 230))
        glow(haze, tx, cy - 25, 16, (20, 20, 120))
        labels.append(((cx + w / 2, cy - 8), "%s %03d" % (U.made_up_word(rng, (1, 2)).upper()[:3],
                       rng.integers(0, 999)), U.SANS_BOLD, 11, (40, 40, 40), "mm"))


def night_street(rng, W, H):
    """A street at night: a dark sky, facades with rows of windows lit or dark, shop signs, lamps, cars."""
    ground = H * rng.uniform(0.72, 0.84)
    img = night_sky(rng, W, H, ground)
    lights, haze = np.zeros_like(img), np.zeros_like(img)  # lamps as they are, and the light they spread
    labels, signs = [], []
    x = -rng.uniform(0, 150)
    while x < W:
        w = rng.uniform(160, 460)
        top = ground * rng.uniform(0.12, 0.6)
        signs.append(building(rng, img, lights, x, x + w, top, ground))
        x += w + rng.uniform(0, 30)
    for sx, sy in signs:
        colour = tuple(float(c) for c in rng.choice([(80, 80, 255), (255, 120, 60), (120, 255, 120), (255, 80, 220),
                                                     (80, 230, 255)]))
        labels.append(((sx, sy), str(rng.choice(SIGN_WORDS)), U.SANS_BOLD, rng.uniform(22, 34), colour, "mm"))
    street(rng, img, lights, haze, ground, labels)
    sign_layer = U.draw_labels(np.zeros((H, W, 3), np.uint8), labels).astype(np.float32)
    lights += sign_layer
    img = np.maximum(img, sign_layer)
    img += lights + 0.8 * cv2.GaussianBlur(lights, (0, 0), 12) + cv2.GaussianBlur(haze, (0, 0), 25)
    img += rng.normal(0, 3.0, (H, W)).astype(np.float32)[..., None]
    return U.printed(img, rng, 0.8, 1.0)
