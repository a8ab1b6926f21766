#pragma once
// The stitched picture: RGB in, YCbCr out, with the program's own JFIF and EXIF
// header. The first source scan lends only its pixel density, scaled by scaleRes.

#include <cstdio>

#include "Image.h"
#include "PendingFile.h"

// False, with a message, when nothing or a broken header was written: an empty or
// oversized picture, a source that cannot be opened, or a failed header write.
// Throws CEngineError when the output cannot be created or libjpeg fails. A null
// source gives 300 dots per inch, as a source without JFIF marker does.
bool write_JPEG_file_wExifHeader(const char* outFileName, const char* sourceFileName, unsigned char* rgb,
                                 int width, int height, int quality, float scaleRes);

// The same into a file open for writing, outFileName naming it in messages; false
// also when the stream failed on the way.
bool WriteJpegWithHeader(FILE* file, const char* outFileName, const char* sourceFileName, unsigned char* rgb,
                         int width, int height, int quality, float scaleRes);

// The image must have 3 bands.
bool WriteJPEGwHeader(const ZMR::CImage<unsigned char>& image, const char* outFileName,
                      const char* sourceFileName, int quality, float scaleRes);
// Into a pending file, which the caller commits once the run is sure to succeed.
bool WriteJPEGwHeader(const ZMR::CImage<unsigned char>& image, CPendingFile& out, const char* sourceFileName,
                      int quality, float scaleRes);
