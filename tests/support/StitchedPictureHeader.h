#pragma once
// Reads the file header of a stitched picture as the program writes it: SOI, a JFIF
// APP0 segment of 16 bytes (version 1.02, no thumbnail), an EXIF APP1 segment, then
// libjpeg's stream from its first table to EOI.

#include <cstdio>
#include <string>
#include <vector>

#include <libexif/exif-data.h>

struct StitchedPictureHeader {
    bool wellFormed = false;  // every fixed byte in place, the stream after APP1, EOI at the end
    std::string problem;      // what was not, for the test's message
    int densityUnit = -1, xDensity = -1, yDensity = -1;
    long pixelWidth = -1, pixelHeight = -1;  // from the EXIF block
    std::string make, software;
};

inline StitchedPictureHeader ReadStitchedPictureHeader(const std::string& path)
{
    StitchedPictureHeader h;
    std::vector<unsigned char> b;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF)
            b.push_back(static_cast<unsigned char>(c));
        std::fclose(f);
    }
    auto word = [&](std::size_t at) { return b[at] << 8 | b[at + 1]; };
    auto fail = [&](const std::string& what) {
        h.problem = what;
        return h;
    };
    if (b.size() < 30)
        return fail("file missing or too short");
    const unsigned char fixed[] = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x02};
    for (std::size_t i = 0; i < sizeof fixed; ++i)
        if (b[i] != fixed[i])
            return fail("byte " + std::to_string(i) + " of SOI and APP0");
    h.densityUnit = b[13];
    h.xDensity = word(14);
    h.yDensity = word(16);
    if (b[18] != 0 || b[19] != 0 || b[20] != 0xFF || b[21] != 0xE1)
        return fail("thumbnail size or APP1 marker");
    const std::size_t exifLength = static_cast<std::size_t>(word(22)) - 2;
    const std::size_t streamStart = 24 + exifLength;
    if (streamStart + 2 > b.size() || std::string(b.begin() + 24, b.begin() + 30) != std::string("Exif\0\0", 6))
        return fail("EXIF identifier");
    if (b[streamStart] != 0xFF || b[streamStart + 1] == 0xE0 || b[streamStart + 1] == 0xD8)
        return fail("what follows APP1 is not libjpeg's first table");
    if (b[b.size() - 2] != 0xFF || b[b.size() - 1] != 0xD9)
        return fail("no EOI at the end");

    // As written: libexif's loader would otherwise drop Make and Software from the EXIF IFD.
    ExifData* exif = exif_data_new();
    exif_data_unset_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(exif, EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(exif, b.data() + 24, static_cast<unsigned int>(exifLength));
    auto text = [&](ExifTag tag) {
        ExifEntry* e = exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], tag);
        return e ? std::string(reinterpret_cast<const char*>(e->data)) : std::string("(missing)");
    };
    auto number = [&](ExifTag tag) -> long {
        ExifEntry* e = exif_data_get_entry(exif, tag);
        return e ? static_cast<long>(exif_get_long(e->data, exif_data_get_byte_order(exif))) : -1;
    };
    h.make = text(EXIF_TAG_MAKE);
    h.software = text(EXIF_TAG_SOFTWARE);
    h.pixelWidth = number(EXIF_TAG_PIXEL_X_DIMENSION);
    h.pixelHeight = number(EXIF_TAG_PIXEL_Y_DIMENSION);
    exif_data_unref(exif);
    h.wellFormed = true;
    return h;
}
