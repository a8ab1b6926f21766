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
    angles = np.linspace(0, 2 * math.pi, 12, endpoint=False)
    reach = r * (1 + 0.3 * rng.normal(size=12))
    blob = np.column_stack([centre[0] + reach * np.cos(angles), centre[1] + reach * np.sin(angles)])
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


def draw_labels(img, labels, halo=None):
    """Text laid on a picture: each label ((x, y), text, face, size, colour[, anchor]); halo, a colour, rings
    each with it as maps do so names stay legible over roads."""
    pil, d = pil_draw(img)
    for lab in labels:
        (x, y), s, face, size, color = lab[:5]
        d.text((x, y), s, font=font(face, size), fill=tuple(int(c) for c in color),
               anchor=lab[5] if len(lab) > 5 else "ls", stroke_width=2 if halo else 0, stroke_fill=halo)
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
    img = draw_labels(img, labels, halo=(235, 245, 250))
    return printed(img, rng, 0.55, 1.5)


# ---------------------------------------------------------------- circuit schematics

class Refs:
    """Part references as a drawing office numbers them: per letter, rising, with gaps where parts were dropped."""

    def __init__(self, rng):
        self.rng, self.next = rng, {}

    def __call__(self, letter):
        n = self.next.get(letter, 1)
        self.next[letter] = n + 1 + int(self.rng.random() < 0.2)
        return "%s%d" % (letter, n)


RESISTOR_VALUES = "10 22 47 100 220 330 470 680 1k 1k5 2k2 3k3 4k7 6k8 10k 22k 47k 100k 220k 1M".split()
CAP_VALUES = "10p 22p 47p 100p 1n 4n7 10n 47n 100n 220n 1u 4u7 10u 47u 100u".split()
INDUCTOR_VALUES = "1uH 4u7H 10uH 47uH 100uH 1mH".split()


def local_frame(a, b):
    """Unit vector along a -> b, its normal, the middle and the length."""
    a, b = np.array(a, np.float64), np.array(b, np.float64)
    L = np.linalg.norm(b - a)
    d = (b - a) / L
    return d, np.array([-d[1], d[0]]), (a + b) / 2, L


def seg(img, p, q, color, width):
    cv2.line(img, tuple(np.int32(np.round(p))), tuple(np.int32(np.round(q))), color, width, cv2.LINE_AA)


def part_leads(img, a, b, body, color, width):
    """The wires from each node to a part's body, body pixels long in the middle."""
    d, _, m, _ = local_frame(a, b)
    seg(img, a, m - d * body / 2, color, width)
    seg(img, m + d * body / 2, b, color, width)


def resistor(img, a, b, color, width, zigzag):
    d, n, m, _ = local_frame(a, b)
    body = 64
    part_leads(img, a, b, body, color, width)
    if zigzag:
        start = m - d * body / 2
        teeth = [start + d * (k + 0.5) * body / 6 + n * 11 * (-1) ** k for k in range(6)]
        polyline(img, np.array([start] + teeth + [m + d * body / 2]), color, width)
    else:
        a, b = m - d * body / 2, m + d * body / 2
        polyline(img, np.array([a + n * 10, b + n * 10, b - n * 10, a - n * 10]), color, width, closed=True)


def capacitor(img, a, b, color, width, polarised):
    d, n, m, _ = local_frame(a, b)
    gap = 12
    part_leads(img, a, b, gap, color, width)
    for s in (-1, 1):
        seg(img, m + s * d * gap / 2 + n * 22, m + s * d * gap / 2 - n * 22, color, width + 1)
    if polarised:
        p = m - d * 20 + n * 26
        seg(img, p - d * 6, p + d * 6, color, width)
        seg(img, p - n * 6, p + n * 6, color, width)


def inductor(img, a, b, color, width):
    d, n, m, _ = local_frame(a, b)
    body = 72
    part_leads(img, a, b, body, color, width)
    for k in range(4):
        c = m - d * body / 2 + d * (k + 0.5) * body / 4
        t = np.linspace(0, math.pi, 16)
        arc = c[None] + np.outer(-np.cos(t), d) * body / 8 + np.outer(np.sin(t), n) * body / 8
        polyline(img, arc, color, width)


def diode(img, a, b, color, width):
    d, n, m, _ = local_frame(a, b)
    body = 34
    part_leads(img, a, b, body, color, width)
    tri = np.array([m - d * body / 2 + n * 17, m - d * body / 2 - n * 17, m + d * body / 2])
    polyline(img, tri, color, width, closed=True)
    seg(img, m + d * body / 2 + n * 17, m + d * body / 2 - n * 17, color, width + 1)


def ground(img, p, color, width):
    p = np.array(p, np.float64)
    seg(img, p, p + (0, 22), color, width)
    for k, half in enumerate((20, 13, 6)):
        seg(img, p + (-half, 22 + 7 * k), p + (half, 22 + 7 * k), color, width)


def supply(img, p, color, width, labels, name):
    p = np.array(p, np.float64)
    seg(img, p, p - (0, 24), color, width)
    seg(img, p + (-16, -24), p + (16, -24), color, width + 1)
    labels.append(((p[0], p[1] - 32), name, SANS_BOLD, 20, color, "ms"))


def schematic_grid(W, H, pitch, margin):
    xs = np.arange(margin, W - margin - 40, pitch)
    ys = np.arange(margin, H - margin - 260, pitch)  # the title block has the foot of the sheet
    return xs, ys


def schematic_edges(rng, xs, ys, busy):
    """Which neighbouring nodes are joined: horizontal and vertical edges, each kept with chance busy."""
    edges = []
    for j in range(len(ys)):
        for i in range(len(xs)):
            if i + 1 < len(xs) and rng.random() < busy:
                edges.append(((i, j), (i + 1, j)))
            if j + 1 < len(ys) and rng.random() < busy * 0.8:
                edges.append(((i, j), (i, j + 1)))
    return edges


def place_part(rng, img, a, b, refs, labels, style):
    color, width = style["ink"], style["width"]
    kind = rng.choice(["R", "R", "R", "C", "C", "L", "D"])
    _, n, m, _ = local_frame(a, b)
    if kind == "R":
        resistor(img, a, b, color, width, style["zigzag"])
        value = str(rng.choice(RESISTOR_VALUES))
    elif kind == "C":
        polar = rng.random() < 0.3
        capacitor(img, a, b, color, width, polar)
        value = str(rng.choice(CAP_VALUES)) + ("F" if rng.random() < 0.3 else "")
    elif kind == "L":
        inductor(img, a, b, color, width)
        value = str(rng.choice(INDUCTOR_VALUES))
    else:
        diode(img, a, b, color, width)
        value = str(rng.choice(["1N4148", "BAT54", "ZD5V1", "LED red", "SS14"]))
    across = abs(n[1]) > 0.5  # a part lying along a horizontal wire is named below it, an upright one beside it
    at = m + (0, 44) if across else m + (30, -2)
    anchor = "ms" if across else "ls"
    labels.append(((at[0], at[1] - 4), refs(str(kind)), SANS_BOLD, 20, color, anchor))
    labels.append(((at[0], at[1] + 20), value, SANS, 18, color, anchor))


def integrated_circuit(rng, img, x, y, pitch, refs, labels, style):
    """A chip drawn as a box with pins on both sides, numbered and named."""
    color, width = style["ink"], style["width"]
    pins = int(rng.integers(3, 6))
    w, h = int(pitch * 1.2), pins * 40 + 30
    cv2.rectangle(img, (x, y), (x + w, y + h), (250, 250, 250), -1)
    cv2.rectangle(img, (x, y), (x + w, y + h), color, width + 1, cv2.LINE_AA)
    names = "VCC GND IN+ IN- OUT SDA SCL EN FB SW CLK RST TX RX PA0 PA1 PB3 ADJ".split()
    number = 1
    for side in (0, 1):
        for k in range(pins):
            py = y + 35 + 40 * k
            px0, px1 = (x - 36, x) if side == 0 else (x + w, x + w + 36)
            seg(img, (px0, py), (px1, py), color, width)
            labels.append(((px0 + 4 if side == 0 else px1 - 4, py - 5), str(number), SANS, 14, color,
                           "ls" if side == 0 else "rs"))
            labels.append(((x + 6 if side == 0 else x + w - 6, py + 6), str(rng.choice(names)), SANS, 15, color,
                           "ls" if side == 0 else "rs"))
            number += 1
    labels.append(((x, y - 10), refs("U"), SANS_BOLD, 22, color))
    labels.append(((x, y + h + 24), "MX%d%02d" % (rng.integers(1, 9), rng.integers(0, 99)), SANS, 18, color))


def title_block(rng, img, labels, style, margin):
    H, W = img.shape[:2]
    color = style["ink"]
    x0, y0 = W - margin - 760, H - margin - 200
    cv2.rectangle(img, (x0, y0), (W - margin, H - margin), color, 3)
    for yy in (y0 + 70, y0 + 135):
        cv2.line(img, (x0, yy), (W - margin, yy), color, 2)
    cv2.line(img, (x0 + 380, y0 + 70), (x0 + 380, H - margin), color, 2)
    title = rng.choice(["POWER STAGE", "AUDIO PREAMP", "SENSOR FRONT END", "MOTOR DRIVER", "CHARGER", "LED DIMMER"])
    labels.append(((x0 + 20, y0 + 50), str(title), SANS_BOLD, 34, color))
    labels.append(((x0 + 20, y0 + 115), "DRAWN  %s %s" % (made_up_word(rng).upper()[:6], "%02d.%02d.%d" % (
        rng.integers(1, 29), rng.integers(1, 13), rng.integers(1988, 2024))), SANS, 20, color))
    labels.append(((x0 + 400, y0 + 115), "SHEET %d OF %d" % (rng.integers(1, 4), rng.integers(4, 9)), SANS, 20, color))
    drawing = "DWG No. %d-%04d" % (rng.integers(10, 99), rng.integers(0, 9999))
    labels.append(((x0 + 20, y0 + 180), drawing, SANS, 20, color))
    labels.append(((x0 + 400, y0 + 180), "REV %s" % rng.choice(list("ABCDEF")), SANS_BOLD, 24, color))


def sheet_border(img, labels, style, margin):
    H, W = img.shape[:2]
    color = style["ink"]
    cv2.rectangle(img, (margin, margin), (W - margin, H - margin), color, 3)
    cv2.rectangle(img, (margin // 2, margin // 2), (W - margin // 2, H - margin // 2), color, 2)
    zone = 400
    for k, x in enumerate(range(margin, W - margin, zone)):
        cv2.line(img, (x, margin // 2), (x, margin), color, 2)
        cv2.line(img, (x, H - margin), (x, H - margin // 2), color, 2)
        for y in (margin * 3 // 4, H - margin // 4):
            labels.append(((x + zone // 2, y), str(k + 1), SANS, 20, color, "mm"))
    for k, y in enumerate(range(margin, H - margin, zone)):
        cv2.line(img, (margin // 2, y), (margin, y), color, 2)
        cv2.line(img, (W - margin, y), (W - margin // 2, y), color, 2)
        for x in (margin * 3 // 4, W - margin // 4):
            labels.append(((x, y + zone // 2), chr(65 + k % 26), SANS, 20, color, "mm"))


def wire_end(rng, img, p, degree, labels, style):
    """A dot where three or more wires meet; a wire that ends goes to ground, a supply or a named net, or
    nowhere yet."""
    if degree >= 3:
        cv2.circle(img, p, 7, style["ink"], -1, cv2.LINE_AA)
    if degree != 1:
        return
    r = rng.random()
    if r < 0.3:
        ground(img, p, style["ink"], style["width"])
    elif r < 0.5:
        rail = str(rng.choice(["+5V", "+3V3", "VBAT", "+12V", "VREF"]))
        supply(img, p, style["ink"], style["width"], labels, rail)
    elif r < 0.7:
        net = str(rng.choice(["SDA", "SCL", "TX", "RX", "PWM", "SENSE", "EN"])) + str(rng.integers(0, 4))
        labels.append(((p[0] + 10, p[1] - 8), net, SANS, 18, style["ink"]))


def wire_grid(rng, img, xs, ys, chips, refs, labels, style):
    """Wires and parts between neighbouring nodes, the chips' room left clear; returns each node's wire count."""
    degree = {}
    under_chips = {(i + di, j + dj) for i, j in chips for di in (0, 1) for dj in (0, 1, 2)}
    for a, b in schematic_edges(rng, xs, ys, 0.62):
        if a in under_chips or b in under_chips:
            continue
        pa, pb = (xs[a[0]], ys[a[1]]), (xs[b[0]], ys[b[1]])
        degree[a], degree[b] = degree.get(a, 0) + 1, degree.get(b, 0) + 1
        if rng.random() < 0.45:
            place_part(rng, img, pa, pb, refs, labels, style)
        else:
            seg(img, pa, pb, style["ink"], style["width"])
    return degree


def schematic(rng, W, H):
    """A circuit drawn on a sheet with a zoned border and a title block: parts and wires on a grid, chips."""
    style = {"ink": [(30, 30, 30), (120, 40, 20), (40, 40, 150)][int(rng.integers(3))],
             "width": int(rng.integers(2, 4)), "zigzag": bool(rng.random() < 0.5)}
    img = to_u8(paper(rng, W, H, (246, 248, 248), grain=1.5))
    margin = 70
    pitch = int(rng.integers(170, 230))
    xs, ys = schematic_grid(W, H, pitch, margin + 60)
    refs, labels = Refs(rng), []
    chips = {(int(rng.integers(0, len(xs) - 1)), int(rng.integers(0, len(ys) - 1)))
             for _ in range(max(1, len(xs) * len(ys) // 30))}
    for (i, j), deg in wire_grid(rng, img, xs, ys, chips, refs, labels, style).items():
        wire_end(rng, img, (int(xs[i]), int(ys[j])), deg, labels, style)
    for i, j in chips:
        integrated_circuit(rng, img, int(xs[i]) + 36, int(ys[j]) - 20, pitch, refs, labels, style)
    sheet_border(img, labels, style, margin)
    title_block(rng, img, labels, style, margin)
    return printed(draw_labels(img, labels), rng, 0.5, 1.5)


# ---------------------------------------------------------------- playing cards

SUITS = {"S": ("\u2660", (20, 20, 20)), "H": ("\u2665", (40, 30, 200)), "D": ("\u2666", (40, 30, 200)),
         "C": ("\u2663", (20, 20, 20))}
RANKS = ["A", "2", "3", "4", "5", "6", "7", "8", "9", "10", "J", "Q", "K"]
_C, _L, _R = 0.5, 0.3, 0.7
PIPS = {  # where a rank's pips sit, as fractions of the card's inner face
    "2": [(_C, .18), (_C, .82)], "3": [(_C, .18), (_C, .5), (_C, .82)],
    "4": [(_L, .18), (_R, .18), (_L, .82), (_R, .82)],
    "5": [(_L, .18), (_R, .18), (_C, .5), (_L, .82), (_R, .82)],
    "6": [(_L, .18), (_R, .18), (_L, .5), (_R, .5), (_L, .82), (_R, .82)],
    "7": [(_L, .18), (_R, .18), (_C, .34), (_L, .5), (_R, .5), (_L, .82), (_R, .82)],
    "8": [(_L, .18), (_R, .18), (_C, .34), (_L, .5), (_R, .5), (_C, .66), (_L, .82), (_R, .82)],
    "9": [(_L, .18), (_R, .18), (_L, .39), (_R, .39), (_C, .5), (_L, .61), (_R, .61), (_L, .82), (_R, .82)],
    "10": [(_L, .18), (_R, .18), (_C, .29), (_L, .39), (_R, .39), (_L, .61), (_R, .61), (_C, .71), (_L, .82),
           (_R, .82)],
}


def glyph(ch, size, color, face=SANS, upside_down=False):
    """A character as an RGBA tile, turned round for the card's lower half as printers do."""
    f = font(face, size)
    box = f.getbbox(ch)
    tile = Image.new("RGBA", (box[2] - box[0] + 4, box[3] - box[1] + 4), color + (0,))
    ImageDraw.Draw(tile).text((2 - box[0], 2 - box[1]), ch, font=f, fill=color + (255,))
    return tile.rotate(180) if upside_down else tile


def paste_centred(card, tile, cx, cy):
    card.alpha_composite(tile, (int(cx - tile.width / 2), int(cy - tile.height / 2)))


def card_corners(card, rank, suit, cw, ch):
    sym, color = SUITS[suit]
    for upside in (False, True):
        idx = glyph(rank, cw * 0.16, color, SERIF_BOLD if rank in "JQKA" else SANS_BOLD, upside)
        pip = glyph(sym, cw * 0.12, color, SANS, upside)
        x, y = cw * 0.11, ch * 0.09
        if upside:
            x, y = cw - x, ch - y
        paste_centred(card, idx, x, y)
        paste_centred(card, pip, x, y + (ch * 0.1 if not upside else -ch * 0.1))


def card_pips(card, rank, suit, cw, ch):
    sym, color = SUITS[suit]
    if rank == "A":
        paste_centred(card, glyph(sym, cw * 0.55, color), cw / 2, ch / 2)
        return
    x0, y0, w, h = cw * 0.22, ch * 0.12, cw * 0.56, ch * 0.76
    for fx, fy in PIPS[rank]:
        paste_centred(card, glyph(sym, cw * 0.2, color, SANS, fy > 0.5), x0 + fx * w, y0 + fy * h)


def court_figure(rng, card, rank, suit, cw, ch):
    """A court card's framed face: robe bands, a crown, the letter large, mirrored top to bottom."""
    sym, color = SUITS[suit]
    half = Image.new("RGBA", (int(cw * 0.6), int(ch * 0.36)), (0, 0, 0, 0))
    d = ImageDraw.Draw(half)
    w, h = half.size
    palette = [(40, 160, 230), color, (160, 60, 30), (30, 120, 40)]
    for k in range(5):
        c = palette[int(rng.integers(len(palette)))]
        y = h * (0.45 + 0.11 * k)
        d.polygon([(w * 0.05, y), (w * 0.95, y - h * 0.12), (w * 0.95, y), (w * 0.05, y + h * 0.12)], fill=c + (255,))
    d.ellipse([w * 0.35, h * 0.12, w * 0.65, h * 0.45], fill=(190, 210, 245, 255), outline=(20, 20, 20, 255), width=2)
    crown = [(w * 0.33, h * 0.14), (w * 0.36, 0), (w * 0.43, h * 0.08), (w * 0.5, 0), (w * 0.57, h * 0.08),
             (w * 0.64, 0), (w * 0.67, h * 0.14)]
    d.polygon(crown, fill=(40, 190, 240, 255), outline=(20, 20, 20, 255))
    d.text((w * 0.12, h * 0.3), rank, font=font(SERIF_BOLD, h * 0.3), fill=color + (255,), anchor="mm")
    d.text((w * 0.88, h * 0.3), sym, font=font(SANS, h * 0.22), fill=color + (255,), anchor="mm")
    x0, y0 = int(cw * 0.2), int(ch * 0.14)
    card.alpha_composite(half, (x0, y0))
    card.alpha_composite(half.rotate(180), (x0, y0 + h))
    ImageDraw.Draw(card).rectangle([x0, y0, x0 + w, y0 + 2 * h], outline=color + (255,), width=3)


def card_face(rng, rank, suit, cw, ch):
    card = Image.new("RGBA", (cw, ch), (0, 0, 0, 0))
    d = ImageDraw.Draw(card)
    d.rounded_rectangle([0, 0, cw - 1, ch - 1], radius=int(cw * 0.07), fill=(246, 248, 250, 255),
                        outline=(150, 150, 150, 255), width=2)
    card_corners(card, rank, suit, cw, ch)
    if rank in "JQK":
        court_figure(rng, card, rank, suit, cw, ch)
    else:
        card_pips(card, rank, suit, cw, ch)
    return np.asarray(card)


def lay_flat(table, face, cx, cy, deg):
    """Lays a card or a print (RGBA) on the table turned deg about its centre, with a soft shadow beneath."""
    ch, cw = face.shape[:2]
    H, W = table.shape[:2]
    r = int(math.hypot(cw, ch) / 2) + 20
    x0, y0 = max(0, int(cx) - r), max(0, int(cy) - r)
    x1, y1 = min(W, int(cx) + r), min(H, int(cy) + r)
    M = cv2.getRotationMatrix2D((cw / 2, ch / 2), deg, 1.0)
    M[:, 2] += (cx - cw / 2 - x0, cy - ch / 2 - y0)
    rgba = cv2.warpAffine(face, M, (x1 - x0, y1 - y0), flags=cv2.INTER_LINEAR, borderMode=cv2.BORDER_CONSTANT)
    a = rgba[..., 3].astype(np.float32) / 255
    shadow = cv2.GaussianBlur(np.roll(a, (6, 5), (0, 1)), (0, 0), 5)[..., None]
    part = table[y0:y1, x0:x1]
    part *= 1 - 0.45 * shadow
    part[:] = part * (1 - a[..., None]) + rgba[..., :3].astype(np.float32) * a[..., None]


def felt(rng, W, H):
    base = np.array([(60, 110, 40), (40, 60, 130), (50, 40, 110)][int(rng.integers(3))], np.float32)
    img = np.empty((H, W, 3), np.float32)
    img[:] = base
    img *= (1 + 0.08 * smooth_field(rng, W, H, 300))[..., None]
    img += cv2.GaussianBlur(rng.normal(0, 9, (H, W)).astype(np.float32), (0, 0), 1.0)[..., None]
    return img


def card_table(rng, W, H):
    """20 to 30 different cards laid out in rows on a cloth, each a little askew."""
    want = int(rng.integers(22, 29))
    cols = int(np.clip(round(math.sqrt(want * W * 1.4 / H)), 3, 9))
    rows = max(2, int(round(want / cols)))
    while cols * rows > 30:
        rows -= 1
    while cols * rows < 20:
        rows += 1
    cell_w, cell_h = W / cols, H / rows
    cw = int(min(cell_w * 0.86, cell_h * 0.86 / 1.4))
    ch = int(cw * 1.4)
    deck = [(r, s) for s in SUITS for r in RANKS]
    picks = rng.choice(len(deck), rows * cols, replace=False)
    table = felt(rng, W, H)
    for k, p in enumerate(picks):
        r, c = divmod(k, cols)
        cx = (c + 0.5) * cell_w + rng.uniform(-0.05, 0.05) * cell_w
        cy = (r + 0.5) * cell_h + rng.uniform(-0.05, 0.05) * cell_h
        lay_flat(table, card_face(rng, *deck[p], cw, ch), cx, cy, rng.uniform(-5, 5))
    return to_u8(table + rng.normal(0, 1.5, table.shape[:2]).astype(np.float32)[..., None])


# ---------------------------------------------------------------- sheet music with lyrics

SHARP_STEPS, FLAT_STEPS = (8, 5, 9, 6, 3, 7, 4), (4, 7, 3, 6, 2, 5, 1)  # above the bottom line, in half spaces
RHYTHMS = {4: [(1, 1, 1, 1), (2, 1, 1), (1, 1, 2), (.5, .5, 1, 2), (1, .5, .5, 1, 1), (4,), (2, 2), (3, 1),
               (.5, .5, .5, .5, 2), (1, 1, .5, .5, 1)],
           3: [(1, 1, 1), (2, 1), (3,), (.5, .5, 1, 1), (1, .5, .5, 1), (1, 2)]}


class Staff:
    """One five-line staff: where its half-space steps lie, and its ink."""

    def __init__(self, img, x0, x1, top, d, ink):
        self.img, self.x0, self.x1, self.top, self.d, self.ink = img, x0, x1, top, d, ink

    def y(self, step):
        return self.top + 4 * self.d - step * self.d / 2

    def lines(self):
        for k in range(5):
            y = int(round(self.top + k * self.d))
            cv2.line(self.img, (self.x0, y), (self.x1, y), self.ink, 2, cv2.LINE_AA)


def treble_clef(staff, x):
    """A G clef: a spiral round the G line, a stroke to above the staff and down through it, a hooked foot."""
    d, gy = staff.d, staff.y(2)
    t = np.linspace(0, 2.3 * math.pi, 60)
    r = d * (0.25 + 0.95 * t / (2.3 * math.pi))
    spiral = np.column_stack([x + r * np.cos(-t + math.pi / 2), gy + 0.1 * d - r * np.sin(-t + math.pi / 2)])
    top = np.array([[x + 0.9 * d, gy - 1.2 * d], [x + 0.8 * d, gy - 3.2 * d], [x + 0.3 * d, gy - 4.6 * d],
                    [x - 0.2 * d, gy - 3.8 * d], [x - 0.1 * d, gy - 2.4 * d], [x + 0.2 * d, gy + 2.2 * d],
                    [x - 0.3 * d, gy + 2.7 * d]])
    polyline(staff.img, spiral, staff.ink, max(2, d / 6))
    polyline(staff.img, np.vstack([spiral[-1:], top]), staff.ink, max(2, d / 6))
    cv2.circle(staff.img, (int(x - 0.4 * d), int(gy + 2.4 * d)), int(0.35 * d), staff.ink, -1, cv2.LINE_AA)


def note_head(staff, x, step, hollow):
    d = staff.d
    centre = (int(round(x * 16)), int(round(staff.y(step) * 16)))
    axes = (int(0.66 * d * 16), int(0.46 * d * 16))
    cv2.ellipse(staff.img, centre, axes, -22, 0, 360, staff.ink, -1 if not hollow else max(2, int(d / 7)),
                cv2.LINE_AA, shift=4)
    for ledger in range(-2, step - 1, -2) if step <= -2 else range(10, step + 1, 2):
        y = int(round(staff.y(ledger)))
        cv2.line(staff.img, (int(x - d), y), (int(x + d), y), staff.ink, 2, cv2.LINE_AA)


def draw_stem(staff, x, step, up, end_y):
    sx = x + 0.6 * staff.d if up else x - 0.6 * staff.d
    cv2.line(staff.img, (int(sx), int(staff.y(step))), (int(sx), int(end_y)), staff.ink, 2, cv2.LINE_AA)
    return sx


def draw_note(staff, x, step, beats):
    note_head(staff, x, step, beats >= 2)
    if beats >= 4:
        return
    up = step < 4
    end_y = staff.y(step) + (-3.4 if up else 3.4) * staff.d
    sx = draw_stem(staff, x, step, up, end_y)
    if beats in (3, 1.5):
        cv2.circle(staff.img, (int(x + 1.1 * staff.d), int(staff.y(step) - 0.2 * staff.d)), max(2, int(staff.d / 6)),
                   staff.ink, -1, cv2.LINE_AA)
    if beats == 0.5:
        tip = np.array([[sx, end_y], [sx + 0.9 * staff.d, end_y + (1.6 if up else -1.6) * staff.d]])
        polyline(staff.img, tip, staff.ink, max(2, staff.d / 5))


def beamed_pair(staff, x1, s1, x2, s2):
    """Two quavers on one beam: stems one way, chosen by where the pair sits, the beam a little sloped."""
    d = staff.d
    up = (s1 + s2) / 2 < 4
    for x, s in ((x1, s1), (x2, s2)):
        note_head(staff, x, s, False)
    reach = (min if up else max)(staff.y(s1), staff.y(s2)) + (-3.2 if up else 3.2) * d
    slope = float(np.clip((staff.y(s2) - staff.y(s1)) * 0.3, -d, d))
    y1, y2 = reach - slope / 2, reach + slope / 2
    a = (draw_stem(staff, x1, s1, up, y1), y1)
    b = (draw_stem(staff, x2, s2, up, y2), y2)
    h = 0.45 * d if up else -0.45 * d
    fill_poly(staff.img, np.array([[a[0], a[1]], [b[0], b[1]], [b[0], b[1] + h], [a[0], a[1] + h]]), staff.ink)


def key_and_time(staff, x, key, beats, labels):
    """The key's sharps or flats, and on the first line the time; returns where the notes may begin."""
    d = staff.d
    count, sharps = key
    for k in range(count):
        step = (SHARP_STEPS if sharps else FLAT_STEPS)[k]
        sign = "\u266f" if sharps else "\u266d"
        labels.append(((x + k * 0.9 * d, staff.y(step)), sign, SANS, 2.6 * d, staff.ink, "mm"))
    x += count * 0.9 * d + 1.2 * d
    if beats:
        for digit, step in ((beats, 6), (4, 2)):
            labels.append(((x, staff.y(step)), str(digit), SERIF_BOLD, 2.3 * d, staff.ink, "mm"))
        x += 1.6 * d
    return x


def melody_step(rng, step):
    return int(np.clip(step + rng.choice([-2, -1, -1, 0, 1, 1, 2, 3, -3]), -3, 11))


def lyric_words(rng):
    """Syllables for the notes: words of one to three syllables, each told whether it ends its word."""
    while True:
        n = int(rng.choice([1, 1, 2, 2, 3]))
        for k in range(n):
            yield str(rng.choice(SYLLABLES)), k == n - 1


def compose_line(rng, beats, room, unit, step):
    """Bars of notes (each a list of (beats, step) or a beamed pair) until the line is full, with their width."""
    bars, width = [], 0.0
    while True:
        pattern = RHYTHMS[beats][int(rng.integers(len(RHYTHMS[beats])))]
        bar, k = [], 0
        while k < len(pattern):
            if pattern[k] == .5 and k + 1 < len(pattern) and pattern[k + 1] == .5:
                s2 = melody_step(rng, step)
                bar.append(("pair", step, s2))
                step, k = melody_step(rng, s2), k + 2
            else:
                bar.append((pattern[k], step))
                step, k = melody_step(rng, step), k + 1
        w = sum(unit * 1.6 if n[0] == "pair" else unit * max(1.0, n[0] * 0.9) for n in bar) + 0.5 * unit
        if bars and width + w > room:
            return bars, width, step
        bars.append(bar)
        width += w


def music_line(rng, staff, beats, key, lyrics, labels, first, step):
    """One staff: clef, key, the time on the first line, bars spread to fill the width, a syllable a note."""
    d = staff.d
    treble_clef(staff, staff.x0 + 1.6 * d)
    x = key_and_time(staff, staff.x0 + 3.4 * d, key, beats if first else None, labels)
    unit = d * rng.uniform(2.6, 3.4)
    bars, width, step = compose_line(rng, beats, staff.x1 - x - unit, unit, step)
    stretch = (staff.x1 - x - 0.8 * unit) / width
    sung = []
    x += 0.8 * unit
    for bar in bars:
        for n in bar:
            if n[0] == "pair":
                beamed_pair(staff, x, n[1], x + 0.8 * unit * stretch, n[2])
                sung += [x, x + 0.8 * unit * stretch]
                x += 1.6 * unit * stretch
            else:
                draw_note(staff, x, n[1], n[0])
                sung.append(x)
                x += unit * max(1.0, n[0] * 0.9) * stretch
        bar_x = int(staff.x1 if bar is bars[-1] else x)
        cv2.line(staff.img, (bar_x, int(staff.top)), (bar_x, int(staff.top + 4 * d)), staff.ink, 2, cv2.LINE_AA)
        x += 0.5 * unit * stretch
    staff.lines()
    words_under(labels, lyrics, sung, staff.y(-4) + 1.4 * d, d, staff.ink)
    return step, len(bars)


def words_under(labels, lyrics, xs, y, d, ink):
    """A syllable under each note, a hyphen halfway to the next where a word goes on."""
    for k, x in enumerate(xs):
        text, ends = next(lyrics)
        labels.append(((x, y), text, SERIF, 1.5 * d, ink, "ms"))
        if not ends and k + 1 < len(xs):
            labels.append((((x + xs[k + 1]) / 2, y - 0.3 * d), "-", SERIF, 1.5 * d, ink, "ms"))


def music_heading(rng, labels, W, margin, ink):
    title = " ".join(made_up_word(rng).capitalize() for _ in range(int(rng.integers(1, 4))))
    labels.append(((W / 2, margin + 60), title, SERIF_BOLD, 64, ink, "ms"))
    labels.append(((W - margin, margin + 130), "Words and music by " + place_name(rng) + " " + place_name(rng),
                   SERIF_ITALIC, 26, ink, "rs"))
    tempo = str(rng.choice(["Andante", "Moderato", "Allegretto", "Gently", "With spirit"]))
    labels.append(((margin, margin + 130), tempo, SERIF_BOLD, 28, ink, "ls"))


def sheet_music(rng, W, H):
    """A song sheet: staves of one melody with its words under them."""
    ink = (25, 25, 30)
    img = to_u8(paper(rng, W, H, (222, 238, 244), grain=2.0))
    margin = int(rng.integers(90, 140))
    d = float(rng.uniform(13, 19))
    beats = int(rng.choice([3, 4]))
    key = (int(rng.integers(0, 4)), bool(rng.random() < 0.5))
    labels = []
    music_heading(rng, labels, W, margin, ink)
    lyrics = lyric_words(rng)
    top, first, number, step = margin + 200, True, 1, int(rng.integers(1, 8))
    while top + 8 * d < H - margin:
        staff = Staff(img, margin, W - margin, top, d, ink)
        labels.append(((margin, top - 1.2 * d), str(number), SERIF_ITALIC, 1.3 * d, ink, "ls"))
        step, bars = music_line(rng, staff, beats, key, lyrics, labels, first, step)
        first, number = False, number + bars
        top += d * rng.uniform(9.5, 11)
    labels.append(((W / 2, H - margin / 2), "\u00a9 %d %s Music" % (rng.integers(1950, 2020), place_name(rng)),
                   SERIF, 20, ink, "ms"))
    return printed(draw_labels(img, labels), rng, 0.5, 1.5)


# ---------------------------------------------------------------- receipts

def desk(rng, W, H):
    """A wooden desk top: long grain along the width, a few knots of darker wood."""
    base = np.array([(70, 110, 150), (60, 80, 110), (110, 120, 125)][int(rng.integers(3))], np.float32)
    y = np.arange(H, dtype=np.float32)[:, None]
    warp = 40 * smooth_field(rng, W, H, 250)
    grain = np.sin((y + warp) / rng.uniform(5, 9)) * 0.5 + 0.5 * smooth_field(rng, W, H, 30)
    img = np.empty((H, W, 3), np.float32)
    img[:] = base
    img *= (1 + 0.12 * grain + 0.08 * smooth_field(rng, W, H, 200))[..., None]
    return img


def receipt_header(rng, cols):
    """The shop's name, address and the sale's time, a line at a time: (text, bold and large)."""
    shop = str(rng.choice(["FRESHWAY", "CORNER MARKET", "GREENLEAF FOODS", "DAILY SAVER", "HARBOUR STORES"]))
    when = "%02d/%02d/%d  %02d:%02d" % (rng.integers(1, 29), rng.integers(1, 13), rng.integers(2015, 2026),
                                       rng.integers(7, 22), rng.integers(0, 60))
    address = ["%d %s Street" % (rng.integers(1, 300), place_name(rng)),
               "%s %02d%03d" % (place_name(rng), rng.integers(10, 99), rng.integers(0, 999)),
               "Tel %03d %04d %04d" % (rng.integers(0, 999), rng.integers(0, 9999), rng.integers(0, 9999)),
               "VAT No %d %04d %02d" % (rng.integers(100, 999), rng.integers(0, 9999), rng.integers(0, 99))]
    return [(shop, True), ("", False)] + [(t.center(cols), False) for t in address] + [
        ("-" * cols, False), (when.ljust(cols - 9) + "TILL %02d" % rng.integers(1, 20), False),
        ("CASHIER: " + made_up_word(rng).upper(), False), ("-" * cols, False)]


def receipt_items(rng, cols, rows):
    """About rows lines of things bought, some by the several, some with a saving; and their total."""
    lines, total = [], 0.0
    while len(lines) < rows:
        name, qty = str(rng.choice(GROCERIES)), int(rng.choice([1, 1, 1, 2, 3]))
        price = float(rng.integers(29, 899)) / 100
        lines.append((name.ljust(cols - 10) + ("%.2f" % (qty * price)).rjust(8) + " A", False))
        if qty > 1:
            lines.append(("  %d x %.2f" % (qty, price), False))
        total += qty * price
        if rng.random() < 0.08:
            off = round(price * 0.2, 2)
            lines.append(("  SAVING".ljust(cols - 10) + ("-%.2f" % off).rjust(8), False))
            total -= off
    return lines, total


def receipt_totals(rng, cols, total, count):
    return [("-" * cols, False), (("%d ITEMS" % count).ljust(cols - 10) + ("%.2f" % total).rjust(10), False),
            ("TOTAL".ljust(cols // 2 - 8) + ("%.2f" % total).rjust(8), True),
            ("CARD".ljust(cols - 10) + ("%.2f" % total).rjust(10), False),
            ("************%04d  CONTACTLESS" % rng.integers(0, 9999), False),
            ("AUTH CODE %06d" % rng.integers(0, 999999), False), ("", False),
            ("VAT  RATE   NET     VAT", False),
            ("A    20%%   %7.2f %7.2f" % (total / 1.2, total - total / 1.2), False), ("-" * cols, False)]


def receipt_footer(rng, cols):
    promo = [sentence(rng, 6)[:cols] for _ in range(int(rng.integers(2, 5)))]
    return [("", False), ("THANK YOU FOR SHOPPING WITH US".center(cols), False),
            ("Keep your receipt for returns".center(cols), False), ("", False)] + [(t, False) for t in promo]


def barcode(d, x, y, w, h, rng, ink):
    """A strip of bars of one to four modules, as shop receipts end with."""
    widths = rng.integers(1, 5, 80)
    module = w / widths.sum()
    bx = x
    for k, bw in enumerate(widths):
        if k % 2 == 0:
            d.rectangle([int(bx), y, int(bx + bw * module) - 1, y + h], fill=ink)
        bx += bw * module


def receipt_paper(rng, W, H, x0, x1, y0, y1):
    """The slip itself, a little warm, shaded where it curls up at its long edges."""
    img = desk(rng, W, H)
    xs = np.arange(W, dtype=np.float32)
    rel = np.clip((xs - x0) / (x1 - x0), 0, 1)
    curl = 1 - 0.06 * (np.abs(rel - 0.5) * 2) ** 3
    slip = np.array((238, 244, 246), np.float32) * curl[None, :, None]
    ys = np.arange(H)
    torn = y1 - (6 * np.abs(((xs - x0) / 14) % 2 - 1)).astype(int)
    inside = (xs[None, :] >= x0) & (xs[None, :] < x1) & (ys[:, None] >= y0) & (ys[:, None] < torn[None, :])
    shadow = cv2.GaussianBlur(inside.astype(np.float32), (0, 0), 6)
    img *= (1 - 0.35 * np.roll(shadow, (5, 4), (0, 1)))[..., None]
    img = np.where(inside[..., None], np.broadcast_to(slip, img.shape), img)
    return img, inside


def receipt_text(d, lines, x0, x1, y, size, step, ink):
    """Draws lines from y down; a bold line is the shop's name or the total, set large and centred."""
    lx = x0 + (x1 - x0) * 0.05
    for text, large in lines:
        if large:
            d.text(((x0 + x1) / 2, y), text.strip(), font=font(MONO_BOLD, size * 1.7), fill=ink, anchor="mt")
            y += step * 1.9
        else:
            d.text((lx, y), text, font=font(MONO, size), fill=ink, anchor="lt")
            y += step
    return y


def receipt(rng, W, H):
    """A long till receipt on a desk: a shop's header, items and prices, totals and a barcode, torn off below."""
    side = int(W * rng.uniform(0.1, 0.18))
    x0, x1, y0, y1 = side, W - side, int(rng.uniform(30, 90)), H - int(rng.uniform(30, 90))
    img, inside = receipt_paper(rng, W, H, x0, x1, y0, y1)
    cols = 40
    size = (x1 - x0) * 0.9 / cols / 0.602
    step = size * 1.3
    ink = (50, 50, 55)
    head, foot = receipt_header(rng, cols), receipt_footer(rng, cols)
    rows = int((y1 - y0) / step) - len(head) - len(foot) - 22
    items, total = receipt_items(rng, cols, rows)
    pil, d = pil_draw(to_u8(img))
    lines = head + items + receipt_totals(rng, cols, total, len(items))
    y = receipt_text(d, lines, x0, x1, y0 + 2 * step, size, step, ink)
    barcode(d, int(x0 + (x1 - x0) * 0.15), int(y + step), int((x1 - x0) * 0.7), int(step * 3), rng, ink)
    y += step * 4.6
    d.text(((x0 + x1) / 2, y), " ".join("%04d" % rng.integers(0, 9999) for _ in range(4)), font=font(MONO, size),
           fill=ink, anchor="mt")
    receipt_text(d, foot, x0, x1, y + step, size, step, ink)
    out = np.asarray(pil).astype(np.float32)
    fade = np.clip(1 + 0.25 * smooth_field(rng, W, H, 180), 0.5, 1.2)  # thermal print comes out unevenly dark
    tone = np.array((238, 244, 246), np.float32)
    out = np.where(inside[..., None], tone - (tone - out) * fade[..., None], out)
    return printed(out, rng, 0.6, 1.8)


# ---------------------------------------------------------------- star fields

def splat(layer, xs, ys, values):
    """Adds each star's light to the four pixels round its true position, so it sits between pixels."""
    H, W = layer.shape[:2]
    x0, y0 = np.floor(xs).astype(int), np.floor(ys).astype(int)
    fx, fy = xs - x0, ys - y0
    for dx, dy, w in ((0, 0, (1 - fx) * (1 - fy)), (1, 0, fx * (1 - fy)), (0, 1, (1 - fx) * fy), (1, 1, fx * fy)):
        xi, yi = np.clip(x0 + dx, 0, W - 1), np.clip(y0 + dy, 0, H - 1)
        np.add.at(layer, (yi, xi), values * w[:, None])


def sky_band(rng, W, H):
    """Where the Milky Way runs: a broad band at a slant, its light patchy, crossed by dark dust lanes."""
    ang = rng.uniform(0, math.pi)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    across = (xx - W / 2) * -math.sin(ang) + (yy - H / 2) * math.cos(ang) + rng.uniform(-0.2, 0.2) * min(W, H)
    width = rng.uniform(0.18, 0.3) * min(W, H)
    across += 0.15 * width * smooth_field(rng, W, H, 300)
    band = np.exp(-0.5 * (across / width) ** 2)
    clouds = np.clip(0.6 + 0.5 * fractal_field(rng, W, H, (260, 90, 30, 10), 0.6), 0, None)
    dust = np.clip(fractal_field(rng, W, H, (180, 60, 20), 0.55) - 0.3, 0, None)
    return band, band * clouds / (1 + 2.5 * dust)


def nebula(rng, W, H):
    """A glowing cloud somewhere off the band, reddish, with a brighter heart."""
    cx, cy = rng.uniform(0.2, 0.8) * W, rng.uniform(0.2, 0.8) * H
    r = rng.uniform(0.08, 0.16) * min(W, H)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    blob = np.exp(-(((xx - cx) ** 2 + (yy - cy) ** 2) / (2 * r * r)))
    wisps = np.clip(0.7 + 0.6 * fractal_field(rng, W, H, (int(r / 2) + 1, int(r / 6) + 1, 8), 0.6), 0, None)
    return cv2.GaussianBlur(blob * wisps, (0, 0), 3)  # gas has no hard edges


def star_colours(rng, n):
    """From hot blue-white to cool orange, most near white."""
    t = np.clip(rng.normal(0.5, 0.22, n), 0, 1)[:, None]
    blue, orange = np.array([1.0, 0.9, 0.8]), np.array([0.6, 0.8, 1.0])
    return (1 - t) * blue + t * orange


def stars(rng, W, H, band):
    """Many stars, faint ones by far the most, thicker where the band is."""
    n = int(W * H / rng.uniform(140, 240))
    xs, ys = rng.uniform(0, W - 1, n), rng.uniform(0, H - 1, n)
    keep = rng.random(n) < 0.35 + 0.65 * band[ys.astype(int), xs.astype(int)]
    xs, ys = xs[keep], ys[keep]
    flux = np.minimum(16.0 * rng.random(len(xs)) ** -1.1, 60000)  # a power law: faint stars by far the most
    light = np.zeros((H, W, 3), np.float32)
    for lo, hi, sigma in ((0, 60, 0.7), (60, 1500, 1.0), (1500, 1e9, 1.6)):
        pick = (flux >= lo) & (flux < hi)
        layer = np.zeros((H, W, 3), np.float32)
        splat(layer, xs[pick], ys[pick], flux[pick, None] * star_colours(rng, int(pick.sum())))
        light += cv2.GaussianBlur(layer, (0, 0), sigma)
    halo = np.zeros((H, W, 3), np.float32)
    for k in np.argsort(-flux)[:int(rng.integers(4, 12))]:  # the brightest bloom and show the telescope's spikes
        L = int(14 + 14 * math.log1p(flux[k] / 1000))
        for dx, dy in ((1, 0), (0, 1)):
            cv2.line(light, (int(xs[k] - dx * L), int(ys[k] - dy * L)), (int(xs[k] + dx * L), int(ys[k] + dy * L)),
                     (70, 70, 70), 1, cv2.LINE_AA)
        cv2.circle(halo, (int(xs[k]), int(ys[k])), int(1 + L / 12), (700, 700, 700), -1, cv2.LINE_AA)
    light += cv2.GaussianBlur(halo, (0, 0), 3)
    return light


def star_field(rng, W, H):
    """A photograph of the night sky: dark, glowing a little low down, a band of the Milky Way, many stars."""
    sky = np.empty((H, W, 3), np.float32)
    sky[:] = (14, 8, 6)
    glow = (np.arange(H, dtype=np.float32) / H) ** 3 * rng.uniform(10, 25)
    sky += glow[:, None, None] * np.array([0.6, 0.8, 1.0], np.float32)
    band, milky = sky_band(rng, W, H)
    sky += milky[..., None] * np.array([40, 48, 56], np.float32) * rng.uniform(0.7, 1.2)
    if rng.random() < 0.7:
        sky += nebula(rng, W, H)[..., None] * np.array([45, 30, 120], np.float32)
    sky += stars(rng, W, H, band)
    sky += rng.normal(0, 2.5, sky.shape).astype(np.float32)
    return to_u8(sky)


# ---------------------------------------------------------------- wallpaper whose motif repeats far apart

def leaf(mask, base, tip, width, value=1.0):
    base, tip = np.array(base, np.float64), np.array(tip, np.float64)
    d = tip - base
    n = np.array([-d[1], d[0]]) / max(1e-6, np.linalg.norm(d))
    t = np.linspace(0, 1, 24)
    bulge = np.sin(math.pi * t) ** 0.8 * width / 2
    side1 = base + np.outer(t, d) + np.outer(bulge, n)
    side2 = base + np.outer(t, d) - np.outer(bulge, n)
    fill_poly(mask, np.vstack([side1, side2[::-1]]), value)


def scroll(mask, centre, radius, start, turns, thickness, value=1.0):
    """A curling stroke that thins as it winds in, as damask scrolls do."""
    t = np.linspace(0, 1, 80)
    ang = start + 2 * math.pi * turns * t
    r = radius * (1 - 0.75 * t)
    pts = np.column_stack([centre[0] + r * np.cos(ang), centre[1] + r * np.sin(ang)])
    for k in range(len(pts) - 1):
        w = max(1, int(thickness * (1 - 0.7 * t[k])))
        cv2.line(mask, tuple(np.int32(pts[k])), tuple(np.int32(pts[k + 1])), value, w, cv2.LINE_AA)


def bloom(mask, centre, radius, petals, value=1.0):
    for k in range(petals):
        a = math.pi * k / (petals - 1) - math.pi  # the upper half; the mirror makes it whole
        tip = (centre[0] + radius * math.cos(a), centre[1] + radius * math.sin(a))
        leaf(mask, centre, tip, radius * 0.55, value)
    cv2.circle(mask, tuple(np.int32(centre)), int(radius * 0.28), value, -1, cv2.LINE_AA)


def damask_half(rng, pw, ph, gap):
    """The left half of a symmetric motif: a stem up the middle, leaves, scrolls and a flower head."""
    body, detail = np.zeros((ph, pw), np.float32), np.zeros((ph, pw), np.float32)
    cx, top, bottom = pw / 2, gap + 0.06 * ph, ph - gap - 0.04 * ph
    left = gap + 0.02 * pw
    stem = wobbly_path(rng, (cx, bottom), (cx, top + 0.25 * ph), 0)
    polyline(body, stem, 1.0, max(4, pw * 0.025))
    for k in range(int(rng.integers(4, 7))):
        y = bottom - (k + 0.3) * (bottom - top - 0.3 * ph) / 6
        reach = (cx - left) * rng.uniform(0.75, 0.98)
        tip = (cx - reach, y - rng.uniform(0.02, 0.12) * ph)
        leaf(body, (cx, y), tip, rng.uniform(0.06, 0.11) * ph)
        leaf(detail, (cx - 6, y - 2), tip, rng.uniform(0.01, 0.02) * ph)
    leaf(body, (cx, bottom - 0.05 * ph), (left, bottom), 0.07 * ph)  # the base leaves reach the corners
    leaf(body, (cx - 0.1 * pw, top + 0.3 * ph), (left + 0.02 * pw, top), 0.06 * ph)
    for _ in range(int(rng.integers(2, 4))):
        c = (rng.uniform(left + 0.08 * pw, cx - 0.12 * pw), rng.uniform(top + 0.1 * ph, bottom - 0.1 * ph))
        scroll(body, c, rng.uniform(0.05, 0.09) * pw, rng.uniform(0, 2 * math.pi), rng.uniform(1.0, 1.6), pw * 0.018)
    bloom(body, (cx, top + 0.2 * ph), min(pw, ph) * rng.uniform(0.16, 0.22), int(rng.integers(4, 7)))
    bloom(detail, (cx, top + 0.2 * ph), min(pw, ph) * 0.07, 4)
    for _ in range(int(rng.integers(6, 12))):  # berries
        p = (rng.uniform(left + 0.04 * pw, cx - 0.05 * pw), rng.uniform(top, bottom))
        cv2.circle(body, tuple(np.int32(p)), int(pw * rng.uniform(0.008, 0.015)), 1.0, -1, cv2.LINE_AA)
    body[:, int(cx) + 1:] = 0
    detail[:, int(cx) + 1:] = 0
    return body, detail


def damask_tile(rng, pw, ph, gap, colours):
    body, detail = damask_half(rng, pw, ph, gap)
    body, detail = np.maximum(body, body[:, ::-1]), np.maximum(detail, detail[:, ::-1])
    inner = np.zeros_like(body)
    inner[gap:ph - gap, gap:pw - gap] = 1  # the plain margin round each copy
    body *= inner
    ground, motif, vein = (np.array(c, np.float32) for c in colours)
    tile = ground + body[..., None] * (motif - ground)
    return tile + (detail * body)[..., None] * (vein - tile)


WALLPAPER_COLOURS = [((200, 222, 232), (70, 110, 150), (160, 200, 220)),   # cream, brown motif
                     ((40, 30, 110), (70, 160, 200), (120, 210, 240)),      # deep red, gold
                     ((110, 90, 40), (200, 200, 190), (140, 120, 70)),      # teal, silver
                     ((220, 225, 225), (120, 120, 120), (190, 190, 190))]   # white, grey


def tile_wall(tile, W, H, half_drop):
    ph, pw = tile.shape[:2]
    if half_drop:
        tile = np.concatenate([tile, np.roll(tile, ph // 2, axis=0)], axis=1)
    reps = (H // ph + 2, W // tile.shape[1] + 2, 1)
    return np.tile(tile, reps)[:H, :W].copy()


def selvedge(rng, img, along_top, band):
    """The roll's printed edge: batch and roll numbers, the repeat, metre marks and colour registration
    squares, none of it repeating with the motif."""
    H, W = img.shape[:2]
    length = W if along_top else H
    strip = np.full((band, length, 3), (228, 234, 236), np.float32)
    pil, d = pil_draw(to_u8(strip))
    ink = (60, 60, 60)
    x = int(rng.integers(20, 200))
    while x < length - 200:
        k = rng.integers(4)
        if k == 0:
            d.text((x, band * 0.55), "BATCH %d  ROLL %02d" % (rng.integers(1000, 9999), rng.integers(1, 60)),
                   font=font(SANS, band * 0.3), fill=ink, anchor="lm")
        elif k == 1:
            d.text((x, band * 0.55), "%d cm" % (x // 40), font=font(SANS_BOLD, band * 0.3), fill=ink, anchor="lm")
        elif k == 2:
            for j, c in enumerate(((40, 40, 200), (200, 120, 30), (40, 200, 220), (30, 30, 30))):
                d.rectangle([x + j * band * 0.35, band * 0.35, x + j * band * 0.35 + band * 0.28, band * 0.63], fill=c)
        else:
            d.text((x, band * 0.55), "\u2192 MATCH %s" % rng.choice(["STRAIGHT", "OFFSET", "FREE"]),
                   font=font(SANS, band * 0.28), fill=ink, anchor="lm")
        x += int(rng.integers(250, 700))
    strip = np.asarray(pil)
    if along_top:
        img[:band] = strip
        img[H - band:] = strip[::-1, ::-1]
    else:
        img[:, :band] = np.rot90(strip, 1)
        img[:, W - band:] = np.rot90(strip, -1)


def pencil_notes(rng, img):
    """What a decorator pencils on a sample: a few measurements and ticks, and a faint tea stain."""
    H, W = img.shape[:2]
    stain_at = (rng.uniform(0.2, 0.8) * W, rng.uniform(0.2, 0.8) * H)
    yy, xx = np.mgrid[0:H, 0:W].astype(np.float32)
    r = rng.uniform(80, 160)
    ring = np.exp(-((np.hypot(xx - stain_at[0], yy - stain_at[1]) - r) / 10) ** 2)
    img *= (1 - 0.18 * ring * np.clip(1 + 0.5 * smooth_field(rng, W, H, 40), 0, 2))[..., None]
    mask = np.zeros((H, W), np.float32)
    for _ in range(int(rng.integers(5, 9))):
        x, y = rng.uniform(0.05, 0.85) * W, rng.uniform(0.05, 0.95) * H
        hand_text(rng, mask, x, y, str(rng.choice(["cut", "%d cm" % rng.integers(40, 300), "match", "top",
                                                   "kitchen", "x2", "ok"])), 34)
    ink(img, mask, (80, 80, 85), 0.75)


def repeating_wallpaper(rng, W, H, pw, ph, half_drop, edge):
    """A wallpaper whose motif repeats exactly every pw pixels across and ph down, a little plain between
    copies (half_drop: each other column dropped by half a repeat); edge: 'top' or 'side' for the roll's
    printed edge, or 'pencil' for a sample with notes on it."""
    colours = WALLPAPER_COLOURS[int(rng.integers(len(WALLPAPER_COLOURS)))]
    tile = damask_tile(rng, pw, ph, int(rng.integers(10, 26)), colours)
    img = tile_wall(tile, W, H, half_drop)
    if edge in ("top", "side"):
        selvedge(rng, img, edge == "top", int(rng.integers(130, 170)))
    else:
        pencil_notes(rng, img)
    return printed(img, rng, 0.5, 1.2)


# ---------------------------------------------------------------- handwriting

HAND_FACES = (SANS_OBLIQUE, "DejaVuSansCondensed-Oblique.ttf", SERIF_ITALIC)


def hand_text(rng, mask, x, y, text, size, face=None):
    """Words written by hand: letters of a slanted face, each wobbling in size, height and turn, the whole
    line drifting; drawn into mask (0..1) at baseline (x, y)."""
    face = face or HAND_FACES[int(rng.integers(len(HAND_FACES)))]
    H, W = mask.shape
    drift = rng.uniform(-0.06, 0.06)
    for ch in text:
        s = size * rng.uniform(0.93, 1.07)
        f = font(face, s)
        if ch == " ":
            x += s * 0.4
            continue
        box = f.getbbox(ch, anchor="ls")  # measured from the baseline, so letters of any size stand on one line
        cw, chh = box[2] - box[0] + 8, box[3] - box[1] + 8
        tile = Image.new("L", (int(cw), int(chh)), 0)
        ImageDraw.Draw(tile).text((4 - box[0], 4 - box[1]), ch, font=f, fill=255, anchor="ls")
        tile = tile.rotate(rng.uniform(-6, 6), resample=Image.BILINEAR)
        a = np.asarray(tile, np.float32) / 255
        ty, tx = int(y + box[1] - 4 + rng.normal(0, s * 0.03)), int(x + box[0] - 4)
        y0, x0 = max(0, ty), max(0, tx)
        y1, x1 = min(H, ty + a.shape[0]), min(W, tx + a.shape[1])
        if y1 > y0 and x1 > x0:
            mask[y0:y1, x0:x1] = np.maximum(mask[y0:y1, x0:x1], a[y0 - ty:y1 - ty, x0 - tx:x1 - tx])
        x += f.getlength(ch) * rng.uniform(0.85, 1.0)
        y += f.getlength(ch) * drift
    return x


# ---------------------------------------------------------------- graph paper with pencil

PHRASES = ["y = 3x + 2", "x\u00b2 - 4 = 0", "A = \u03c0r\u00b2", "f(x) = sin x", "slope = 1/2", "check this!",
           "see p. 42", "area = 12 cm\u00b2", "max at x = 3", "t = 4.5 s", "v = d / t", "ok", "question 3",
           "wrong?", "scale 1:50", "door", "window", "kitchen 3.2 m", "n = 24", "mean = 7.1", "= 0.25",
           "draw again", "roots: 2, -2", "period 2\u03c0", "h = 1.8 m"]


def pencil_line(rng, mask, p0, p1, width=2.0, wiggle=1.5):
    polyline(mask, wobbly_path(rng, p0, p1, wiggle, knot_gap=60), 1.0, width)


def pencil_axes(rng, mask, x, y, w, h):
    """Two ruled axes with ticks and numbers, a curve drawn freehand through them and a few plotted points."""
    ox, oy = x + 0.12 * w, y + 0.85 * h
    pencil_line(rng, mask, (ox, oy), (x + w, oy), 2, 0.8)
    pencil_line(rng, mask, (ox, oy), (ox, y), 2, 0.8)
    for tip, barbs in (((x + w, oy), ((-14, -7), (-14, 7))), ((ox, y), ((-7, 14), (7, 14)))):
        for bx, by in barbs:
            pencil_line(rng, mask, tip, (tip[0] + bx, tip[1] + by), 2, 0)
    step = w / 8
    for k in range(1, 7):
        tx = ox + k * step
        pencil_line(rng, mask, (tx, oy - 6), (tx, oy + 6), 1.5, 0)
        hand_text(rng, mask, tx - 6, oy + 34, str(k), 22)
    kind = rng.integers(3)
    t = np.linspace(0, 1, 60)
    xs = ox + t * 0.8 * w
    if kind == 0:
        ys = oy - 0.45 * h - 0.3 * h * np.sin(t * rng.uniform(4, 9))
    elif kind == 1:
        ys = oy - 0.7 * h * (1 - ((t - 0.5) * 2) ** 2)
    else:
        ys = oy - 0.7 * h * (1 - np.exp(-t * 4))
    ys += rng.normal(0, 1.2, len(t))
    polyline(mask, np.column_stack([xs, ys]), 0.9, 2.5)
    for k in range(0, 60, 9):
        px, py = xs[k] + rng.normal(0, 4), ys[k] + rng.normal(0, 6)
        pencil_line(rng, mask, (px - 7, py - 7), (px + 7, py + 7), 2, 0)
        pencil_line(rng, mask, (px - 7, py + 7), (px + 7, py - 7), 2, 0)


def pencil_sketch(rng, mask, x, y, w, h):
    """A small figure: a triangle with its sides named, or a circle with its radius, or a room plan."""
    kind = rng.integers(3)
    if kind == 0:
        pts = [(x + rng.uniform(0, 0.3) * w, y + 0.85 * h), (x + 0.9 * w, y + 0.85 * h),
               (x + rng.uniform(0.3, 0.8) * w, y + 0.15 * h)]
        for a, b in zip(pts, pts[1:] + pts[:1]):
            pencil_line(rng, mask, a, b)
        for p, name in zip(pts, "ABC"):
            hand_text(rng, mask, p[0] - 12, p[1] + (36 if p[1] > y + h / 2 else -14), name, 30)
    elif kind == 1:
        c, r = (x + w / 2, y + h / 2), 0.38 * min(w, h)
        t = np.linspace(0, 2 * math.pi * 1.03, 90)
        ring = np.column_stack([c[0] + r * np.cos(t), c[1] + r * np.sin(t)])
        polyline(mask, ring + rng.normal(0, 1.0, ring.shape), 1.0, 2)
        pencil_line(rng, mask, c, (c[0] + r, c[1]))
        hand_text(rng, mask, c[0] + r * 0.3, c[1] - 10, "r = %d" % rng.integers(2, 9), 26)
    else:
        x0, y0, x1, y1 = x + 0.1 * w, y + 0.15 * h, x + 0.9 * w, y + 0.85 * h
        for a, b in (((x0, y0), (x1, y0)), ((x1, y0), (x1, y1)), ((x1, y1), (x0, y1)), ((x0, y1), (x0, y0))):
            pencil_line(rng, mask, a, b, 2.5, 0.6)
        hand_text(rng, mask, (x0 + x1) / 2 - 40, y0 - 12, "%.1f m" % rng.uniform(2, 6), 26)
        hand_text(rng, mask, x0 + 20, (y0 + y1) / 2, str(rng.choice(["bed", "desk", "table", "shed"])), 30)


def pencil_words(rng, mask, x, y, w, h):
    yy = y + 40
    for _ in range(int(rng.integers(1, 4))):
        hand_text(rng, mask, x + rng.uniform(0, 0.2) * w, yy, str(rng.choice(PHRASES)), rng.uniform(28, 40))
        yy += rng.uniform(55, 80)


def graph_grid(rng, W, H):
    """The printed grid: fine lines every millimetre, heavier every fifth or tenth, in one faint colour."""
    mask = np.zeros((H, W), np.float32)
    s = float(rng.uniform(9, 13))
    every = int(rng.choice([5, 10]))
    x0, y0 = int(rng.uniform(20, 50)), int(rng.uniform(20, 50))
    for k, x in enumerate(np.arange(x0, W - 20, s)):
        mask[y0:H - 20, int(round(x))] = 0.5 if k % every == 0 else 0.22
    for k, y in enumerate(np.arange(y0, H - 20, s)):
        row = mask[int(round(y)), x0:W - 20]
        mask[int(round(y)), x0:W - 20] = np.maximum(row, 0.5 if k % every == 0 else 0.22)
    return mask


def graph_pencil(rng, W, H):
    """Graph paper worked on in pencil: plots, figures and notes spread over the sheet, a smudge or two."""
    img = paper(rng, W, H, (244, 247, 248), grain=2.0)
    colour = [(150, 190, 120), (220, 160, 110), (120, 160, 230)][int(rng.integers(3))]
    ink(img, cv2.GaussianBlur(graph_grid(rng, W, H), (0, 0), 0.5), colour, 0.8)
    mask = np.zeros((H, W), np.float32)
    cell = int(rng.uniform(420, 560))
    for cy in range(0, H - cell // 3, cell):
        for cx in range(0, W - cell // 3, cell):
            x, y = cx + rng.uniform(0.05, 0.2) * cell, cy + rng.uniform(0.05, 0.2) * cell
            w, h = cell * rng.uniform(0.6, 0.8), cell * rng.uniform(0.6, 0.8)
            [pencil_axes, pencil_sketch, pencil_words, pencil_words][int(rng.integers(4))](rng, mask, x, y, w, h)
    tooth = np.clip(0.65 + 0.5 * rng.random((H, W)).astype(np.float32), 0, 1)  # graphite catches on the paper's tooth
    ink(img, mask * tooth, (70, 70, 78), rng.uniform(0.6, 0.8))
    for _ in range(int(rng.integers(1, 4))):  # rubbed-out marks
        smudge = np.zeros((H, W), np.float32)
        where = (int(rng.uniform(0, W)), int(rng.uniform(0, H)))
        size = (int(rng.uniform(40, 120)), int(rng.uniform(20, 50)))
        cv2.ellipse(smudge, where, size, rng.uniform(0, 180), 0, 360, 1.0, -1)
        ink(img, cv2.GaussianBlur(smudge, (0, 0), 15), (150, 150, 155), 0.12)
    return printed(img, rng, 0.5, 1.2)


# ---------------------------------------------------------------- smooth abstracts

def soft_abstract(rng, W, H):
    """A print of soft colour: a slanted wash between two colours with large blurred blobs floating on it.
    Drawn at a quarter size and enlarged: nothing in it is sharper than that."""
    w, h = W // 4 + 1, H // 4 + 1
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    ang = rng.uniform(0, 2 * math.pi)
    along = xx * math.cos(ang) + yy * math.sin(ang)
    t = (along - along.min()) / max(1e-6, along.max() - along.min())
    c0, c1 = rng.uniform(40, 230, 3), rng.uniform(40, 230, 3)
    img = c0 + t[..., None] * (c1 - c0)
    for _ in range(int(rng.integers(6, 13))):
        cx, cy = rng.uniform(-0.1, 1.1) * w, rng.uniform(-0.1, 1.1) * h
        sx, sy = rng.uniform(0.06, 0.3) * w, rng.uniform(0.05, 0.25) * h
        rot = rng.uniform(0, math.pi)
        u = (xx - cx) * math.cos(rot) + (yy - cy) * math.sin(rot)
        v = -(xx - cx) * math.sin(rot) + (yy - cy) * math.cos(rot)
        blob = np.exp(-0.5 * ((u / sx) ** 2 + (v / sy) ** 2))
        img += blob[..., None] * (rng.uniform(30, 240, 3) - img) * rng.uniform(0.4, 0.85)
    img = cv2.resize(img.astype(np.float32), (W, H), interpolation=cv2.INTER_CUBIC)
    return printed(img, rng, 0, 1.0)


# ---------------------------------------------------------------- a lake with a thin horizon

SKIES = [((235, 200, 150), (210, 215, 235), (150, 190, 245)),   # blue above, pale, warm at the horizon
         ((120, 70, 50), (150, 120, 170), (110, 170, 250)),    # dusk
         ((200, 170, 140), (215, 205, 200), (200, 210, 225))]  # overcast


def sky_gradient(rng, W, Hs, colours):
    t = (np.arange(Hs, dtype=np.float32) / max(1, Hs - 1))[:, None, None]
    top, mid, low = (np.array(c, np.float32) for c in colours)
    col = np.where(t < 0.6, top + (mid - top) * (t / 0.6), mid + (low - mid) * ((t - 0.6) / 0.4))
    sky = np.broadcast_to(col, (Hs, W, 3)).copy()
    clouds = np.clip(fractal_field(rng, W, Hs, (400, 150, 50), 0.5), 0, None)
    sky += clouds[..., None] * rng.uniform(4, 10) * (1 - 0.5 * t)
    return sky


def treeline(rng, W, depth):
    """The far shore's height above the water at each column: low hills with rows of trees on them."""
    x = np.arange(W, dtype=np.float32)
    hills = depth * 0.5 * (1 + smooth_field(rng, W, 1, 400)[0]) * rng.uniform(0.6, 1.0)
    trees = np.zeros(W, np.float32)
    pos = 0.0
    while pos < W:
        w = rng.uniform(4, 14)
        h = rng.uniform(0.3, 1.0) * depth * 0.6
        trees = np.maximum(trees, h * np.clip(1 - np.abs(x - pos) / w, 0, None))
        pos += rng.uniform(2, 12)
    gaps = smooth_field(rng, W, 1, 150)[0] > 0.9  # open fields where the trees stop
    return np.clip(hills + np.where(gaps, 0, trees), 2, None)


def lake(rng, W, H):
    """Smooth sky and still water meeting at one thin line of far shore and trees, its reflection below."""
    horizon = int(H * rng.uniform(0.4, 0.6))
    colours = SKIES[int(rng.integers(len(SKIES)))]
    sky = sky_gradient(rng, W, H, colours)
    shore = treeline(rng, W, rng.uniform(14, 36))
    yy = np.arange(H, dtype=np.float32)[:, None]
    land = (yy > horizon - shore[None, :]) & (yy <= horizon)
    dark = np.array([40, 52, 45], np.float32) * rng.uniform(0.7, 1.3)
    img = np.where(land[..., None], dark, sky)
    below = H - horizon - 1
    mirror = img[horizon - np.arange(1, below + 1)]  # the water mirrors sky and shore, darker and bluer
    ripple = cv2.GaussianBlur(rng.normal(0, 1, (below, W)).astype(np.float32), (0, 0), sigmaX=40, sigmaY=1.5)
    shift = np.clip((ripple * 6).astype(int) + np.arange(W)[None, :], 0, W - 1)
    mirror = np.take_along_axis(mirror, shift[..., None].repeat(3, 2), axis=1)
    mirror = cv2.GaussianBlur(mirror, (0, 0), sigmaX=2, sigmaY=1.2)
    img[horizon + 1:] = mirror * 0.78 + np.array([20, 10, 0], np.float32)
    img += 1.5 * smooth_field(rng, W, H, 60)[..., None]
    return printed(img, rng, 0.4, 1.0)


# ---------------------------------------------------------------- a family album page

def vertical_gradient(h, w, top, bottom):
    t = np.linspace(0, 1, h, dtype=np.float32)[:, None, None]
    top, bottom = np.array(top, np.float32), np.array(bottom, np.float32)
    return np.broadcast_to(top + t * (bottom - top), (h, w, 3)).copy()


def ridge(rng, w, base, amplitude, scale):
    return base - amplitude * (0.5 + 0.5 * smooth_field(rng, w, 1, scale)[0])


def fill_below(img, profile, colour):
    h, w = img.shape[:2]
    below = np.arange(h)[:, None] >= profile[None, :]
    img[below] = colour


def scene_mountains(rng, w, h):
    img = vertical_gradient(h, w, (230, 170, 110), (235, 220, 200))
    for k, depth in enumerate(np.linspace(0.35, 0.75, 4)):
        haze = 1 - k / 4
        colour = np.array([150, 140, 120]) * haze + np.array([60, 110, 70]) * (1 - haze)
        fill_below(img, ridge(rng, w, depth * h, 0.25 * h, int(w / rng.uniform(2, 5)) + 1), colour)
    img += 12 * smooth_field(rng, w, h, 8)[..., None] * (np.arange(h) > 0.7 * h)[:, None, None]
    return img


def scene_beach(rng, w, h):
    img = vertical_gradient(h, w, (220, 160, 90), (240, 215, 190))
    sea, sand = int(h * rng.uniform(0.4, 0.55)), int(h * rng.uniform(0.65, 0.8))
    img[sea:sand] = vertical_gradient(sand - sea, w, (150, 110, 40), (170, 150, 80))
    for y in range(sea + 10, sand, 14):
        cv2.line(img, (0, y), (w, y + int(rng.integers(-3, 4))), (210, 200, 180), 1, cv2.LINE_AA)
    img[sand:] = vertical_gradient(h - sand, w, (150, 200, 225), (120, 170, 200))
    cx = int(rng.uniform(0.2, 0.8) * w)
    cv2.ellipse(img, (cx, sand + 10), (int(0.12 * w), int(0.08 * h)), 0, 180, 360, (60, 60, 220), -1, cv2.LINE_AA)
    cv2.line(img, (cx, sand + 10), (cx, sand + int(0.15 * h)), (60, 60, 60), 3)
    for _ in range(int(rng.integers(1, 4))):
        person(img, rng, int(rng.uniform(0.1, 0.9) * w), sand + int(0.12 * h), 0.12 * h)
    return img


def scene_house(rng, w, h):
    img = vertical_gradient(h, w, (225, 180, 120), (240, 225, 210))
    ground = int(h * rng.uniform(0.6, 0.75))
    img[ground:] = vertical_gradient(h - ground, w, (70, 150, 90), (50, 120, 70))
    x0, x1 = int(w * rng.uniform(0.15, 0.35)), int(w * rng.uniform(0.6, 0.8))
    top = int(ground - 0.3 * h)
    wall = tuple(float(c) for c in rng.uniform(120, 230, 3))
    cv2.rectangle(img, (x0, top), (x1, ground), wall, -1)
    fill_poly(img, np.array([[x0 - 15, top], [x1 + 15, top], [(x0 + x1) / 2, top - 0.2 * h]]), (40, 50, 140))
    for fx in np.linspace(x0 + 0.15 * (x1 - x0), x1 - 0.3 * (x1 - x0), 2):
        corner, far = (int(fx), int(top + 0.06 * h)), (int(fx + 0.08 * w), int(top + 0.14 * h))
        cv2.rectangle(img, corner, far, (200, 170, 120), -1)
        cv2.rectangle(img, corner, far, (250, 250, 250), 2)
    door = ((int(x1 - 0.12 * (x1 - x0)), int(ground - 0.15 * h)), (int(x1 - 0.03 * (x1 - x0)), ground))
    cv2.rectangle(img, door[0], door[1], (40, 60, 90), -1)
    tx = int(w * rng.choice([0.08, 0.9]))
    cv2.rectangle(img, (tx - 6, ground - int(0.2 * h)), (tx + 6, ground), (40, 60, 90), -1)
    cv2.circle(img, (tx, ground - int(0.3 * h)), int(0.14 * h), (50, 120, 60), -1, cv2.LINE_AA)
    return img


def person(img, rng, x, feet, height):
    """A figure as a snapshot shows one far off: legs, coat, a head."""
    coat = tuple(float(c) for c in rng.uniform(30, 220, 3))
    cv2.line(img, (x - 4, int(feet)), (x - 3, int(feet - height * 0.45)), (60, 50, 50), max(2, int(height / 14)))
    cv2.line(img, (x + 4, int(feet)), (x + 3, int(feet - height * 0.45)), (60, 50, 50), max(2, int(height / 14)))
    body = (max(3, int(height * 0.14)), max(4, int(height * 0.2)))
    cv2.ellipse(img, (x, int(feet - height * 0.62)), body, 0, 0, 360, coat, -1, cv2.LINE_AA)
    cv2.circle(img, (x, int(feet - height * 0.9)), max(3, int(height * 0.09)), (150, 180, 225), -1, cv2.LINE_AA)


def scene_portrait(rng, w, h):
    img = vertical_gradient(h, w, tuple(rng.uniform(60, 200, 3)), tuple(rng.uniform(60, 200, 3)))
    img += 20 * smooth_field(rng, w, h, max(4, w // 6))[..., None]
    for k in range(int(rng.integers(1, 4))):
        cx = int(w * (k + 1) / 4 + rng.uniform(-0.05, 0.05) * w)
        s = rng.uniform(0.8, 1.1)
        shoulders = (int(0.16 * w * s), int(0.3 * h * s))
        cv2.ellipse(img, (cx, int(h * 0.95)), shoulders, 0, 0, 360, tuple(rng.uniform(20, 200, 3)), -1, cv2.LINE_AA)
        head = (cx, int(h * (0.55 - 0.05 * s)))
        cv2.ellipse(img, head, (int(0.075 * w * s), int(0.12 * h * s)), 0, 0, 360, (140, 170, 215), -1, cv2.LINE_AA)
        hair = tuple(rng.uniform(10, 90, 3))
        cv2.ellipse(img, (head[0], head[1] - int(0.06 * h * s)), (int(0.08 * w * s), int(0.08 * h * s)), 0, 180, 360,
                    hair, -1, cv2.LINE_AA)
        for ex in (-1, 1):
            cv2.circle(img, (head[0] + ex * int(0.028 * w * s), head[1]), max(1, int(0.008 * w)), (40, 40, 40), -1)
        mouth = (head[0], head[1] + int(0.05 * h * s))
        cv2.ellipse(img, mouth, (int(0.025 * w * s), int(0.015 * h * s)), 0, 0, 180, (60, 60, 150), 2)
    return img


def scene_party(rng, w, h):
    img = vertical_gradient(h, w, (180, 200, 215), (150, 170, 190))
    table = int(h * 0.6)
    img[table:] = vertical_gradient(h - table, w, (60, 90, 140), (40, 60, 100))
    cx = w // 2 + int(rng.uniform(-0.1, 0.1) * w)
    cv2.rectangle(img, (cx - int(0.2 * w), int(table - 0.18 * h)), (cx + int(0.2 * w), table + 10), (200, 220, 245), -1)
    ribbon = ((cx - int(0.2 * w), int(table - 0.12 * h)), (cx + int(0.2 * w), int(table - 0.09 * h)))
    cv2.rectangle(img, ribbon[0], ribbon[1], (150, 80, 200), -1)
    for k in range(int(rng.integers(3, 9))):
        x = cx - int(0.17 * w) + k * int(0.34 * w / 8)
        cv2.rectangle(img, (x, int(table - 0.28 * h)), (x + 5, int(table - 0.18 * h)), (220, 200, 120), -1)
        cv2.circle(img, (x + 2, int(table - 0.3 * h)), 5, (80, 200, 255), -1, cv2.LINE_AA)
    for _ in range(int(rng.integers(3, 7))):
        p = (int(rng.uniform(0.05, 0.95) * w), int(rng.uniform(0.05, 0.35) * h))
        cv2.ellipse(img, p, (int(0.05 * w), int(0.065 * w)), 0, 0, 360, tuple(rng.uniform(30, 250, 3)), -1, cv2.LINE_AA)
        string_end = (p[0] + int(rng.integers(-20, 20)), int(table - 0.2 * h))
        cv2.line(img, (p[0], p[1] + int(0.065 * w)), string_end, (90, 90, 90), 1, cv2.LINE_AA)
    return img


SCENES = (scene_mountains, scene_beach, scene_house, scene_portrait, scene_party)


def snapshot(rng, w, h):
    """A print from a family camera: a scene, its colours gone warm or faded, darker at the corners, grainy,
    a white border round it."""
    scene = SCENES[int(rng.integers(len(SCENES)))](rng, w, h).astype(np.float32)
    cast = np.array([rng.uniform(0.8, 1.0), rng.uniform(0.9, 1.05), rng.uniform(1.0, 1.15)], np.float32)
    scene = scene * cast + rng.uniform(0, 25)
    scene += 7 * fractal_field(rng, w, h, (40, 12, 4), 0.7)[..., None]  # leaves, sand, cloth: no scene is flat
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    vignette = 1 - 0.35 * (((xx - w / 2) / w) ** 2 + ((yy - h / 2) / h) ** 2) * 2
    scene = cv2.GaussianBlur(scene * vignette[..., None], (0, 0), 0.9) + rng.normal(0, 5, (h, w, 1)).astype(np.float32)
    border = int(0.05 * min(w, h))
    out = np.full((h + 2 * border, w + 2 * border, 4), 255, np.uint8)
    out[..., :3] = (236, 242, 244)
    out[border:border + h, border:border + w, :3] = to_u8(scene)
    return out


def album_page(rng, W, H):
    """A page of a family album: snapshots in rows on dark or cream card, held by corners, captioned by hand."""
    dark = rng.random() < 0.6
    tone = (28, 30, 32) if dark else (200, 222, 230)
    page = paper(rng, W, H, tone, grain=3.0, shade=3.0)
    cols = max(2, int(round(W / 900)))
    rows = max(2, int(round(H / 800)))
    cw, ch = W / cols, H / rows
    captions = np.zeros((H, W), np.float32)
    for r in range(rows):
        for c in range(cols):
            landscape = rng.random() < 0.65
            scale = rng.uniform(0.8, 0.9)
            pw = int((cw * scale) if landscape else (ch * scale * 0.68))
            ph = int(min(pw * (0.7 if landscape else 1.4), ch * 0.78))
            photo = snapshot(rng, pw, ph)
            cx, cy = (c + 0.5) * cw + rng.uniform(-0.03, 0.03) * cw, r * ch + 0.44 * ch
            deg = rng.uniform(-3, 3)
            lay_flat(page, photo, cx, cy, deg)
            photo_corners(page, photo.shape[1], photo.shape[0], cx, cy, deg, dark)
            hand_text(rng, captions, cx - 0.3 * pw, cy + photo.shape[0] / 2 + 50, caption(rng), 36)
    ink(page, captions, (235, 235, 235) if dark else (120, 50, 20), 0.85)
    return printed(page, rng, 0.4, 1.2)


def caption(rng):
    return "%s %d" % (rng.choice(["Summer", "Grandma's", "Easter", "Lake trip", "Birthday", "Our house", "Beach",
                                  "Uncle Jo", "Xmas", "Picnic", "First day"]), rng.integers(1962, 1999))


def photo_corners(page, w, h, cx, cy, deg, dark):
    """Paper corners that hold a print at each of its corners."""
    colour = (40, 40, 40) if not dark else (60, 160, 200)
    a = math.radians(-deg)
    R = np.array([[math.cos(a), -math.sin(a)], [math.sin(a), math.cos(a)]])
    s = 0.09 * min(w, h)
    for sx, sy in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
        corner = np.array([sx * w / 2, sy * h / 2])
        tri = np.array([corner, corner - (sx * 2 * s, 0), corner - (0, sy * 2 * s)]) + np.array([sx * 4, sy * 4])
        fill_poly(page, tri @ R.T + (cx, cy), colour)


# ---------------------------------------------------------------- a newspaper page with a crossword

class Column:
    """A run of text down one column: words set justified, a line at a time."""

    def __init__(self, d, x0, x1, face, size, ink):
        self.d, self.x0, self.x1, self.ink = d, x0, x1, ink
        self.font, self.size = font(face, size), size
        self.space = self.font.getlength(" ")

    def line(self, words, y, last=False):
        widths = [self.font.getlength(w) for w in words]
        gap = self.space if last or len(words) < 2 else (self.x1 - self.x0 - sum(widths)) / (len(words) - 1)
        x = self.x0
        for w, wd in zip(words, widths):
            self.d.text((x, y), w, font=self.font, fill=self.ink, anchor="ls")
            x += wd + gap

    def words_that_fit(self, words):
        take, width = 1, self.font.getlength(words[0])
        while take < len(words) and width + self.space + self.font.getlength(words[take]) < self.x1 - self.x0:
            width += self.space + self.font.getlength(words[take])
            take += 1
        return take

    def fill(self, rng, y0, y1, lead):
        """Paragraphs from y0 to y1, each ending short and the next indented, a subhead now and then."""
        y, words = y0 + self.size, []
        while y < y1:
            if rng.random() < 0.03 and not words:
                self.d.text((self.x0, y + 6), sentence(rng, 3).capitalize(), font=font(SERIF_BOLD, self.size * 1.25),
                            fill=self.ink, anchor="ls")
                y += lead * 1.8
                continue
            if not words:
                words = (["  "] + sentence(rng, int(rng.integers(25, 90))).split())
                words[1] = words[1].capitalize()
                words[-1] += "."
            take = self.words_that_fit(words)
            self.line(words[:take], y, last=take == len(words))
            words = words[take:]
            y += lead


def halftone(grey, cell, angle=45):
    """A photograph as newsprint prints it: a screen of dots, larger where the picture is darker."""
    h, w = grey.shape
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float32)
    a = math.radians(angle)
    u = (xx * math.cos(a) + yy * math.sin(a)) / cell
    v = (-xx * math.sin(a) + yy * math.cos(a)) / cell
    du, dv = u - np.round(u), v - np.round(v)
    dist = np.sqrt(du * du + dv * dv)
    dark = 1 - cv2.GaussianBlur(grey, (0, 0), cell / 2) / 255
    return (dist < np.sqrt(np.clip(dark, 0, 1) / math.pi) * 1.05).astype(np.float32)


def crossword(rng, d, x0, y0, n, c, pencil):
    """An n x n crossword, black squares set symmetric, its numbers printed, some answers pencilled in."""
    black = rng.random((n, n)) < 0.17
    black |= black[::-1, ::-1]
    number = 1
    for r in range(n):
        for k in range(n):
            x, y = x0 + k * c, y0 + r * c
            if black[r, k]:
                d.rectangle([x, y, x + c, y + c], fill=(25, 25, 25))
                continue
            d.rectangle([x, y, x + c, y + c], outline=(25, 25, 25), width=2)
            starts = (k == 0 or black[r, k - 1]) and k + 1 < n and not black[r, k + 1] or \
                     (r == 0 or black[r - 1, k]) and r + 1 < n and not black[r + 1, k]
            if starts:
                d.text((x + 3, y + 2), str(number), font=font(SANS, c * 0.28), fill=(25, 25, 25))
                number += 1
            if rng.random() < 0.35:
                hand_text(rng, pencil, x + c * 0.3, y + c * 0.85, chr(65 + int(rng.integers(26))), c * 0.6)
    return number - 1


def clues(rng, col, y, y1, count, lead):
    for title in ("ACROSS", "DOWN"):
        col.d.text((col.x0, y), title, font=font(SANS_BOLD, col.size * 1.1), fill=col.ink, anchor="ls")
        y += lead * 1.4
        for k in range(1, count + 1, int(rng.integers(2, 4))):
            if y > y1:
                return
            text = "%d %s (%d)" % (k, sentence(rng, int(rng.integers(2, 5))).capitalize(), rng.integers(3, 11))
            col.d.text((col.x0, y), text, font=col.font, fill=col.ink, anchor="ls")
            y += lead


def headline(rng, d, W, margin, ink_col):
    """A headline across the page, as large as fits; returns where the columns begin."""
    head = sentence(rng, int(rng.integers(4, 7))).upper()
    size = min(96, (W - 2 * margin) / max(1, font(SERIF_BOLD, 100).getlength(head)) * 100)
    d.text((margin, margin + size), head, font=font(SERIF_BOLD, size), fill=ink_col, anchor="ls")
    top = int(margin + size * 1.5)
    d.line([margin, top - 12, W - margin, top - 12], fill=ink_col, width=3)
    return top


def news_photo(rng, w, h):
    """A snapshot screened for newsprint: dots 5 to 7 px apart."""
    scene = SCENES[int(rng.integers(len(SCENES)))](rng, w, h)
    grey = cv2.cvtColor(to_u8(scene), cv2.COLOR_BGR2GRAY).astype(np.float32)
    return halftone(grey, float(rng.uniform(5, 7)))


def print_dots(out, dots, box, ink_col):
    x0, y0, x1, y1 = box
    part = out[y0:y1, x0:x1]
    part -= dots[:y1 - y0, :x1 - x0, None] * (part - np.array(ink_col, np.float32))


def newspaper_page(rng, W, H):
    """A page of a local paper: a headline across it, columns of justified text, a halftone photograph over
    the first two, a crossword at the foot of the last two with its clues beside it, part done in pencil."""
    margin, gutter, ink_col = 60, 32, (30, 30, 32)
    cols = max(3, min(6, int(W / 420)))
    cw = (W - 2 * margin - (cols - 1) * gutter) / cols
    size = float(rng.uniform(19, 23))
    lead = size * 1.3
    pil, d = pil_draw(to_u8(paper(rng, W, H, (205, 218, 222), grain=3.5)))
    pencil = np.zeros((H, W), np.float32)
    top = headline(rng, d, W, margin, ink_col)
    col_x = [margin + k * (cw + gutter) for k in range(cols)]
    photo_box = (int(col_x[0]), top, int(col_x[1] + cw), top + int(cw * 2 * 0.62))
    dots = news_photo(rng, photo_box[2] - photo_box[0], photo_box[3] - photo_box[1])
    d.text((photo_box[0], photo_box[3] + lead * 1.2), "Pictured: " + sentence(rng, 7) + ".",
           font=font(SERIF_ITALIC, size * 0.9), fill=ink_col, anchor="ls")
    n, cell = 13, int(min(48, (cw * 2 + gutter) / 13))
    cross_box = (int(col_x[-2]), H - margin - n * cell, int(col_x[-2] + n * cell), H - margin)
    numbered = crossword(rng, d, cross_box[0], cross_box[1], n, cell, pencil)
    for k, x in enumerate(col_x):
        column = Column(d, x, x + cw, SERIF, size, ink_col)
        y0 = photo_box[3] + 2.2 * lead if k < 2 else top
        y1 = cross_box[1] - 2 * lead if k >= cols - 3 else H - margin
        if k == cols - 3 and cols >= 4:
            clues(rng, column, cross_box[1] + lead, H - margin, numbered, lead)
        elif k == cols - 3:
            y1 = H - margin
        column.fill(rng, y0, y1 - lead, lead)
        if k:
            rule_end = cross_box[1] - lead if cross_box[0] < x < cross_box[2] else H - margin
            d.line([x - gutter / 2, top, x - gutter / 2, rule_end], fill=(90, 90, 90), width=1)
    out = np.asarray(pil).astype(np.float32)
    print_dots(out, dots, photo_box, ink_col)
    ink(out, pencil, (80, 80, 85), 0.7)
    return printed(out, rng, 0.6, 2.0)


# ---------------------------------------------------------------- a child's crayon drawing

CRAYONS = {"blue": (200, 110, 40), "yellow": (40, 210, 245), "orange": (30, 140, 245), "green": (60, 170, 60),
           "brown": (40, 70, 120), "red": (50, 40, 210), "black": (40, 35, 35), "purple": (150, 60, 130),
           "pink": (170, 120, 240)}


class Crayon:
    """Wax on paper: strokes into a mask per colour, laid down at the end with the paper's tooth showing."""

    def __init__(self, rng, W, H):
        self.rng, self.W, self.H = rng, W, H
        self.masks = {}

    def stroke(self, colour, pts, width):
        m = self.masks.setdefault(colour, np.zeros((self.H, self.W), np.float32))
        jitter = self.rng.normal(0, width * 0.15, pts.shape)
        polyline(m, pts + jitter, 1.0, width)

    def scribble_fill(self, colour, poly, width, spacing):
        """Back-and-forth strokes over a shape, running over its edge a little as children's do."""
        mask = np.zeros((self.H, self.W), np.uint8)
        fill_poly(mask, poly, 1)
        mask = cv2.dilate(mask, np.ones((9, 9), np.uint8))
        x0, y0 = poly.min(0)
        x1, y1 = poly.max(0)
        ang = self.rng.uniform(-0.6, 0.6)
        strokes = np.zeros((self.H, self.W), np.float32)
        y = y0 - (x1 - x0) * abs(math.tan(ang))
        while y < y1 + (x1 - x0) * abs(math.tan(ang)):
            a = np.array([x0 - 10, y])
            b = np.array([x1 + 10, y + (x1 - x0) * math.tan(ang)])
            polyline(strokes, wobbly_path(self.rng, a, b, spacing * 0.2, knot_gap=80), 1.0, width)
            y += spacing * self.rng.uniform(0.7, 1.3)
        m = self.masks.setdefault(colour, np.zeros((self.H, self.W), np.float32))
        np.maximum(m, strokes * mask, out=m)

    def lay_down(self, img):
        grain = cv2.GaussianBlur(self.rng.random((self.H, self.W)).astype(np.float32), (0, 0), 0.8)
        tooth = np.clip(grain * 2.4 - 0.35, 0, 1)
        for colour, m in self.masks.items():
            ink(img, m * tooth, CRAYONS[colour], 0.85)


def crayon_scene(rng, c, W, H):
    ground = H * rng.uniform(0.62, 0.75)
    xs = np.linspace(0, W, 30)
    hill = np.vstack([[[0, ground]], np.column_stack([xs, ground + 30 * np.sin(xs / W * 5 + 1)]), [[W, H], [0, H]]])
    c.scribble_fill("green", hill, 5, 16)
    c.scribble_fill("blue", np.array([[0, 0], [W, 0], [W, H * 0.22], [0, H * 0.22]]), 5, 20)
    sun = (W * rng.uniform(0.7, 0.88), H * rng.uniform(0.12, 0.2))
    r = min(W, H) * 0.07
    t = np.linspace(0, 2 * math.pi, 30)
    c.scribble_fill("yellow", np.column_stack([sun[0] + r * np.cos(t), sun[1] + r * np.sin(t)]), 6, 10)
    for a in np.linspace(0, 2 * math.pi, 11)[:-1]:
        c.stroke("orange", np.array([[sun[0] + 1.3 * r * math.cos(a), sun[1] + 1.3 * r * math.sin(a)],
                                     [sun[0] + 2.0 * r * math.cos(a), sun[1] + 2.0 * r * math.sin(a)]]), 6)
    house_x, house_w = W * rng.uniform(0.1, 0.3), W * rng.uniform(0.22, 0.3)
    top = ground - H * 0.28
    body = np.array([[house_x, top], [house_x + house_w, top], [house_x + house_w, ground], [house_x, ground]])
    c.scribble_fill(str(rng.choice(["red", "orange", "pink"])), body, 5, 14)
    c.stroke("black", np.vstack([body, body[:1]]), 6)
    roof = np.array([[house_x - 20, top], [house_x + house_w / 2, top - H * 0.15], [house_x + house_w + 20, top]])
    c.scribble_fill("brown", roof, 5, 12)
    door = np.array([[house_x + house_w * 0.4, ground - H * 0.12], [house_x + house_w * 0.6, ground - H * 0.12],
                     [house_x + house_w * 0.6, ground], [house_x + house_w * 0.4, ground]])
    c.scribble_fill("brown", door, 4, 8)
    for fx in (0.12, 0.68):
        win = np.array([[house_x + house_w * fx, top + H * 0.05], [house_x + house_w * (fx + 0.2), top + H * 0.05],
                        [house_x + house_w * (fx + 0.2), top + H * 0.12], [house_x + house_w * fx, top + H * 0.12]])
        c.scribble_fill("yellow", win, 4, 8)
        c.stroke("black", np.vstack([win, win[:1]]), 4)
    return ground


def crayon_people(rng, c, W, ground):
    x = W * rng.uniform(0.42, 0.5)
    for k in range(int(rng.integers(2, 5))):
        x += W * rng.uniform(0.07, 0.11)  # the family stands in a row, tallest first as often as not
        h = rng.uniform(0.6, 1.0) * W * 0.12
        feet = ground + rng.uniform(0, 60)
        colour = str(rng.choice(["red", "blue", "purple", "black"]))
        t = np.linspace(0, 2 * math.pi, 24)
        c.stroke(colour, np.column_stack([x + 0.15 * h * np.cos(t), feet - 0.85 * h + 0.15 * h * np.sin(t)]), 4)
        c.stroke(colour, np.array([[x, feet - 0.7 * h], [x, feet - 0.3 * h]]), 4)
        c.stroke(colour, np.array([[x - 0.2 * h, feet], [x, feet - 0.3 * h], [x + 0.2 * h, feet]]), 4)
        c.stroke(colour, np.array([[x - 0.3 * h, feet - 0.6 * h], [x + 0.3 * h, feet - 0.6 * h]]), 4)


def crayon_flowers_and_grass(rng, c, W, H, ground):
    for x in np.arange(rng.uniform(0, 20), W, rng.uniform(14, 26)):
        y = ground + rng.uniform(-10, H - ground - 10)
        c.stroke("green", np.array([[x, y], [x + rng.uniform(-8, 8), y - rng.uniform(20, 45)]]), 4)
    for _ in range(int(rng.integers(5, 12))):
        x, y = rng.uniform(0.05, 0.95) * W, rng.uniform(ground + 30, H - 40)
        c.stroke("green", np.array([[x, y], [x, y - 70]]), 4)
        colour = str(rng.choice(["red", "purple", "yellow", "pink", "orange"]))
        for a in np.linspace(0, 2 * math.pi, 6)[:-1]:
            t = np.linspace(0, 2 * math.pi, 16)
            petal = np.column_stack([x + 16 * math.cos(a) + 10 * np.cos(t), y - 80 + 16 * math.sin(a) + 10 * np.sin(t)])
            c.stroke(colour, petal, 4)


def crayon_clouds_and_name(rng, c, W, H):
    for _ in range(int(rng.integers(2, 4))):
        cx, cy = rng.uniform(0.1, 0.6) * W, rng.uniform(0.08, 0.3) * H
        t = np.linspace(0, 2 * math.pi, 60)
        r = 60 + 14 * np.abs(np.sin(t * 3))
        c.stroke("blue", np.column_stack([cx + 1.8 * r * np.cos(t), cy + r * np.sin(t)]), 5)
    name = str(rng.choice(["EMMA", "LEO", "MIA", "NOAH", "ZOE", "SAM", "LILY"])) + " %d" % rng.integers(4, 9)
    x, y, size = W * rng.uniform(0.5, 0.6), H * rng.uniform(0.36, 0.44), H * 0.07  # in the sky's gap, right of the roof
    for ch in name:  # block capitals, each a little bigger or smaller than the last
        if ch != " ":
            mask = np.zeros((c.H, c.W), np.float32)
            hand_text(rng, mask, x, y + rng.normal(0, size * 0.1), ch, size * rng.uniform(0.85, 1.2), SANS_BOLD)
            m = c.masks.setdefault(str(rng.choice(["red", "purple", "blue"])), np.zeros((c.H, c.W), np.float32))
            np.maximum(m, mask, out=m)
        x += size * 0.8


def crayon_drawing(rng, W, H):
    """A child's crayon drawing: a sky scribbled in, a sun, a house, the family, flowers in the grass, a name."""
    img = paper(rng, W, H, (238, 244, 246), grain=2.5)
    c = Crayon(rng, W, H)
    ground = crayon_scene(rng, c, W, H)
    crayon_people(rng, c, W, ground)
    crayon_flowers_and_grass(rng, c, W, H, ground)
    crayon_clouds_and_name(rng, c, W, H)
    c.lay_down(img)
    return printed(img, rng, 0.5, 1.5)
