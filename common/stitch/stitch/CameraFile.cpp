/*
 * Writes and reads cameras and camera sets as plain text, and names and writes the cameras files.
 * A camera goes out member by member in one fixed order, and the reader repeats exactly that
 * order, so a change to one side must be made to the other. A set is the camera vector followed by
 * the included flags. Both file functions imbue the classic locale, so numbers use a dot decimal
 * point whatever the global locale is.
 */
#include "CameraFile.h"

#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>

#include "ArrayIO.h"
#include "EngineLog.h"
#include "NumberText.h"
#include "PendingFile.h"

std::ostream& operator<<(std::ostream& out, const CCamera& camera)
{
    out << camera.m_projection << "\n";
    out << camera.m_paramNames << camera.m_paramValues << camera.m_paramSteps;
    out << camera.m_paramFree << camera.m_paramDefaultFree;
    // m_planar is written as 1 or 0, which plain bool extraction reads back without boolalpha.
    out << camera.m_nFree << "\n" << (camera.m_planar ? 1 : 0) << "\n";
    // The nine cached matrices follow in this order; operator>> walks the same list, so the two
    // lists must stay aligned entry for entry.
    for (const CMatrix<float>* m : {&camera.m_R, &camera.m_T, &camera.m_K, &camera.m_H, &camera.m_M,
                                    &camera.m_Rinv, &camera.m_Kinv, &camera.m_Hinv, &camera.m_Minv})
        out << *m;
    return out;
}

std::istream& operator>>(std::istream& in, CCamera& camera)
{
    // Damaged text stops the read at the member that fails (the vector and array
    // readers report it and empty that member); the members after it stay as they were.
    auto read = [&in](auto& item) {
        if (in)
            in >> item;
    };
    read(camera.m_projection);
    read(camera.m_paramNames);
    read(camera.m_paramValues);
    read(camera.m_paramSteps);
    read(camera.m_paramFree);
    read(camera.m_paramDefaultFree);
    read(camera.m_nFree);
    read(camera.m_planar);
    for (CMatrix<float>* m : {&camera.m_R, &camera.m_T, &camera.m_K, &camera.m_H, &camera.m_M,
                              &camera.m_Rinv, &camera.m_Kinv, &camera.m_Hinv, &camera.m_Minv})
        read(*m);
    return in;
}

std::ostream& operator<<(std::ostream& out, const std::vector<CCamera>& cameras)
{
    return WriteVector(out, cameras);
}

std::istream& operator>>(std::istream& in, std::vector<CCamera>& cameras)
{
    return ReadVector(in, cameras);
}

std::ostream& operator<<(std::ostream& out, const CameraSet& set)
{
    return out << set.m_cameras << "\n" << set.m_included << "\n";
}

std::istream& operator>>(std::istream& in, CameraSet& set)
{
    if (in.fail()) {
        EngineLogStream() << "CBundleAdjust::ReadFromFile -- file not found\n";
        return in;
    }
    // Cameras come first, then the flags, matching operator<<; the newlines written between them
    // are skipped as white space by the readers.
    return in >> set.m_cameras >> set.m_included;
}

std::string FinalCamerasFileName() { return "cameras\\cameras.txt"; }

std::string PlacedCamerasFileName(int placedImages)
{
    // The count is written at width 3 and the paths use backslash separators, relative to the
    // results folder.
    return "cameras\\cameras" + NumToStringWidth(placedImages, 3) + ".txt";
}

std::string IterationCamerasFileName(int includedImages, int iteration)
{
    return "iteration\\cameras" + NumToStringWidth(includedImages, 3) + "_it" + NumToStringWidth(iteration, 2) + ".txt";
}

void WriteCamerasFile(const std::string& path, const CameraSet& set)
{
    std::ostringstream out;
    // The classic locale keeps numbers in one form, so ReadCamerasFile, which imbues the same
    // locale, reads the file back the same way.
    out.imbue(std::locale::classic());
    out << set;
    // Whole or not at all: a cut-off cameras file could be read back as a run to resume.
    WriteDiagnosticFile(path, out.str());
}

bool ReadCamerasFile(const std::string& path, CameraSet& set)
{
    std::ifstream in(path);
    in.imbue(std::locale::classic());
    // Whether the file opened is taken before reading, because a damaged file also leaves the
    // stream failed; the result separates a missing file from a bad one, and a bad one still
    // returns true.
    const bool opened = in.is_open();
    in >> set;
    return opened;
}
