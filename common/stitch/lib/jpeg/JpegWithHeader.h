#pragma once
// The stitched picture: RGB in, YCbCr out, with the program's own JFIF and EXIF
// header. The first source scan lends only its pixel density, scaled by scaleRes.

#include "Image.h"

// False, with a message, when nothing or a broken header was written: an empty or
// oversized picture, a source that cannot be opened, or a failed header write.
// Throws CEngineError when the output cannot be created or libjpeg fails. A null
// source gives 300 dots per inch, as a source without JFIF marker does.
bool write_JPEG_file_wExifHeader(const char* outFileName, const char* sourceFileName, unsigned char* rgb,
                                 int width, int height, int quality, float scaleRes);

// The image must have 3 bands.
bool WriteJPEGwHeader(const ZMR::CImage<unsigned char>& image, const char* outFileName,
                      const char* sourceFileName, int quality, float scaleRes);
