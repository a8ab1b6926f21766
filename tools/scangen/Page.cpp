/*
 * Paints a newspaper page from one seed. DrawPage lays down paper, a running head with a rule, a
 * wrapped headline, a standfirst and a second rule, then splits the rest of the page into columns.
 * In those columns it places a halftone photograph made by DrawLandscape with its caption and,
 * when there is more than one column, a tinted side box, and flows made-up prose around them. A
 * page number and a clamp to 0..255 finish the page. One random stream drives every step in order,
 * and one CProse carries its sentence across the columns. DrawPageBlankBelow repaints the same
 * page, then covers its lower part with identical paper and a single line of words.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BitmapFont.h"
#include "Paint.h"
#include "ProceduralNoise.h"
#include "ScanRandom.h"
#include "Scene.h"
#include "Text.h"

// Sizes follow the font cell, which follows the page height, so a page looks the
// same at any resolution.
namespace scangen {

namespace {

const Rgb kInk = {28, 26, 30};
const Rgb kPaper = {246, 243, 234};

// Each syllable is an onset followed by a vowel, and the first syllable leaves out the onset a
// fifth of the time; a coda closes the word. Repeated array entries make some sounds likelier. The
// Integer bounds must keep matching the 22 onsets and the 10 vowels and codas.
std::string MakeWord(CScanRandom& random)
{
    static const char* kOnsets[] = {"b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s", "t", "v",
                                    "st", "tr", "pl", "gr", "ch", "qu", "br", "sc"};
    static const char* kVowels[] = {"a", "e", "i", "o", "u", "a", "e", "io", "ae", "ou"};
    static const char* kCodas[] = {"", "", "", "n", "s", "r", "m", "t", "l", "x"};
    std::string word;
    const int syllables = random.Integer(1, 4);
    for (int i = 0; i < syllables; ++i) {
        if (i > 0 || random.Uniform() < 0.8)
            word += kOnsets[random.Integer(0, 21)];
        word += kVowels[random.Integer(0, 9)];
    }
    word += kCodas[random.Integer(0, 9)];
    return word;
}

std::string Capitalised(std::string word)
{
    // Only ASCII a to z change case, here and in Upper.
    if (!word.empty() && word[0] >= 'a' && word[0] <= 'z')
        word[0] = static_cast<char>(word[0] - 'a' + 'A');
    return word;
}

std::string Upper(std::string text)
{
    for (char& ch : text)
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    return text;
}

// Flowing text: words of made-up sentences, with paragraph breaks.
class CProse {
public:
    // Holds the random stream by reference, so the stream must outlive the prose, and the prose's
    // draws interleave with every other use of that stream.
    explicit CProse(CScanRandom& random) : m_random(random) {}

    // The next word; `paragraphEnd` is set when it closes a paragraph.
    std::string NextWord(bool& paragraphEnd)
    {
        paragraphEnd = false;
        std::string word = MakeWord(m_random);
        if (m_sentenceStart)
            word = Capitalised(word);
        m_sentenceStart = false;
        if (--m_wordsLeft <= 0) {
            // A sentence ends with '.' 85 percent of the time, and otherwise with '?' or '!' at
            // 7.5 percent each. The counter then restarts for the next sentence.
            word += m_random.Uniform() < 0.85 ? "." : (m_random.Uniform() < 0.5 ? "?" : "!");
            m_wordsLeft = m_random.Integer(5, 16);
            m_sentenceStart = true;
            // A paragraph ends only with a sentence. The first sentence has nine words and the
            // first paragraph three sentences.
            paragraphEnd = --m_sentencesLeft <= 0;
            if (paragraphEnd)
                m_sentencesLeft = m_random.Integer(2, 6);
        } else if (m_random.Uniform() < 0.08) {
            word += ",";
        }
        return word;
    }

private:
    CScanRandom& m_random;
    bool m_sentenceStart = true;
    int m_wordsLeft = 9;
    int m_sentencesLeft = 3;
};

struct Box {
    float top, left, bottom, right;
    // Meets takes top, bottom, left, right, which is not the fields' order. Edges that only touch
    // do not meet.
    bool Meets(float t, float b, float l, float r) const { return t < bottom && b > top && l < right && r > left; }
};

void DrawPaper(ZMR::CImage<float>& picture, std::uint32_t seed)
{
    for (int r = 0; r < picture.nRows(); ++r) {
        float* p = picture.pixelReference(r, 0, 0);
        for (int c = 0; c < picture.nCols(); ++c, p += 3) {
            // Fibre noise is stretched across the page, at 0.08 per column against 0.5 per row,
            // and a much slower tone varies the whole sheet. The values stay unclamped until
            // DrawPage's last pass.
            const float fibres = 0.018f * FractalNoise(c * 0.08f, r * 0.5f, 3, seed);
            const float tone = 1.0f + 0.012f * FractalNoise(c * 0.004f, r * 0.004f, 2, seed + 9u) + fibres;
            p[0] = kPaper.r * tone;
            p[1] = kPaper.g * tone;
            p[2] = kPaper.b * tone;
        }
    }
}

// A photograph printed with four screens of round dots at the usual angles.
void DrawHalftonePhoto(ZMR::CImage<float>& picture, const Box& box, float pitch, std::uint32_t seed)
{
    // The box is cut to whole pixels, and a photo under 4 pixels in either direction is left out.
    const int rows = static_cast<int>(box.bottom - box.top), cols = static_cast<int>(box.right - box.left);
    if (rows < 4 || cols < 4)
        return;
    ZMR::CImage<float> photo;
    DrawLandscape(photo, rows, cols, seed);
    static const float kAngles[4] = {0.2618f, 1.309f, 0.0f, 0.7854f};  // cyan, magenta, yellow, black
    float cosA[4], sinA[4];
    for (int k = 0; k < 4; ++k)
        cosA[k] = std::cos(kAngles[k]), sinA[k] = std::sin(kAngles[k]);
    const int top = static_cast<int>(box.top), left = static_cast<int>(box.left);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const int pr = top + r, pc = left + c;
            if (pr < 0 || pc < 0 || pr >= picture.nRows() || pc >= picture.nCols())
                continue;
            // Ink per channel is 1 minus the colour. Black takes 70 percent of the smallest ink,
            // and that amount is removed from the other three. A mid grey of 127.5 gives ink 0.5,
            // black 0.35, and cyan, magenta and yellow about 0.23 each. Because the landscape is
            // clamped to 0..255, black stays at most 0.7 and the division stays finite.
            float ink[4] = {1.0f - photo(r, c, 0) / 255.0f, 1.0f - photo(r, c, 1) / 255.0f,
                            1.0f - photo(r, c, 2) / 255.0f, 0.0f};
            ink[3] = 0.7f * std::min(ink[0], std::min(ink[1], ink[2]));
            for (int k = 0; k < 3; ++k)
                ink[k] = (ink[k] - ink[3]) / (1.0f - ink[3]);
            float cover[4];
            for (int k = 0; k < 4; ++k) {
                // Page coordinates, not photo ones, are turned into each screen's grid of
                // pitch-sized cells. The dot's area is the ink's share of a cell, so its radius is
                // sqrt(ink / pi) * pitch, about 0.56 pitch at full ink. cover softens the dot's
                // edge over one pixel.
                const float u = (pc * cosA[k] + pr * sinA[k]) / pitch;
                const float v = (-pc * sinA[k] + pr * cosA[k]) / pitch;
                const float du = u - std::floor(u) - 0.5f, dv = v - std::floor(v) - 0.5f;
                const float distance = std::sqrt(du * du + dv * dv) * pitch;
                const float radius = std::sqrt(Clamp01(ink[k]) / 3.14159265f) * pitch;
                cover[k] = Clamp01(radius - distance + 0.5f);
            }
            float* p = picture.pixelReference(pr, pc, 0);
            // Each colour ink removes 85 percent of one channel and black removes 90 percent of
            // all three, multiplying the paper already there.
            const float black = 1.0f - 0.9f * cover[3];
            p[0] *= (1.0f - 0.85f * cover[0]) * black;
            p[1] *= (1.0f - 0.85f * cover[1]) * black;
            p[2] *= (1.0f - 0.85f * cover[2]) * black;
        }
    }
}

// Fills one column with prose from `top` down, flowing round the boxes.
void FlowColumn(ZMR::CImage<float>& picture, CProse& prose, const Box& column, const std::vector<Box>& boxes,
                float cell)
{
    // A line is 12 cells: the 9-cell glyph plus spacing. Paragraphs open indented by two spaces.
    const float lineHeight = 12.0f * cell, space = kGlyphAdvance * cell;
    float y = column.top, x = column.left + 2.0f * space;
    // blocked returns the y half a line below the first box that a line at lineTop would hit, or
    // -1 when it hits none.
    auto blocked = [&](float lineTop) {
        for (const Box& box : boxes)
            if (box.Meets(lineTop, lineTop + lineHeight, column.left, column.right))
                return box.bottom + lineHeight * 0.5f;
        return -1.0f;
    };
    // The loop repeats because clearing one box can land on another. Each step moves y below a
    // box's bottom, so the loop ends.
    for (float below = blocked(y); below >= 0.0f; below = blocked(y))
        y = below;
    while (y + lineHeight <= column.bottom) {
        bool paragraphEnd = false;
        const std::string word = prose.NextWord(paragraphEnd);
        const float width = TextWidth(word, cell);
        // Wraps only when the word overflows and the line already holds something. A word wider
        // than the column is drawn on its own line, running past the edge, instead of wrapping
        // forever.
        if (x + width > column.right && x > column.left) {
            y += lineHeight;
            x = column.left;
            for (float below = blocked(y); below >= 0.0f; below = blocked(y))
                y = below;
            if (y + lineHeight > column.bottom)
                break;
        }
        DrawText(picture, word, y, x, cell, kInk);
        x += width + space;
        // A paragraph's last word ends the line, and the next line starts indented.
        if (paragraphEnd) {
            y += lineHeight;
            x = column.left + 2.0f * space;
        }
    }
}

}  // namespace

void DrawPage(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed)
{
    picture.Create(rows, cols, 3);
    if (rows <= 0 || cols <= 0)
        return;
    CScanRandom random = CScanRandom::Stream(seed, 0x9a6e);
    DrawPaper(picture, static_cast<std::uint32_t>(random.Next()));

    // cell grows with page height: pages up to 560 rows get 1, and 1120 rows get 2. The margin is
    // 5 percent of the smaller side, at least 8 pixels.
    const float cell = std::max(1.0f, rows / 560.0f);
    const float margin = std::max(8.0f, 0.05f * std::min(rows, cols));
    const float gutter = 4.0f * kGlyphAdvance * cell;
    const float innerLeft = margin, innerRight = cols - margin;

    // Running head and rule.
    float y = margin * 0.6f;
    DrawText(picture, Upper(MakeWord(random) + " " + MakeWord(random)), y, innerLeft, cell, {90, 88, 92});
    y += 12.0f * cell;
    FillRect(picture, y, innerLeft, y + std::max(1.0f, 0.6f * cell), innerRight, kInk);
    y += 6.0f * cell;

    // Headline across the page, wrapped to its width.
    const float headCell = 3.5f * cell;
    std::string line;
    // Words are added while the line still fits the inner width. The line is drawn when the next
    // word would overflow it, so a single overlong word sits on a line of its own. Lines are 11
    // headline cells apart.
    for (int words = random.Integer(3, 6); words > 0; --words) {
        const std::string word = Capitalised(MakeWord(random));
        const std::string longer = line.empty() ? word : line + " " + word;
        if (!line.empty() && TextWidth(longer, headCell) > innerRight - innerLeft) {
            DrawText(picture, line, y, innerLeft, headCell, kInk);
            y += 11.0f * headCell;
            line = word;
        } else {
            line = longer;
        }
    }
    DrawText(picture, line, y, innerLeft, headCell, kInk);
    y += 11.0f * headCell;
    // The accent colour, red or blue, is shared by the standfirst and the side box.
    const Rgb accent = random.Uniform() < 0.5 ? Rgb{168, 36, 40} : Rgb{36, 72, 150};
    std::string standfirst = MakeWord(random);
    // Five more words are tried, and each is kept only if the line still fits. Every word is made
    // either way, so the stream's later draws do not depend on the page width.
    for (int words = 5; words > 0; --words) {
        const std::string longer = standfirst + " " + MakeWord(random);
        if (TextWidth(longer, 1.6f * cell) <= innerRight - innerLeft)
            standfirst = longer;
    }
    DrawText(picture, standfirst, y, innerLeft, 1.6f * cell, accent);
    y += 16.0f * cell;
    FillRect(picture, y, innerLeft, y + std::max(1.0f, 0.4f * cell), innerRight, kInk);
    y += 8.0f * cell;

    const float bottom = rows - margin;
    // Columns are about 70 advances wide. An inner width of 1440 at cell 1 gives 1440 / 420,
    // rounded to 3 columns, each (1440 - 2 * 24) / 3 = 464 pixels wide.
    const int columns = std::max(1, static_cast<int>(std::lround((innerRight - innerLeft) / (70.0f * kGlyphAdvance * cell))));
    const float columnWidth = (innerRight - innerLeft - (columns - 1) * gutter) / columns;

    // A halftone photograph with its caption, and a tinted side box.
    std::vector<Box> boxes;
    const int photoColumn = random.Integer(0, columns - 1);
    // The photo spans two columns when there are more than two and one remains to its right;
    // otherwise it spans one.
    const int photoSpan = std::min(columns - photoColumn, columns > 2 ? 2 : 1);
    const float photoLeft = innerLeft + photoColumn * (columnWidth + gutter);
    const float photoRight = photoLeft + photoSpan * columnWidth + (photoSpan - 1) * gutter;
    // The photo is at most 0.7 of its width high and at most 55 percent of the space left. Its top
    // falls at random within the first 40 percent of the slack.
    const float photoHeight = std::min((photoRight - photoLeft) * 0.7f, (bottom - y) * 0.55f);
    const float photoTop = y + static_cast<float>(random.Uniform(0.0, 0.4)) * (bottom - y - photoHeight);
    const Box photo = {photoTop, photoLeft, photoTop + photoHeight, photoRight};
    DrawHalftonePhoto(picture, photo, std::max(3.0f, 2.2f * cell), static_cast<std::uint32_t>(random.Next()));
    const float captionTop = photo.bottom + 4.0f * cell;
    DrawText(picture, Capitalised(MakeWord(random)) + " " + MakeWord(random) + " " + MakeWord(random) + ".", captionTop,
             photoLeft, 0.85f * cell, {96, 94, 100});
    // The keep-out box reaches 6 cells above the photo and one caption line below it, so the prose
    // stays clear of both.
    boxes.push_back({photo.top - 6.0f * cell, photo.left, captionTop + 12.0f * cell, photo.right});

    if (columns > 1) {
        int boxColumn = random.Integer(0, columns - 1);
        // Moving to the column after the photo's span, wrapping to 0, never lands on the photo.
        // With two columns the photo spans one, and with more it spans at most two.
        if (boxColumn >= photoColumn && boxColumn < photoColumn + photoSpan)
            boxColumn = (photoColumn + photoSpan) % columns;
        const float left = innerLeft + boxColumn * (columnWidth + gutter);
        // The side box fills the bottom quarter of the space below the rule and holds up to three
        // lines of accent text.
        const float height = (bottom - y) * 0.25f;
        const float top = bottom - height;
        FillRect(picture, top, left, bottom, left + columnWidth, Mix(kPaper, accent, 0.18f));
        float textTop = top + 3.0f * cell;
        for (int i = 0; i < 3 && textTop + 12.0f * cell < bottom; ++i, textTop += 12.0f * cell)
            DrawText(picture, Upper(MakeWord(random)) + " " + MakeWord(random), textTop, left + 3.0f * cell, cell, accent);
        boxes.push_back({top - 6.0f * cell, left, bottom, left + columnWidth});
    }

    // One CProse serves all columns, so a sentence left unfinished at the foot of one column goes
    // on at the top of the next.
    CProse prose(random);
    for (int k = 0; k < columns; ++k) {
        const float left = innerLeft + k * (columnWidth + gutter);
        FlowColumn(picture, prose, {y, left, bottom, left + columnWidth}, boxes, cell);
    }

    const std::string number = std::to_string(random.Integer(2, 300));
    // The page number is centred in the bottom margin.
    DrawText(picture, number, rows - margin * 0.6f, 0.5f * (cols - TextWidth(number, cell)), cell, {90, 88, 92});

    // Paper tone can go past 255, so everything is clamped here once.
    for (int i = 0; i < picture.nData(); ++i)
        picture[i] = std::min(255.0f, std::max(0.0f, picture[i]));
}

}  // namespace scangen

namespace scangen {

// Relies on DrawPage making its paper from the first draw of the same stream. Taking that draw
// again here gives identical paper, so the join at 45 percent of the height does not show. If
// DrawPage draws anything before its paper, this breaks.
void DrawPageBlankBelow(ZMR::CImage<float>& picture, int rows, int cols, std::uint32_t seed)
{
    DrawPage(picture, rows, cols, seed);
    if (rows <= 0 || cols <= 0)
        return;
    // The same paper as the page's, laid over its lower part.
    CScanRandom random = CScanRandom::Stream(seed, 0x9a6e);
    ZMR::CImage<float> paper;
    paper.Create(rows, cols, 3);
    DrawPaper(paper, static_cast<std::uint32_t>(random.Next()));
    // With rows 1000, the blank part starts at row 450.
    const int blankFrom = static_cast<int>(0.45f * static_cast<float>(rows));
    for (int r = blankFrom; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            for (int band = 0; band < 3; ++band)
                picture.pixelReference(r, c, 0)[band] = paper.pixelReference(r, c, 0)[band];
    // One line of words across the whole width, low on the page.
    CScanRandom words = CScanRandom::Stream(seed, 0x51de);
    // cell and margin repeat DrawPage's formulas, so the line matches the page's type size and
    // margins.
    const float cell = std::max(1.0f, rows / 560.0f);
    const float margin = std::max(8.0f, 0.05f * std::min(rows, cols));
    std::string line = Capitalised(MakeWord(words));
    // Words are added until the next would pass the width between the margins. The line is drawn
    // at 72 percent of the height in 1.2-cell type.
    for (;;) {
        const std::string longer = line + " " + MakeWord(words);
        if (TextWidth(longer, 1.2f * cell) > cols - 2.0f * margin)
            break;
        line = longer;
    }
    DrawText(picture, line + ".", 0.72f * static_cast<float>(rows), margin, 1.2f * cell, kInk);
}

}  // namespace scangen
