/*
 * Builds the header that goes in front of the stitched picture's JPEG stream.
 * CreateJfifExifHeaderComplete makes a libexif data block and fills it from the compressor's
 * settings through init_tag and create_tag. It then serialises the block and hands the bytes to
 * WriteHeader, which writes SOI, a JFIF APP0 segment and an APP1 segment holding the EXIF bytes.
 * Every multi-byte EXIF value is stored in the one byte order kByteOrder. The JFIF and segment
 * lengths are written most significant byte first.
 */
#include "JfifExifHeader.h"

#include <cstdlib>
#include <cstring>

#include <libexif/exif-utils.h>

#include "EngineAssert.h"
#include "EngineLog.h"
#include "ExifIdentity.h"

namespace {

constexpr const char* kModule = "common/stitch/lib/jpeg/JfifExifHeader";

const unsigned char markerSOI[] = {0xFF, 0xD8};
const unsigned char markerSOF0[] = {0xFF, 0xE0};  // APP0
const unsigned char markerSOF1[] = {0xFF, 0xE1};  // APP1
const unsigned char jfif[] = {'J', 'F', 'I', 'F', 0};
const unsigned char jfifVersion[] = {1, 2};
// The APP0 length counts its own two length bytes: 2 + 5 ("JFIF\0") + 2 (version) + 1 (unit) + 4
// (densities) + 2 (thumbnail sizes) = 16.
constexpr unsigned char kJfifLength = 16;
constexpr ExifByteOrder kByteOrder = EXIF_BYTE_ORDER_INTEL;

// Writes into the entry's existing data buffer, so the entry must already have been given at least
// 4 bytes, as init_tag's defaults for these tags are.
void SetLong(ExifEntry* entry, ExifLong value)
{
    ENGINE_ASSERT(kModule, entry->data != NULL && entry->size >= 4);
    exif_set_long(entry->data, kByteOrder, value);
}

void SetShort(ExifEntry* entry, ExifShort value)
{
    ENGINE_ASSERT(kModule, entry->data != NULL && entry->size >= 2);
    exif_set_short(entry->data, kByteOrder, value);
}

// The entry gets strlen + 1 components, so the ASCII count includes the terminator. Only the
// characters are copied into the buffer that create_tag allocated.
void AddText(ExifData* exif, ExifTag tag, const char* text)
{
    const std::size_t count = std::strlen(text) + 1;
    ExifEntry* entry = create_tag(exif, EXIF_IFD_EXIF, tag, count);
    entry->format = EXIF_FORMAT_ASCII;
    std::memcpy(entry->data, text, count - 1);
}

// One write of the header: a block of bytes, or a single byte written with fputc.
struct HeaderPiece {
    const unsigned char* bytes;
    std::size_t count;
    bool singleByte;
    const char* failure;
};

// fputc returns a negative value on failure, and fwrite of one block of count bytes returns 1 only
// when all of it went out.
bool WritePiece(FILE* file, const HeaderPiece& piece)
{
    if (piece.singleByte)
        return std::fputc(piece.bytes[0], file) >= 0;
    return std::fwrite(piece.bytes, piece.count, 1, file) == 1;
}

bool WriteHeader(FILE* file, const jpeg_compress_struct& cinfo, const unsigned char* exifData,
                 unsigned int exifLength)
{
    const unsigned char zero = 0;
    const unsigned char jfifLength = kJfifLength;
    const unsigned char unit = cinfo.density_unit;
    // Each 16-bit density is split high byte first; for example, 300 becomes 0x01 then 0x2C.
    const unsigned char xHigh = cinfo.X_density >> 8, xLow = cinfo.X_density & 0xFF;
    const unsigned char yHigh = cinfo.Y_density >> 8, yLow = cinfo.Y_density & 0xFF;
    // A segment length includes its two length bytes, so 1000 EXIF bytes give 1002, written as
    // 0x03 0xEA.
    const unsigned int app1Length = exifLength + 2;
    const unsigned char app1High = app1Length >> 8, app1Low = app1Length & 0xFF;
    const HeaderPiece pieces[] = {
        {markerSOI, sizeof markerSOI, false, "Error writing SOI marker\n"},
        {markerSOF0, sizeof markerSOF0, false, "Error writing SOF0 marker\n"},
        {&zero, 1, true, "Error writing JFIF block length MSB\n"},
        {&jfifLength, 1, true, "Error writing JFIF block length LSB\n"},
        {jfif, sizeof jfif, false, "Error writing JFIF descriptor\n"},
        {jfifVersion, sizeof jfifVersion, false, "Error writing JFIF version\n"},
        {&unit, 1, true, "Error writing Density Units\n"},
        {&xHigh, 1, true, "Error writing JFIF X_Density MSB\n"},
        {&xLow, 1, true, "Error writing JFIF X_Density LSB\n"},
        {&yHigh, 1, true, "Error writing JFIF Y_Density MSB\n"},
        {&yLow, 1, true, "Error writing JFIF Y_Density LSB\n"},
        {&zero, 1, true, "Error writing JFIF Thumbnail Width\n"},
        {&zero, 1, true, "Error writing JFIF Thumbnail Length\n"},
        {markerSOF1, sizeof markerSOF1, false, "Error writing SOF1 marker\n"},
        {&app1High, 1, true, "Error writing Exif block length MSB\n"},
        {&app1Low, 1, true, "Error writing Exif block length LSB\n"},
        {exifData, exifLength, false, "Error writing Exif tag data\n"},
    };
    // Pieces go out in array order, which is the file order. The first failed write logs that
    // piece's message and stops, leaving a partial header in the file.
    for (const HeaderPiece& piece : pieces) {
        if (!WritePiece(file, piece)) {
            EngineLogText(piece.failure);
            return false;
        }
    }
    return true;
}

}  // namespace

// Looks in IFD 0 and then in the EXIF IFD, so a tag that exif_data_fix already created is reused
// rather than duplicated.
ExifEntry* init_tag(ExifData* exif, ExifTag tag)
{
    ExifEntry* entry = exif_content_get_entry(exif->ifd[EXIF_IFD_0], tag);
    if (entry)
        return entry;
    entry = exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], tag);
    if (entry)
        return entry;
    entry = exif_entry_new();
    ENGINE_ASSERT(kModule, entry != NULL);
    entry->tag = tag;
    // The entry is added before it is initialised, so that it has a parent, which the assert
    // checks. After the unref, the IFD's reference keeps the returned pointer alive for as long as
    // `exif` lives.
    exif_content_add_entry(exif->ifd[EXIF_IFD_EXIF], entry);
    ENGINE_ASSERT(kModule, entry->parent != NULL);
    exif_entry_initialize(entry, tag);
    exif_entry_unref(entry);
    return entry;
}

ExifEntry* create_tag(ExifData* exif, ExifIfd ifd, ExifTag tag, std::size_t size)
{
    // The entry and its buffer come from one default allocator. After both unrefs, the IFD holds
    // the only reference to the entry.
    ExifMem* mem = exif_mem_new_default();
    ENGINE_ASSERT(kModule, mem != NULL);
    ExifEntry* entry = exif_entry_new_mem(mem);
    ENGINE_ASSERT(kModule, entry != NULL);
    void* buf = exif_mem_alloc(mem, static_cast<ExifLong>(size));
    ENGINE_ASSERT(kModule, buf != NULL);
    entry->data = static_cast<unsigned char*>(buf);
    entry->size = static_cast<unsigned int>(size);
    entry->tag = tag;
    entry->components = size;
    entry->format = EXIF_FORMAT_UNDEFINED;
    exif_content_add_entry(exif->ifd[ifd], entry);
    exif_mem_unref(mem);
    exif_entry_unref(entry);
    return entry;
}

bool CreateJfifExifHeaderComplete(FILE* file, const jpeg_compress_struct& cinfo)
{
    ExifData* exif = exif_data_new();
    if (!exif) {
        EngineLogText("Out of memory\n");
        return false;
    }
    // exif_data_fix runs after the options and byte order are set, so the mandatory entries it
    // adds follow them. The tags set below then find those entries through init_tag.
    exif_data_set_option(exif, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_data_type(exif, EXIF_DATA_TYPE_COMPRESSED);
    exif_data_set_byte_order(exif, kByteOrder);
    exif_data_fix(exif);

    SetLong(init_tag(exif, EXIF_TAG_X_RESOLUTION), cinfo.X_density);
    SetLong(init_tag(exif, EXIF_TAG_Y_RESOLUTION), cinfo.Y_density);
    SetLong(init_tag(exif, EXIF_TAG_PIXEL_X_DIMENSION), cinfo.image_width);
    SetLong(init_tag(exif, EXIF_TAG_PIXEL_Y_DIMENSION), cinfo.image_height);
    // EXIF ColorSpace 1 means sRGB and 0xFFFF means uncalibrated; any input colour space other
    // than RGB gets the latter.
    SetShort(init_tag(exif, EXIF_TAG_COLOR_SPACE), cinfo.in_color_space == JCS_RGB ? 1 : 0xFFFF);
    const ExifIdentity& identity = GetExifIdentity();
    AddText(exif, EXIF_TAG_MAKE, identity.strMake);
    AddText(exif, EXIF_TAG_SOFTWARE, identity.strSoftwareName);

    unsigned char* exif_data = NULL;
    unsigned int exifLength = 0;
    exif_data_save_data(exif, &exif_data, &exifLength);
    ENGINE_ASSERT(kModule, exif_data != NULL);
    // The segment length is 16 bits; our handful of entries stays far below it.
    ENGINE_ASSERT(kModule, exifLength + 2 <= 0xFFFF);

    // The serialised buffer and the ExifData are released whether the writes succeeded or not.
    const bool written = WriteHeader(file, cinfo, exif_data, exifLength);
    std::free(exif_data);
    exif_data_unref(exif);
    return written;
}
