#include "PendingFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <optional>

#include "EngineCancel.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "TemporaryFiles.h"

namespace {

constexpr int kNameAttempts = 100;
// Of the target's name in the temporary one: enough to tell whose it is, short
// enough that a target of the longest name a folder takes still gets one.
constexpr std::size_t kNameStemLength = 32;

std::atomic<unsigned> g_pendingCounter{0};

std::string CandidateName(const std::string& target)
{
    const std::string::size_type slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name.substr(0, kNameStemLength) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(g_pendingCounter.fetch_add(1)) + ".part";
}

// What stands at the target refuses the write: a link when links are refused, and
// anything but a file or a link (a folder, a device, a pipe), which is no earlier
// result and must not be replaced.
std::string TargetProblem(const std::string& target, LinkAtTarget links)
{
    struct stat info {};
    if (::lstat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode))
        return "";
    if (S_ISLNK(info.st_mode))
        return links == LinkAtTarget::Refuse ? " is a link; nothing is written through it" : "";
    return " is not a file; it is not replaced";
}

}  // namespace

CPendingFile::CPendingFile(std::string target, LinkAtTarget links) : m_target(std::move(target))
{
    const std::string problem = TargetProblem(m_target, links);
    if (!problem.empty())
        throw CRefusedTarget(m_target + problem);
    int lastError = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string candidate = CandidateName(m_target);
        const int recorded = RecordTemporary(candidate);
        // 0666 so that the finished file gets the permissions of any new file.
        const int file = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file >= 0) {
            if (!TemporaryCreated(recorded)) {
                ::close(file);
                ForgetTemporary(recorded);
                throw CEngineCanceled();
            }
            m_path = candidate;
            m_recorded = recorded;
            m_stream = ::fdopen(file, "wb");
            if (m_stream == nullptr) {
                lastError = errno;
                ::close(file);
                break;
            }
            return;
        }
        lastError = errno;
        ForgetTemporary(recorded);
        if (lastError != EEXIST)
            break;
    }
    if (!m_path.empty()) {
        ::unlink(m_path.c_str());
        ForgetTemporary(m_recorded);
    }
    throw CEngineError("can't open " + m_target + ": " + std::strerror(lastError));
}

CPendingFile::~CPendingFile()
{
    if (m_stream != nullptr)
        std::fclose(m_stream);
    if (!m_committed)
        ::unlink(m_path.c_str());
    ForgetTemporary(m_recorded);
}

void CPendingFile::Commit()
{
    std::FILE* stream = m_stream;
    m_stream = nullptr;
    const bool written = stream != nullptr && std::fflush(stream) == 0 && std::ferror(stream) == 0;
    const int writeError = errno;
    const bool closed = stream != nullptr && std::fclose(stream) == 0;
    if (!written || !closed)
        throw CEngineError("can't write " + m_target + ": " + std::strerror(written ? errno : writeError));
    if (std::rename(m_path.c_str(), m_target.c_str()) != 0)
        throw CEngineError("can't write " + m_target + ": " + std::strerror(errno));
    m_committed = true;
}

bool WriteDiagnosticFile(const std::string& target, const std::string& content)
{
    std::optional<CPendingFile> file;
    try {
        file.emplace(target, LinkAtTarget::Refuse);
    } catch (const CRefusedTarget& refused) {
        EngineLogf("%s; skipped\n", refused.what());
        return false;
    } catch (const CEngineError&) {
        return false;
    }
    try {
        if (!content.empty())
            std::fwrite(content.data(), 1, content.size(), file->Stream());
        file->Commit();
        return true;
    } catch (const CEngineError& error) {
        EngineLogf("%s; skipped\n", error.what());
        return false;
    }
}
