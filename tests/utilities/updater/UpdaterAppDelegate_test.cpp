// The delegate's window: card menu, buttons and information line.

#include "UpdaterAppDelegate.h"

#include <gtest/gtest.h>

#include "CardMedia.h"

using updater::LaunchResult;
using updater::StepFailure;
using updater::UpdaterAppDelegate;

namespace {

// The members are built in declaration order, and this relies on it. error exists before
// Bundle::Open writes into it, removable exists before the renamer that takes it, and all of them
// exist before the delegate that uses them. The system version defaults to 10.4.0.
struct Window {
    explicit Window(const CardMedia& media, cocoa::SystemVersionTriple system = {10, 4, 0})
        : bundle(cocoa::Bundle::Open(media.BundleFolder(), cocoa::Settings(), error)),
          removable(media.TablePath(), media.Root().string()),
          renamer(removable),
          delegate(ui, *bundle, removable, renamer, system)
    {
    }

    std::string error;
    cocoa::RecordingUi ui;
    std::unique_ptr<cocoa::Bundle> bundle;
    cocoa::RemovableMedia removable;
    updater::MountedVolumeRenamer renamer;
    UpdaterAppDelegate delegate;
};

}  // namespace

// Only NO NAME and MORVEL are offered, in the table's order, and Photos is not. The first card is
// selected, so the line shows the wrong-name text from the bundle's strings, and a popup is
// recorded on the UI.
TEST(UpdaterAppDelegate, RescanOffersTheCardsInTheOrderOfTheMedia)
{
    CardMedia media;
    media.Volume("NO NAME");
    media.Volume("Photos", {"Holiday/"});
    media.Volume("MORVEL", {"DCIM/100_SCAN/"});
    Window window(media);

    window.delegate.RescanButton();

    const auto& menu = window.delegate.CardsMenu();
    EXPECT_EQ(menu.ItemTitles(), (std::vector<std::string>{"NO NAME", "MORVEL"}));
    EXPECT_EQ(menu.IndexOfSelectedItem(), 0);
    EXPECT_TRUE(menu.IsEnabled());
    EXPECT_TRUE(window.delegate.InstallControl().IsEnabled());
    EXPECT_EQ(window.delegate.InformationLine().StringValue(), "wrong name");
    EXPECT_EQ(window.delegate.VolumeList(), (std::vector<std::string>{(media.MediaRoot() / "NO NAME").string(),
                                                                       (media.MediaRoot() / "MORVEL").string()}));
    EXPECT_FALSE(window.ui.OfKind("popup").empty());
}

// Choosing from the menu hides the line. A later rescan that finds no card shows the line again
// with the no-cards text and disables the menu and install. Install then fails at its open card
// step.
TEST(UpdaterAppDelegate, WithoutCardsTheLineSaysSoAndNothingCanBeInstalled)
{
    CardMedia media;
    media.Volume("Photos", {"Holiday/"});
    Window window(media);
    window.delegate.RescanButton();
    window.delegate.MountedCardMenu();
    ASSERT_TRUE(window.delegate.InformationLine().IsHidden());

    window.delegate.RescanButton();

    EXPECT_TRUE(window.delegate.CardsMenu().ItemTitles().empty());
    EXPECT_FALSE(window.delegate.CardsMenu().IsEnabled());
    EXPECT_FALSE(window.delegate.InstallControl().IsEnabled());
    EXPECT_EQ(window.delegate.InformationLine().StringValue(), "no cards");
    EXPECT_FALSE(window.delegate.InformationLine().IsHidden());
    StepFailure failure;
    EXPECT_FALSE(window.delegate.InstallerButton(failure));
    EXPECT_EQ(failure.step, "open card");
}

// With MORVEL first, the line is empty after the rescan. Choosing NO NAME sets the wrong-name text
// but leaves the line hidden.
TEST(UpdaterAppDelegate, ChoosingACardHidesTheLineAndSetsItForAWrongName)
{
    CardMedia media;
    media.Volume("MORVEL", {"DCIM/100_SCAN/"});
    media.Volume("NO NAME");
    Window window(media);
    window.delegate.RescanButton();
    EXPECT_EQ(window.delegate.InformationLine().StringValue(), "");

    window.delegate.CardsMenu().SelectItemAtIndex(1);
    window.delegate.MountedCardMenu();

    EXPECT_TRUE(window.delegate.InformationLine().IsHidden());
    EXPECT_EQ(window.delegate.InformationLine().StringValue(), "wrong name");
}

// Index 1 is B. It ends up named MORVEL, with an icon and without KestrixFiles or autorun.aru,
// while A keeps its files. No call log means neither SetFile tool ran.
TEST(UpdaterAppDelegate, InstallUpdatesTheChosenCardThenRescans)
{
    CardMedia media;
    const fs::path first = media.Volume("A", {"KestrixFiles/"});
    media.Volume("B", {"KestrixFiles/", "autorun.aru"});
    Window window(media);
    window.delegate.RescanButton();
    window.delegate.CardsMenu().SelectItemAtIndex(1);

    StepFailure failure;
    ASSERT_TRUE(window.delegate.InstallerButton(failure)) << failure.Text();

    const fs::path card = media.MediaRoot() / "MORVEL";
    EXPECT_TRUE(fs::exists(card / ".VolumeIcon.icns"));
    EXPECT_FALSE(fs::exists(card / "KestrixFiles"));
    EXPECT_FALSE(fs::exists(card / "autorun.aru"));
    EXPECT_TRUE(fs::exists(first / "KestrixFiles"));
    // The renamed folder is no longer in the test's table; a real relabel keeps its mount point.
    EXPECT_EQ(window.delegate.VolumeList(), std::vector<std::string>{first.string()});
    EXPECT_FALSE(fs::exists(media.CallLog()));
}

TEST(UpdaterAppDelegate, TheSystemVersionIsComparedAsNumbers)
{
    CardMedia media;
    const struct {
        cocoa::SystemVersionTriple system;
        bool leopard, lion;
    } cases[] = {{{10, 4, 11}, false, false}, {{10, 5, 0}, true, false}, {{10, 6, 8}, true, false},
                 {{10, 7, 0}, true, true},   {{10, 10, 0}, true, true},  {{11, 0, 0}, true, true}};
    for (const auto& c : cases) {
        Window window(media, c.system);
        EXPECT_EQ(window.delegate.isLeopardOrGreater(), c.leopard) << c.system.major << "." << c.system.minor;
        EXPECT_EQ(window.delegate.isLionOrGreater(), c.lion) << c.system.major << "." << c.system.minor;
    }
}

namespace {

// A card this machine cannot rename, as one whose label tool is not installed.
class CUnrenamable final : public updater::VolumeRenamer {
public:
    // Always refuses, with a failure naming the volume and the missing tool.
    bool CanRename(const std::string& volume, const std::string&, StepFailure& failure) override
    {
        failure = {"rename volume", volume, "fatlabel is not installed"};
        return false;
    }
    // Counts its calls so that the test can show Rename is never reached.
    bool Rename(const std::string& volume, const std::string&, std::string&, StepFailure& failure) override
    {
        ++renames;
        failure = {"rename volume", volume, "renamed although it cannot be"};
        return false;
    }
    bool GiveBackName(const std::string&, const std::string&, const std::string&, StepFailure&) override
    {
        return true;
    }
    int renames = 0;
};

}  // namespace

// Launching at 10.7.0 with a card that cannot be renamed fails with CanRename's text. No rename,
// file change, icon or SetFile call happens.
TEST(UpdaterAppDelegate, ACardThatCannotBeRenamedIsLeftAsItWas)
{
    CardMedia media;
    const std::vector<std::string> items = {"DCIM/100_SCAN/scan1.jpg", "KestrixFiles/a.dll", "autorun.aru",
                                            "Mac/UsersGuide.pdf"};
    const fs::path card = media.Volume("NO NAME", items);
    std::string error;
    const auto bundle = cocoa::Bundle::Open(media.BundleFolder(), cocoa::Settings(), error);
    ASSERT_TRUE(bundle) << error;
    cocoa::RecordingUi ui;
    CUnrenamable renamer;
    UpdaterAppDelegate delegate(ui, *bundle, cocoa::RemovableMedia(media.TablePath(), media.Root().string()), renamer,
                                {10, 7, 0});

    const updater::LaunchOutcome outcome = delegate.applicationDidFinishLaunching();

    EXPECT_EQ(outcome.result, LaunchResult::Failed);
    EXPECT_EQ(outcome.failure.Text(), "rename volume \"" + card.string() + "\": fatlabel is not installed");
    EXPECT_EQ(renamer.renames, 0);
    for (const std::string& item : items)
        EXPECT_TRUE(fs::exists(card / item)) << item;
    EXPECT_FALSE(fs::exists(card / ".VolumeIcon.icns"));
    EXPECT_FALSE(fs::exists(media.CallLog()));
}
