#pragma once
// The status dialog of one stitch run. On the desktop it shows nothing: it carries the
// canceled flag that the shell's thread sets and the engine's thread polls. A program
// with a progress display of its own derives from it and overrides UpdateProgress.

#include <atomic>

class CStitchProgress;

class CStatusDlg {
public:
    CStatusDlg() = default;
    virtual ~CStatusDlg() = default;
    CStatusDlg(const CStatusDlg&) = delete;
    CStatusDlg& operator=(const CStatusDlg&) = delete;

    void SetCanceled(bool canceled) { m_canceled.store(canceled, std::memory_order_relaxed); }
    bool IsCanceled() const { return m_canceled.load(std::memory_order_relaxed); }

    void Create(CStitchProgress*) {}
    // Programs that show a status panel post it here.
    virtual void ShowWindow() {}
    void Message(char const*) {}
    int Message(char const*, int) { return 0; }
    void DestroyWindow() {}

    // Called by CPanoramaStatus::Update with the stage, count and maximum of every report.
    virtual void UpdateProgress(int stage, int count, int max) {}

    // Written by the shell's thread while the engine reads it: no ordering is needed,
    // only an untorn value.
    std::atomic<bool> m_canceled{false};
};
