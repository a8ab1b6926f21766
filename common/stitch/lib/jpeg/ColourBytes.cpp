/*
 * Turns an int or float image into bytes for the writers. A one-band image is first expanded to
 * colour with ConvertToColour, and any other band count is converted as it stands.
 */
#include "ColourBytes.h"

#include "ArrayConvert.h"
#include "ImageFun.h"

template <class T>
ZMR::CImage<unsigned char> ColourBytes(const ZMR::CImage<T>& image)
{
    ZMR::CImage<unsigned char> bytes;
    if (image.nBands() == 1) {
        ZMR::CImage<T> colour;
        ConvertToColour(colour, image);
        Convert(bytes, colour);
    } else {
        Convert(bytes, image);
    }
    return bytes;
}

template ZMR::CImage<unsigned char> ColourBytes(const ZMR::CImage<int>&);
template ZMR::CImage<unsigned char> ColourBytes(const ZMR::CImage<float>&);
