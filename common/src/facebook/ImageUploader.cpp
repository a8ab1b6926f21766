/*
 * Uploads a list of pictures one at a time. A repeating main-loop timer calls checkFileProgress,
 * and each tick moves the state machine one step. Each file is read through the policy's reader,
 * packed into a multipart POST with the access token, and sent by a CHttpTransfer whose events
 * come back here on the main thread. The panel gets the byte counts and hands percentages back
 * through progressPanelProgress to the delegate. Every text logged or passed to the delegate first
 * has the token hidden.
 */
#include "ImageUploader.h"

#include "SecretRedaction.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

namespace facebook {
namespace {

// Only '/' separates components, so "a/b/pic.png" gives "pic.png" and a path without a slash is
// returned whole.
std::string LastPathComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

PictureBytes ReadFileAsIs(const std::string& path)
{
    PictureBytes picture;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        picture.error = std::string("cannot open the file: ") + std::strerror(errno);
        return picture;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Only bad() counts as failure. Reading to the end also sets failbit on an empty file, and
    // that case is rejected later as "the file is empty".
    if (in.bad()) {
        picture.error = "cannot read the file";
        return picture;
    }
    picture.bytes = bytes.str();
    return picture;
}

ImageUploader::ImageUploader(IImageUploaderDelegate& delegate, std::string accessToken, std::string uploadAddress,
                             UploaderPolicy policy, HttpSettings http, IMainLoopPort& mainLoop, LogSink log)
    : delegate(delegate), mAccessToken(std::move(accessToken)), m_uploadAddress(std::move(uploadAddress)),
      m_policy(std::move(policy)), m_http(std::move(http)), m_mainLoop(mainLoop), m_log(std::move(log))
{
    // With no reader in the policy, files are sent exactly as they are on disk.
    if (!m_policy.readPicture)
        m_policy.readPicture = ReadFileAsIs;
}

ImageUploader::~ImageUploader()
{
    // The transfer goes first: its destructor cancels and joins, so no listener call can reach
    // this object while it is being torn down.
    connection.reset();
    stopTimer();
}

void ImageUploader::startWithFiles(std::vector<std::string> files)
{
    mFileArray = std::move(files);
    mCurrentFile = 0;
    mCurrentState = kStartFile;
    if (m_policy.makePanel)
        progressPanel = m_policy.makePanel(static_cast<int>(mFileArray.size()), *this);
    // A timer left from an earlier run is stopped, so only one timer ever drives the states.
    stopTimer();
    fileCheck = m_mainLoop.StartTimer(m_policy.firstCheckSeconds, m_policy.checkIntervalSeconds,
                                      [this] { checkFileProgress(); });
}

void ImageUploader::checkFileProgress()
{
    if (m_canceled)
        return;
    switch (mCurrentState) {
    case kStartFile:
        // With an empty list the first tick gives kAllDone and the next tick finishes.
        if (mCurrentFile >= static_cast<int>(mFileArray.size())) {
            mCurrentState = kAllDone;
            break;
        }
        if (progressPanel)
            progressPanel->startProgressForFile(LastPathComponent(mFileArray[mCurrentFile]), mCurrentFile);
        mCurrentState = kUploading;
        startUploadingFile(mFileArray[mCurrentFile]);
        break;
    // Uploading ends only through a transfer event or fileFailed, which move the state to
    // kFileDone.
    case kUploading:
        break;
    case kFileDone:
        // Releasing the finished transfer here joins its thread before the next file starts. For
        // two files the ticks run: start 0, (uploading), done, start 1, (uploading), done then all
        // done, and on the next tick the timer stops and the delegate is told.
        connection.reset();
        ++mCurrentFile;
        mCurrentState = mCurrentFile < static_cast<int>(mFileArray.size()) ? kStartFile : kAllDone;
        break;
    case kAllDone:
        stopTimer();
        finished();
        break;
    }
}

void ImageUploader::startUploadingFile(const std::string& path)
{
    PictureBytes picture = m_policy.readPicture(path);
    if (!picture.error.empty())
        return fileFailed(path, picture.error);
    if (picture.bytes.empty())
        return fileFailed(path, "the file is empty");

    HttpRequest request;
    request.method = "POST";
    request.url = m_uploadAddress;
    request.headers.push_back("Content-type: " + MultipartContentType(m_policy.form.boundary));
    request.body = BuildMultipartBody(m_policy.form, mAccessToken, picture.bytes);
    request.userAgent = m_policy.userAgent;
    // Reset so that no earlier file's status is taken for this one.
    m_responseStatus = 0;
    try {
        IHttpTransferListener& listener = *this;
        connection = std::make_unique<CHttpTransfer>(std::move(request), m_http, listener, m_mainLoop);
    } catch (const std::exception& e) {
        fileFailed(path, e.what());
    }
}

void ImageUploader::fileFailed(const std::string& path, const std::string& reason)
{
    // The path and reason pass through Redacted, because a reason can carry the request's address
    // or answer.
    m_log(Redacted("Upload of " + path + " failed: " + reason));
    mCurrentState = kFileDone;
    delegate.uploadFileFailed(*this, path, Redacted(reason));
}

void ImageUploader::finished()
{
    if (progressPanel)
        progressPanel->stopProgress();
    delegate.uploadComplete(*this);
}

void ImageUploader::canceled()
{
    // A second cancel must not tell the delegate again.
    if (m_canceled)
        return;
    m_canceled = true;
    connection.reset();
    stopTimer();
    delegate.uploadCanceled(*this);
}

void ImageUploader::stopTimer()
{
    if (fileCheck != 0)
        m_mainLoop.StopTimer(fileCheck);
    fileCheck = 0;
}

std::string ImageUploader::Redacted(const std::string& text) const { return RedactSecrets(text, {mAccessToken}); }

void ImageUploader::progressPanelProgress(int percent, const std::string& name)
{
    delegate.uploadProgress(*this, percent, name);
}

void ImageUploader::TransferSentBodyData(uint64_t written, uint64_t expected)
{
    if (progressPanel)
        progressPanel->updateProgress(written, expected);
}

void ImageUploader::TransferReceivedResponse(long status)
{
    m_responseStatus = status;
    if (m_policy.logResponses)
        m_log("connection didReceiveResponse");
}

void ImageUploader::TransferReceivedData(const std::string& data)
{
    if (m_policy.logResponses)
        m_log(Redacted("String " + data));
}

void ImageUploader::TransferFinished()
{
    const std::string& path = mFileArray[mCurrentFile];
    // A transfer that finished with a status outside 200–299 counts as a failed file, not a done
    // one.
    if (m_responseStatus < 200 || m_responseStatus >= 300)
        return fileFailed(path, "the server answered " + std::to_string(m_responseStatus));
    if (m_policy.logResponses)
        m_log("Picture has been uploaded");
    mCurrentState = kFileDone;
}

// mCurrentFile still indexes the file being sent, since it only advances on the tick after
// kFileDone.
void ImageUploader::TransferFailed(const std::string& error) { fileFailed(mFileArray[mCurrentFile], error); }

}  // namespace facebook
