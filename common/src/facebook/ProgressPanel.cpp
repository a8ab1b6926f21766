/*
 * Computes the overall upload percentage and relays it from the default panel to its delegate,
 * using the file index and name remembered from the last startProgressForFile.
 */
#include "ProgressPanel.h"

namespace facebook {

int UploadPercent(uint64_t written, uint64_t total, int index, int count)
{
    if (count <= 0)
        return 0;
    // Before the size is known nothing of this file counts as sent.
    const float part = total == 0 ? 0.0f : static_cast<float>(written) / static_cast<float>(total);
    // 50 of 200 bytes of file 1 of 4 gives part 0.25 and share (0.25 + 1) / 4 = 0.3125, so 31
    // percent.
    const float share = (part + static_cast<float>(index)) / static_cast<float>(count);
    const double percent = static_cast<double>(share) * 100.0;
    if (percent <= 0.0)
        return 0;
    // The result is clamped to 100, which holds even when the counts exceed the total or the index
    // reaches the count.
    return percent >= 100.0 ? 100 : static_cast<int>(percent);
}

ProgressPanel::ProgressPanel(int count, IProgressPanelDelegate* delegate, std::function<void()> postCancelUpload)
    : _count(count), _delegate(delegate), m_postCancelUpload(std::move(postCancelUpload))
{
}

void ProgressPanel::startProgressForFile(const std::string& name, int index)
{
    _name = name;
    _index = index;
}

void ProgressPanel::updateProgress(uint64_t written, uint64_t total)
{
    if (_delegate != nullptr)
        _delegate->progressPanelProgress(UploadPercent(written, total, _index, _count), _name);
}

void ProgressPanel::cancelButton()
{
    // The cancel button does nothing but call the given function, and with none given it does
    // nothing.
    if (m_postCancelUpload)
        m_postCancelUpload();
}

}  // namespace facebook
