#pragma once
// Reads an image file of any kind the engine accepts, chosen by its extension.

#include <string>

#include "Image.h"

// "jpg": JPEG; "ppm": PPM; "im" or none: raw array file; anything else ("tif",
// "jpeg", "png"...) leaves the image as it was. Only the file name's own extension
// counts: a dot in a folder name is not one.
template <class T>
void ReadImage(ZMR::CImage<T>& image, const std::string& path);

extern template void ReadImage(ZMR::CImage<float>&, const std::string&);

// Whether ReadImage reads the file as a JPEG (by its extension).
bool ReadsAsJpeg(const std::string& path);
