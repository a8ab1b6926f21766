#pragma once
// The largest picture the engine handles, read or drawn: its float copies and the
// blending's pictures then stay within a few gigabytes.

#include <cstdint>
#include <string>

constexpr std::int64_t kMaxPicturePixels = 200000000;

// Why a file whose header declares this size is refused before any pixel is read
// (more than kMaxPicturePixels, or no pixel at all); empty when it is not.
std::string PictureSizeProblem(std::int64_t rows, std::int64_t cols);

class CParameter;

// "drawImageDim" of a section whose diagnostic drawings show the scans reduced to
// about that size.
int DrawImageDim(const CParameter& params);
