#pragma once
// Upload progress. Each program shows it its own way (a percentage for the page, or
// the bytes of the current picture), so the uploader talks to a panel interface.

#include <cstdint>
#include <functional>
#include <string>

namespace facebook {

class IProgressPanel {
public:
    virtual ~IProgressPanel() = default;
    virtual void startProgressForFile(const std::string& name, int index) = 0;
    virtual void updateProgress(uint64_t written, uint64_t total) = 0;
    virtual void stopProgress() = 0;
};

class IProgressPanelDelegate {
public:
    virtual ~IProgressPanelDelegate() = default;
    virtual void progressPanelProgress(int percent, const std::string& name) = 0;
};

// The share of all files sent: ((written / total + index) / count) in single
// precision, times 100 in double precision, cut to an integer.
int UploadPercent(uint64_t written, uint64_t total, int index, int count);

// The main program's panel: no window, the percentage goes to its delegate.
class ProgressPanel : public IProgressPanel {
public:
    // `postCancelUpload` is what the cancel button does.
    ProgressPanel(int count, IProgressPanelDelegate* delegate, std::function<void()> postCancelUpload = {});

    void startProgressForFile(const std::string& name, int index) override;
    void updateProgress(uint64_t written, uint64_t total) override;
    void stopProgress() override {}
    void cancelButton();

private:
    int _count;
    int _index = 0;
    std::string _name;
    IProgressPanelDelegate* _delegate;
    std::function<void()> m_postCancelUpload;
};

}  // namespace facebook
