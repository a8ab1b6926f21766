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

std::string HiddenName(const std::string& name)
{
    return "." + name.substr(0, kNameStemLength) + "." + std::to_string(::getpid()) + "-" +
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

// A file system without unnamed files says so in one of these ways.
bool UnnamedFilesUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Gives the unnamed file open as `file` the name in `folder`; false with errno set.
bool NameUnnamedFile(int file, int folder, const std::string& name)
{
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    if (errno != ENOENT)
        return false;
    // No /proc: the direct way, which only a privileged process may take.
    return ::linkat(file, "", folder, name.c_str(), AT_EMPTY_PATH) == 0;
}

}  // namespace

CPendingFile::CPendingFile(std::string target, LinkAtTarget links, PendingName naming) : m_target(std::move(target))
{
    const std::string problem = TargetProblem(m_target, links);
    if (!problem.empty())
        throw CRefusedTarget(m_target + problem);
    const std::string::size_type slash = m_target.rfind('/');
    m_folderPath = slash == std::string::npos ? "." : slash == 0 ? "/" : m_target.substr(0, slash);
    m_name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    // Held, not named again: a folder renamed meanwhile still loses the file.
    m_folder = ::open(m_folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0)
        throw CEngineError("can't open " + m_target + ": " + std::strerror(errno));
    try {
        int file = -1;
        if (naming == PendingName::WhenNeeded) {
            // 0666 so that the finished file gets the permissions of any new file.
            file = ::openat(m_folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
            if (file < 0 && !UnnamedFilesUnsupported(errno))
                throw CEngineError("can't open " + m_target + ": " + std::strerror(errno));
        }
        if (file < 0)
            file = CreateNamed();
        m_stream = ::fdopen(file, "wb");
        if (m_stream == nullptr) {
            const int error = errno;
            ::close(file);
            throw CEngineError("can't open " + m_target + ": " + std::strerror(error));
        }
    } catch (...) {
        if (!m_temporaryName.empty())
            ::unlinkat(m_folder, m_temporaryName.c_str(), 0);
        ForgetTemporary(m_recorded);
        ::close(m_folder);
        throw;
    }
}

int CPendingFile::CreateNamed()
{
    int lastError = 0;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const std::string name = HiddenName(m_name);
        const int recorded = RecordTemporary(name, false, m_folder);
        const int file = ::openat(m_folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (file >= 0) {
            m_temporaryName = name;
            m_recorded = recorded;
            m_path = m_target.substr(0, m_target.size() - m_name.size()) + name;
            if (!TemporaryCreated(recorded)) {
                ::close(file);
                throw CEngineCanceled();
            }
            return file;
        }
        lastError = errno;
        ForgetTemporary(recorded);
        if (lastError != EEXIST)
            break;
    }
    throw CEngineError("can't open " + m_target + ": " + std::strerror(lastError));
}

CPendingFile::~CPendingFile()
{
    if (m_stream != nullptr)
        std::fclose(m_stream);
    if (!m_committed && !m_temporaryName.empty())
        ::unlinkat(m_folder, m_temporaryName.c_str(), 0);
    ForgetTemporary(m_recorded);
    ::close(m_folder);
}

void CPendingFile::Commit()
{
    std::FILE* stream = m_stream;
    m_stream = nullptr;
    const bool written = stream != nullptr && std::fflush(stream) == 0 && std::ferror(stream) == 0;
    const int writeError = errno;
    // Kept past the close, which may report a failed write of its own: an unnamed
    // file is named through it.
    const int file = stream != nullptr ? ::fcntl(::fileno(stream), F_DUPFD_CLOEXEC, 0) : -1;
    const int keepError = errno;
    const bool closed = stream != nullptr && std::fclose(stream) == 0;
    const int closeError = errno;
    try {
        if (!written || !closed || file < 0)
            throw CEngineError("can't write " + m_target + ": " +
                               std::strerror(!written ? writeError : !closed ? closeError : keepError));
        PutInPlace(file);
    } catch (...) {
        if (file >= 0)
            ::close(file);
        throw;
    }
    ::close(file);
    m_committed = true;
}

void CPendingFile::PutInPlace(int file)
{
    struct stat held {}, named {};
    if (::fstat(m_folder, &held) != 0 || ::stat(m_folderPath.c_str(), &named) != 0 || held.st_dev != named.st_dev ||
        held.st_ino != named.st_ino)
        throw CEngineError("can't write " + m_target + ": its folder was moved or replaced while it was written");
    if (m_temporaryName.empty()) {
        // Nothing at the target: named once, with no moment under a second name.
        if (NameUnnamedFile(file, m_folder, m_name))
            return;
        if (errno != EEXIST)
            throw CEngineError("can't write " + m_target + ": " + std::strerror(errno));
        // Something to replace: a hidden name first, renamed over it.
        int lastError = EEXIST;
        for (int attempt = 0; attempt < kNameAttempts && lastError == EEXIST; ++attempt) {
            const std::string name = HiddenName(m_name);
            m_recorded = RecordTemporary(name, false, m_folder);
            if (NameUnnamedFile(file, m_folder, name)) {
                m_temporaryName = name;
                // A forced exit under way may have passed it by.
                if (!TemporaryCreated(m_recorded))
                    throw CEngineCanceled();
                lastError = 0;
            } else {
                lastError = errno;
                ForgetTemporary(m_recorded);
                m_recorded = -1;
            }
        }
        if (lastError != 0)
            throw CEngineError("can't write " + m_target + ": " + std::strerror(lastError));
    }
    if (::renameat(m_folder, m_temporaryName.c_str(), m_folder, m_name.c_str()) != 0)
        throw CEngineError("can't write " + m_target + ": " + std::strerror(errno));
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
