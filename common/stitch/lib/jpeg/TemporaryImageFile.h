#pragma once
// The file behind an image entry made from pixels: named prefix + "imfilen" + the
// counter, created exclusively (never through a link), written through the
// descriptor it was created with, and held locked by this process for as long as it
// lives. The lock tells a later run which such files nobody owns any more.

#include <string>

#include "Image.h"

struct TemporaryImageFile {
    // Takes the next counter name that no file has yet (a file already there, a
    // user's or another run's, is neither overwritten nor deleted with the entry) and
    // writes the pixels there as a raw array file. Throws CEngineError when the folder
    // takes no file or the pixels cannot be written.
    TemporaryImageFile(const std::string& prefix, const ZMR::CImage<float>& pixels);
    ~TemporaryImageFile();
    TemporaryImageFile(const TemporaryImageFile&) = delete;
    TemporaryImageFile& operator=(const TemporaryImageFile&) = delete;

    std::string name;

private:
    int m_fd = -1;
    int m_recorded = -1;
};

// Removes the files named prefix + "imfilen" + a number that are this user's and
// that no running process holds: leftovers of a run that was killed. Returns how
// many went.
int RemoveLeftoverTemporaries(const std::string& prefix);
