#pragma once
// The photo upload: each file posted as one multipart form, a worker thread per
// file, the body written in chunks of 32000 bytes with a percentage after each.

#include "FacebookLog.h"
#include "HttpExchange.h"

#include <atomic>
#include <string>
#include <vector>

namespace winkestrix {

inline constexpr const char* kUploadBoundary = "7D79B12B-EDCE-4483-8B81-84ED826D4A2F";
inline constexpr const char* kUploadAgent = "morvelget";
inline constexpr std::size_t kUploadChunk = 32000;
inline constexpr std::size_t kFileReadPiece = 10240;

// Called on the worker thread of the file.
using UploadProgress = void (*)(int percent, int index, const std::wstring& file, void* userData);

struct UploadTarget {
    std::string address;  // the whole address of the photo edge
    facebook::HttpSettings http;
    // Set by the shutdown: the post under way ends and no further file is posted.
    const std::atomic<bool>* abort = nullptr;
    // Failures and error statuses; never the token. Empty: standard error.
    facebook::LogSink log;
};

// What the worker of one file gets; the caller keeps it until the worker has cleared
// running.
struct UploadWork {
    const std::wstring* token = nullptr;
    const std::wstring* file = nullptr;
    std::atomic<bool> running{true};
    int index = 0;
    int count = 0;
    UploadProgress progress = nullptr;
    void* userData = nullptr;
    const UploadTarget* target = nullptr;
};

// Reports 0 for the first file, then posts the files in order, each from a worker
// polled every 100 ms. Failures are logged and skipped. Returns the indexes of the
// files that were not uploaded (failed, refused by the server, or left by an abort).
std::vector<std::size_t> UploadPhotos(const std::wstring& token, const std::vector<std::wstring>& files,
                                      UploadProgress progress, void* userData, const UploadTarget& target);

// The worker routine: builds the body of one file and posts it. Clears running
// whichever way it ends.
int UploadPhotoWorker(UploadWork* work);

// The exchange; reports a percentage after each chunk. 0 when the server took the
// picture (a 2xx status), else a failure code.
int PostMultipart(const std::string& address, const std::string& headers, std::string body, std::string& response,
                  UploadWork& work);

// Appends the file's content; the system's error code, adding nothing, when it
// cannot be opened.
int ReadFileBytes(const std::wstring& path, std::string& bytes);

// The percentage after `written` of `size` body bytes of file `index` of `count`.
int UploadPercent(std::size_t written, std::size_t size, int index, int count);

}  // namespace winkestrix
