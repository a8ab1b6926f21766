/*
 * Drives the delegate from finding cards to changing one. RescanButton fills mVolumeList from
 * mountedCards and builds the menu from it. InstallerButton takes the menu's index into that list,
 * holds termination signals and opens the card. It runs CanUpdate's checks before anything
 * changes, then ChangeCard stages the icon, sets old items aside, puts them in place and renames
 * the volume, running SetFile only on system 10.5 or later. If ChangeCard fails, the update goes
 * to TakeBack; on success Keep is called and a rescan shows the new name.
 */
#include "UpdaterAppDelegate.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "CardLayout.h"
#include "Task.h"
#include "TerminationHold.h"

namespace updater {
namespace {

// The tool only sets a flag; one that hangs is not waited for without end.
constexpr std::chrono::seconds kSetFileLimit{60};

// The last part of the normalised path. A trailing slash leaves an empty filename, so the parent
// is used instead: "/media/CARD/" gives "/media/CARD" and then "CARD".
std::string VolumeName(const std::string& path)
{
    const std::filesystem::path normal = std::filesystem::path(path).lexically_normal();
    return (normal.has_filename() ? normal : normal.parent_path()).filename().string();
}

// True unless the system is below major.minor.0, so 10.7.2 counts as at least 10.7 and 10.6.8 does
// not; it needs only the triple's operator<.
bool AtLeast(const cocoa::SystemVersionTriple& system, int major, int minor)
{
    return !(system < cocoa::SystemVersionTriple{major, minor, 0});
}

}  // namespace

// Each control is bound to the UI sink by its identifier. The bundle and renamer are held by
// reference, so they must outlive the delegate.
UpdaterAppDelegate::UpdaterAppDelegate(cocoa::UiSink& ui, const cocoa::Bundle& bundle, cocoa::RemovableMedia media,
                                       VolumeRenamer& renamer, cocoa::SystemVersionTriple system)
    : m_bundle(bundle),
      m_media(std::move(media)),
      m_renamer(renamer),
      m_system(system),
      mMountedCardsMenu(ui, "cards"),
      mRescanButton(ui, "rescan"),
      mInstallButton(ui, "install"),
      mInfoText(ui, "information")
{
}

// With no card found, the outcome keeps its default NoCard and nothing is changed. Otherwise
// InstallerButton acts on the item selected in the freshly built menu.
LaunchOutcome UpdaterAppDelegate::applicationDidFinishLaunching()
{
    mMountedCardsMenu.SetEnabled(false);
    mVolumeList.clear();
    RescanButton();
    LaunchOutcome outcome;
    if (mVolumeList.empty())
        return outcome;
    outcome.result = InstallerButton(outcome.failure) ? LaunchResult::Updated : LaunchResult::Failed;
    outcome.leftOver = mLeftOver;
    return outcome;
}

// The menu is emptied and both controls disabled first, so a scan that finds nothing leaves
// install unavailable.
void UpdaterAppDelegate::RescanButton()
{
    mMountedCardsMenu.RemoveAllItems();
    mMountedCardsMenu.SetEnabled(false);
    mInstallButton.SetEnabled(false);
    mVolumeList = mountedCards();
    if (mVolumeList.empty()) {
        mInfoText.SetStringValue(Information(kNoCardsFoundKey));
        mInfoText.SetHidden(false);
        return;
    }
    for (const std::string& card : mVolumeList)
        mMountedCardsMenu.AddItemWithTitle(VolumeName(card));
    // The warning depends on the first card found, not on the selected one; a first card already
    // named kPreparedCardName clears the line.
    mInfoText.SetStringValue(VolumeName(mVolumeList.front()) == kPreparedCardName ? ""
                                                                                  : Information(kWrongCardNameKey));
    mInstallButton.SetEnabled(true);
    mMountedCardsMenu.SetEnabled(true);
}

// A title equal to kPreparedCardName keeps whatever text the line already had; only the hiding
// always happens.
void UpdaterAppDelegate::MountedCardMenu()
{
    mInfoText.SetHidden(true);
    if (mMountedCardsMenu.TitleOfSelectedItem() != kPreparedCardName)
        mInfoText.SetStringValue(Information(kWrongCardNameKey));
}

bool UpdaterAppDelegate::InstallerButton(StepFailure& failure)
{
    const int selected = mMountedCardsMenu.IndexOfSelectedItem();
    // A negative index or one beyond mVolumeList fails as "open card" before any hold is taken or
    // anything changes.
    if (selected < 0 || selected >= static_cast<int>(mVolumeList.size())) {
        failure = {"open card", "", "no card is chosen"};
        return false;
    }
    // Copied, because the RescanButton at the end replaces mVolumeList.
    const std::string volume = mVolumeList[static_cast<size_t>(selected)];
    mLeftOver.clear();
    // Old software removed under an old label is no card anyone can use.
    const TerminationHold hold;
    // The hold is declared before the card and the update, so it is destroyed after them and held
    // signals act only once both are finished.
    CardFolder card;
    if (!card.Open(volume, failure) || !CanUpdate(card, volume, failure))
        return false;
    CardUpdate update(card);
    if (!ChangeCard(update, volume, failure)) {
        update.TakeBack(failure);
        return false;
    }
    // A Keep that fails still counts as an update: the card's changes stand, and only the text of
    // what was left is kept for the report.
    StepFailure leftOver;
    if (!update.Keep(leftOver))
        mLeftOver = leftOver.Text();
    // No file-system-changed notice: file managers here watch the media themselves.
    RescanButton();
    return true;
}

bool UpdaterAppDelegate::ChangeCard(CardUpdate& update, const std::string& volume, StepFailure& failure)
{
    // Every write first: a card that fills up has lost nothing yet.
    if (!copyFileFrom(update, kBundleIcon, kVolumeIcon, failure))
        return false;
    // Items are set aside one by one. The first that fails stops here, and the caller takes back
    // the icon and whatever was already set aside.
    for (const char* item : kRemovedItems)
        if (!removeObjectWithPath(update, item, failure))
            return false;
    std::string newPath;
    // PutInPlace comes before the rename. Rename gives newPath, where the volume is found
    // afterwards, which SetFile must use.
    if (!update.PutInPlace(failure) || !m_renamer.Rename(volume, kPreparedCardName, newPath, failure))
        return false;
    // Below 10.5 no SetFile step runs, and the update ends successfully here.
    if (!isLeopardOrGreater() || setFileWithPath(newPath, failure))
        return true;
    // The files are taken back by the caller; the name is given back here.
    StepFailure renamedBack;
    // A failed give-back does not replace the SetFile failure; its text is appended to that
    // failure's reason.
    if (!m_renamer.GiveBackName(volume, kPreparedCardName, newPath, renamedBack))
        failure.reason += "; the card keeps the name " + std::string(kPreparedCardName) + ": " + renamedBack.Text();
    return false;
}

std::string UpdaterAppDelegate::internalPath() const
{
    return m_bundle.ResourcePath() + "/";
}

bool UpdaterAppDelegate::removeObjectWithPath(CardUpdate& update, const std::string& name, StepFailure& failure)
{
    return update.SetAside(name, failure);
}

bool UpdaterAppDelegate::copyFileFrom(CardUpdate& update, const std::string& bundleName, const std::string& cardName,
                                      StepFailure& failure)
{
    // The source is looked up in the resource folder, so kBundleIcon becomes
    // ResourcePath()/kBundleIcon, and it is staged under cardName on the card.
    return update.Stage(internalPath() + bundleName, cardName, failure);
}

bool UpdaterAppDelegate::CanUpdate(const CardFolder& card, const std::string& volume, StepFailure& failure) const
{
    if (!card.CanCopyIn(internalPath() + kBundleIcon, kVolumeIcon, failure) ||
        !m_renamer.CanRename(volume, kPreparedCardName, failure))
        return false;
    // The tool is checked for being executable only where it will run, at 10.5 or later; errno
    // from access gives the reason.
    if (isLeopardOrGreater() && access(SetFileTool().c_str(), X_OK) != 0) {
        failure = {"SetFile", SetFileTool(), std::strerror(errno)};
        return false;
    }
    return true;
}

std::string UpdaterAppDelegate::SetFileTool() const
{
    // At 10.7 or later kSetFileTool is used, otherwise kOlderSetFileTool, both from the resource
    // folder.
    return internalPath() + (isLionOrGreater() ? kSetFileTool : kOlderSetFileTool);
}

bool UpdaterAppDelegate::setFileWithPath(const std::string& path, StepFailure& failure)
{
    const std::string tool = SetFileTool();
    // Runs "tool -a C path" with the 60-second limit. Any result that is not Succeeded becomes a
    // SetFile failure that names the tool and describes the result.
    const cocoa::TaskResult result = cocoa::RunTask({tool, "-a", "C", path}, kSetFileLimit);
    if (result.Succeeded())
        return true;
    failure = {"SetFile", path, tool + " " + result.Describe()};
    return false;
}

bool UpdaterAppDelegate::isLeopardOrGreater() const
{
    return AtLeast(m_system, 10, 5);
}

bool UpdaterAppDelegate::isLionOrGreater() const
{
    return AtLeast(m_system, 10, 7);
}

std::string UpdaterAppDelegate::Information(const char* key) const
{
    // Looked up in the bundle's kInformationTable strings table.
    return m_bundle.LocalizedString(key, kInformationTable);
}

}  // namespace updater
