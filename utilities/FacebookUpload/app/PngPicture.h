#pragma once
// Pictures as the upload sends them: any JPEG or PNG read into 8-bit pixels and
// written again as a PNG without interlacing.

#include <string>
#include <vector>

#include "ImageUploader.h"

struct Bitmap {
    int width = 0;
    int height = 0;
    int channels = 0;  // 3 (RGB) or 4 (RGBA)
    std::vector<unsigned char> pixels;  // rows top to bottom, channels interleaved
};

// A JPEG or PNG file, told apart by its content; false with the reason otherwise.
bool ReadBitmap(const std::string& path, Bitmap& bitmap, std::string& error);
// PNG bytes of any colour type and depth, as RGB or, with transparency, RGBA.
bool DecodePng(const std::string& png, Bitmap& bitmap, std::string& error);
bool EncodePng(const Bitmap& bitmap, std::string& png, std::string& error);

// The upload's reading of a picture: "bad bitmap rep creation" when it cannot be
// read as a picture, "bad conversion to png" when no PNG can be made of it.
facebook::PictureBytes ConvertPictureToPng(const std::string& path);
