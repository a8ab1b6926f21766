// Draws the card's volume icon, an SD card with the Morvel "M" on its label, and
// writes it as an icon file of PNG images at 128 and 256 pixels.
//   make_volume_icon OUTPUT.icns

#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Channels are 0 to 255 values held as floats, so samples can be summed and averaged before
// rounding.
struct Colour {
    float r, g, b;
};

constexpr Colour kBody{32, 62, 122};
constexpr Colour kContact{222, 178, 64};
constexpr Colour kLabel{246, 246, 240};
constexpr Colour kLetter{32, 62, 122};

bool InRoundedBox(float x, float y, float left, float top, float right, float bottom, float radius)
{
    // Points outside the box are rejected first.
    if (x < left || x > right || y < top || y > bottom)
        return false;
    // Inside the box, the point is clamped into the box shrunk by radius, and only points within
    // radius of that clamped point count. This trims the corners: with radius 0.05, the corner
    // (left, top) is about 0.071 from (left+0.05, top+0.05) and falls outside.
    const float cx = std::fmin(std::fmax(x, left + radius), right - radius);
    const float cy = std::fmin(std::fmax(y, top + radius), bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

float DistanceToSegment(float x, float y, float ax, float ay, float bx, float by)
{
    const float dx = bx - ax, dy = by - ay;
    // t is where the point projects onto the segment. Clamping it to 0..1 makes an end the nearest
    // point for points beyond it.
    float t = ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy);
    t = std::fmin(std::fmax(t, 0.0f), 1.0f);
    const float px = ax + t * dx - x, py = ay + t * dy - y;
    return std::sqrt(px * px + py * py);
}

bool InLetter(float x, float y)
{
    // Four segments in unit coordinates. A point closer than 0.045 to any of them is painted,
    // which gives strokes about 0.09 wide.
    static const float strokes[4][4] = {
        {0.33f, 0.80f, 0.33f, 0.50f}, {0.33f, 0.50f, 0.50f, 0.68f},
        {0.50f, 0.68f, 0.67f, 0.50f}, {0.67f, 0.50f, 0.67f, 0.80f}};
    for (const auto& s : strokes)
        if (DistanceToSegment(x, y, s[0], s[1], s[2], s[3]) < 0.045f)
            return true;
    return false;
}

// The colour at a point of the unit square, or nothing outside the card.
bool Paint(float x, float y, Colour& colour)
{
    // A rounded box with one corner cut along x - y = 0.60. At y = 0.06, only x below 0.66 stays,
    // so the top-right corner of the image is bevelled.
    const bool inCard = InRoundedBox(x, y, 0.18f, 0.06f, 0.82f, 0.94f, 0.05f) && x - y < 0.60f;
    if (!inCard)
        return false;
    colour = kBody;
    // Five contacts, each 0.05 wide, with left edges 0.075 apart from x = 0.25; the last spans
    // 0.55 to 0.60.
    for (int i = 0; i < 5; ++i) {
        const float left = 0.25f + 0.075f * static_cast<float>(i);
        if (InRoundedBox(x, y, left, 0.12f, left + 0.05f, 0.28f, 0.01f))
            colour = kContact;
    }
    // The label is tested last, so it covers the body; inside the label, the letter colour wins.
    if (InRoundedBox(x, y, 0.24f, 0.38f, 0.76f, 0.88f, 0.04f))
        colour = InLetter(x, y) ? kLetter : kLabel;
    return true;
}

// RGBA rows, each pixel the average of 4 by 4 samples.
std::vector<uint8_t> Draw(int size)
{
    // Each pixel takes 16 samples at the centres of a 4 by 4 grid. Colour is the mean of the
    // samples inside the card, and alpha is the covered share: 8 of 16 gives alpha lround(127.5) =
    // 128, with the colour itself unweakened.
    constexpr int kSamples = 4;
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4);
    for (int row = 0; row < size; ++row) {
        for (int col = 0; col < size; ++col) {
            float r = 0, g = 0, b = 0, covered = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const float x = (col + (sx + 0.5f) / kSamples) / size;
                    const float y = (row + (sy + 0.5f) / kSamples) / size;
                    Colour c{};
                    if (Paint(x, y, c)) {
                        r += c.r, g += c.g, b += c.b;
                        covered += 1;
                    }
                }
            }
            uint8_t* p = &pixels[(static_cast<size_t>(row) * size + col) * 4];
            // Uncovered pixels keep the vector's zero bytes, which is fully transparent black.
            if (covered > 0) {
                p[0] = static_cast<uint8_t>(std::lround(r / covered));
                p[1] = static_cast<uint8_t>(std::lround(g / covered));
                p[2] = static_cast<uint8_t>(std::lround(b / covered));
            }
            p[3] = static_cast<uint8_t>(std::lround(255.0f * covered / (kSamples * kSamples)));
        }
    }
    return pixels;
}

void AppendBytes(png_structp png, png_bytep data, png_size_t length)
{
    // libpng's write callback: each chunk of encoded bytes is appended to the std::string passed
    // as the io pointer.
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

// Nothing to flush, because the output goes to memory.
void NoFlush(png_structp) {}

bool EncodePng(int size, const std::vector<uint8_t>& pixels, std::string& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // libpng reports errors by longjmp back to this point; the structures are then freed and the
    // image counts as failed.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, AppendBytes, NoFlush);
    // 8 bits per channel RGBA without interlacing, which matches Draw's 4 bytes a pixel.
    png_set_IHDR(png, info, size, size, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < size; ++row)
        png_write_row(png, &pixels[static_cast<size_t>(row) * size * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void AppendBigEndian(std::string& out, uint32_t value)
{
    // Writes four bytes, most significant first, as the icon file's lengths are stored.
    for (int shift = 24; shift >= 0; shift -= 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_volume_icon OUTPUT.icns\n");
        // Bad usage exits 64; every other failure exits 1.
        return 64;
    }
    const struct {
        const char* type;
        int size;
    } images[] = {{"ic07", 128}, {"ic08", 256}};
    std::string entries;
    for (const auto& image : images) {
        std::string png;
        if (!EncodePng(image.size, Draw(image.size), png)) {
            std::fprintf(stderr, "make_volume_icon: cannot encode the %d-pixel image\n", image.size);
            return 1;
        }
        entries += image.type;
        // Each entry is its four-character type, then a big-endian length that counts those 8
        // header bytes plus the PNG, then the PNG itself.
        AppendBigEndian(entries, static_cast<uint32_t>(8 + png.size()));
        entries += png;
    }
    std::string file = "icns";
    // The file header follows the same scheme: "icns" and the whole file's length, which is 8 plus
    // all the entries.
    AppendBigEndian(file, static_cast<uint32_t>(8 + entries.size()));
    file += entries;
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    out.close();
    // Checked after close, so a failed open, write or close all show up here; the partly written
    // file is then removed.
    if (!out) {
        std::remove(argv[1]);
        std::fprintf(stderr, "make_volume_icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
