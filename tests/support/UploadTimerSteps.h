#pragma once
// When an uploader's state timer acts, on a clock the test moves: files that cannot be
// read pass through every state without the network, so each step shows at once.

#include <chrono>
#include <string>
#include <vector>

#include "Clock.h"
#include "ImageUploader.h"
#include "MainLoop.h"
#include "MainLoopPortOf.h"

struct UploaderStep {
    int milliseconds;  // on the test's clock, from the start
    int state;
    int file;
    bool operator==(const UploaderStep& other) const
    {
        return milliseconds == other.milliseconds && state == other.state && file == other.file;
    }
};

inline std::ostream& operator<<(std::ostream& out, const UploaderStep& s)
{
    return out << "{" << s.milliseconds << " ms: state " << s.state << ", file " << s.file << "}";
}

// Each change of state or file, and (state -1) the moment the uploader says it is complete.
inline std::vector<UploaderStep> UploaderStepsOf(facebook::UploaderPolicy policy, int files)
{
    struct Silent : facebook::IImageUploaderDelegate {
        void uploadProgress(facebook::ImageUploader&, int, const std::string&) override {}
        void uploadComplete(facebook::ImageUploader&) override { complete = true; }
        void uploadCanceled(facebook::ImageUploader&) override {}
        void uploadFileFailed(facebook::ImageUploader&, const std::string&, const std::string&) override {}
        bool complete = false;
    } delegate;
    cocoa::ManualClock clock;
    cocoa::MainLoop loop(clock);
    facebook::CMainLoopPortOf<cocoa::MainLoop> port(loop);
    policy.makePanel = nullptr;
    facebook::ImageUploader uploader(delegate, "token", "http://127.0.0.1:1/me/photos", policy, {}, port,
                                     [](const std::string&) {});
    uploader.startWithFiles(std::vector<std::string>(files, "/nonexistent/picture.jpg"));
    std::vector<UploaderStep> steps;
    int state = uploader.currentState(), file = uploader.currentFile();
    for (int ms = 0; ms <= 3000 && !delegate.complete; ms += 10) {
        loop.RunPending();
        if (uploader.currentState() != state || uploader.currentFile() != file) {
            state = uploader.currentState();
            file = uploader.currentFile();
            steps.push_back({ms, state, file});
        }
        if (delegate.complete)
            steps.push_back({ms, -1, file});
        clock.Advance(std::chrono::milliseconds(10));
    }
    return steps;
}
