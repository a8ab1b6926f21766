/*
 * Makes every change relative to an open descriptor of the card's root. Paths are walked one
 * component at a time with the *at calls, so no link is followed and no other device is entered.
 * OpenParent opens each folder on the way to a path's last component and keeps the descriptors in
 * a ParentFolder that closes them. Remove, Move and the copy and folder makers then act on that
 * last component. Removal recurses through folders by descriptor, and copies are written under
 * fresh hidden names with O_EXCL and flushed to disk before they count.
 */
#include "CardFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

namespace updater {
namespace {

// O_NOFOLLOW makes a link fail with ELOOP and O_DIRECTORY makes a file fail with ENOTDIR;
// OpenParent treats both errors as nothing being there.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

StepFailure Failed(const char* step, const std::string& path, int error)
{
    return {step, path, std::strerror(error)};
}

std::vector<std::string> Components(const std::string& relativePath)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // Empty parts from leading, doubled or trailing slashes are dropped, and an empty path gives
    // no parts. For "Mac/UsersGuide.pdf" the loop takes "Mac" from 0 to 3, then "UsersGuide.pdf"
    // up to 18, and start 19 ends it.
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
    // readdir returns null both at the end and on error, so errno is cleared before each call to
    // tell the two apart.
    errno = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
        errno = 0;
    }
    return errno == 0;
}

// Owns one descriptor and closes it when it goes out of scope, unless release hands it on.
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
    // write may take fewer bytes than asked, or be interrupted before writing any; both cases are
    // retried until every byte is out.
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
    // Reads in 64 KiB pieces, and a read of 0 means the end of the source.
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

// The number of names tried before giving up: random ones for a hidden copy, numbered ones for a
// hidden folder.
constexpr int kNameAttempts = 100;

// Hidden, and never mistaken for the item of the name itself.
std::string HiddenStem(const std::string& name)
{
    // A dot is added only when the name has none. "icon.icns" becomes ".icon.icns", while
    // ".VolumeIcon.icns" stays as it is.
    return (name[0] == '.' ? "" : ".") + name;
}

// Never over something: what stands there is the card's, and would be lost. A file
// system that cannot refuse to replace is asked first, which only this program's
// own steps could then race.
bool RenameWithoutReplacing(int fromFolder, const std::string& from, int toFolder, const std::string& to)
{
    if (renameat2(fromFolder, from.c_str(), toFolder, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL is taken as the file system not knowing RENAME_NOREPLACE; any other error is the
    // final answer.
    if (errno != EINVAL)
        return false;
    struct stat taken {};
    if (fstatat(toFolder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return renameat(fromFolder, from.c_str(), toFolder, to.c_str()) == 0;
}

// The source of a copy, open for reading; -1 with the failure when it is none.
int OpenCopySource(const std::string& sourcePath, StepFailure& failure)
{
    ScopedFd source(open(sourcePath.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (source.get() < 0 || fstat(source.get(), &info) != 0) {
        failure = Failed(kCopyIconStep, sourcePath, errno);
        return -1;
    }
    // Folders, devices and pipes are refused even when they open.
    if (!S_ISREG(info.st_mode)) {
        failure = {kCopyIconStep, sourcePath, "is not a file"};
        return -1;
    }
    // The caller takes over the descriptor and must close it.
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
    // The card's root itself may be reached through a link; only what lies inside it is walked
    // without following links.
    m_folder = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (m_folder < 0 || fstat(m_folder, &info) != 0) {
        failure = Failed("open card", path, errno);
        return false;
    }
    // Every folder entered later must be on this device, which is how the update stays off other
    // file systems.
    m_device = info.st_dev;
    return true;
}

bool CardFolder::Remove(const std::string& relativePath, StepFailure& failure)
{
    const std::vector<std::string> parts = Components(relativePath);
    // A path with no components names the card itself, which is left alone.
    if (parts.empty())
        return true;
    ParentFolder parent;
    if (!OpenParent(parts, kRemoveStep, parent, failure))
        return false;
    // An fd of -1 means some folder on the way is missing, a file or a link, so the item cannot be
    // inside the card and counts as already gone.
    return parent.fd < 0 || RemoveEntry(parent.fd, parts.back(), parent.path + "/" + parts.back(), failure);
}

bool CardFolder::OpenParent(const std::vector<std::string>& parts, const char* step, ParentFolder& parent,
                            StepFailure& failure) const
{
    // The walk starts at the card's root, which the ParentFolder does not close.
    parent.path = m_path;
    parent.fd = m_folder;
    // Every part but the last is a folder to enter. For "a/b/c" that means a, then b, leaving c to
    // the caller.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        parent.path += "/" + parts[i];
        const int folder = openat(parent.fd, parts[i].c_str(), kFolderFlags);
        if (folder < 0) {
            parent.fd = -1;
            // Not there, or a file or link: nothing of that name lies inside the card.
            if (errno == ENOENT || errno == ENOTDIR || errno == ELOOP)
                return true;
            failure = Failed(step, parent.path, errno);
            return false;
        }
        // Recorded before the device check, so the ParentFolder closes it even when that check
        // fails.
        parent.opened.emplace_back(folder);
        struct stat info {};
        if (fstat(folder, &info) != 0 || info.st_dev != m_device) {
            failure = {step, parent.path, "lies on another file system"};
            return false;
        }
        parent.fd = folder;
    }
    return true;
}

bool CardFolder::RemoveEntry(int parent, const std::string& name, const std::string& path, StepFailure& failure)
{
    struct stat info {};
    // Looks at the entry without following it, so a link is unlinked as itself and its target is
    // never touched.
    if (fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return true;
        failure = Failed(kRemoveStep, path, errno);
        return false;
    }
    if (S_ISDIR(info.st_mode))
        return RemoveFolder(parent, name, path, failure);
    // ENOENT here means the entry went away on its own, so the goal is met anyway.
    if (unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) {
        failure = Failed(kRemoveStep, path, errno);
        return false;
    }
    return true;
}

bool CardFolder::RemoveFolder(int parent, const std::string& name, const std::string& path, StepFailure& failure)
{
    // If the entry was swapped for a link since the stat, O_NOFOLLOW makes this open fail instead
    // of entering it.
    ScopedFd folder(openat(parent, name.c_str(), kFolderFlags));
    if (folder.get() < 0) {
        if (errno == ENOENT)
            return true;
        failure = Failed(kRemoveStep, path, errno);
        return false;
    }
    struct stat info {};
    if (fstat(folder.get(), &info) != 0) {
        failure = Failed(kRemoveStep, path, errno);
        return false;
    }
    // A mount inside the card is not entered; removing its mount point then fails.
    if (info.st_dev == m_device) {
        DIR* listing = fdopendir(folder.get());
        if (listing == nullptr) {
            failure = Failed(kRemoveStep, path, errno);
            return false;
        }
        // The listing now owns the descriptor and closedir closes it, so the ScopedFd lets go.
        folder.release();
        std::vector<std::string> names;
        const bool listed = ListNames(listing, names);
        // errno is saved at once, before later calls can change it.
        const int listingError = errno;
        bool removed = listed;
        if (!listed)
            failure = Failed(kRemoveStep, path, listingError);
        // Children are removed relative to this folder's descriptor, not by path. Removal stops at
        // the first entry that fails, keeping that entry's failure.
        for (size_t i = 0; removed && i < names.size(); ++i)
            removed = RemoveEntry(dirfd(listing), names[i], path + "/" + names[i], failure);
        closedir(listing);
        if (!removed)
            return false;
    }
    // The folder goes only once it is empty; one that vanished meanwhile counts as removed.
    if (unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
        failure = Failed(kRemoveStep, path, errno);
        return false;
    }
    return true;
}

bool CardFolder::CanCopyIn(const std::string& sourcePath, const std::string& name, StepFailure& failure) const
{
    // The source is opened and closed again only to prove it is a readable regular file.
    const ScopedFd source(OpenCopySource(sourcePath, failure));
    if (source.get() < 0)
        return false;
    struct stat target {};
    // Only a folder at the name is refused; a file or link there can be set aside and replaced.
    if (fstatat(m_folder, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(target.st_mode)) {
        failure = Failed(kCopyIconStep, m_path + "/" + name, EISDIR);
        return false;
    }
    return true;
}

bool CardFolder::WriteHiddenCopy(const std::string& sourcePath, const std::string& name, std::string& hiddenName,
                                 StepFailure& failure)
{
    ScopedFd source(OpenCopySource(sourcePath, failure));
    if (source.get() < 0)
        return false;
    const std::string target = m_path + "/" + name;
    // For ".VolumeIcon.icns" with process 4242 and a draw of 31337, the name is
    // ".VolumeIcon.icns.partial-4242-31337".
    const std::string stem = HiddenStem(name) + ".partial-" + std::to_string(getpid()) + "-";
    std::mt19937 random(std::random_device{}());
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < kNameAttempts; ++attempt) {
        // Draws run from 0 to 999999. O_EXCL refuses any name already taken, so an existing file
        // or link is never written into.
        hiddenName = stem + std::to_string(random() % 1000000);
        fd = openat(m_folder, hiddenName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        // Only a taken name is tried again; any other error ends the attempts.
        if (fd < 0 && errno != EEXIST)
            break;
    }
    // After 100 taken names errno is still EEXIST, and that becomes the reason.
    if (fd < 0) {
        failure = Failed(kCopyIconStep, target, errno);
        return false;
    }
    // The card may be pulled out right after: the copy is on it before it counts.
    const bool written = CopyContents(source.get(), fd) && fsync(fd) == 0;
    // Both errno values are saved as they come, so the failure reports the step that went wrong
    // first.
    const int writeError = errno;
    const bool closed = close(fd) == 0;
    const int closeError = errno;
    if (!written || !closed) {
        failure = Failed(kCopyIconStep, target, !written ? writeError : closeError);
        // The partial copy is removed, so a failure leaves nothing on the card.
        unlinkat(m_folder, hiddenName.c_str(), 0);
        return false;
    }
    return true;
}

bool CardFolder::MakeHiddenFolder(const std::string& stem, std::string& name, StepFailure& failure)
{
    // For the stem "morvel-update" and process 4242, the names tried are ".morvel-update-4242-0",
    // then "-1", and so on up to "-99".
    const std::string prefix = HiddenStem(stem) + "-" + std::to_string(getpid()) + "-";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        name = prefix + std::to_string(attempt);
        // mkdirat fails on any existing name, whether folder or link, so a folder it makes is
        // always new and empty; mode 0700 keeps it to the owner.
        if (mkdirat(m_folder, name.c_str(), 0700) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    failure = Failed(kRemoveStep, m_path + "/" + name, errno);
    return false;
}

bool CardFolder::Move(const std::string& from, const std::string& to, const char* step, bool& moved,
                      StepFailure& failure)
{
    moved = false;
    const std::vector<std::string> fromParts = Components(from), toParts = Components(to);
    // An empty path on either side moves nothing and is not an error.
    if (fromParts.empty() || toParts.empty())
        return true;
    ParentFolder source, destination;
    if (!OpenParent(fromParts, step, source, failure))
        return false;
    struct stat info {};
    // A source that is missing, or that sits under a missing folder or a link, leaves moved false
    // without failing.
    if (source.fd < 0 || fstatat(source.fd, fromParts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        if (source.fd < 0 || errno == ENOENT)
            return true;
        failure = Failed(step, source.path + "/" + fromParts.back(), errno);
        return false;
    }
    if (!OpenParent(toParts, step, destination, failure))
        return false;
    // Unlike a missing source, a missing destination folder is an error.
    if (destination.fd < 0) {
        failure = Failed(step, m_path + "/" + to, ENOENT);
        return false;
    }
    if (!RenameWithoutReplacing(source.fd, fromParts.back(), destination.fd, toParts.back())) {
        // The failure names the source even when the destination is what refused.
        failure = Failed(step, source.path + "/" + fromParts.back(), errno);
        return false;
    }
    moved = true;
    return true;
}

CardFolder::ParentFolder::~ParentFolder()
{
    // m_folder is never in opened, so the card's root stays open.
    for (const int fd : opened)
        close(fd);
}

}  // namespace updater
