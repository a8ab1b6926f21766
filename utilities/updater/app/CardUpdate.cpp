/*
 * Records each change in order so that it can be undone. Stage adds hidden copies. SetAside and
 * PutInPlace move existing items into one hidden folder under numbered names, and PutInPlace then
 * renames each copy to its final name. Callers end with Keep, which empties that folder, or with
 * TakeBack; if neither ran, the destructor takes everything back.
 */
#include "CardUpdate.h"

namespace updater {
namespace {

// The hidden folder that holds what is set aside.
constexpr const char* kAsideStem = "morvel-update";

}  // namespace

CardUpdate::~CardUpdate()
{
    if (!m_done) {
        StepFailure ignored;
        TakeBack(ignored);
    }
}

bool CardUpdate::Stage(const std::string& sourcePath, const std::string& name, StepFailure& failure)
{
    Staged staged{"", name};
    // Recorded only once the copy is whole, since a failed copy leaves nothing to take back.
    if (!m_card.WriteHiddenCopy(sourcePath, name, staged.hiddenName, failure))
        return false;
    m_staged.push_back(staged);
    return true;
}

bool CardUpdate::SetAside(const std::string& relativePath, StepFailure& failure)
{
    return MoveAside(relativePath, kRemoveStep, failure);
}

bool CardUpdate::MoveAside(const std::string& relativePath, const char* step, StepFailure& failure)
{
    if (m_asideFolder.empty() && !m_card.MakeHiddenFolder(kAsideStem, m_asideFolder, failure))
        return false;
    // Items are numbered by how many were set aside before, so the first goes to "<folder>/0". A
    // path that was not there takes no number.
    const std::string aside = m_asideFolder + "/" + std::to_string(m_setAside.size());
    bool moved = false;
    if (!m_card.Move(relativePath, aside, step, moved, failure))
        return false;
    if (moved)
        m_setAside.push_back({relativePath, aside});
    return true;
}

bool CardUpdate::PutInPlace(StepFailure& failure)
{
    for (Staged& staged : m_staged) {
        // Whatever stands at the name is moved out first, because Move never replaces. placed
        // tells TakeBack which name the copy now has.
        if (!MoveAside(staged.name, kCopyIconStep, failure) ||
            !m_card.Move(staged.hiddenName, staged.name, kCopyIconStep, staged.placed, failure))
            return false;
    }
    return true;
}

bool CardUpdate::Keep(StepFailure& failure)
{
    // Set before removing, so the destructor leaves the card updated even if the folder is only
    // partly emptied.
    m_done = true;
    return m_asideFolder.empty() || m_card.Remove(m_asideFolder, failure);
}

void CardUpdate::TakeBack(StepFailure& failure)
{
    m_done = true;
    std::string problems;
    StepFailure undone;
    // Copies go first, so their names are free when the items they replaced come back.
    for (auto staged = m_staged.rbegin(); staged != m_staged.rend(); ++staged)
        if (!m_card.Remove(staged->placed ? staged->name : staged->hiddenName, undone))
            problems += "; " + undone.Text();
    // Set-aside items return last first, each to its own path. One whose place is taken fails and
    // stays in the hidden folder, which is then kept.
    for (auto item = m_setAside.rbegin(); item != m_setAside.rend(); ++item) {
        bool moved = false;
        if (!m_card.Move(item->aside, item->path, kPutBackStep, moved, undone))
            problems += "; " + undone.Text();
    }
    // Emptied, unless something could not be put back: that stays where it can be found.
    if (problems.empty() && !m_asideFolder.empty() && !m_card.Remove(m_asideFolder, undone))
        problems += "; " + undone.Text();
    if (!problems.empty())
        failure.reason += "; the card could not be put back as it was" + problems;
}

}  // namespace updater
