#pragma once
// The stitched picture's own file header: SOI, a JFIF APP0 segment and an EXIF APP1
// segment built with libexif, written in front of libjpeg's headerless stream.

#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <libexif/exif-data.h>

// Writes the header at the file's position from the compressor's density unit and
// densities, its size and its input colour space. False when a write failed (its
// message is on standard error) or the EXIF data could not be made.
bool CreateJfifExifHeaderComplete(FILE* file, const jpeg_compress_struct& cinfo);

// The entry of `tag` in IFD 0 or the EXIF IFD, else a new one in the EXIF IFD with
// libexif's default value.
ExifEntry* init_tag(ExifData* exif, ExifTag tag);

// A new zero-filled entry of `size` bytes, count `size`, format UNDEFINED, added to
// `ifd`; the caller sets the format.
ExifEntry* create_tag(ExifData* exif, ExifIfd ifd, ExifTag tag, std::size_t size);
