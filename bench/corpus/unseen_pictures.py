"""Pictures drawn from a seed for the unseen sets: things people scan that the engine was never tuned on.

Each public drawer takes (rng, W, H) and returns a W x H BGR uint8 picture; the same seed draws the same picture.
Colours are BGR throughout, PIL included (it never looks at channel order).
"""
import functools
import math

import cv2
import numpy as np
from PIL import Image, ImageDraw, ImageFont

FONT_DIR = "/usr/share/fonts/truetype/dejavu/"
SANS, SANS_BOLD, SANS_OBLIQUE = "DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf"
SERIF, SERIF_BOLD, SERIF_ITALIC = "DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf"
MONO, MONO_BOLD = "DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf"
CONDENSED_BOLD = "DejaVuSansCondensed-Bold.ttf"


# ---------------------------------------------------------------- shared helpers

@functools.lru_cache(maxsize=256)
def font(name, size):
    return ImageFont.truetype(FONT_DIR + name, max(6, int(size)))


def smooth_field(rng, W, H, scale, channels=1):
    """Smooth noise of about unit spread whose blobs are about scale pixels across."""
    gw, gh = W // scale + 4, H // scale + 4
    g = rng.normal(0, 1, (gh, gw, channels)).astype(np.float32)
    big = cv2.resize(g, (gw * scale, gh * scale), interpolation=cv2.INTER_CUBIC)
    big = big.reshape(gh * scale, gw * scale, channels)[scale:scale + H, scale:scale + W]
    return big[..., 0] if channels == 1 else big


def fractal_field(rng, W, H, scales, falloff=0.55):
    """Sum of smooth fields from coarse to fine, each weaker by falloff: clouds, dust, stains."""
    out = np.zeros((H, W), np.float32)
    amp = 1.0
    for s in scales:
        out += amp * smooth_field(rng, W, H, s)
        amp *= falloff
    return out / max(1e-6, out.std())


def paper(rng, W, H, tone, grain=2.5, shade=4.0):
    """A float sheet of the tone with fibre grain and a gentle uneven shade."""
    img = np.empty((H, W, 3), np.float32)
    img[:] = tone
    img += shade * smooth_field(rng, W, H, 400)[..., None]
    fibre = cv2.GaussianBlur(rng.normal(0, grain, (H, W)).astype(np.float32), (0, 0), 0.7)
    img += fibre[..., None]
    return img


def to_u8(img):
    return np.clip(img, 0, 255).astype(np.uint8)


def printed(img, rng, blur=0.6, grain=1.5):
    """Ink that has soaked a little into the paper, with the sheet's grain over it."""
    out = img.astype(np.float32)
    if blur > 0:
        out = cv2.GaussianBlur(out, (0, 0), blur)
    if grain > 0:
        out += rng.normal(0, grain, out.shape[:2]).astype(np.float32)[..., None]
    return to_u8(out)


def ink(img, mask, color, strength=1.0):
    """Lays color over img where mask (0..1) says, as ink or graphite does: more mask, more colour."""
    a = (np.clip(mask, 0, 1) * strength)[..., None].astype(np.float32)
    img[:] = img * (1 - a) + np.array(color, np.float32) * a


def pil_draw(img_u8):
    pil = Image.fromarray(img_u8)
    return pil, ImageDraw.Draw(pil)


def text_width(fnt, s):
    return fnt.getlength(s)


def wobbly_path(rng, p0, p1, wiggle, knot_gap=120):
    """A hand-drawn or natural line from p0 to p1: straight on the whole, wandering by about wiggle pixels."""
    p0, p1 = np.array(p0, np.float64), np.array(p1, np.float64)
    length = np.linalg.norm(p1 - p0)
    steps = max(8, int(length / 5))
    t = np.linspace(0, 1, steps)
    normal = np.array([-(p1 - p0)[1], (p1 - p0)[0]]) / max(length, 1e-6)
    knots = rng.normal(0, wiggle, max(3, int(length / knot_gap) + 3))
    knots[0] = knots[-1] = 0
    off = np.interp(t * (len(knots) - 1), np.arange(len(knots)), knots)
    sigma = max(1.0, steps / (len(knots) - 1) / 2.5)
    k = np.exp(-0.5 * (np.arange(-3 * int(sigma), 3 * int(sigma) + 1) / sigma) ** 2)
    off = np.convolve(np.pad(off, len(k) // 2, mode="edge"), k / k.sum(), mode="valid")
    off -= np.linspace(off[0], off[-1], steps)  # still ends where it was asked to
    return p0 + np.outer(t, p1 - p0) + np.outer(off, normal)


def wandering_curve(rng, start, heading, length, step, turn):
    """A path that keeps turning a little: rivers, pencil curves, crayon strokes."""
    pts = [np.array(start, np.float64)]
    h = heading
    dh = 0.0
    for _ in range(int(length / step)):
        dh = 0.8 * dh + rng.normal(0, turn)
        h += dh
        pts.append(pts[-1] + step * np.array([math.cos(h), math.sin(h)]))
    return np.array(pts)


def polyline(img, pts, color, width, closed=False):
    cv2.polylines(img, [np.round(pts * 16).astype(np.int32)], closed, color, max(1, int(round(width))),
                  cv2.LINE_AA, shift=4)


def fill_poly(img, pts, color):
    cv2.fillPoly(img, [np.round(pts * 16).astype(np.int32)], color, cv2.LINE_AA, shift=4)


SYLLABLES = ("ba be bo da de di do fa fe fi ga go ha he ho ka ke ki la le li lo lu ma me mi mo na ne ni no "
             "pa pe po ra re ri ro sa se si so ta te ti to va ve vi wa we wi ya yo za ze").split()
GROCERIES = ("MILK BREAD EGGS BUTTER CHEESE APPLES BANANAS ORANGES TOMATOES ONIONS POTATOES RICE PASTA FLOUR "
             "SUGAR COFFEE TEA JUICE YOGHURT HONEY JAM CEREAL OATS BISCUITS CHOCOLATE CRISPS SOAP SHAMPOO "
             "TOOTHPASTE NAPKINS FOIL BATTERIES LEMONS GARLIC PEPPERS CARROTS LETTUCE CUCUMBER SALMON CHICKEN "
             "MINCE SAUSAGES HAM OLIVES TUNA BEANS SOUP CREAM SPINACH MUSHROOMS GRAPES PEARS PLUMS NUTS "
             "WATER LEMONADE VINEGAR SALT PEPPER MUSTARD KETCHUP CANDLES SPONGES DETERGENT").split()
WORDS = ("the of and a to in is was that for on as with by at from his her an were which this have are had one "
         "our out day time year people town river bridge council market water summer night morning road "
         "school garden station harbour committee weather village winter train house local plans new old "
         "record season report rain farmers yesterday street museum library festival music evening museum "
         "visitors children families week opened hall closed repairs north south east west light heavy "
         "crowd players match second first final result hope spring autumn price fresh members annual").split()


def made_up_word(rng, syllables=(2, 4)):
    return "".join(rng.choice(SYLLABLES) for _ in range(int(rng.integers(*syllables))))


def place_name(rng):
    ends = ["", "", "by", "ton", "ford", "ham", "wick", "stead", "mouth", "dale", "holm", "field"]
    return (made_up_word(rng, (1, 3)) + str(rng.choice(ends))).capitalize()


def sentence(rng, n):
    return " ".join(str(rng.choice(WORDS)) for _ in range(n))


# ---------------------------------------------------------------- road maps

MAP_LAND, MAP_WOOD, MAP_WATER, MAP_TOWN = (214, 238, 244), (170, 214, 184), (232, 206, 160), (196, 214, 236)
MAP_WATER_EDGE, MAP_GRID = (190, 140, 80), (150, 120, 100)


def map_land_use(rng, img):
    H, W = img.shape[:2]
    woods = fractal_field(rng, W, H, (360, 120, 40)) > 0.7
    lakes = fractal_field(rng, W, H, (420, 140)) > 1.55
    img[woods] = MAP_WOOD
    img[lakes] = MAP_WATER
    edge = cv2.morphologyEx(lakes.astype(np.uint8), cv2.MORPH_GRADIENT, np.ones((3, 3), np.uint8)) > 0
    img[edge] = MAP_WATER_EDGE
    return lakes


def map_rivers(rng, img, labels):
    H, W = img.shape[:2]
    for k in range(int(rng.integers(1, 3))):
        start = (rng.uniform(0, W), -20) if k == 0 else (-20, rng.uniform(0, H))
        heading = math.pi / 2 if k == 0 else 0.0
        pts = wandering_curve(rng, start, heading + rng.normal(0, 0.3), 2.5 * max(W, H), 12, 0.05)
        width = rng.uniform(7, 14)
        polyline(img, pts, MAP_WATER_EDGE, width + 3)
        polyline(img, pts, MAP_WATER, width)
        mid = pts[len(pts) // 4]
        labels.append(((mid[0] + 30, mid[1] + 30), "River " + place_name(rng), SERIF_ITALIC, 26, MAP_WATER_EDGE))
        for _ in range(int(rng.integers(2, 5))):  # streams joining it
            j = pts[int(rng.integers(len(pts) // 6, len(pts)))]
            stream = wandering_curve(rng, j, rng.uniform(0, 2 * math.pi), rng.uniform(300, 900), 8, 0.09)
            polyline(img, stream, MAP_WATER_EDGE, 3)


def map_towns(rng, W, H):
    n = max(6, int(W * H / 7e5))
    towns = np.column_stack([rng.uniform(0.05, 0.95, n) * W, rng.uniform(0.05, 0.95, n) * H])
    sizes = rng.choice([1, 1, 1, 2, 2, 3], n)
    return towns, sizes


def map_town_streets(rng, img, centre, size):
    r = 45 * size + rng.uniform(10, 40)
    blob = np.array([[centre[0] + r * (1 + 0.3 * rng.normal()) * math.cos(a), centre[1] + r * (1 + 0.3 * rng.normal()) * math.sin(a)]
                     for a in np.linspace(0, 2 * math.pi, 12, endpoint=False)])
    fill_poly(img, blob, MAP_TOWN)
    ang = rng.uniform(0, math.pi)
    d, n = np.array([math.cos(ang), math.sin(ang)]), np.array([-math.sin(ang), math.cos(ang)])
    for s in np.arange(-r, r, rng.uniform(22, 34)):
        for axis, other in ((d, n), (n, d)):
            a, b = centre + s * axis - r * 0.9 * other, centre + s * axis + r * 0.9 * other
            cv2.line(img, tuple(np.int32(a)), tuple(np.int32(b)), (150, 160, 170), 4, cv2.LINE_AA)
            cv2.line(img, tuple(np.int32(a)), tuple(np.int32(b)), (250, 250, 250), 2, cv2.LINE_AA)


def map_contours(rng, img):
    H, W = img.shape[:2]
    height = fractal_field(rng, W, H, (500, 200, 80), 0.45)
    for level in np.arange(-2.0, 2.5, 0.35):
        edge = cv2.morphologyEx((height > level).astype(np.uint8), cv2.MORPH_GRADIENT, np.ones((2, 2), np.uint8))
        img[edge > 0] = (120, 160, 200)


def map_lanes(rng, img, towns):
    """Small white lanes wandering out of each town into the country."""
    for t in towns:
        for _ in range(int(rng.integers(2, 5))):
            lane = wandering_curve(rng, t, rng.uniform(0, 2 * math.pi), rng.uniform(250, 700), 6, 0.05)
            polyline(img, lane, (120, 130, 140), 5)
            polyline(img, lane, (252, 252, 252), 3)


def map_road_links(towns):
    """Each town joined to its two nearest: a road net with no isolated places."""
    links = set()
    for i, t in enumerate(towns):
        d = np.linalg.norm(towns - t, axis=1)
        for j in np.argsort(d)[1:3]:
            links.add((min(i, j), max(i, j)))
    return sorted(links)


def map_roads(rng, img, towns, sizes, labels):
    H, W = img.shape[:2]
    for i, j in map_road_links(towns):
        major = sizes[i] + sizes[j] >= 4
        pts = wobbly_path(rng, towns[i], towns[j], 25)
        polyline(img, pts, (60, 80, 110), 11 if major else 7)
        polyline(img, pts, (90, 200, 250) if major else (250, 250, 250), 7 if major else 4)
        if major:
            mid = pts[len(pts) // 2]
            labels.append(((mid[0] + 12, mid[1] - 30), "B%d" % rng.integers(1000, 9999), SANS_BOLD, 20, (40, 60, 90)))
    motorway = wobbly_path(rng, (-30, rng.uniform(0.2, 0.8) * H), (W + 30, rng.uniform(0.2, 0.8) * H), 60)
    polyline(img, motorway, (40, 40, 120), 15)
    polyline(img, motorway, (90, 110, 230), 10)
    polyline(img, motorway, (40, 40, 120), 1)
    for k in range(1, 4):
        p = motorway[k * len(motorway) // 4]
        labels.append(((p[0], p[1] - 40), "M%d" % rng.integers(1, 99), SANS_BOLD, 24, (150, 50, 20)))


def map_railway(rng, img):
    H, W = img.shape[:2]
    rail = wobbly_path(rng, (rng.uniform(0.1, 0.9) * W, -30), (rng.uniform(0.1, 0.9) * W, H + 30), 80)
    polyline(img, rail, (40, 40, 40), 6)
    seg = np.cumsum(np.r_[0, np.linalg.norm(np.diff(rail, axis=0), axis=1)])
    for a in np.arange(0, seg[-1], 36):
        i0, i1 = np.searchsorted(seg, a), np.searchsorted(seg, a + 18)
        if i1 > i0 + 0:
            polyline(img, rail[i0:i1 + 1], (250, 250, 250), 3)


def map_grid(rng, img, labels, frame):
    H, W = img.shape[:2]
    step = int(rng.integers(280, 420))
    first_e, first_n = int(rng.integers(10, 80)), int(rng.integers(10, 80))
    for k, x in enumerate(range(frame + step // 3, W - frame, step)):
        cv2.line(img, (x, frame), (x, H - frame), MAP_GRID, 1, cv2.LINE_AA)
        for y in (frame // 2, H - frame // 2):
            labels.append(((x, y), "%02d" % (first_e + k), SANS, 22, (60, 60, 60), "mm"))
    for k, y in enumerate(range(H - frame - step // 3, frame, -step)):
        cv2.line(img, (frame, y), (W - frame, y), MAP_GRID, 1, cv2.LINE_AA)
        for x in (frame // 2, W - frame // 2):
            labels.append(((x, y), "%02d" % (first_n + k), SANS, 22, (60, 60, 60), "mm"))


def map_frame(img, frame):
    H, W = img.shape[:2]
    img[:frame] = img[-frame:] = (245, 248, 250)
    img[:, :frame] = img[:, -frame:] = (245, 248, 250)
    cv2.rectangle(img, (frame, frame), (W - frame, H - frame), (30, 30, 30), 3)
    for k in range(frame, W - frame, 60):  # the chequered border of printed sheet maps
        if (k // 60) % 2:
            cv2.rectangle(img, (k, frame - 8), (min(k + 60, W - frame), frame), (30, 30, 30), -1)
            cv2.rectangle(img, (k, H - frame), (min(k + 60, W - frame), H - frame + 8), (30, 30, 30), -1)
    for k in range(frame, H - frame, 60):
        if (k // 60) % 2:
            cv2.rectangle(img, (frame - 8, k), (frame, min(k + 60, H - frame)), (30, 30, 30), -1)
            cv2.rectangle(img, (W - frame, k), (W - frame + 8, min(k + 60, H - frame)), (30, 30, 30), -1)


def map_symbols(rng, img, labels, lakes, frame):
    H, W = img.shape[:2]
    for _ in range(int(W * H / 2e5)):
        x, y = int(rng.uniform(frame + 20, W - frame - 220)), int(rng.uniform(frame + 30, H - frame - 20))
        if lakes[y, x]:
            continue
        kind = rng.integers(3)
        if kind == 0:  # a summit and its height
            cv2.drawMarker(img, (x, y), (40, 70, 120), cv2.MARKER_TRIANGLE_UP, 16, 2, cv2.LINE_AA)
            labels.append(((x + 12, y - 4), str(rng.integers(120, 980)), SANS, 18, (40, 70, 120)))
        elif kind == 1:  # a church
            cv2.circle(img, (x, y), 6, (30, 30, 30), -1, cv2.LINE_AA)
            cv2.line(img, (x, y - 16), (x, y - 6), (30, 30, 30), 2)
            cv2.line(img, (x - 5, y - 12), (x + 5, y - 12), (30, 30, 30), 2)
        else:  # a farm or wood named in italics
            labels.append(((x, y), place_name(rng) + rng.choice([" Farm", " Wood", " Hill", " Moss"]),
                           SANS_OBLIQUE, 19, (50, 90, 50)))


def draw_labels(img, labels):
    pil, d = pil_draw(img)
    for lab in labels:
        (x, y), s, face, size, color = lab[:5]
        anchor = lab[5] if len(lab) > 5 else "ls"
        d.text((x, y), s, font=font(face, size), fill=tuple(int(c) for c in color), anchor=anchor,
               stroke_width=2 if anchor == "ls" else 0, stroke_fill=(235, 245, 250))
    return np.asarray(pil).copy()


def road_map(rng, W, H):
    img = to_u8(paper(rng, W, H, MAP_LAND, grain=1.5))
    frame = 70
    labels = []
    lakes = map_land_use(rng, img)
    map_contours(rng, img)
    map_rivers(rng, img, labels)
    towns, sizes = map_towns(rng, W, H)
    map_lanes(rng, img, towns)
    for t, s in zip(towns, sizes):
        map_town_streets(rng, img, t, s)
    map_railway(rng, img)
    map_roads(rng, img, towns, sizes, labels)
    for t, s in zip(towns, sizes):
        cv2.circle(img, tuple(np.int32(t)), 5 + 3 * int(s), (30, 30, 30), -1, cv2.LINE_AA)
        labels.append(((t[0] + 14, t[1] - 12), place_name(rng).upper() if s == 3 else place_name(rng),
                       SANS_BOLD if s > 1 else SANS, 22 + 8 * int(s), (20, 20, 20)))
    map_symbols(rng, img, labels, lakes, frame)
    map_frame(img, frame)
    map_grid(rng, img, labels, frame)
    img = draw_labels(img, labels)
    return printed(img, rng, 0.55, 1.5)
