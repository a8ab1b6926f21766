/*
 * Turns a blurred pyramid level into half-size gradient images. For a keypoint at a level
 * position, it then builds a smoothed orientation histogram to pick its dominant angles, and a
 * rotated grid of orientation histograms that becomes its byte descriptor. GradOriImages must fill
 * a LevelGradients made by CreateLevelGradients before AssignOriHist or MakeKeypointSample read
 * it; those two only read it and keep their sums in local arrays. Both split each row of samples
 * into chunks of at most 64: a Locate pass computes positions, Gaussian table indices and bins for
 * the chunk (four lanes at a time with SSE2), then a scalar pass adds the samples that are inside,
 * in column order. MakeKeypointSample ends in DescriptorBytes, which normalises, caps and
 * quantises the grid.
 */
#include "SiftDescriptor.h"

#include "EngineAssert.h"
#include "EngineThreads.h"
#include "SiftTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
const char* const kModule = "common/stitch/lib/SIFT/SiftDescriptor";
constexpr float PI = SiftPi;
constexpr float HalfPi = 1.57079635f;
constexpr float TwoPi = 2.0f * PI;
// Width of one descriptor grid cell in level pixels per unit of scale, used as spacing in
// MakeKeypointSample.
constexpr float MagFactor = 4.0f;
// Cap on each element of the unit-length descriptor vector before it is normalised again.
constexpr float MaxIndexVal = 0.2f;
static_assert((OriSize & (OriSize - 1)) == 0, "orientation bins wrap by a mask");

// The square root is taken in double and rounded back to float.
float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// atan2(dr, dc) by octant, so that the table only sees ratios in [0, 1].
float Orientation(const SiftTables& t, float dr, float dc)
{
    // The signs of dr and dc pick the quadrant; within it, the smaller of |dr| and |dc| over the
    // larger goes to the table, and the angle is built from 0, pi/2 or pi. Example: dr = 1, dc = 2
    // gives Atan(0.5); dr = 2, dc = 1 gives pi/2 - Atan(0.5).
    if (dr > 0.0f) {
        if (dc > 0.0f)
            return dc > dr ? t.Atan(dr / dc) : HalfPi - t.Atan(dc / dr);
        // Here dc is at most 0, so this is the second quadrant; dc = 0 takes the HalfPi branch
        // with ratio 0.
        return -dc > dr ? PI - t.Atan(-dr / dc) : HalfPi + t.Atan(-dc / dr);
    }
    if (dc > 0.0f)
        return dc > -dr ? -t.Atan(-dr / dc) : -HalfPi + t.Atan(-dc / dr);
    // Only the exact origin has both zero; it has no direction and gets 0.
    if (dr == 0.0f && dc == 0.0f)
        return 0.0f;
    return -dc > -dr ? -PI + t.Atan(dr / dc) : -HalfPi - t.Atan(dc / dr);
}

// First odd index at or after value.
int OddFrom(int value) { return value % 2 == 0 ? value + 1 : value; }

// Six passes of the circular 1-2-1 filter with weights over 4, so the histogram's total is kept,
// and bins 0 and OriBins - 1 count as neighbours.
void SmoothHistogram(float hist[OriBins])
{
    for (int pass = 0; pass < 6; ++pass) {
        float before[OriBins];
        // Each pass reads from a copy, so a bin already updated in this pass does not feed its
        // right neighbour.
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
    // Negating all three leaves the returned offset unchanged.
    if (b < 0.0f) {
        a = -a;
        b = -b;
        c = -c;
    }
    ENGINE_ASSERT(kModule, b >= a && b >= c);
    // Example: a = 2, b = 3, c = 1 gives 0.5 * 1 / -3, about -0.167, a shift toward a; equal
    // neighbours give 0.
    return 0.5f * (a - c) / (a - 2.0f * b + c);
}

// Splits mag trilinearly over the two nearest grid rows, the two nearest grid columns and the two
// nearest orientation bins. A neighbour off the grid is skipped and its share dropped, while
// orientation wraps. Example: rx = 1.25 gives rows 1 and 2 with weights 0.75 and 0.25.
void PlaceInIndex(float index[IndexSize][IndexSize][OriSize], float mag, float ori, float rx, float cx)
{
    // ori lies in [0, 2pi], so oval lies in [0, OriSize] and oi can reach OriSize.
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
            // The mask wraps OriSize and OriSize + 1 back to 0 and 1.
            bins[(oi + 1) & (OriSize - 1)] += cweight * ofrac;
        }
    }
}

// Where a row's samples around a keypoint fall in its orientation histogram, several
// samples at once; they are added one by one afterwards, in their order.
struct OriSpots {
    // Samples handled per Locate call; longer rows are split into chunks of this many.
    static constexpr int kCapacity = 64;
    int inside[kCapacity];  // within the circle; the rest is not set
    int expIndex[kCapacity];
    int bin[kCapacity];
    float distSq[kCapacity], frac[kCapacity];
};

void LocateOriSample(float dr, double col, int c, float orientation, float radiusSq, float spread, OriSpots& spots,
                     int i)
{
    // The difference is taken in double, as col is, then rounded to float; the SSE2 path does the
    // same, so both give the same bits.
    const float dc = static_cast<float>(c - col);
    const float distSq = dr * dr + dc * dc;
    // Stored as 1 or 0 here and as all ones or 0 by the SSE2 path; callers only test for nonzero.
    spots.inside[i] = distSq < radiusSq;
    if (!spots.inside[i])
        return;
    spots.distSq[i] = distSq;
    spots.expIndex[i] = static_cast<int>(100.0f * distSq / spread);
    // For orientation in [-pi, pi], position lies just above 0 up to a little over OriBins, so bin
    // runs from 0 to OriBins; the caller folds OriBins back to 0, and frac splits the weight
    // between bin and the next.
    const float position = OriBins * (orientation + PI + 0.0001f) / TwoPi;
    spots.bin[i] = static_cast<int>(position);
    spots.frac[i] = position - spots.bin[i];
}

#if defined(__SSE2__)
// Four samples a step, each lane with the very operations of LocateOriSample.
void LocateOriSamples(float dr, double col, int c, const float* orientations, int count, float radiusSq,
                      float spread, OriSpots& spots)
{
    const __m128d colv = _mm_set1_pd(col);
    const __m128 drSq = _mm_set1_ps(dr * dr), radius = _mm_set1_ps(radiusSq), spreadv = _mm_set1_ps(spread);
    const __m128 hundred = _mm_set1_ps(100.0f), bins = _mm_set1_ps(OriBins), pi = _mm_set1_ps(PI);
    const __m128 nudge = _mm_set1_ps(0.0001f), twoPi = _mm_set1_ps(TwoPi);
    int i = 0;
    // Lanes hold samples i to i + 3, at columns c, c + 2, c + 4 and c + 6. Column differences are
    // made in double two at a time and packed into one float vector. Lanes outside the circle are
    // filled too, and the caller skips them.
    for (; i + 4 <= count; i += 4, c += 8) {
        const __m128d dcLow = _mm_sub_pd(_mm_cvtepi32_pd(_mm_setr_epi32(c, c + 2, 0, 0)), colv);
        const __m128d dcHigh = _mm_sub_pd(_mm_cvtepi32_pd(_mm_setr_epi32(c + 4, c + 6, 0, 0)), colv);
        const __m128 dc = _mm_movelh_ps(_mm_cvtpd_ps(dcLow), _mm_cvtpd_ps(dcHigh));
        const __m128 distSq = _mm_add_ps(drSq, _mm_mul_ps(dc, dc));
        const __m128 inside = _mm_cmplt_ps(distSq, radius);
        // _mm_cvttps_epi32 truncates toward zero, as static_cast<int> does, keeping the two paths
        // equal.
        const __m128i expIndex = _mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(hundred, distSq), spreadv));
        const __m128 o = _mm_add_ps(_mm_add_ps(_mm_loadu_ps(orientations + i), pi), nudge);
        const __m128 position = _mm_div_ps(_mm_mul_ps(bins, o), twoPi);
        const __m128i bin = _mm_cvttps_epi32(position);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spots.inside + i), _mm_castps_si128(inside));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spots.expIndex + i), expIndex);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spots.bin + i), bin);
        _mm_storeu_ps(spots.distSq + i, distSq);
        _mm_storeu_ps(spots.frac + i, _mm_sub_ps(position, _mm_cvtepi32_ps(bin)));
    }
    // Fewer than four samples are left; they are finished one at a time.
    for (; i < count; ++i, c += 2)
        LocateOriSample(dr, col, c, orientations[i], radiusSq, spread, spots, i);
}
#else
void LocateOriSamples(float dr, double col, int c, const float* orientations, int count, float radiusSq,
                      float spread, OriSpots& spots)
{
    for (int i = 0; i < count; ++i, c += 2)
        LocateOriSample(dr, col, c, orientations[i], radiusSq, spread, spots, i);
}
#endif

// One keypoint's frame for the samples of one row at a time.
struct SampleFrame {
    double col;
    float dr;  // of the row
    float sine, cosine;  // of the angle, per grid cell
    // Squared radius of the sampling circle, in level pixels.
    float radiusSq;
    float angle;
};

// Where a row's samples fall on the descriptor's grid and how each is turned,
// worked out for several samples at once; they are added one by one afterwards, in
// their order, so that every bin sums as before.
struct SampleSpots {
    static constexpr int kCapacity = 64;
    int inside[kCapacity];  // within the circle and on the grid; the rest is not set
    int expIndex[kCapacity];
    float rx[kCapacity], cx[kCapacity], orientation[kCapacity];
};

// Rotates the offset (dr, dc) by the keypoint angle straight into grid cells, since sine and
// cosine already carry 1 / spacing. It then moves the origin so the keypoint sits at IndexSize / 2
// - 0.5 on each axis. A sample counts only inside the pixel circle and with rx and cx in (-1,
// IndexSize), where at least one interpolation neighbour lies on the grid.
void LocateSample(const SampleFrame& f, int c, float gradientOrientation, SampleSpots& spots, int i)
{
    const float dc = static_cast<float>(c - f.col);
    const float rpos = f.cosine * f.dr + f.sine * dc;
    const float cpos = -f.sine * f.dr + f.cosine * dc;
    const float rx = rpos + IndexSize / 2 - 0.5f;
    const float cx = cpos + IndexSize / 2 - 0.5f;
    spots.inside[i] = f.dr * f.dr + dc * dc < f.radiusSq && rx > -1.0f && rx < IndexSize && cx > -1.0f &&
                      cx < IndexSize;
    if (!spots.inside[i])
        return;
    // A Gaussian of sigma 1.6 cells: 2 * 1.6^2 = 5.12.
    spots.expIndex[i] = static_cast<int>(100.0f * (rpos * rpos + cpos * cpos) / 5.12f);
    spots.rx[i] = rx;
    spots.cx[i] = cx;
    // With angle from AssignOriHist, in [-pi, pi), and gradient orientations in [-pi, pi], o
    // starts in (-2pi, 2pi] and leaves these two steps in [0, 2pi].
    float o = gradientOrientation - f.angle;
    if (o > TwoPi)
        o -= TwoPi;
    if (o < 0.0f)
        o += TwoPi;
    spots.orientation[i] = o;
}

#if defined(__SSE2__)
// Bitwise choice per lane: lanes whose mask is all ones take yes, the others take no.
__m128 Select(__m128 mask, __m128 yes, __m128 no) { return _mm_or_ps(_mm_and_ps(mask, yes), _mm_andnot_ps(mask, no)); }

// Four samples a step, each lane with the very operations of LocateSample.
void LocateSamples(const SampleFrame& f, int c, const float* orientations, int count, SampleSpots& spots)
{
    const __m128d col = _mm_set1_pd(f.col);
    const __m128 sine = _mm_set1_ps(f.sine), cosine = _mm_set1_ps(f.cosine), negSine = _mm_set1_ps(-f.sine);
    const __m128 dr = _mm_set1_ps(f.dr), drSq = _mm_set1_ps(f.dr * f.dr);
    const __m128 radiusSq = _mm_set1_ps(f.radiusSq), angle = _mm_set1_ps(f.angle);
    const __m128 half = _mm_set1_ps(IndexSize / 2), quarter = _mm_set1_ps(0.5f);
    const __m128 below = _mm_set1_ps(-1.0f), above = _mm_set1_ps(IndexSize);
    const __m128 hundred = _mm_set1_ps(100.0f), spread = _mm_set1_ps(5.12f);
    const __m128 twoPi = _mm_set1_ps(TwoPi), zero = _mm_setzero_ps();
    int i = 0;
    // Same four-lane layout as LocateOriSamples, with each operation in the order of LocateSample,
    // so a lane rounds exactly like the scalar code.
    for (; i + 4 <= count; i += 4, c += 8) {
        const __m128d dcLow = _mm_sub_pd(_mm_cvtepi32_pd(_mm_setr_epi32(c, c + 2, 0, 0)), col);
        const __m128d dcHigh = _mm_sub_pd(_mm_cvtepi32_pd(_mm_setr_epi32(c + 4, c + 6, 0, 0)), col);
        const __m128 dc = _mm_movelh_ps(_mm_cvtpd_ps(dcLow), _mm_cvtpd_ps(dcHigh));
        const __m128 rpos = _mm_add_ps(_mm_mul_ps(cosine, dr), _mm_mul_ps(sine, dc));
        const __m128 cpos = _mm_add_ps(_mm_mul_ps(negSine, dr), _mm_mul_ps(cosine, dc));
        const __m128 rx = _mm_sub_ps(_mm_add_ps(rpos, half), quarter);
        const __m128 cx = _mm_sub_ps(_mm_add_ps(cpos, half), quarter);
        __m128 inside = _mm_cmplt_ps(_mm_add_ps(drSq, _mm_mul_ps(dc, dc)), radiusSq);
        inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmpgt_ps(rx, below), _mm_cmplt_ps(rx, above)));
        inside = _mm_and_ps(inside, _mm_and_ps(_mm_cmpgt_ps(cx, below), _mm_cmplt_ps(cx, above)));
        const __m128 distSq = _mm_add_ps(_mm_mul_ps(rpos, rpos), _mm_mul_ps(cpos, cpos));
        const __m128i expIndex = _mm_cvttps_epi32(_mm_div_ps(_mm_mul_ps(hundred, distSq), spread));
        __m128 o = _mm_sub_ps(_mm_loadu_ps(orientations + i), angle);
        // Branch-free form of the two wrap steps in LocateSample.
        o = Select(_mm_cmpgt_ps(o, twoPi), _mm_sub_ps(o, twoPi), o);
        o = Select(_mm_cmplt_ps(o, zero), _mm_add_ps(o, twoPi), o);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spots.inside + i), _mm_castps_si128(inside));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(spots.expIndex + i), expIndex);
        _mm_storeu_ps(spots.rx + i, rx);
        _mm_storeu_ps(spots.cx + i, cx);
        _mm_storeu_ps(spots.orientation + i, o);
    }
    for (; i < count; ++i, c += 2)
        LocateSample(f, c, orientations[i], spots, i);
}
#else
void LocateSamples(const SampleFrame& f, int c, const float* orientations, int count, SampleSpots& spots)
{
    for (int i = 0; i < count; ++i, c += 2)
        LocateSample(f, c, orientations[i], spots, i);
}
#endif

// Scales vec to unit Euclidean length; an all-zero vector is left as it is rather than divided by
// zero.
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

// Half the level's size, rounded down, is enough: every odd r below rows - 1 has r / 2 below rows
// / 2, and likewise for columns.
LevelGradients CreateLevelGradients(int rows, int cols, int pool, CStoragePools& pools)
{
    LevelGradients gradients;
    gradients.rows = rows;
    gradients.cols = cols;
    gradients.magnitude = CreateImage(rows / 2, cols / 2, pool, pools);
    gradients.orientation = CreateImage(rows / 2, cols / 2, pool, pools);
    return gradients;
}

// Uses central differences two pixels wide at every odd interior pixel, with no division by 2. dr
// is the pixel above minus the one below, so a positive dr points toward smaller row indices. Each
// range writes only its own output rows and only reads blurred.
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

// Uses the samples within radius = int(2.5 * sigma), where sigma = 2 * scale. Each is weighted by
// its magnitude and a Gaussian of that sigma, then split linearly over two neighbouring bins.
// Example: scale 1.7 gives sigma 3.4, radius 8, radiusSq 64 and spread 23.12.
int AssignOriHist(const LevelGradients& gradients, double row, double col, float scale,
                  double oriHistThresh, float angles[OriBins])
{
    const SiftTables& tables = GetSiftTables();
    float hist[OriBins] = {};
    const float sigma = 2.0f * scale;
    const int radius = static_cast<int>(2.5f * sigma);
    const float radiusSq = static_cast<float>(radius * radius);
    // Adding 0.5 and truncating rounds to the nearest pixel for non-negative positions.
    const int ir = static_cast<int>(row + 0.5), ic = static_cast<int>(col + 0.5);

    // Only the odd samples 0 < r < rows - 2, 0 < c < cols - 2 carry gradients.
    const int colStart = std::max(OddFrom(ic - radius), 1), colEnd = std::min(ic + radius, gradients.cols - 3);
    // Example: ic = 20 and radius 8 on a wide level give colStart 13 and colEnd 28, so 8 samples
    // at columns 13, 15, ..., 27.
    const int samples = colEnd >= colStart ? (colEnd - colStart) / 2 + 1 : 0;
    const float spread = 2.0f * sigma * sigma;
    OriSpots spots;
    for (int r = OddFrom(ir - radius); r <= ir + radius; r += 2) {
        if (r <= 0 || r >= gradients.rows - 2)
            continue;
        // colStart is odd, so colStart / 2 is its compact index, and sample first + i sits at
        // column colStart + 2 * (first + i).
        const float* magnitudes = gradients.magnitude->pixels[r / 2] + colStart / 2;
        const float* orientations = gradients.orientation->pixels[r / 2] + colStart / 2;
        const float dr = static_cast<float>(r - row);
        for (int first = 0; first < samples; first += OriSpots::kCapacity) {
            const int count = std::min(OriSpots::kCapacity, samples - first);
            LocateOriSamples(dr, col, colStart + 2 * first, orientations + first, count, radiusSq, spread, spots);
            for (int i = 0; i < count; ++i) {
                if (!spots.inside[i])
                    continue;
                const float expval = -spots.distSq[i] / spread;
                ENGINE_ASSERT(kModule, expval > -10.0f && expval <= 0.0f);
                // expIndex is at most 312 here, since distSq < radiusSq, which is at most 6.25
                // sigma^2, and spread = 2 sigma^2.
                const float weight = tables.ExpLookupTable[spots.expIndex[i]] * magnitudes[first + i];
                int bin = spots.bin[i];
                const float frac = spots.frac[i];
                ENGINE_ASSERT(kModule, bin >= 0 && bin <= OriBins);
                // Orientation pi lands at position OriBins, the same direction as bin 0.
                if (bin == OriBins)
                    bin = 0;
                hist[bin] += (1.0f - frac) * weight;
                hist[(bin + 1) % OriBins] += frac * weight;
            }
        }
    }

    SmoothHistogram(hist);
    const float maxval = *std::max_element(hist, hist + OriBins);
    int count = 0;
    for (int i = 0; i < OriBins; ++i) {
        const float prev = hist[(i + OriBins - 1) % OriBins];
        const float next = hist[(i + 1) % OriBins];
        // The test is strict against the left neighbour but not the right, so a plateau of two
        // equal bins gives one peak, at its left bin. Two neighbouring bins can never both pass,
        // so fewer than OriBins angles are written. An all-zero histogram gives none.
        if (hist[i] > prev && hist[i] >= next && hist[i] >= oriHistThresh * maxval) {
            // Bin i stands for orientation 2pi * i / OriBins - pi, the inverse of the mapping in
            // LocateOriSample; a negative offset at bin 0 can fall below -pi and is wrapped.
            float angle = TwoPi * (i + InterpPeak(prev, hist[i], next)) / OriBins - PI;
            if (angle < -PI)
                angle += TwoPi;
            ENGINE_ASSERT(kModule, angle >= -PI && angle < PI);
            angles[count++] = angle;
        }
    }
    return count;
}

// Each grid cell spans spacing = 4 * scale level pixels. Samples on the odd lattice within the
// circle around the keypoint are weighted by a Gaussian in cell units and their magnitude, then
// split trilinearly into index.
void MakeKeypointSample(const LevelGradients& gradients, double row, double col, float scale, float angle,
                        unsigned char descrip[DescriptorLength])
{
    const SiftTables& tables = GetSiftTables();
    float index[IndexSize][IndexSize][OriSize] = {};
    const float spacing = MagFactor * scale;
    SampleFrame frame;
    frame.col = col;
    frame.angle = angle;
    // Dividing by spacing lets LocateSample rotate pixel offsets straight into cell units.
    frame.sine = static_cast<float>(std::sin(static_cast<double>(angle))) / spacing;
    frame.cosine = static_cast<float>(std::cos(static_cast<double>(angle))) / spacing;
    const float radius = 1.2f * spacing * (IndexSize + 1) / 2.0f + 0.5f;
    frame.radiusSq = radius * radius;
    const int iradius = static_cast<int>(radius);
    const int ir = static_cast<int>(row + 0.5), ic = static_cast<int>(col + 0.5);

    // Only the odd samples 0 < r < rows - 2, 0 < c < cols - 2 carry gradients.
    const int rowEnd = std::min(ir + iradius, gradients.rows - 3);
    const int colStart = std::max(OddFrom(ic - iradius), 1), colEnd = std::min(ic + iradius, gradients.cols - 3);
    const int samples = colEnd >= colStart ? (colEnd - colStart) / 2 + 1 : 0;
    SampleSpots spots;
    // Rows are clamped in the loop bounds rather than skipped inside the loop as in AssignOriHist;
    // the limits, 1 to rows - 3, are the same.
    for (int r = std::max(OddFrom(ir - iradius), 1); r <= rowEnd; r += 2) {
        frame.dr = static_cast<float>(r - row);
        // Read through the rows themselves: the index's sums, written on the way, could
        // be the images' row tables for all the compiler knows.
        const float* magnitudes = gradients.magnitude->pixels[r / 2] + colStart / 2;
        const float* orientations = gradients.orientation->pixels[r / 2] + colStart / 2;
        for (int first = 0; first < samples; first += SampleSpots::kCapacity) {
            const int count = std::min(SampleSpots::kCapacity, samples - first);
            LocateSamples(frame, colStart + 2 * first, orientations + first, count, spots);
            for (int i = 0; i < count; ++i) {
                if (!spots.inside[i])
                    continue;
                const float weight = tables.ExpLookupTable[spots.expIndex[i]] * magnitudes[first + i];
                PlaceInIndex(index, weight, spots.orientation[i], spots.rx[i], spots.cx[i]);
            }
        }
    }
    // index is passed as one flat array in row, column, orientation order.
    DescriptorBytes(&index[0][0][0], descrip);
}

void DescriptorBytes(float vec[DescriptorLength], unsigned char descrip[DescriptorLength])
{
    NormalizeVec(vec, DescriptorLength);
    for (int i = 0; i < DescriptorLength; ++i)
        vec[i] = std::min(vec[i], MaxIndexVal);
    NormalizeVec(vec, DescriptorLength);
    for (int i = 0; i < DescriptorLength; ++i) {
        // Truncated toward zero, then clamped to 255.
        const int intval = static_cast<int>(IntVecFactor * vec[i]);
        ENGINE_ASSERT(kModule, intval >= 0);
        descrip[i] = static_cast<unsigned char>(std::min(255, intval));
    }
}
