/*
 * Decides which installer may be started, from the backend's last "ok" download reply.
 * RememberDownloadReply parses a reply and, under the mutex, replaces the remembered path and
 * digest. MayStart first requires an existing regular file the process may execute. When a path
 * was named, it then requires the same file and, if a digest was given, a matching SHA-256 from
 * FileSha256. The mutex lets replies and checks come from different threads.
 */
#include "DownloadedInstaller.h"

#include "ReplyJson.h"
#include "SameFile.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace winkestrix {
namespace {

// Lower-cases the digest, so an upper-case hex reply still matches the lower-case output of
// FileSha256.
std::string LowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

void DownloadedInstaller::RememberDownloadReply(const std::string& reply)
{
    Json::Value value;
    // A reply that does not parse, is not an object or has any status but "ok" leaves the earlier
    // state as it was.
    if (!parse_reply_json(reply, value) || !value.isObject() || reply_member_text(value["status"]) != "ok")
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // An "ok" reply without a string "path" clears the named file, so any installer may start
    // again.
    m_named = value.isMember("path") && value["path"].isString();
    m_path = m_named ? value["path"].asString() : std::string();
    m_sha256 = m_named && value["sha256"].isString() ? LowerCase(value["sha256"].asString()) : std::string();
}

bool DownloadedInstaller::MayStart(const std::string& path, std::string& reason) const
{
    struct stat info {};
    if (path.empty() || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = "no such installer file";
        return false;
    }
    if (::access(path.c_str(), X_OK) != 0) {
        reason = "the installer cannot be run";
        return false;
    }
    // The lock is held through the hashing below, so a reply arriving meanwhile waits.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_named)
        return true;
    if (!IsSameFile(path, m_path)) {
        reason = "not the downloaded installer";
        return false;
    }
    // A file that cannot be read hashes to the empty text, which never equals a given digest, so
    // it is refused.
    if (!m_sha256.empty() && FileSha256(path) != m_sha256) {
        reason = "the installer does not match its download";
        return false;
    }
    return true;
}

// Streams the file through the EVP digest in 64 KiB pieces and returns the empty text on any open,
// read or digest failure. Each byte becomes two hex characters, so a SHA-256 gives 64.
std::string FileSha256(const std::string& path)
{
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!file || !context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        return {};
    unsigned char piece[65536];
    std::size_t read = 0;
    while ((read = std::fread(piece, 1, sizeof piece, file.get())) > 0)
        if (EVP_DigestUpdate(context.get(), piece, read) != 1)
            return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (std::ferror(file.get()) || EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        return {};
    static const char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        hex += kHex[digest[i] >> 4];
        hex += kHex[digest[i] & 15];
    }
    return hex;
}

}  // namespace winkestrix
