/*
 * Chooses a reader by the extension of the last path component: "jpg" for JPEG, "ppm" for PPM, and
 * "im" or no extension for the raw float array reader. Any other extension leaves the image
 * untouched. Only the float instantiation is emitted here.
 */
#include "ReadImage.h"

#include "ArrayIO.h"
#include "JpegFile.h"
#include "PpmFile.h"
#include "SmallHelpers.h"

namespace {

// Folders are joined with either slash, on every platform.
std::string FileNameExtension(const std::string& path)
{
    const std::string::size_type slash = path.find_last_of("/\\");
    return GetFileExtension(slash == std::string::npos ? path : path.substr(slash + 1));
}

}  // namespace

bool ReadsAsJpeg(const std::string& path) { return FileNameExtension(path) == "jpg"; }

template <class T>
void ReadImage(ZMR::CImage<T>& image, const std::string& path)
{
    const std::string extension = FileNameExtension(path);
    if (ReadsAsJpeg(path)) {
        ReadJPEG(image, path);
    } else if (extension == "ppm") {
        ReadPPM(image, path);
    } else if (extension == "im" || extension.empty()) {
        Read<float>(image, path);
        // Makes a 2-D array file rows × cols × 1, so every reader hands back a 3-D image.
        image.Make3D();
    }
}

template void ReadImage(ZMR::CImage<float>&, const std::string&);
