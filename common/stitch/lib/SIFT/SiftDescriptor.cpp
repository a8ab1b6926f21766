#include "SiftDescriptor.h"

#include "EngineAssert.h"
#include "EngineThreads.h"
#include "SiftTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
const char* const kModule = "common/stitch/lib/SIFT/SiftDescriptor";
constexpr float PI = SiftPi;
constexpr float HalfPi = 1.57079635f;
constexpr float TwoPi = 2.0f * PI;
constexpr float MagFactor = 4.0f;
constexpr float MaxIndexVal = 0.2f;
static_assert((OriSize & (OriSize - 1)) == 0, "orientation bins wrap by a mask");

float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// atan2(dr, dc) by octant, so that the table only sees ratios in [0, 1].
float Orientation(const SiftTables& t, float dr, float dc)
{
    if (dr > 0.0f) {
        if (dc > 0.0f)
            return dc > dr ? t.Atan(dr / dc) : HalfPi - t.Atan(dc / dr);
        return -dc > dr ? PI - t.Atan(-dr / dc) : HalfPi + t.Atan(-dc / dr);
    }
    if (dc > 0.0f)
        return dc > -dr ? -t.Atan(-dr / dc) : -HalfPi + t.Atan(-dc / dr);
    if (dr == 0.0f && dc == 0.0f)
        return 0.0f;
    return -dc > -dr ? -PI + t.Atan(dr / dc) : -HalfPi - t.Atan(dc / dr);
}

// First odd index at or after value.
int OddFrom(int value) { return value % 2 == 0 ? value + 1 : value; }

void SmoothHistogram(float hist[OriBins])
{
    for (int pass = 0; pass < 6; ++pass) {
        float before[OriBins];
        std::memcpy(before, hist, sizeof before);
        for (int i = 0; i < OriBins; ++i) {
            const float prev = before[(i + OriBins - 1) % OriBins];
            const float next = before[(i + 1) % OriBins];
            hist[i] = (prev + 2.0f * before[i] + next) / 4.0f;
        }
    }
}

// Offset in (-0.5, 0.5] of the top of the parabola through three bins.
float InterpPeak(float a, float b, float c)
{
    if (b < 0.0f) {
        a = -a;
        b = -b;
        c = -c;
    }
    ENGINE_ASSERT(kModule, b >= a && b >= c);
    return 0.5f * (a - c) / (a - 2.0f * b + c);
}

void PlaceInIndex(float index[IndexSize][IndexSize][OriSize], float mag, float ori, float rx, float cx)
{
    const float oval = OriSize * ori / TwoPi;
    // rx and cx lie above -1: their floor is -1 or the truncation.
    const int ri = rx < 0.0f ? -1 : static_cast<int>(rx);
    const int ci = cx < 0.0f ? -1 : static_cast<int>(cx);
    const int oi = static_cast<int>(oval);
    const float rfrac = rx - ri, cfrac = cx - ci, ofrac = oval - oi;
    for (int r = 0; r < 2; ++r) {
        const int rindex = ri + r;
        if (rindex < 0 || rindex >= IndexSize)
            continue;
        const float rweight = mag * (r == 0 ? 1.0f - rfrac : rfrac);
        for (int c = 0; c < 2; ++c) {
            const int cindex = ci + c;
            if (cindex < 0 || cindex >= IndexSize)
                continue;
            const float cweight = rweight * (c == 0 ? 1.0f - cfrac : cfrac);
            float* bins = index[rindex][cindex];
            bins[oi & (OriSize - 1)] += cweight * (1.0f - ofrac);  // oi is not negative
            bins[(oi + 1) & (OriSize - 1)] += cweight * ofrac;
        }
    }
}

void NormalizeVec(float* vec, int length)
{
    float sumSq = 0.0f;
    for (int i = 0; i < length; ++i)
        sumSq += vec[i] * vec[i];
    if (sumSq == 0.0f)
        return;
    const float factor = 1.0f / Sqrt(sumSq);
    for (int i = 0; i < length; ++i)
        vec[i] *= factor;
}
}  // namespace

LevelGradients CreateLevelGradients(int rows, int cols, int pool, CStoragePools& pools)
{
    LevelGradients gradients;
    gradients.rows = rows;
    gradients.cols = cols;
    gradients.magnitude = CreateImage(rows / 2, cols / 2, pool, pools);
    gradients.orientation = CreateImage(rows / 2, cols / 2, pool, pools);
    return gradients;
}

void GradOriImages(const ImageSt* blurred, LevelGradients& gradients)
{
    const SiftTables& tables = GetSiftTables();
    float** p = blurred->pixels;
    // Odd rows 2h + 1 of the level, h in [0, halves).
    const int halves = blurred->rows > 1 ? (blurred->rows - 2 + 1) / 2 : 0;
    ParallelRanges(halves, kRowGrain, [&](int begin, int end) {
        for (int r = 2 * begin + 1; r < 2 * end + 1 && r < blurred->rows - 1; r += 2) {
            float* magRow = gradients.magnitude->pixels[r / 2];
            float* oriRow = gradients.orientation->pixels[r / 2];
            for (int c = 1; c < blurred->cols - 1; c += 2) {
                const float dc = p[r][c + 1] - p[r][c - 1];
                const float dr = p[r - 1][c] - p[r + 1][c];
                magRow[c / 2] = Sqrt(dc * dc + dr * dr);
                oriRow[c / 2] = Orientation(tables, dr, dc);
            }
        }
    });
}

int AssignOriHist(const LevelGradients& gradients, double row, double col, float scale,
                  double oriHistThresh, float angles[OriBins])
{
    const SiftTables& tables = GetSiftTables();
    float hist[OriBins] = {};
    const float sigma = 2.0f * scale;
    const int radius = static_cast<int>(2.5f * sigma);
    const float radiusSq = static_cast<float>(radius * radius);
    const int ir = static_cast<int>(row + 0.5), ic = static_cast<int>(col + 0.5);

    for (int r = OddFrom(ir - radius); r <= ir + radius; r += 2) {
        if (r <= 0 || r >= gradients.rows - 2)
            continue;
        const float* magnitudes = gradients.magnitude->pixels[r / 2];
        const float* orientations = gradients.orientation->pixels[r / 2];
        for (int c = OddFrom(ic - radius); c <= ic + radius; c += 2) {
            if (c <= 0 || c >= gradients.cols - 2)
                continue;
            const float dr = static_cast<float>(r - row), dc = static_cast<float>(c - col);
            const float distSq = dr * dr + dc * dc;
            if (!(distSq < radiusSq))
                continue;
            const float expval = -distSq / (2.0f * sigma * sigma);
            ENGINE_ASSERT(kModule, expval > -10.0f && expval <= 0.0f);
            const float weight =
                tables.ExpLookupTable[static_cast<int>(100.0f * distSq / (2.0f * sigma * sigma))] * magnitudes[c / 2];
            const float position = OriBins * (orientations[c / 2] + PI + 0.0001f) / TwoPi;
            int bin = static_cast<int>(position);
            const float frac = position - bin;
            ENGINE_ASSERT(kModule, bin >= 0 && bin <= OriBins);
            if (bin == OriBins)
                bin = 0;
            hist[bin] += (1.0f - frac) * weight;
            hist[(bin + 1) % OriBins] += frac * weight;
        }
    }

    SmoothHistogram(hist);
    const float maxval = *std::max_element(hist, hist + OriBins);
    int count = 0;
    for (int i = 0; i < OriBins; ++i) {
        const float prev = hist[(i + OriBins - 1) % OriBins];
        const float next = hist[(i + 1) % OriBins];
        if (hist[i] > prev && hist[i] >= next && hist[i] >= oriHistThresh * maxval) {
            float angle = TwoPi * (i + InterpPeak(prev, hist[i], next)) / OriBins - PI;
            if (angle < -PI)
                angle += TwoPi;
            ENGINE_ASSERT(kModule, angle >= -PI && angle < PI);
            angles[count++] = angle;
        }
    }
    return count;
}

void MakeKeypointSample(const LevelGradients& gradients, double row, double col, float scale, float angle,
                        unsigned char descrip[DescriptorLength])
{
    const SiftTables& tables = GetSiftTables();
    float index[IndexSize][IndexSize][OriSize] = {};
    const float spacing = MagFactor * scale;
    const float sine = static_cast<float>(std::sin(static_cast<double>(angle))) / spacing;
    const float cosine = static_cast<float>(std::cos(static_cast<double>(angle))) / spacing;
    const float radius = 1.2f * spacing * (IndexSize + 1) / 2.0f + 0.5f;
    const float radiusSq = radius * radius;
    const int iradius = static_cast<int>(radius);
    const int ir = static_cast<int>(row + 0.5), ic = static_cast<int>(col + 0.5);

    // Only the odd samples 0 < r < rows - 2, 0 < c < cols - 2 carry gradients.
    const int rowEnd = std::min(ir + iradius, gradients.rows - 3);
    const int colStart = std::max(OddFrom(ic - iradius), 1), colEnd = std::min(ic + iradius, gradients.cols - 3);
    for (int r = std::max(OddFrom(ir - iradius), 1); r <= rowEnd; r += 2) {
        const float dr = static_cast<float>(r - row);
        // Read through the rows themselves: the index's sums, written on the way, could
        // be the images' row tables for all the compiler knows.
        const float* magnitudes = gradients.magnitude->pixels[r / 2];
        const float* orientations = gradients.orientation->pixels[r / 2];
        for (int c = colStart; c <= colEnd; c += 2) {
            const float dc = static_cast<float>(c - col);
            if (!(dr * dr + dc * dc < radiusSq))
                continue;
            const float rpos = cosine * dr + sine * dc;
            const float cpos = -sine * dr + cosine * dc;
            const float rx = rpos + IndexSize / 2 - 0.5f;
            const float cx = cpos + IndexSize / 2 - 0.5f;
            if (!(rx > -1.0f && rx < IndexSize && cx > -1.0f && cx < IndexSize))
                continue;
            // A Gaussian of sigma 1.6 cells: 2 * 1.6^2 = 5.12.
            const float weight =
                tables.ExpLookupTable[static_cast<int>(100.0f * (rpos * rpos + cpos * cpos) / 5.12f)] * magnitudes[c / 2];
            float o = orientations[c / 2] - angle;
            if (o > TwoPi)
                o -= TwoPi;
            if (o < 0.0f)
                o += TwoPi;
            PlaceInIndex(index, weight, o, rx, cx);
        }
    }
    DescriptorBytes(&index[0][0][0], descrip);
}

void DescriptorBytes(float vec[DescriptorLength], unsigned char descrip[DescriptorLength])
{
    NormalizeVec(vec, DescriptorLength);
    for (int i = 0; i < DescriptorLength; ++i)
        vec[i] = std::min(vec[i], MaxIndexVal);
    NormalizeVec(vec, DescriptorLength);
    for (int i = 0; i < DescriptorLength; ++i) {
        const int intval = static_cast<int>(IntVecFactor * vec[i]);
        ENGINE_ASSERT(kModule, intval >= 0);
        descrip[i] = static_cast<unsigned char>(std::min(255, intval));
    }
}
