"""An aerial photograph of farmland drawn from a seed, any part of it on its own: fields of crops in rows, pasture,
woods of single tree crowns, hedges, villages of roofs, roads and a river, shadows of clouds.

Everything in it hangs on the seed and on where it lies, never on which part is drawn, so a picture of any size is
drawn in tiles (in parallel) that meet without a seam: aerial_tile(seed, W, H, x0, y0, w, h). aerial_photo(rng, W, H)
draws a whole one as the other drawers do.
"""
import math

import cv2
import numpy as np

import unseen_pictures as U

PAD = 24  # drawn round each tile and cut off, so that blur and crowns meet their neighbours' exactly

CROPS = [(60, 170, 200), (70, 190, 215), (60, 150, 120), (50, 130, 90), (90, 160, 160), (70, 120, 150),
         (40, 110, 70), (110, 180, 200)]
ROOFS = [(50, 70, 150), (60, 80, 120), (90, 90, 95), (70, 75, 85), (40, 55, 110), (120, 120, 125)]
TREES = [(40, 80, 50), (30, 70, 45), (45, 95, 60), (35, 60, 40), (50, 90, 70)]


def unit(seed, salt, i, j):
    """A number in [0, 1) for each lattice point (i, j): the same wherever and whenever it is asked for."""
    h = (np.asarray(i, np.int64) * 73856093) ^ (np.asarray(j, np.int64) * 19349663) ^ (seed * 83492791 + salt * 2654435761)
    h = h & 0xFFFFFFFF
    h = (h ^ (h >> 16)) * 0x45D9F3B & 0xFFFFFFFF
    h = (h ^ (h >> 16)) * 0x45D9F3B & 0xFFFFFFFF
    h = h ^ (h >> 16)
    return (h & 0xFFFFFF).astype(np.float32) / float(1 << 24)


def value_noise(seed, salt, x, y, spacing):
    """Smooth noise in [-1, 1] at the points (x, y) (arrays that broadcast), its bumps spacing pixels apart."""
    fx, fy = np.asarray(x, np.float64) / spacing, np.asarray(y, np.float64) / spacing
    ix, iy = np.floor(fx).astype(np.int64), np.floor(fy).astype(np.int64)
    tx, ty = fx - ix, fy - iy
    tx, ty = tx * tx * (3 - 2 * tx), ty * ty * (3 - 2 * ty)
    a, b = unit(seed, salt, ix, iy), unit(seed, salt, ix + 1, iy)
    c, d = unit(seed, salt, ix, iy + 1), unit(seed, salt, ix + 1, iy + 1)
    top, bottom = a + (b - a) * tx, c + (d - c) * tx
    return (2 * (top + (bottom - top) * ty) - 1).astype(np.float32)


def fbm(seed, salt, x, y, spacings):
    out, amp = 0, 1.0
    for k, s in enumerate(spacings):
        out = out + amp * value_noise(seed, salt + k, x, y, s)
        amp *= 0.5
    return out


def fields(seed, X, Y, S):
    """The field each point lies in (the nearest of points jittered one to a cell of S pixels) and how far it lies
    inside it from the nearest edge, roughly, in pixels."""
    cx, cy = np.floor(X / S).astype(np.int64), np.floor(Y / S).astype(np.int64)
    best = np.full(X.shape, np.inf, np.float32)
    second = best.copy()
    fid_x, fid_y = cx.copy(), cy.copy()
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            nx, ny = cx + dx, cy + dy
            px = (nx + 0.1 + 0.8 * unit(seed, 1, nx, ny)) * S
            py = (ny + 0.1 + 0.8 * unit(seed, 2, nx, ny)) * S
            dist = np.hypot(X - px, Y - py).astype(np.float32)
            nearer = dist < best
            second = np.where(nearer, best, np.minimum(second, dist))
            best = np.where(nearer, dist, best)
            fid_x, fid_y = np.where(nearer, nx, fid_x), np.where(nearer, ny, fid_y)
    return fid_x, fid_y, (second - best) / 2


def field_kind(seed, plan, fx, fy):
    """0 wood, 1 village, 2 crop in rows, 3 pasture, 4 ploughed: woods gather where a broad noise is high."""
    u = unit(seed, 3, fx, fy)
    kind = np.select([u < 0.08, u < 0.16, u < 0.55, u < 0.8], [0, 1, 2, 3], 4)
    woods = fbm(seed, 10, (fx + 0.5) * plan.S, (fy + 0.5) * plan.S, (2400, 900))
    return np.where(woods > 0.95, 0, kind)


class Plan:
    """What the whole picture holds that is not tied to one field: roads, a river, ponds; the field size."""

    def __init__(self, seed, W, H):
        rng = np.random.default_rng(seed)
        self.S = float(rng.uniform(260, 460))
        self.roads, self.rivers = [], []
        for _ in range(max(2, int(W * H / 7e6))):
            self.roads.append((self.across(rng, W, H, 0.015), float(rng.uniform(8, 14))))
        for _ in range(max(1, int(W * H / 60e6))):
            self.rivers.append((self.across(rng, W, H, 0.01), float(rng.uniform(16, 34))))
        n = max(2, int(W * H / 3e6))
        self.ponds = [(rng.uniform(0, W), rng.uniform(0, H), rng.uniform(20, 70), rng.uniform(12, 40),
                       rng.uniform(0, 180)) for _ in range(n)]

    @staticmethod
    def across(rng, W, H, turn):
        side = rng.integers(4)
        start = [(rng.uniform(0, W), -50), (rng.uniform(0, W), H + 50), (-50, rng.uniform(0, H)),
                 (W + 50, rng.uniform(0, H))][side]
        heading = [math.pi / 2, -math.pi / 2, 0, math.pi][side] + rng.uniform(-0.6, 0.6)
        return U.wandering_curve(rng, start, heading, 1.3 * (W + H), 20, turn)


def ground(seed, plan, X, Y):
    """Each pixel's colour from the field it lies in: crops in rows, mottled pasture, ploughed furrows, wood floor."""
    fx, fy, inside = fields(seed, X, Y, plan.S)
    kind = field_kind(seed, plan, fx, fy)
    crop = np.array(CROPS, np.float32)[(unit(seed, 4, fx, fy) * len(CROPS)).astype(int)]
    crop *= (0.85 + 0.3 * unit(seed, 5, fx, fy))[..., None]
    angle = unit(seed, 6, fx, fy) * math.pi
    period = 5 + 8 * unit(seed, 7, fx, fy)
    along = X * np.cos(angle) + Y * np.sin(angle)
    rows = np.sin(2 * math.pi * along / period)
    tramlines = (kind == 2) & (np.mod(along, period * (8 + (unit(seed, 8, fx, fy) * 6).astype(int))) < 2.5)
    mottle = fbm(seed, 20, X, Y, (90, 30, 10))
    patches = fbm(seed, 25, X, Y, (160, 60))
    img = crop * (1 + np.where(kind == 2, 0.08, np.where(kind == 4, 0.14, 0.0)) * rows
                  + np.where(kind == 3, 0.07, 0.03) * mottle + 0.07 * patches - 0.2 * tramlines)[..., None]
    img[kind == 4] = img[kind == 4] * 0.5 + np.array([60, 90, 120], np.float32) * 0.5
    img[kind == 0] = np.array([35, 60, 40], np.float32) * (1 + 0.1 * mottle[kind == 0, None])
    img[kind == 1] = np.array([70, 130, 110], np.float32) * (1 + 0.1 * mottle[kind == 1, None])
    track = inside < 2.5
    img[track] = img[track] * 0.6 + np.array([110, 140, 150], np.float32) * 0.4
    return img


def jittered_points(seed, salt, x0, y0, x1, y1, step):
    gx = np.arange(math.floor(x0 / step), math.ceil(x1 / step) + 1)
    gy = np.arange(math.floor(y0 / step), math.ceil(y1 / step) + 1)
    I, J = np.meshgrid(gx, gy)
    px = (I + unit(seed, salt, I, J)) * step
    py = (J + unit(seed, salt + 1, I, J)) * step
    return I.ravel(), J.ravel(), px.ravel(), py.ravel()


def trees(seed, plan, img, ox, oy):
    """Tree crowns with their shadows: dense in woods, in rows along the hedges, one here and there in pasture."""
    h, w = img.shape[:2]
    I, J, px, py = jittered_points(seed, 30, ox - 20, oy - 20, ox + w + 20, oy + h + 20, 16)
    fx, fy, inside = fields(seed, px, py, plan.S)
    kind = field_kind(seed, plan, fx, fy)
    u = unit(seed, 32, I, J)
    keep = ((kind == 0) & (u < 0.9)) | ((inside < 10) & (u < 0.45)) | ((kind == 3) & (u < 0.015))
    for k in np.nonzero(keep)[0]:
        r = 5 + 8 * unit(seed, 33, I[k], J[k])
        c = (int(round((px[k] - ox) * 16)), int(round((py[k] - oy) * 16)))
        colour = np.array(TREES[int(unit(seed, 34, I[k], J[k]) * len(TREES))], np.float32)
        cv2.circle(img, (c[0] + 80, c[1] + 64), int(r * 16), (20, 30, 25), -1, cv2.LINE_AA, 4)
        cv2.circle(img, c, int(r * 16), tuple(float(v) for v in colour), -1, cv2.LINE_AA, 4)
        cv2.circle(img, (c[0] - 32, c[1] - 32), int(r * 8), tuple(float(v) for v in colour * 1.3), -1, cv2.LINE_AA, 4)


def houses(seed, plan, img, ox, oy):
    """Roofs in the village fields: each a turned rectangle with a ridge and a shadow, aligned to its field."""
    h, w = img.shape[:2]
    I, J, px, py = jittered_points(seed, 40, ox - 40, oy - 40, ox + w + 40, oy + h + 40, 48)
    fx, fy, inside = fields(seed, px, py, plan.S)
    for k in np.nonzero((field_kind(seed, plan, fx, fy) == 1) & (inside > 20) & (unit(seed, 42, I, J) < 0.6))[0]:
        a, b = 14 + 16 * unit(seed, 43, I[k], J[k]), 10 + 10 * unit(seed, 44, I[k], J[k])
        deg = float(unit(seed, 45, fx[k], fy[k]) * 180 + 10 * unit(seed, 46, I[k], J[k]))
        centre = (float(px[k] - ox), float(py[k] - oy))
        box = cv2.boxPoints((centre, (2 * a, 2 * b), deg))
        roof = ROOFS[int(unit(seed, 47, I[k], J[k]) * len(ROOFS))]
        U.fill_poly(img, box + 5, (25, 30, 30))
        U.fill_poly(img, box, roof)
        U.fill_poly(img, np.array([box[0], box[1], (box[1] + box[2]) / 2, (box[0] + box[3]) / 2]),
                    tuple(v * 0.75 for v in roof))
        U.polyline(img, np.array([(box[0] + box[1]) / 2, (box[2] + box[3]) / 2]), tuple(v * 0.6 for v in roof), 2)


def ways(plan, img, ox, oy):
    off = np.array([ox, oy], np.float64)
    for curve, width in plan.rivers:
        U.polyline(img, curve - off, (70, 110, 90), width + 8)
        U.polyline(img, curve - off, (90, 80, 50), width)
    for curve, width in plan.roads:
        U.polyline(img, curve - off, (80, 85, 90), width + 3)
        U.polyline(img, curve - off, (120, 125, 130), width)
        U.polyline(img, curve - off, (215, 220, 220), 1)
    for x, y, a, b, deg in plan.ponds:
        cv2.ellipse(img, (int(x - ox), int(y - oy)), (int(a), int(b)), deg, 0, 360, (80, 75, 45), -1, cv2.LINE_AA)


def aerial_tile(seed, W, H, x0, y0, w, h):
    """The part (x0, y0, w, h) of the seed's W x H picture, as BGR uint8."""
    plan = Plan(seed, W, H)
    ox, oy = x0 - PAD, y0 - PAD
    X, Y = np.meshgrid(np.arange(ox, ox + w + 2 * PAD, dtype=np.float32),
                       np.arange(oy, oy + h + 2 * PAD, dtype=np.float32))
    img = ground(seed, plan, X, Y)
    houses(seed, plan, img, ox, oy)
    trees(seed, plan, img, ox, oy)
    ways(plan, img, ox, oy)
    clouds = np.clip(fbm(seed, 50, X, Y, (1800, 700, 250)), 0, None)
    img *= (1 - 0.25 * np.clip(clouds * 1.5, 0, 1))[..., None]
    img = cv2.GaussianBlur(img, (0, 0), 0.8)
    noise = np.random.default_rng([seed, x0, y0]).normal(0, 2.0, img.shape[:2]).astype(np.float32)
    img += noise[..., None]
    return U.to_u8(img[PAD:PAD + h, PAD:PAD + w])


def aerial_photo(rng, W, H):
    return aerial_tile(int(rng.integers(1 << 30)), W, H, 0, 0, W, H)
