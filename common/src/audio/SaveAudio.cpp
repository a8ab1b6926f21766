/*
 * Saves lastRecording through a CPendingFile: the samples are written into it, and it is then
 * committed over path. The snapshot is taken first, so a recording running meanwhile cannot change
 * what is written. Failing to make or commit the file returns 1 with the exception's text; a
 * failed write returns 2 with errno's text.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "AudioRecorder.h"
#include "EngineError.h"
#include "PendingFile.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the raw audio file holds little-endian floats");

namespace {
constexpr int kSaved = 0;
constexpr int kCannotMake = 1;
constexpr int kWriteFailed = 2;

bool WriteBlocks(const CRecording::Blocks& blocks, FILE* file)
{
    bool written = true;
    for (const auto& block : blocks)
        written = written && std::fwrite(block->data(), sizeof(float), block->size(), file) == block->size();
    return std::fflush(file) == 0 && written;
}
}  // namespace

int saveAudio(const std::string& path, std::string* why)
{
    const CRecording::Blocks blocks = lastRecording.Snapshot();
    std::unique_ptr<CPendingFile> pending;
    try {
        pending = std::make_unique<CPendingFile>(path, LinkAtTarget::Replace);
    } catch (const CEngineError& error) {
        if (why != nullptr)
            *why = error.what();
        return kCannotMake;
    }
    if (!WriteBlocks(blocks, pending->Stream())) {
        if (why != nullptr)
            *why = "can't write " + path + ": " + std::strerror(errno);
        return kWriteFailed;
    }
    try {
        pending->Commit();
    } catch (const CEngineError& error) {
        if (why != nullptr)
            *why = error.what();
        return kCannotMake;
    }
    return kSaved;
}
