#pragma once
// The updater's application delegate: finds the scanner cards among the mounted
// media, offers them in its card menu and updates the chosen one. At launch it
// updates the first card it finds and tells how that went.

#include <optional>
#include <string>
#include <vector>

#include "Bundle.h"
#include "Button.h"
#include "CardFolder.h"
#include "CardUpdate.h"
#include "Controls.h"
#include "PopUpButton.h"
#include "RemovableMedia.h"
#include "StepFailure.h"
#include "SystemVersion.h"
#include "UiSink.h"
#include "VolumeRenamer.h"

namespace updater {

enum class LaunchResult { Updated, NoCard, Failed };

struct LaunchOutcome {
    LaunchResult result = LaunchResult::NoCard;
    StepFailure failure;  // when Failed
    std::string leftOver;  // when Updated: the old software that could not be removed, and why
};

class UpdaterAppDelegate {
public:
    UpdaterAppDelegate(cocoa::UiSink& ui, const cocoa::Bundle& bundle, cocoa::RemovableMedia media,
                       VolumeRenamer& renamer, cocoa::SystemVersionTriple system);

    LaunchOutcome applicationDidFinishLaunching();

    // Rebuilds the card list and the menu.
    void RescanButton();
    // Updates the card chosen in the menu, then rescans; false with the failed step,
    // after which no later step runs and the card is put back as it was. What the
    // update needs is checked first, so that most such cards are never changed.
    bool InstallerButton(StepFailure& failure);
    void MountedCardMenu();

    // The paths of the media that are cards, in the order of the media; a medium whose
    // mount point is no folder is passed over.
    std::vector<std::string> mountedCards() const;
    // The names of the volume's visible top-level folders; nothing when it cannot be
    // opened.
    static std::optional<std::vector<std::string>> fileListFromPath(const std::string& volume);
    // The same for an opened folder, in listing order; a listing that fails part-way
    // gives what it found so far.
    static std::vector<std::string> generateDirectoryList(int folder);

    // The bundle's resource folder, with a trailing "/".
    std::string internalPath() const;
    // Both as parts of an update that puts them in place only once everything is ready.
    bool removeObjectWithPath(CardUpdate& update, const std::string& name, StepFailure& failure);
    bool copyFileFrom(CardUpdate& update, const std::string& bundleName, const std::string& cardName,
                      StepFailure& failure);
    // Marks the volume's icon as custom with the bundle's SetFile tool.
    bool setFileWithPath(const std::string& path, StepFailure& failure);
    bool isLeopardOrGreater() const;
    bool isLionOrGreater() const;

    // The window's controls.
    const cocoa::PopUpButton& CardsMenu() const { return mMountedCardsMenu; }
    cocoa::PopUpButton& CardsMenu() { return mMountedCardsMenu; }
    const cocoa::Button& RescanControl() const { return mRescanButton; }
    const cocoa::Button& InstallControl() const { return mInstallButton; }
    const cocoa::TextField& InformationLine() const { return mInfoText; }
    const std::vector<std::string>& VolumeList() const { return mVolumeList; }

private:
    std::string Information(const char* key) const;
    std::string SetFileTool() const;
    // The bundle's icon, the card's icon name, the volume name and the SetFile tool;
    // changes nothing.
    bool CanUpdate(const CardFolder& card, const std::string& volume, StepFailure& failure) const;
    // The update's changes; on failure the volume has its name back, the files are the
    // caller's to take back.
    bool ChangeCard(CardUpdate& update, const std::string& volume, StepFailure& failure);

    const cocoa::Bundle& m_bundle;
    cocoa::RemovableMedia m_media;
    VolumeRenamer& m_renamer;
    cocoa::SystemVersionTriple m_system;

    cocoa::PopUpButton mMountedCardsMenu;
    cocoa::Button mRescanButton;
    cocoa::Button mInstallButton;
    cocoa::TextField mInfoText;
    std::vector<std::string> mVolumeList;
    std::string mLeftOver;  // of the last update: the old software it could not remove, and why
};

}  // namespace updater
