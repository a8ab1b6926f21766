/*
 * Uploads photos one at a time. UploadPhotos fills an UploadWork on its own stack for each file,
 * runs UploadPhotoWorker on a thread, waits for the work's running flag to clear and then joins.
 * The worker converts the token, takes the file's bare name, reads the file, builds a multipart
 * body and hands it to PostMultipart. PostMultipart sends the body through curl in chunks, reports
 * a percentage after each and stops when the abort flag is set. Each log line goes through Log,
 * which redacts the token. Failures come back as nonzero codes and are not thrown out of the
 * worker.
 */
#include "PhotoUpload.h"

#include "CurlRequest.h"
#include "MultipartBody.h"
#include "ProgramState.h"
#include "SecretRedaction.h"
#include "UploadText.h"
#include "WideText.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace winkestrix {
namespace {

// A WinHTTP error code for any failed exchange: callers only tell 0 from the rest.
constexpr int kPostFailed = 12002;

// A target without an abort flag is never aborted.
bool Aborted(const UploadTarget& target) { return target.abort != nullptr && target.abort->load(); }

void Log(const UploadTarget& target, const std::string& token, const std::string& line)
{
    const std::string safe = facebook::RedactSecrets(line, {token});
    if (target.log)
        target.log(safe);
    else
        ErrorLine(safe);
}

// Turns errno into the Windows-style codes the callers report; any errno not listed becomes 31.
int SystemErrorFor(int error)
{
    switch (error) {
    case ENOENT:
        return 2;  // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
        return 3;  // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
        return 5;  // ERROR_ACCESS_DENIED
    case ENOMEM:
        return 8;  // ERROR_NOT_ENOUGH_MEMORY
    default:
        return 31;  // ERROR_GEN_FAILURE
    }
}

// Clears the work's running flag as the worker's very last act, however it ends.
class RunningCleared {
public:
    explicit RunningCleared(UploadWork& work) : m_work(work) {}
    ~RunningCleared() { m_work.running.store(false); }
    RunningCleared(const RunningCleared&) = delete;
    RunningCleared& operator=(const RunningCleared&) = delete;

private:
    UploadWork& m_work;
};

// The file's name without its folders, in UTF-8; empty when the path names no file.
std::string UploadedName(const std::wstring& path)
{
    // A path that cannot be converted gives no name, and the worker skips that file.
    std::string utf8;
    if (path.empty() || WideToUtf8(path, utf8) != 0)
        return {};
    std::error_code failed;
    const std::string full = std::filesystem::absolute(utf8, failed).string();
    // The text after the last '/' of the absolute path: "/photos/a.jpg" gives "a.jpg", and
    // "/photos/" gives the empty text.
    return failed ? std::string() : full.substr(full.find_last_of('/') + 1);
}

}  // namespace

// Each file takes an equal share of 0 to 100. For example, 16000 of 32000 bytes of file 1 of 4
// gives 0.5/4 + 1/4 = 0.375, which truncates to 37. The full body of the last file gives 100.
int UploadPercent(std::size_t written, std::size_t size, int index, int count)
{
    const float part = static_cast<float>(written) / static_cast<float>(size);
    return static_cast<int>((part / static_cast<float>(count) + static_cast<float>(index) / static_cast<float>(count)) *
                            100.0f);
}

// Appends the file in 10240-byte pieces and retries a read interrupted by a signal; anything
// already in `bytes` is kept.
int ReadFileBytes(const std::wstring& path, std::string& bytes)
{
    const int file = ::open(win32::WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return SystemErrorFor(errno);
    char piece[kFileReadPiece];
    for (;;) {
        const ssize_t read = ::read(file, piece, sizeof piece);
        if (read < 0 && errno == EINTR)
            continue;
        if (read <= 0)
            break;
        bytes.append(piece, static_cast<std::size_t>(read));
    }
    ::close(file);
    return 0;
}

int PostMultipart(const std::string& address, const std::string& headers, std::string body, std::string& response,
                  UploadWork& work)
{
    const UploadTarget& target = *work.target;
    std::string token;
    WideToUtf8(*work.token, token);
    // The size is taken before the body is moved into the request, because each progress report
    // needs the total.
    const std::size_t size = body.size();
    facebook::HttpRequest request;
    request.method = "POST";
    request.url = address;
    request.headers = {headers};
    request.body = std::move(body);
    request.userAgent = kUploadAgent;
    try {
        facebook::CCurlRequest curl(std::move(request), target.http,
                                    [&target](curl_off_t, curl_off_t) { return !Aborted(target); });
        // Called after each chunk of at most 32000 bytes is handed over; returning false stops the
        // sending.
        curl.SendBodyInChunks(kUploadChunk, [&](std::size_t handedOver) {
            if (Aborted(target))
                return false;
            if (work.progress)
                work.progress(UploadPercent(handedOver, size, work.index, work.count), work.index, *work.file,
                              work.userData);
            return true;
        });
        const facebook::HttpResult result = curl.Result(curl_easy_perform(curl.Handle()));
        const std::string file = win32::WideToUtf8(*work.file);
        // Not completed means the exchange itself failed; a completed exchange may still carry an
        // error status, checked next.
        if (!result.completed) {
            Log(target, token, "photo upload of " + file + " failed: " + result.error);
            return kPostFailed;
        }
        // The body is kept even when the status is an error.
        response = result.body;
        if (!result.Succeeded()) {
            Log(target, token, "photo upload of " + file + ": HTTP status " + std::to_string(result.status) + " " +
                                   result.body);
            return kPostFailed;
        }
        return 0;
    } catch (const std::exception& e) {
        Log(target, token, std::string("photo upload failed: ") + e.what());
        return kPostFailed;
    }
}

int UploadPhotoWorker(UploadWork* work)
{
    // Constructed first so it is destroyed last, after every return and catch below. The thread's
    // lambda stores the result only after this has cleared running, which is why the caller joins
    // before reading it.
    RunningCleared cleared(*work);
    const UploadTarget& target = *work->target;
    const std::string file = win32::WideToUtf8(*work->file);
    std::string token;
    // A token holding an invalid code point is refused (1113). This early log passes no token,
    // since none could be converted.
    if (const int failed = WideToUtf8(*work->token, token)) {
        Log(target, "", "photo upload of " + file + " skipped: the token cannot be sent");
        return failed;
    }
    try {
        const std::string name = UploadedName(*work->file);
        if (name.empty()) {
            Log(target, token, "photo upload skipped: no file name in \"" + file + "\"");
            return 3;  // ERROR_PATH_NOT_FOUND
        }
        std::string image;
        if (const int failed = ReadFileBytes(*work->file, image)) {
            Log(target, token, "photo upload of " + file + " skipped: cannot read it (error " +
                                   std::to_string(failed) + ")");
            return failed;
        }
        std::string body =
            facebook::BuildMultipartBody({kUploadBoundary, name, "application/octet-stream"}, token, image);
        // Frees the file's bytes before posting, so they are not held next to the body for the
        // whole upload.
        image = std::string();
        std::string response;
        return PostMultipart(target.address, "Content-Type: " + facebook::MultipartContentType(kUploadBoundary),
                             std::move(body), response, *work);
    } catch (const std::exception& e) {
        Log(target, token, "photo upload of " + file + " failed: " + e.what());
        return kPostFailed;
    }
}

std::vector<std::size_t> UploadPhotos(const std::wstring& token, const std::vector<std::wstring>& files,
                                      UploadProgress progress, void* userData, const UploadTarget& target)
{
    // One report of 0 before any file, naming the first file, or an empty name when there are
    // none.
    if (progress)
        progress(0, 0, files.empty() ? std::wstring() : files.front(), userData);
    std::vector<std::size_t> notUploaded;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Once aborted, every remaining index is recorded and no thread is started.
        if (Aborted(target)) {
            notUploaded.push_back(i);
            continue;
        }
        UploadWork work;
        work.token = &token;
        work.file = &files[i];
        work.index = static_cast<int>(i);
        work.count = static_cast<int>(files.size());
        work.progress = progress;
        work.userData = userData;
        work.target = &target;
        int result = 0;
        std::thread worker;
        try {
            // The lambda holds references to `work` and `result` on this stack, so this call must
            // not return before the worker has ended.
            worker = std::thread([&work, &result] { result = UploadPhotoWorker(&work); });
        } catch (const std::system_error& e) {
            Log(target, "", "photo upload of " + win32::WideToUtf8(files[i]) + " skipped: " + e.what());
            notUploaded.push_back(i);
            continue;
        }
        while (work.running.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The result is the worker's last write: read only once it has ended.
        worker.join();
        if (result != 0)
            notUploaded.push_back(i);
    }
    return notUploaded;
}

}  // namespace winkestrix
