/*
 * Reserves a temporary file beside the target and later renames it over the target. The
 * constructor claims an unused name with an exclusive create and closes it at once, so writers
 * fill it by Path(). Commit renames it into place, and the destructor deletes it unless Commit
 * succeeded.
 */
#include "PendingFile.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "EngineError.h"
#include "StitchNames.h"

namespace {
// Retries after a name collision; after 100 collisions the constructor throws with the EEXIST
// message.
constexpr int kNameAttempts = 100;

std::atomic<unsigned> g_pendingCounter{0};

// For "/d/out.jpg" in process 42 with counter 0 this gives "/d/.out.jpg.42-0.part". The leading
// dot hides it, and it stays in the target's folder so the rename stays on one filesystem.
std::string CandidateName(const std::string& target)
{
    return FolderOf(target) + "." + FileNameOf(target) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(g_pendingCounter.fetch_add(1)) + ".part";
}
}  // namespace

CPendingFile::CPendingFile(std::string target) : m_target(std::move(target))
{
    int lastError = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = CandidateName(m_target);
        // 0666 so that the finished file gets the permissions of any new file.
        const int file = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file >= 0) {
            ::close(file);
            m_path = candidate;
            return;
        }
        lastError = errno;
        // Only a taken name is worth another try; any other error fails at once.
        if (lastError != EEXIST)
            break;
    }
    throw CEngineError("can't open " + m_target + ": " + std::strerror(lastError));
}

CPendingFile::~CPendingFile()
{
    if (!m_committed)
        std::remove(m_path.c_str());
}

void CPendingFile::Commit()
{
    if (std::rename(m_path.c_str(), m_target.c_str()) != 0)
        throw CEngineError("can't write " + m_target + ": " + std::strerror(errno));
    // Set only after the rename succeeded, so a failed Commit still lets the destructor remove the
    // temporary file.
    m_committed = true;
}
