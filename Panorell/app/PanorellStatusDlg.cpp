/*
 * Forwards the engine's dialog calls to the progress panel as notifications posted with no sender;
 * the destructor's hide also carries whether the picture was written.
 */
#include "PanorellStatusDlg.h"

#include "PanorellNotifications.h"

namespace panorell {

CStatusDlg::~CStatusDlg() { m_center.Post(kHideWindow, nullptr, ProgressInfo{{kPictureWritten, m_pictureWritten}}); }

void CStatusDlg::ShowWindow() { m_center.Post(kShowWindow, nullptr); }

void CStatusDlg::UpdateProgress(int stage, int count, int max)
{
    m_center.Post(kUpdateProgress, nullptr, ProgressInfo{{kStitchStage, stage}, {kCount, count}, {kMaxCount, max}});
}

}  // namespace panorell
