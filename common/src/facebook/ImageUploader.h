#pragma once
// Uploads pictures one after another, driven by a timer on the main loop through the
// states start file (0), uploading (1), file done (2) and all done (3). A picture that
// cannot be read or sent is reported and skipped; a cancel stops everything at once.

#include "FacebookLog.h"
#include "HttpTransfer.h"
#include "MainLoopPort.h"
#include "MultipartBody.h"
#include "ProgressPanel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace facebook {

class ImageUploader;

// Told on the main thread. A call may release the uploader only later (by posting
// the release), never inside the call.
class IImageUploaderDelegate {
public:
    virtual ~IImageUploaderDelegate() = default;
    virtual void uploadProgress(ImageUploader& uploader, int percent, const std::string& name) = 0;
    virtual void uploadComplete(ImageUploader& uploader) = 0;
    virtual void uploadCanceled(ImageUploader& uploader) = 0;
    virtual void uploadFileFailed(ImageUploader& uploader, const std::string& path, const std::string& reason) = 0;
};

// The bytes to send for one picture, or why there are none.
struct PictureBytes {
    std::string bytes;
    std::string error;
};

// How one program uploads.
struct UploaderPolicy {
    double firstCheckSeconds = 0.5;
    double checkIntervalSeconds = 0.2;
    MultipartForm form = PngPictureForm();
    std::function<PictureBytes(const std::string& path)> readPicture;
    // The panel for `count` files; the uploader is the panel's delegate.
    std::function<std::unique_ptr<IProgressPanel>(int count, IProgressPanelDelegate& uploader)> makePanel;
    bool logResponses = true;
    std::string userAgent;
};

// The file's content as it is on disk.
PictureBytes ReadFileAsIs(const std::string& path);

class ImageUploader : private IProgressPanelDelegate, private IHttpTransferListener {
public:
    enum State { kStartFile = 0, kUploading = 1, kFileDone = 2, kAllDone = 3 };

    ImageUploader(IImageUploaderDelegate& delegate, std::string accessToken, std::string uploadAddress,
                  UploaderPolicy policy, HttpSettings http, IMainLoopPort& mainLoop, LogSink log);
    ~ImageUploader() override;
    ImageUploader(const ImageUploader&) = delete;
    ImageUploader& operator=(const ImageUploader&) = delete;

    // On the main thread: the timer starts and the files go in order.
    void startWithFiles(std::vector<std::string> files);
    // Stops the transfer and the timer, then tells the delegate; a second call does nothing.
    void canceled();
    // The "CancelUpload" notification.
    void handleCancel() { canceled(); }

    State currentState() const { return mCurrentState; }
    int currentFile() const { return mCurrentFile; }
    bool isCanceled() const { return m_canceled; }

private:
    void checkFileProgress();
    void startUploadingFile(const std::string& path);
    void fileDone();
    void fileFailed(const std::string& path, const std::string& reason);
    void finished();
    void stopTimer();
    std::string Redacted(const std::string& text) const;

    void progressPanelProgress(int percent, const std::string& name) override;
    void TransferSentBodyData(uint64_t written, uint64_t expected) override;
    void TransferReceivedResponse(long status) override;
    void TransferReceivedData(const std::string& data) override;
    void TransferFinished() override;
    void TransferFailed(const std::string& error) override;

    IImageUploaderDelegate& delegate;
    std::string mAccessToken;
    std::string m_uploadAddress;
    UploaderPolicy m_policy;
    HttpSettings m_http;
    IMainLoopPort& m_mainLoop;
    LogSink m_log;
    std::unique_ptr<IProgressPanel> progressPanel;
    std::unique_ptr<CHttpTransfer> connection;
    IMainLoopPort::TimerId fileCheck = 0;  // the state timer, 0 when none runs
    int mCurrentFile = 0;
    State mCurrentState = kStartFile;
    std::vector<std::string> mFileArray;
    long m_responseStatus = 0;
    bool m_canceled = false;
};

}  // namespace facebook
