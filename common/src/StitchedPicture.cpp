/*
 * Checks whether the density source starts as a JPEG, then writes the rendered picture into the
 * pending file. It throws when the picture is empty or the write fails. Committing the pending
 * file is left to the caller.
 */
#include "StitchedPicture.h"

#include <cstdio>

#include "EngineError.h"
#include "EngineLog.h"
#include "JpegWithHeader.h"

FileStart ProbeFileStart(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return FileStart::Unreadable;
    unsigned char start[3] = {0, 0, 0};
    const std::size_t read = std::fread(start, 1, sizeof start, file);
    std::fclose(file);
    // FF D8 FF is the start-of-image marker followed by the lead byte of the next marker; a file
    // shorter than three bytes counts as Other.
    const bool jpeg = read == sizeof start && start[0] == 0xFF && start[1] == 0xD8 && start[2] == 0xFF;
    return jpeg ? FileStart::Jpeg : FileStart::Other;
}

void WriteStitchedPicture(const ZMR::CImage<unsigned char>& picture, CPendingFile& pending,
                          const std::string& densitySource, float scale)
{
    const std::string& target = pending.Target();
    if (picture.isEmpty())
        throw CEngineError("the stitch rendered no picture for " + target);
    const char* source = densitySource.c_str();
    // Only a readable non-JPEG drops the source; an unreadable one is passed on, and the writer
    // decides.
    if (ProbeFileStart(densitySource) == FileStart::Other) {
        EngineLogf("%s is not a JPEG: the picture gets a plain density\n", source);
        source = nullptr;
    }
    if (!WriteJPEGwHeader(picture, pending, source, kStitchedPictureQuality, scale))
        throw CEngineError("the stitched picture could not be written to " + target);
}
