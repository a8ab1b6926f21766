#pragma once
// NSWorkspace openFile:: a file opened with its default application. Here that is
// an opener program (xdg-open unless set otherwise), started without a shell.

#include <mutex>
#include <string>
#include <vector>

#include "UiSink.h"

namespace cocoa {

class Workspace {
public:
    virtual ~Workspace() = default;
    // False when there is no such file or the opener cannot be started. Any thread.
    virtual bool OpenFile(const std::string& path) = 0;
};

inline const char* const kOpenerSetting = "opener";
inline const char* const kDefaultOpener = "xdg-open";

// Shows "open" with the path and whether it went, then starts `opener PATH` with the
// path made absolute (so it never reads as an option), standard input from /dev/null
// and standard output onto standard error; the opener is reaped when it ends.
class SpawningWorkspace final : public Workspace {
public:
    SpawningWorkspace(UiSink& ui, std::string opener) : m_ui(ui), m_opener(std::move(opener)) {}
    bool OpenFile(const std::string& path) override;

private:
    UiSink& m_ui;
    std::string m_opener;
};

// Test double: records each path and answers as told.
class RecordingWorkspace final : public Workspace {
public:
    bool OpenFile(const std::string& path) override;
    std::vector<std::string> Opened() const;
    bool answer = true;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_opened;
};

}  // namespace cocoa
