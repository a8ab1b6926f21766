#pragma once
// Writes the stitched picture: JPEG at quality 98 with the program's JFIF and EXIF
// header, its density that of the first scan times the picture's scale.

#include <string>

#include "Image.h"
#include "PendingFile.h"

constexpr int kStitchedPictureQuality = 98;

enum class FileStart { Unreadable, Jpeg, Other };

// Whether the file opens and starts as every JPEG does.
FileStart ProbeFileStart(const std::string& path);

// Writes the picture into the pending file made for it at the start of the run, to
// be committed once the run is sure to succeed. A density source that is no JPEG (a
// PPM scan) gives a plain 300 dots per inch. Throws CEngineError when the picture is
// empty or cannot be written whole, the density source unreadable included.
void WriteStitchedPicture(const ZMR::CImage<unsigned char>& picture, CPendingFile& pending,
                          const std::string& densitySource, float scale);
