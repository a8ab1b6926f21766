#pragma once
// "P6" PPM files with 8-bit samples: the engine's uncompressed colour pictures.

#include <string>

#include "Image.h"
#include "Matrix.h"

// Header "P6\n", "<cols> <rows>\n", "255\n", then the bytes in memory order. The image
// should have 3 bands for the file to be a valid PPM. Throws CEngineError when the
// file cannot be created or written.
void WritePPM(const ZMR::CImage<unsigned char>& image, const std::string& fileName);
// Int and float images are stored as WriteJPEG stores them: one band as grey colour,
// values truncated to bytes. A matrix is written as a grey picture.
void WritePPM(const ZMR::CImage<int>& image, const std::string& fileName);
void WritePPM(const ZMR::CImage<float>& image, const std::string& fileName);
void WritePPM(const CMatrix<float>& matrix, const std::string& fileName);

// The image becomes rows x cols x 3, samples of a file whose maximum value is below
// 255 stretched to 0..255. A file that cannot be opened leaves the image unchanged,
// with "ReadPPM -- cannot read PPM file" on standard error. Any other file that is
// not a whole P6 picture of 8-bit samples and sane size (another kind, a damaged or
// cut-off one, 16-bit samples) throws CEngineError naming the file and the cause,
// the image unchanged.
void ReadPPM(ZMR::CImage<unsigned char>& image, const std::string& fileName);
void ReadPPM(ZMR::CImage<int>& image, const std::string& fileName);
void ReadPPM(ZMR::CImage<float>& image, const std::string& fileName);
