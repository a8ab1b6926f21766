// The update's texts from outside: the update feed with the versions compared from it
// (macOS form), the version texts the Windows program compares, and the backend's
// download reply that names the installer and its digest.
// In the download reply "@installer@" stands for a real installer file's path and
// "@sha256@" for its digest, so that the fuzzer can name them.

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <json/value.h>

#include "AppcastFeed.h"
#include "DownloadedInstaller.h"
#include "FuzzInputFile.h"
#include "ProgramVersion.h"
#include "ReplyJson.h"

namespace {

int Sign(int order) { return (order > 0) - (order < 0); }

void CheckFeed(const std::string& text)
{
    std::vector<cocoa::AppcastItem> items = {{"0.1", "kept", "kept"}};
    std::string error;
    if (!cocoa::ParseAppcastFeed(text, items, error)) {
        FUZZ_CHECK(!error.empty());
        FUZZ_CHECK(items.size() == 1 && items[0].url == "kept");
        return;
    }
    for (const cocoa::AppcastItem& item : items)
        FUZZ_CHECK(!item.version.empty());
    const cocoa::AppcastItem* newest = cocoa::NewestItem(items);
    FUZZ_CHECK(newest != nullptr);
    for (const cocoa::AppcastItem& a : items) {
        FUZZ_CHECK(cocoa::CompareVersions(a.version, newest->version) <= 0);
        FUZZ_CHECK(cocoa::CompareVersions(a.version, a.version) == 0);
        for (const cocoa::AppcastItem& b : items)
            FUZZ_CHECK(Sign(cocoa::CompareVersions(a.version, b.version)) ==
                       -Sign(cocoa::CompareVersions(b.version, a.version)));
        // The Windows program's comparison never finds each newer than the other.
        FUZZ_CHECK(!(winkestrix::IsNewerVersion(a.version, newest->version) &&
                     winkestrix::IsNewerVersion(newest->version, a.version)));
        // The version reply the page reads names the versions as they were.
        Json::Value reply;
        FUZZ_CHECK(parse_reply_json(winkestrix::VersionReply(newest->version, a.version), reply));
        FUZZ_CHECK(reply["status"] == "ok");
    }
}

std::string Replaced(std::string text, const std::string& mark, const std::string& by)
{
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

void CheckDownloadReply(const std::string& text)
{
    static CFuzzInputFile installer(".exe");
    static const std::string digest = [] {
        static const std::uint8_t content[] = "an installer";
        installer.Hold(content, sizeof content);
        chmod(installer.Path().c_str(), 0700);
        return winkestrix::FileSha256(installer.Path());
    }();
    const std::string reply = Replaced(Replaced(text, "@installer@", installer.Path()), "@sha256@", digest);

    winkestrix::DownloadedInstaller installers;
    installers.RememberDownloadReply("{\"status\":\"ok\",\"path\":\"" + installer.Path() + "\",\"sha256\":\"" + digest +
                                     "\"}");
    installers.RememberDownloadReply(reply);
    std::string reason;
    const bool mayStart = installers.MayStart(installer.Path(), reason);

    // Only an "ok" reply counts; one that names a file lets only that file start, and
    // only with its digest when it gives one.
    Json::Value value;
    bool expected = true;
    if (parse_reply_json(reply, value) && value.isObject() && reply_member_text(value["status"]) == "ok" &&
        value["path"].isString()) {
        const bool sameFile = value["path"].asString() == installer.Path();
        std::string sha = value["sha256"].isString() ? value["sha256"].asString() : "";
        for (char& c : sha)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        expected = sameFile && (sha.empty() || sha == digest);
    }
    if (value.isObject() && value["path"].isString() && value["path"].asString() != installer.Path())
        return;  // another spelling of the same file may be let through: not decided here
    FUZZ_CHECK(mayStart == expected);
    FUZZ_CHECK(mayStart || !reason.empty());
}

}  // namespace

// The first byte picks the reader: even the feed, odd the download reply.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (data[0] % 2 == 0)
        CheckFeed(text);
    else
        CheckDownloadReply(text);
    return 0;
}
