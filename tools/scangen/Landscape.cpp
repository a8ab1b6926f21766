/*
 * Paints a countryside photograph in which every choice follows from one seed. DrawLandscape draws
 * a noise seed for each layer from a random stream. MakeSkyline turns those seeds into each
 * column's tops for the mountain, hill and field bands, and every pixel blends sky, mountain,
 * forest and field colours across those tops. PlaceThings then scatters houses, trees, rocks and
 * flowers, sorted so the farther ones are painted first, and a last pass adds grain and clamps
 * each value to 0..255. The seeds, the things and the tree crowns all consume the same stream in
 * that order, so one extra or missing draw changes everything drawn after it.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "Paint.h"
#include "ProceduralNoise.h"
#include "ScanRandom.h"
#include "Scene.h"

// Lengths are in picture heights (y down from 0 at the top to 1 at the bottom, x
// across), so a scene looks the same at any size; detail noise is in pixels.
namespace scangen {

namespace {

// Things and field detail scale with y - kGroundHorizon. A thing standing at y 0.63 is drawn twice
// the size of one standing at 0.48.
constexpr float kGroundHorizon = 0.33f;  // where the fields' plane vanishes

// Values are in picture heights, so a smaller value means a band top higher on the picture.
struct Skyline {
    std::vector<float> mountain, hills, fields;  // top of each band, one per column
};

// A separate seed for each layer keeps the layers' noise patterns unrelated. roadPhase is in
// radians.
struct Seeds {
    std::uint32_t sky, mountain, hills, forest, fields, grain;
    float roadPhase;
};

Skyline MakeSkyline(int rows, int cols, const Seeds& seeds)
{
    Skyline line;
    line.mountain.resize(cols);
    line.hills.resize(cols);
    line.fields.resize(cols);
    for (int c = 0; c < cols; ++c) {
        // Dividing by rows, not cols, keeps x in picture heights, so a wider picture shows more
        // landscape instead of stretching it.
        const float x = static_cast<float>(c) / rows;
        line.mountain[c] = 0.28f - 0.1f * FractalNoise(x * 1.1f, 3.7f, 3, seeds.mountain) -
                           0.07f * RidgedNoise(x * 3.0f, 1.9f, 6, seeds.mountain + 1u);
        // Subtracting crowns raises the hill line where crowns is high, which gives a bumpy row of
        // tree tops on the skyline. The fields' top follows the hills' top about 0.07 lower on the
        // picture.
        const float crowns = 0.5f + 0.5f * GradientNoise(x * 95.0f, 0.5f, seeds.forest);
        line.hills[c] = 0.39f + 0.045f * FractalNoise(x * 2.5f, 1.3f, 5, seeds.hills) - 0.012f * crowns;
        line.fields[c] = line.hills[c] + 0.07f + 0.02f * FractalNoise(x * 4.0f, 7.1f, 4, seeds.hills + 5u);
    }
    return line;
}

// t runs from 0 at the top of the picture to 1 at the mountain line. The -0.25 * t term raises the
// cloud threshold towards the horizon, so clouds thin out lower down. Sampling the same noise a
// little higher (y * 6 - 0.12) shades each cloud by what lies above it.
Rgb SkyColour(float x, float y, float horizon, const Seeds& s)
{
    const float t = Clamp01(y / horizon);
    const Rgb sky = Mix({62, 112, 186}, {188, 208, 228}, std::pow(t, 0.8f));
    const float cloud = FractalNoise(x * 2.4f + 3.0f, y * 6.0f, 7, s.sky);
    const float cover = SmoothStep(0.0f, 0.35f, cloud + 0.12f - 0.25f * t);
    const float lit = SmoothStep(-0.3f, 0.4f, FractalNoise(x * 2.4f + 3.0f, y * 6.0f - 0.12f, 5, s.sky));
    return Mix(sky, Scale({248, 248, 251}, 0.72f + 0.28f * lit), cover);
}

Rgb MountainColour(float x, float y, float top, float bottom, const Seeds& s)
{
    // depth runs from 0 at the mountain line to 1 at the hills' top. The 1e-3 floor keeps the
    // division finite where the two lines meet.
    const float depth = Clamp01((y - top) / std::max(bottom - top, 1e-3f));
    // Rock faces lit from the left: the slope of a ridged height field.
    const float step = 0.002f;
    const float height = RidgedNoise(x * 6.0f, y * 6.0f, 6, s.mountain + 11u);
    // A forward difference over step gives the height field's slope to the right. light drops as
    // that slope rises, so faces climbing towards the right turn dark.
    const float slope = (RidgedNoise((x + step) * 6.0f, y * 6.0f, 6, s.mountain + 11u) - height) / step;
    const float light = Clamp01(0.72f - 0.045f * slope);
    Rgb rock = Scale({118, 114, 124}, 0.45f + 0.8f * light);
    const float snowLine = 0.215f + 0.025f * FractalNoise(x * 12.0f, y * 12.0f, 4, s.mountain + 23u);
    // SmoothStep with its edges swapped gives 1 above the snow line and 0 below it, across 0.016
    // of a picture height. Subtracting 0.03 * height lets snow reach lower where the ridged height
    // is high.
    const float snow = SmoothStep(snowLine + 0.008f, snowLine - 0.008f, y - 0.03f * height);
    rock = Mix(rock, Scale({244, 246, 252}, 0.7f + 0.35f * light), snow);
    // Haze towards a pale blue grows from 15 percent at the mountain line to 55 percent where the
    // hills begin.
    return Mix(rock, {170, 186, 210}, 0.15f + 0.4f * depth);
}

Rgb ForestColour(float x, float y, float r, float c, const Seeds& s)
{
    // crowns is measured in picture heights and leaves in pixels, so the leaf texture keeps its
    // pixel size at any resolution.
    const float crowns = FractalNoise(x * 70.0f, y * 70.0f, 4, s.forest);
    const float leaves = GradientNoise(c * 0.35f, r * 0.35f, s.forest + 3u);
    Rgb green = Mix({26, 52, 30}, {78, 118, 58}, SmoothStep(-0.45f, 0.5f, crowns));
    return Scale(green, 0.9f + 0.12f * leaves);
}

Rgb FieldColour(float x, float y, float r, float c, float width, float pixelsPerUnit, const Seeds& s)
{
    static const Rgb kCrops[6] = {{202, 182, 92}, {104, 150, 62}, {132, 96, 62},
                                  {222, 202, 56}, {142, 170, 84}, {176, 140, 96}};
    // Projects the pixel onto flat ground. depth is 5 at y 0.53 and 2 at y 0.83, and it grows
    // without bound towards kGroundHorizon. groundX is scaled by depth, so a ground unit narrows
    // towards the horizon.
    const float depth = 1.0f / (y - kGroundHorizon);
    const float groundX = (x - 0.5f * width) * depth;
    const float warpX = groundX + 0.35f * FractalNoise(groundX * 0.4f, depth * 0.4f, 3, s.fields);
    const float warpZ = depth + 0.25f * FractalNoise(groundX * 0.4f + 9.0f, depth * 0.4f, 3, s.fields);
    // The warped ground is cut into fields 2 units across and 1.2 units deep. fx and fz give the
    // place within a field. Hashing the field's integer cell picks its crop, the same one for
    // every pixel of that field.
    const float cellX = warpX / 2.0f, cellZ = warpZ / 1.2f;
    const float fx = cellX - std::floor(cellX), fz = cellZ - std::floor(cellZ);
    const std::uint32_t h = HashPoint(static_cast<std::int32_t>(std::floor(cellX)),
                                      static_cast<std::int32_t>(std::floor(cellZ)), s.fields + 1u);
    Rgb crop = kCrops[h % 6u];

    // Crop rows fade out where they would be finer than a few pixels.
    const float angle = static_cast<float>((h >> 8) % 180u) * 0.0174533f;
    const float frequency = 5.0f;
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float phase = (groundX * ca + depth * sa) * frequency;
    // perCol and perRow are stripe cycles per pixel step across and down, taken as the derivatives
    // of phase. groundX changes by depth / pixelsPerUnit per column, and depth changes by depth
    // squared / pixelsPerUnit per row. The stripes fade out between 0.1 and 0.28 cycles per pixel.
    const float perCol = frequency * std::fabs(ca) * depth / pixelsPerUnit;
    const float perRow = frequency * std::fabs(sa) * depth * depth / pixelsPerUnit;
    const float visible = 1.0f - SmoothStep(0.1f, 0.28f, std::sqrt(perCol * perCol + perRow * perRow));
    const float rowsShade = 0.92f + 0.14f * visible * std::sin(6.2831853f * phase);
    const float patches = FractalNoise(groundX * 1.5f, depth * 1.5f, 4, s.fields + 2u);
    const float grain = GradientNoise(c * 0.3f, r * 0.3f, s.fields + 4u);
    crop = Scale(crop, rowsShade * (0.9f + 0.12f * patches + 0.06f * grain));

    // Hedges along the field borders, about a pixel and a half wide at any depth.
    const float edgeX = std::min(fx, 1.0f - fx) * 2.0f * pixelsPerUnit / depth;
    const float edgeZ = std::min(fz, 1.0f - fz) * 1.2f * pixelsPerUnit / (depth * depth);
    const float hedge = Clamp01(1.8f - std::min(edgeX, edgeZ));
    crop = Mix(crop, {44, 70, 36}, hedge * 0.85f);

    // A winding road towards the viewer.
    const float roadX = 1.6f * std::sin(depth * 0.45f + s.roadPhase) + 0.5f * std::sin(depth * 1.3f);
    const float halfWidth = 0.11f;
    const float roadCover = Clamp01((halfWidth - std::fabs(groundX - roadX)) * pixelsPerUnit / depth + 0.5f);
    if (roadCover > 0.0f) {
        const float gravel = FractalNoise(c * 0.45f, r * 0.45f, 2, s.fields + 6u);
        crop = Mix(crop, Scale({186, 166, 128}, 0.92f + 0.12f * gravel), roadCover);
    }
    return crop;
}

enum class ThingKind { House, Tree, Rock, Flower };

// A thing to paint over the ground. look holds random bits that pick its colour variants.
struct Thing {
    ThingKind kind;
    // baseRow is where the thing stands, which is the disc's centre for rocks and flowers. size
    // scales its whole shape.
    float baseRow, col, size;  // pixels
    std::uint32_t look;
};

// Draws a front wall 0.62 of size tall and size wide standing on baseRow, then a darker side wall
// slanting up to the right, a four-cornered roof, two windows and a central door. The low bits of
// look pick the wall colour, and the bits from the fifth up pick the roof.
void DrawHouse(ZMR::CImage<float>& pic, const Thing& t)
{
    static const Rgb kWalls[4] = {{232, 222, 200}, {204, 128, 96}, {242, 240, 232}, {214, 196, 150}};
    static const Rgb kRoofs[3] = {{152, 52, 40}, {82, 82, 94}, {120, 70, 50}};
    const float w = t.size, wallH = 0.62f * w, roofH = 0.42f * w;
    const float left = t.col - 0.5f * w, right = t.col + 0.5f * w;
    const float eaves = t.baseRow - wallH;
    const Rgb wall = kWalls[t.look % 4u];
    FillRect(pic, eaves, left, t.baseRow, right, wall);
    const float side = 0.3f * w;
    const float sideWall[4][2] = {{eaves, right}, {eaves - 0.12f * w, right + side},
                                  {t.baseRow - 0.12f * w, right + side}, {t.baseRow, right}};
    FillConvexPolygon(pic, sideWall, 4, Scale(wall, 0.7f));
    const float roof[4][2] = {{eaves, left - 0.08f * w}, {eaves - roofH, left + 0.22f * w},
                              {eaves - roofH - 0.12f * w, right + side - 0.1f * w}, {eaves - 0.12f * w, right + side + 0.05f * w}};
    FillConvexPolygon(pic, roof, 4, kRoofs[(t.look >> 4) % 3u]);
    const Rgb glass = {46, 56, 72};
    const float win = 0.16f * w;
    for (int i = 0; i < 2; ++i) {
        const float wc = left + (i == 0 ? 0.22f : 0.62f) * w;
        FillRect(pic, eaves + 0.18f * wallH, wc, eaves + 0.18f * wallH + win, wc + win, glass);
    }
    FillRect(pic, t.baseRow - 0.45f * wallH, t.col - 0.08f * w, t.baseRow, t.col + 0.08f * w, {90, 60, 40});
}

// Draws a trunk and five overlapping crown discs. Each tree takes 15 numbers from the shared
// stream, so its crown depends on how many trees were drawn before it.
void DrawTree(ZMR::CImage<float>& pic, const Thing& t, CScanRandom& random)
{
    const float s = t.size;
    FillRect(pic, t.baseRow - 0.45f * s, t.col - 0.05f * s, t.baseRow, t.col + 0.05f * s, {78, 56, 38});
    const Rgb greens[3] = {{40, 82, 36}, {58, 104, 44}, {86, 122, 52}};
    for (int i = 0; i < 5; ++i) {
        const float dr = static_cast<float>(random.Uniform(-0.18, 0.12)) * s;
        const float dc = static_cast<float>(random.Uniform(-0.2, 0.2)) * s;
        const float radius = static_cast<float>(random.Uniform(0.2, 0.3)) * s;
        FillDisc(pic, t.baseRow - 0.62f * s + dr, t.col + dc, radius, greens[(t.look + i) % 3u], 0.9f);
    }
}

void DrawFlower(ZMR::CImage<float>& pic, const Thing& t)
{
    static const Rgb kPetals[4] = {{206, 40, 44}, {242, 242, 232}, {242, 212, 40}, {142, 72, 172}};
    // The petals come first, then a yellow centre 0.35 of their radius.
    FillDisc(pic, t.baseRow, t.col, t.size, kPetals[t.look % 4u], 0.4f);
    FillDisc(pic, t.baseRow, t.col, 0.35f * t.size, {236, 190, 50});
}

// Counts grow with the picture's width in picture heights. cols 1200 and rows 600 give 15 houses,
// 29 trees, 21 rocks and 1801 flowers. Houses and trees stand a random distance below the field
// line of their column. Rocks and flowers go anywhere within fixed bands near the bottom, and each
// size scales with its distance below kGroundHorizon.
std::vector<Thing> PlaceThings(int rows, int cols, const Skyline& line, CScanRandom& random)
{
    const float S = static_cast<float>(rows);
    std::vector<Thing> things;
    auto fieldTop = [&](float col) {
        // Clamps col to a valid column index before reading the field line.
        const int c = std::min(cols - 1, std::max(0, static_cast<int>(col)));
        return line.fields[c];
    };
    const int houses = static_cast<int>(cols / S * 7.0f) + 1;
    for (int i = 0; i < houses; ++i) {
        const float col = static_cast<float>(random.Uniform(0, cols));
        const float y = fieldTop(col) + static_cast<float>(random.Uniform(0.02, 0.16));
        things.push_back({ThingKind::House, y * S, col, 0.26f * (y - kGroundHorizon) * S, static_cast<std::uint32_t>(random.Next())});
    }
    const int trees = static_cast<int>(cols / S * 14.0f) + 1;
    for (int i = 0; i < trees; ++i) {
        const float col = static_cast<float>(random.Uniform(0, cols));
        const float y = fieldTop(col) + static_cast<float>(random.Uniform(0.02, 0.6));
        things.push_back({ThingKind::Tree, y * S, col, 0.3f * (y - kGroundHorizon) * S, static_cast<std::uint32_t>(random.Next())});
    }
    const int rocks = static_cast<int>(cols / S * 10.0f) + 1;
    for (int i = 0; i < rocks; ++i) {
        // Values up to 1.02 let the bottom edge cut off some rocks.
        const float y = static_cast<float>(random.Uniform(0.72, 1.02));
        things.push_back({ThingKind::Rock, y * S, static_cast<float>(random.Uniform(0, cols)),
                          static_cast<float>(random.Uniform(0.02, 0.05)) * (y - kGroundHorizon) * S,
                          static_cast<std::uint32_t>(random.Next())});
    }
    // As many flowers per picture height at any size, fewer where they would shrink
    // to single pixels and turn to noise.
    const int flowers = static_cast<int>(cols / S * std::min(1200.0f, 1.5f * S)) + 1;
    // With rows 600 the rate is 1.5 * 600 = 900 flowers per picture height. From 800 rows up it
    // stays at 1200.
    for (int i = 0; i < flowers; ++i) {
        const float y = static_cast<float>(random.Uniform(0.68, 1.0));
        // Flowers keep at least one pixel of radius, so distant ones do not vanish.
        const float radius = std::max(1.0f, 0.008f * (y - kGroundHorizon) * S);
        things.push_back({ThingKind::Flower, y * S, static_cast<float>(random.Uniform(0, cols)), radius,
                          static_cast<std::uint32_t>(random.Next())});
    }
    // Sorting by baseRow paints the farther, higher things first and lets nearer ones cover them.
    // std::sort sets no order among equal rows.
    std::sort(things.begin(), things.end(), [](const Thing& a, const Thing& b) { return a.baseRow < b.baseRow; });
    return things;
}

}  // namespace

void DrawLandscape(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed)
{
    picture.Create(rows, cols, 3);
    if (rows <= 0 || cols <= 0)
        return;
    CScanRandom random = CScanRandom::Stream(seed, 0x1a4d);
    // Braced initialisation evaluates left to right, so the six seeds and the road phase take the
    // stream's first seven draws in this order.
    const Seeds seeds = {static_cast<std::uint32_t>(random.Next()), static_cast<std::uint32_t>(random.Next()),
                         static_cast<std::uint32_t>(random.Next()), static_cast<std::uint32_t>(random.Next()),
                         static_cast<std::uint32_t>(random.Next()), static_cast<std::uint32_t>(random.Next()),
                         static_cast<float>(random.Uniform(0.0, 6.2831853))};
    const Skyline line = MakeSkyline(rows, cols, seeds);
    const float S = static_cast<float>(rows);
    // The picture's width in picture heights, used to centre the ground's x.
    const float width = cols / S;

    for (int r = 0; r < rows; ++r) {
        const float y = r / S;
        float* p = picture.pixelReference(r, 0, 0);
        for (int c = 0; c < cols; ++c, p += 3) {
            const float x = c / S;
            // Each band fades into the one above across one pixel: smooth skylines.
            const float overMountain = Clamp01((y - line.mountain[c]) * S + 0.5f);
            const float overHills = Clamp01((y - line.hills[c]) * S + 0.5f);
            const float overFields = Clamp01((y - line.fields[c]) * S + 0.5f);
            Rgb colour = {0, 0, 0};
            if (overMountain < 1.0f)
                colour = SkyColour(x, y, line.mountain[c], seeds);
            if (overMountain > 0.0f && overHills < 1.0f)
                colour = Mix(colour, MountainColour(x, y, line.mountain[c], line.hills[c], seeds), overMountain);
            if (overHills > 0.0f && overFields < 1.0f)
                colour = Mix(colour, ForestColour(x, y, static_cast<float>(r), static_cast<float>(c), seeds), overHills);
            if (overFields > 0.0f)
                colour = Mix(colour, FieldColour(x, y, static_cast<float>(r), static_cast<float>(c), width, S, seeds),
                             overFields);
            // Steps from pixelReference(r, 0, 0) by three floats a pixel, so a row's pixels are
            // expected to lie together with their bands interleaved.
            p[0] = colour.r;
            p[1] = colour.g;
            p[2] = colour.b;
        }
    }

    // PlaceThings continues the same stream right after the seeds.
    for (const Thing& t : PlaceThings(rows, cols, line, random)) {
        switch (t.kind) {
        case ThingKind::House:
            DrawHouse(picture, t);
            break;
        case ThingKind::Tree:
            DrawTree(picture, t, random);
            break;
        case ThingKind::Rock:
            // look % 5 picks one of five shades, from 0.8 to 1.2 of the base grey.
            FillDisc(picture, t.baseRow, t.col, t.size, Scale({134, 128, 120}, 0.8f + 0.1f * (t.look % 5u)), 1.0f);
            break;
        case ThingKind::Flower:
            DrawFlower(picture, t);
            break;
        }
    }

    // Fine grain everywhere, as film or a sensor gives a photograph.
    for (int r = 0; r < rows; ++r) {
        float* p = picture.pixelReference(r, 0, 0);
        for (int c = 0; c < cols; ++c, p += 3) {
            const float grain = 3.0f * GradientNoise(c * 0.42f, r * 0.42f, seeds.grain);
            for (int b = 0; b < 3; ++b)
                p[b] = std::min(255.0f, std::max(0.0f, p[b] + grain));
        }
    }
}

}  // namespace scangen
