#include "CardFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

namespace updater {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

StepFailure Failed(const char* step, const std::string& path, int error)
{
    return {step, path, std::strerror(error)};
}

std::vector<std::string> Components(const std::string& relativePath)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= relativePath.size()) {
        const size_t slash = relativePath.find('/', start);
        const size_t end = slash == std::string::npos ? relativePath.size() : slash;
        if (end > start)
            parts.push_back(relativePath.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The names in a folder; false with errno set when the listing fails.
bool ListNames(DIR* listing, std::vector<std::string>& names)
{
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    return errno == 0;
}

class ScopedFd {
public:
    explicit ScopedFd(int fd) : m_fd(fd) {}
    ~ScopedFd()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int get() const { return m_fd; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t wrote = write(fd, bytes, size);
        if (wrote < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += wrote;
        size -= static_cast<size_t>(wrote);
    }
    return true;
}

// Copies to the end of the source; errno tells why it stopped short.
bool CopyContents(int from, int to)
{
    char buffer[64 * 1024];
    while (true) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (got == 0)
            return true;
        if (!WriteAll(to, buffer, static_cast<size_t>(got)))
            return false;
    }
}

constexpr const char* kCopyStep = "copy icon";

// The source of a copy, open for reading; -1 with the failure when it is none.
int OpenCopySource(const std::string& sourcePath, StepFailure& failure)
{
    ScopedFd source(open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (source.get() < 0 || fstat(source.get(), &info) != 0) {
        failure = Failed(kCopyStep, sourcePath, errno);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        failure = {kCopyStep, sourcePath, "is not a file"};
        return -1;
    }
    return source.release();
}

}  // namespace

CardFolder::~CardFolder()
{
    if (m_folder >= 0)
        close(m_folder);
}

bool CardFolder::Open(const std::string& path, StepFailure& failure)
{
    m_path = path;
    m_folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (m_folder < 0 || fstat(m_folder, &info) != 0) {
        failure = Failed("open card", path, errno);
        return false;
    }
    m_device = info.st_dev;
    return true;
}

bool CardFolder::Remove(const std::string& relativePath, StepFailure& failure)
{
    const std::vector<std::string> parts = Components(relativePath);
    if (parts.empty())
        return true;
    std::string path = m_path;
    std::vector<std::unique_ptr<ScopedFd>> opened;
    int parent = m_folder;
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        path += "/" + parts[i];
        auto folder = std::make_unique<ScopedFd>(openat(parent, parts[i].c_str(), kFolderFlags));
        if (folder->get() < 0) {
            // Not there, or a file or link: nothing of that name lies inside the card.
            if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
                return true;
            failure = Failed("remove", path, errno);
            return false;
        }
        struct stat info {};
        if (fstat(folder->get(), &info) != 0 || info.st_dev != m_device) {
            failure = {"remove", path, "lies on another file system"};
            return false;
        }
        parent = folder->get();
        opened.push_back(std::move(folder));
    }
    return RemoveEntry(parent, parts.back(), path + "/" + parts.back(), failure);
}

bool CardFolder::RemoveEntry(int parent, const std::string& name, const std::string& path, StepFailure& failure)
{
    struct stat info {};
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        failure = Failed("remove", path, errno);
        return false;
    }
    if (S_ISDIR(info.st_mode))
        return RemoveFolder(parent, name, path, failure);
    if (unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) {
        failure = Failed("remove", path, errno);
        return false;
    }
    return true;
}

bool CardFolder::RemoveFolder(int parent, const std::string& name, const std::string& path, StepFailure& failure)
{
    ScopedFd folder(openat(parent, name.c_str(), kFolderFlags));
    if (folder.get() < 0) {
        if (errno == ENOENT)
            return true;
        failure = Failed("remove", path, errno);
        return false;
    }
    struct stat info {};
    if (fstat(folder.get(), &info) != 0) {
        failure = Failed("remove", path, errno);
        return false;
    }
    // A mount inside the card is not entered; removing its mount point then fails.
    if (info.st_dev == m_device) {
        DIR* listing = fdopendir(folder.get());
        if (listing == nullptr) {
            failure = Failed("remove", path, errno);
            return false;
        }
        folder.release();
        std::vector<std::string> names;
        const bool listed = ListNames(listing, names);
        const int listingError = errno;
        bool removed = listed;
        if (!listed)
            failure = Failed("remove", path, listingError);
        for (size_t i = 0; removed && i < names.size(); ++i)
            removed = RemoveEntry(dirfd(listing), names[i], path + "/" + names[i], failure);
        closedir(listing);
        if (!removed)
            return false;
    }
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        failure = Failed("remove", path, errno);
        return false;
    }
    return true;
}

bool CardFolder::CanCopyIn(const std::string& sourcePath, const std::string& name, StepFailure& failure) const
{
    const ScopedFd source(OpenCopySource(sourcePath, failure));
    if (source.get() < 0)
        return false;
    struct stat target {};
    if (fstatat(m_folder, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(target.st_mode)) {
        failure = Failed(kCopyStep, m_path + "/" + name, EISDIR);
        return false;
    }
    return true;
}

bool CardFolder::CopyIn(const std::string& sourcePath, const std::string& name, StepFailure& failure)
{
    ScopedFd source(OpenCopySource(sourcePath, failure));
    if (source.get() < 0)
        return false;
    const std::string target = m_path + "/" + name;
    const std::string stem = (name[0] == '.' ? "" : ".") + name + ".partial-" + std::to_string(getpid()) + "-";
    std::mt19937 random(std::random_device{}());
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = stem + std::to_string(random() % 1000000);
        fd = openat(m_folder, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        failure = Failed(kCopyStep, target, errno);
        return false;
    }
    // The card may be pulled out right after: the copy is on it before it counts.
    const bool written = CopyContents(source.get(), fd) && fsync(fd) == 0;
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    const int closeError = errno;
    if (!written || !closed || renameat(m_folder, temporary.c_str(), m_folder, name.c_str()) != 0) {
        failure = Failed(kCopyStep, target, !written ? writeError : !closed ? closeError : errno);
        unlinkat(m_folder, temporary.c_str(), 0);
        return false;
    }
    return true;
}

}  // namespace updater
