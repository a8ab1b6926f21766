#pragma once
// Baseline JPEG files of interleaved 8-bit RGB, through libjpeg. Fatal libjpeg
// errors (a corrupt scan, a zero-sized image, a failed write) throw CEngineError.

#include <functional>
#include <string>

#include "Image.h"

// Writes `height` rows of `width` RGB pixels; the file carries libjpeg's own header.
void write_JPEG_file(const char* fileName, unsigned char* buffer, int width, int height, int quality);

// 1 when read, 0 when the file cannot be opened. Grey scans come out as RGB; CMYK
// scans are refused. The buffer (width * height * 3 bytes, new[]) is the caller's.
int read_JPEG_file(const char* fileName, unsigned char*& buffer, int& width, int& height);

// The image becomes height x width x 3, or stays empty when the file cannot be opened.
void ReadJPEG(ZMR::CImage<unsigned char>& image, const std::string& fileName);
void ReadJPEG(ZMR::CImage<int>& image, const std::string& fileName);
void ReadJPEG(ZMR::CImage<float>& image, const std::string& fileName);

// The same decoding a row at a time, for a reader that never holds the whole
// picture: begin(rows, cols), then row(bytes) top to bottom, 3 * cols bytes of RGB
// each. False when the file cannot be opened; damage throws as ReadJPEG does.
bool ReadJPEGRows(const std::string& fileName, const std::function<void(int, int)>& begin,
                  const std::function<void(const unsigned char*)>& row);
// The picture's size from its header alone; false for a file ReadJPEG would not
// simply read as RGB (missing, damaged, CMYK...).
bool ReadJPEGSize(const std::string& fileName, int& rows, int& cols);

constexpr int kDefaultJpegQuality = 85;

// A byte image must have 3 bands; int and float images may also have 1 (written
// grey) and are truncated to bytes, not clamped.
void WriteJPEG(const ZMR::CImage<unsigned char>& image, const std::string& fileName,
               int quality = kDefaultJpegQuality);
void WriteJPEG(const ZMR::CImage<int>& image, const std::string& fileName, int quality = kDefaultJpegQuality);
void WriteJPEG(const ZMR::CImage<float>& image, const std::string& fileName, int quality = kDefaultJpegQuality);

// A diagnostic picture, which never ends a run: false, with "<what> <file> skipped:
// <reason>" on standard error, when it cannot be written (a link where it should go
// included).
template <class T>
bool WriteDiagnosticJPEG(const ZMR::CImage<T>& image, const std::string& fileName, int quality,
                         const char* what = "Drawing");
