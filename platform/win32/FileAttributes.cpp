/*
 * Implements GetFileAttributesW over stat and access: it maps the result to the directory,
 * read-only and normal bits, and maps errno to a Windows last error.
 */
#include "FileAttributes.h"

#include "LastError.h"
#include "WideText.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace win32 {

DWORD GetFileAttributesW(LPCWSTR fileName)
{
    struct stat info {};
    if (fileName == nullptr || *fileName == L'\0') {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string path = WideToUtf8(fileName);
    if (stat(path.c_str(), &info) != 0) {
        // ENOENT and EACCES have direct counterparts. Any other failure, such as ENOTDIR, is
        // reported as path not found.
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND
                     : errno == EACCES ? ERROR_ACCESS_DENIED
                                       : ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = S_ISDIR(info.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : 0;
    // Only a refusal with EACCES marks the path read-only.
    if (access(path.c_str(), W_OK) != 0 && errno == EACCES)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // A writable regular file has no bit set, so it reports FILE_ATTRIBUTE_NORMAL alone, and that
    // bit is never combined with another.
    return attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
}

}  // namespace win32
