#pragma once
// One long page command: its record, filled and read by the job's thread, and the
// block that thread starts with.

#include "PlatformNames.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class MorvStitch;
class ProcessPipe;

namespace winkestrix {

class CommandDelegate;
class CommandJob;

using JobStepCallback = void (*)(CommandJob* job);

// What the job's thread starts with; allocated from the process heap, owned by the job.
struct ThreadStartBlock {
    JobStepCallback stepCallback;
    CommandJob* job;
};

class CommandJob {
public:
    CommandJob(CommandDelegate* owner, CefRefPtr<CefBrowser> browser, std::shared_ptr<ProcessPipe> channel,
               std::string name);
    ~CommandJob();
    CommandJob(const CommandJob&) = delete;
    CommandJob& operator=(const CommandJob&) = delete;

    // The stitch driver of a run under way. Setting, clearing and cancelling exclude
    // each other, so a cancel never reaches a driver being destroyed. A cancel that
    // comes before the run is under way is kept and applied once it is.
    void SetStitch(MorvStitch* stitch);
    void ClearStitch();
    void CancelStitch();
    bool StitchCancelRequested() const;
    // Applies a kept cancel to the driver; from the job's thread.
    void ApplyKeptCancel();

    CommandDelegate* m_owner;
    CefRefPtr<CefBrowser> m_browser;
    // Held, so that it outlives the job even when the browser closes meanwhile.
    std::shared_ptr<ProcessPipe> m_channel;
    std::string m_name;
    bool m_done = false;
    std::string m_latestVersion;
    std::string m_currentVersion;
    bool m_versionChecked = false;  // the backend named the latest version
    std::string m_item;
    std::string m_thumbnail;
    std::string m_size;
    int m_index = 0;
    int m_count = 0;
    std::vector<std::string> m_args;
    int m_progress = 0;
    std::string m_outputPath;
    std::string m_errorText;
    std::string m_warningText;
    std::string m_backendLine;
    std::string m_replyName;
    // An argument of a "morvcmd" could not be quoted safely: nothing goes to the backend.
    bool m_lineRefused = false;
    std::string m_rawOutput;
    std::string m_token;
    // The upload's files that were not uploaded, as the page named them.
    std::vector<std::string> m_failedFiles;
    std::wstring m_folder;
    std::string m_saveResult;
    ThreadStartBlock* m_threadBlock = nullptr;
    DWORD m_threadId = 0;
    HANDLE m_threadHandle = nullptr;
    // Set by the job's thread just before it asks for its clean-up; until then no
    // "threadclean" may wait for or free it.
    std::atomic<bool> m_cleanupRequested{false};

private:
    mutable std::mutex m_stitchMutex;
    MorvStitch* m_stitch = nullptr;
    bool m_cancelRequested = false;
};

}  // namespace winkestrix
