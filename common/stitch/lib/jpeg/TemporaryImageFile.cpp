/*
 * Creates raw image files under unique counter names and keeps each one locked through the
 * descriptor that created it for as long as its TemporaryImageFile lives.
 * RemoveLeftoverTemporaries then treats any such file it can lock without waiting as a leftover.
 */
#include "TemporaryImageFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ArrayIO.h"
#include "EngineCancel.h"
#include "EngineError.h"
#include "EngineLog.h"
#include "ImageFile.h"
#include "NumberText.h"
#include "TemporaryFiles.h"

namespace {

// Each name that already exists or loses a race uses one attempt.
constexpr int kTemporaryNameAttempts = 1000;
constexpr const char* kCounterWord = "imfilen";

// The same device and inode mean the same file, whatever name reaches it.
bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the name still leads to the file open at fd: another run's clean-up may
// have removed it between its creation and our lock.
bool NameHoldsFile(const std::string& name, int fd)
{
    // lstat, so a symbolic link at the name never matches the held regular file.
    struct stat byName {}, held {};
    return ::lstat(name.c_str(), &byName) == 0 && ::fstat(fd, &held) == 0 && SameFile(byName, held);
}

void Split(const std::string& prefix, std::string& folder, std::string& stem)
{
    const std::string::size_type slash = prefix.rfind('/');
    // "/tmp/run" gives folder "/tmp", "/run" gives "/", and "run" gives ".". The counter word is
    // appended to the stem in every case.
    folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : prefix.substr(0, slash));
    stem = (slash == std::string::npos ? prefix : prefix.substr(slash + 1)) + kCounterWord;
}

bool IsCounterName(const char* name, const std::string& stem)
{
    // The stem must be followed by at least one character, and every following character must be a
    // digit: stem + "12" matches, while the bare stem or stem + "1a" does not.
    if (std::strncmp(name, stem.c_str(), stem.size()) != 0 || name[stem.size()] == '\0')
        return false;
    for (const char* c = name + stem.size(); *c != '\0'; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

}  // namespace

TemporaryImageFile::TemporaryImageFile(const std::string& prefix, const ZMR::CImage<float>& pixels)
{
    for (int attempt = 0; attempt < kTemporaryNameAttempts && m_fd < 0; ++attempt) {
        const std::string candidate = prefix + kCounterWord + NumToString(imfilen);
        // Advanced on every attempt, so a name found taken is not tried again.
        ++imfilen;
        // Recorded before the file exists; every failed path below forgets the record again.
        const int recorded = RecordTemporary(candidate);
        const int fd = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            ForgetTemporary(recorded);
            if (error == EEXIST)
                continue;
            const std::string message = "Write<float> -- could not create file " + candidate + ": " + std::strerror(error);
            EngineLogf("%s\n", message.c_str());
            throw CEngineError(message);
        }
        // A false from TemporaryCreated ends construction as a cancel.
        if (!TemporaryCreated(recorded)) {
            ::close(fd);
            ForgetTemporary(recorded);
            throw CEngineCanceled();
        }
        // Another run may have removed the name between the open and the lock; in that case the
        // next counter name is tried.
        if (::flock(fd, LOCK_EX) != 0 || !NameHoldsFile(candidate, fd)) {
            ::close(fd);
            ForgetTemporary(recorded);
            continue;
        }
        m_fd = fd;
        m_recorded = recorded;
        name = candidate;
    }
    if (m_fd < 0)
        throw CEngineError("CImageFile -- no free temporary file name " + prefix + kCounterWord + "...");
    // Writing through a duplicate lets fclose close only the duplicate, so m_fd and its lock stay
    // open.
    const int writer = ::dup(m_fd);
    FILE* file = writer >= 0 ? ::fdopen(writer, "wb") : nullptr;
    if (file == nullptr && writer >= 0)
        ::close(writer);
    const bool written = file != nullptr && WriteRaw<float>(pixels, file);
    // fclose flushes the stdio buffer, so its failure counts as a failed write too.
    const bool closed = file != nullptr && std::fclose(file) == 0;
    if (!written || !closed) {
        ::unlink(name.c_str());
        ::close(m_fd);
        ForgetTemporary(m_recorded);
        const std::string message = "Write<float> -- could not write file " + name;
        EngineLogf("%s\n", message.c_str());
        throw CEngineError(message);
    }
}

TemporaryImageFile::~TemporaryImageFile()
{
    // Only unlinked while the name still leads to this file, so a file someone else put at the
    // name is left in place.
    if (NameHoldsFile(name, m_fd))
        ::unlink(name.c_str());
    ::close(m_fd);
    ForgetTemporary(m_recorded);
}

int RemoveLeftoverTemporaries(const std::string& prefix)
{
    std::string folderName, stem;
    Split(prefix, folderName, stem);
    DIR* folder = ::opendir(folderName.c_str());
    // A folder that cannot be opened counts as nothing removed.
    if (folder == nullptr)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (!IsCounterName(entry->d_name, stem))
            continue;
        const std::string path = folderName + "/" + entry->d_name;
        // O_NONBLOCK keeps the open from waiting on a special file, and O_NOFOLLOW refuses links.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        // Another user's file, or one a running process holds, is not ours to remove.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && NameHoldsFile(path, fd) && ::unlink(path.c_str()) == 0) {
            EngineLogf(" removed %s, left over by an earlier run\n", path.c_str());
            ++removed;
        }
        ::close(fd);
    }
    ::closedir(folder);
    return removed;
}
