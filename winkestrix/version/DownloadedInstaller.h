#pragma once
// Which installer the page may start. The backend downloads it; its "ok" reply may
// name the file ("path") and its SHA-256 ("sha256", hex). Once the last such reply
// named a file, only that file may start, and only while it matches the digest.
// Without a named file any installer may start. Either way it must be an existing
// regular file that may be run: anything else would go to the desktop's opener.

#include <mutex>
#include <string>

namespace winkestrix {

class DownloadedInstaller {
public:
    // The raw text of a "download_update" reply; only an "ok" reply counts.
    void RememberDownloadReply(const std::string& reply);
    // False, with the reason, for a path that must not start.
    bool MayStart(const std::string& path, std::string& reason) const;

private:
    mutable std::mutex m_mutex;
    bool m_named = false;
    std::string m_path;
    std::string m_sha256;  // lower case; empty when the reply gave none
};

// The file's SHA-256 in lower-case hex; empty when it cannot be read.
std::string FileSha256(const std::string& path);

}  // namespace winkestrix
