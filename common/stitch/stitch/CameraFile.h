#pragma once
// Text form of cameras and of a camera set (the cameras file): built from the
// text forms of strings, vectors and arrays, read back with any white space.

#include <iosfwd>
#include <string>
#include <vector>

#include "Array.h"
#include "Camera.h"

// What bundle adjustment produces and the renderer consumes: one camera per image
// of the run (a default camera for an image that was not placed) and the flags,
// 1 for the placed images.
struct CameraSet {
    std::vector<CCamera> m_cameras;
    CZMRArray<int> m_included;
};

std::ostream& operator<<(std::ostream& out, const CCamera& camera);
// The matrices are taken as read, without UpdateParams.
std::istream& operator>>(std::istream& in, CCamera& camera);
std::ostream& operator<<(std::ostream& out, const std::vector<CCamera>& cameras);
std::istream& operator>>(std::istream& in, std::vector<CCamera>& cameras);
std::ostream& operator<<(std::ostream& out, const CameraSet& set);
// A stream that has already failed (a file that did not open) is reported and
// leaves the set as it was.
std::istream& operator>>(std::istream& in, CameraSet& set);

// Names of the cameras files, relative to the bundle adjuster's results folder.
std::string FinalCamerasFileName();
std::string PlacedCamerasFileName(int placedImages);
std::string IterationCamerasFileName(int includedImages, int iteration);

// Creates or truncates the file; a file that cannot be created is skipped
// without a message, and no folder is created.
void WriteCamerasFile(const std::string& path, const CameraSet& set);
// False when the file does not open (after the reader's message).
bool ReadCamerasFile(const std::string& path, CameraSet& set);
