/*
 * Runs CStitchCore::Run end to end on generated scan sets, with a test policy that counts overlap
 * questions and missing-scan notices and keeps notes, and a dialog that records each progress
 * report. The dialog can cancel at a chosen stage or change the scans once bundle adjustment is
 * reported. RunCore builds the request and hides stdout. Its end state stays Canceled when Run
 * throws, so a catch must release the stdout capture itself. The tests cover the partial-overlap
 * question, a cancel during matching, no overlap, where the log goes, scans changed before the
 * render, and notes about params.txt values that are not plain numbers.
 */
#include "StitchCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "EngineError.h"
#include "ExifIdentity.h"
#include "JpegFile.h"
#include "RunProgram.h"
#include "ScanSet.h"
#include "StitchedPictureHeader.h"
#include "StitchingStage.h"
#include "TempFolder.h"

namespace {

namespace fs = std::filesystem;

// A program of its own: '/' in the results tree, answers the overlap question as told.
class CTestPolicy final : public CStitchPolicy {
public:
    // `goOn` is the answer to every overlap question. `checkAfterMatching` becomes the rules'
    // checkCancelAfterMatching.
    CTestPolicy(bool goOn, bool checkAfterMatching) : CStitchPolicy(Rules(checkAfterMatching)), m_goOn(goOn) {}

    bool GoOnWithLargestGroup() override
    {
        // Counted so that tests can require exactly one question, or none.
        ++asked;
        return m_goOn;
    }
    void PictureLacksScans() override { ++lacking; }
    void Note(const std::string& note) override { notes.push_back(note); }

    int asked = 0, lacking = 0;
    std::vector<std::string> notes;

private:
    static StitchRules Rules(bool checkAfterMatching)
    {
        StitchRules rules;
        // The log tests below find log.txt in "result/" under the scan folder for resultsLoc 1,
        // and under the app folder otherwise.
        rules.results = {'/', "result/", "/nowhere/results/", "result/"};
        // With this flag, logType 2 leaves no log.txt anywhere.
        rules.discardLogOfType2 = true;
        rules.checkCancelAfterMatching = checkAfterMatching;
        rules.destroyWindowAtEnd = false;
        // The written picture carries this make and software name, and the process's own identity
        // is back once the run ends.
        rules.exif = &kPanorellExif;
        return rules;
    }
    bool m_goOn;
};

struct RecordingDialog : CStatusDlg {
    std::vector<std::tuple<int, int, int>> reports;
    int cancelAtStage = -1;
    std::function<void()> atAdjustment;  // done to the scans once matching is done
    void UpdateProgress(int stage, int count, int max) override
    {
        reports.emplace_back(stage, count, max);
        // Canceling on the report of that stage lets the core see the cancel right after it.
        if (stage == cancelAtStage)
            SetCanceled(true);
        // Done on the first bundle report only: the hook is cleared, so later reports of that
        // stage do not repeat the change.
        if (stage == eStageBundleImage && atAdjustment) {
            atAdjustment();
            atAdjustment = nullptr;
        }
    }
    bool Reported(int stage) const
    {
        for (const auto& report : reports)
            if (std::get<0>(report) == stage)
                return true;
        return false;
    }
};

struct CoreRun {
    // Left as Canceled when Run throws, which the failure message of the changed-scan test prints.
    StitchEnd end = StitchEnd::Canceled;
    StitchRequest request;
    CWindowsParameters settings;
    RecordingDialog dialog;
};

// Scans of `set` in name order, the picture beside them, params.txt in `app`.
void RunCore(CoreRun& run, CTestPolicy& policy, const std::vector<std::string>& scans, const CTempFolder& app,
             const CTempFolder& folder)
{
    // The request holds the scans, the picture beside them, the app folder and the scan folder,
    // each folder with a trailing separator.
    run.request = {scans, folder.Path("picture.jpg"), app.Path(""), folder.Path("")};
    CParameter params;
    CStitchCore core(policy);
    // If Run throws, GetCapturedStdout below is skipped and the capture stays open, so callers
    // that catch release it.
    testing::internal::CaptureStdout();
    run.end = core.Run(run.request, params, run.settings, run.dialog, nullptr);
    testing::internal::GetCapturedStdout();
}

scangen::ScanSet Scans(const CTempFolder& folder, int pieces, int unrelated)
{
    scangen::ScanSetOptions options;
    options.pieces = pieces;
    options.unrelated = unrelated;
    // The fixed seed makes every run see the same scans. `unrelated` adds scans that overlap
    // nothing.
    options.seed = 5;
    return scangen::MakeScanSet(folder.path().string(), options);
}

TEST(StitchCore, AsksThePolicyAboutPartialOverlapAndStopsAtItsNo)
{
    CTempFolder app, folder;
    // Three pieces and one stranger give a partial overlap, which is what makes the core ask.
    const scangen::ScanSet set = Scans(folder, 3, 1);
    for (const bool goOn : {false, true}) {
        CTestPolicy policy(goOn, true);
        CoreRun run;
        RunCore(run, policy, set.AllPaths(), app, folder);
        EXPECT_EQ(policy.asked, 1);
        // A no ends as Declined before bundle adjustment (stage 3), and no picture is written.
        EXPECT_EQ(run.end, goOn ? StitchEnd::Written : StitchEnd::Declined);
        EXPECT_EQ(fs::exists(folder.Path("picture.jpg")), goOn);
        EXPECT_EQ(run.dialog.Reported(3), goOn) << "bundle adjustment ran";
    }
    // The program's own names, and the process's back afterwards.
    const StitchedPictureHeader header = ReadStitchedPictureHeader(folder.Path("picture.jpg"));
    EXPECT_EQ(header.make, kPanorellExif.strMake);
    EXPECT_EQ(header.software, kPanorellExif.strSoftwareName);
    EXPECT_NE(std::string(GetExifIdentity().strSoftwareName), kPanorellExif.strSoftwareName) << "not restored";
}

TEST(StitchCore, ACancelDuringMatchingEndsTheRunWithoutAQuestion)
{
    CTempFolder app, folder;
    const scangen::ScanSet set = Scans(folder, 3, 1);
    for (const bool checkAfterMatching : {true, false}) {
        CTestPolicy policy(true, checkAfterMatching);
        CoreRun run;
        // Stage 1 is matching. The run must end there whether or not the rules check for a cancel
        // after matching.
        run.dialog.cancelAtStage = 1;
        RunCore(run, policy, set.AllPaths(), app, folder);
        EXPECT_EQ(run.end, StitchEnd::Canceled);
        EXPECT_EQ(policy.asked, 0);
        EXPECT_FALSE(run.dialog.Reported(3));
        EXPECT_FALSE(fs::exists(folder.Path("picture.jpg")));
    }
}

TEST(StitchCore, NoOverlapIsTheRunsEndWhateverThePolicy)
{
    CTempFolder app, folder;
    // One piece and one stranger overlap nothing, so the run ends without a question even though
    // the policy would go on.
    const scangen::ScanSet set = Scans(folder, 1, 1);
    CTestPolicy policy(true, false);
    CoreRun run;
    RunCore(run, policy, set.AllPaths(), app, folder);
    EXPECT_EQ(run.end, StitchEnd::NoOverlap);
    EXPECT_EQ(policy.asked, 0);
    EXPECT_FALSE(fs::exists(folder.Path("picture.jpg")));
}

TEST(StitchCore, KeepsItsLogWhereTheLayoutSaysAndDiscardsLogType2)
{
    CTempFolder app, folder;
    const scangen::ScanSet set = Scans(folder, 2, 0);
    struct Case {
        const char* params;
        std::string log;  // empty: no log.txt
        bool onStandardError;
    };
    const Case cases[] = {
        {"logType 1\nresultsLoc 1\n", folder.Path("result/log.txt"), false},
        {"logType 1\n", app.Path("result/log.txt"), false},
        {"logType 2\n", "", false},
        {"logType 0\n", "", true},
    };
    for (const Case& c : cases) {
        // The same app folder serves every case, so params.txt is rewritten each time.
        std::ofstream(app.Path("params.txt")) << c.params;
        CTestPolicy policy(true, true);
        CoreRun run;
        testing::internal::CaptureStderr();
        RunCore(run, policy, set.PiecePaths(), app, folder);
        const std::string stderrText = testing::internal::GetCapturedStderr();
        ASSERT_EQ(run.end, StitchEnd::Written) << c.params;
        // With logType 0 the log's first line goes to standard error instead of a file.
        EXPECT_EQ(stderrText.find("App directory = ") != std::string::npos, c.onStandardError) << c.params;
        if (!c.log.empty()) {
            std::ifstream log(c.log);
            std::string first;
            std::getline(log, first);
            EXPECT_EQ(first, "App directory = " + app.Path("")) << c.params;
        }
        if (c.log.empty()) {
            EXPECT_FALSE(fs::exists(folder.Path("result/log.txt"))) << c.params;
            EXPECT_FALSE(fs::exists(app.Path("result/log.txt"))) << c.params;
        }
        // Cleared so that the next case's checks for a missing log.txt are not misled.
        fs::remove_all(folder.Path("result"));
        fs::remove_all(app.Path("result"));
    }
}

// Scans beyond maxMemory are read again to render them; one that is gone by then,
// or overwritten in place by other bytes, fails the run naming it, whichever way the
// picture is blended, and the earlier picture of that name stays as it was.
TEST(StitchCore, AScanGoneOrChangedBeforeTheRenderFailsTheRunNamingIt)
{
    const char* blendings[] = {
        "render_blending linear\nrender_minimiseMemory 0\n",
        "render_blending linear\nrender_minimiseMemory 1\n",
        "render_blending multiband\nrender_minimiseMemory 0\n",
        "render_blending multiband\nrender_minimiseMemory 1\n",
        "render_blending none\n",
    };
    enum class Change { Removed, JpegOfAnotherSize, AnotherScansBytes };
    for (const Change change : {Change::Removed, Change::JpegOfAnotherSize, Change::AnotherScansBytes}) {
        for (const char* blending : blendings) {
            SCOPED_TRACE(std::string(blending) + " change " + std::to_string(static_cast<int>(change)));
            CTempFolder app, folder;
            const scangen::ScanSet set = Scans(folder, 3, 0);
            // maxMemory 1 drops each scan's pixels once its features are found, so the render must
            // read the scans again.
            std::ofstream(app.Path("params.txt")) << "maxMemory 1\n" << blending;
            std::ofstream(folder.Path("picture.jpg")) << "earlier picture";
            const std::string changed = set.PiecePaths()[1];
            std::string bytes;
            if (change == Change::AnotherScansBytes) {
                bytes = ReadWhole(set.PiecePaths()[2]);
            } else if (change == Change::JpegOfAnotherSize) {
                ZMR::CImage<unsigned char> pixels;
                ReadJPEG(pixels, changed);
                // Half the size and filled with 90, so both the dimensions and the pixels differ
                // from the scan.
                ZMR::CImage<unsigned char> smaller(pixels.nRows() / 2, pixels.nCols() / 2, 3);
                smaller = 90;
                WriteJPEG(smaller, app.Path("smaller.jpg"));
                bytes = ReadWhole(app.Path("smaller.jpg"));
            }
            CTestPolicy policy(true, true);
            CoreRun run;
            // Bundle adjustment comes after matching has read every scan and before the render
            // reads them again.
            run.dialog.atAdjustment = [&] {
                if (change == Change::Removed)
                    fs::remove(changed);
                else
                    std::ofstream(changed, std::ios::binary | std::ios::trunc) << bytes;
            };
            std::string failure;
            testing::internal::CaptureStderr();
            // The failure arrives as a CEngineError. Without one, `failure` stays empty and the
            // check below fails, printing how the run ended.
            try {
                RunCore(run, policy, set.PiecePaths(), app, folder);
            } catch (const CEngineError& e) {
                // Releases the stdout capture that RunCore left open when Run threw.
                testing::internal::GetCapturedStdout();
                failure = e.what();
            }
            testing::internal::GetCapturedStderr();
            EXPECT_TRUE(run.dialog.Reported(eStageBundleImage));
            EXPECT_EQ(failure, changed + ": cannot be read any more (moved, changed or deleted during the stitch); "
                                         "nothing is written")
                << "the run ended as " << static_cast<int>(run.end);
            std::ifstream earlier(folder.Path("picture.jpg"));
            std::string text;
            std::getline(earlier, text);
            EXPECT_EQ(text, "earlier picture");
            // No ".part" file may be left beside the picture after the failure.
            for (const auto& entry : fs::directory_iterator(folder.path()))
                EXPECT_NE(entry.path().extension(), ".part") << entry.path();
        }
    }
}

// A params.txt value that a number is read from although it says more is named to the
// policy once, however the run ends; the engine's log, discarded here, is no way to the
// person. The run reads the numbers as it always did.
TEST(StitchCore, ParamsValuesThatAreNotPlainNumbersReachThePolicyHoweverTheRunEnds)
{
    const std::string skipLevels =
        "params.txt: sift_skipLevels \"2 levels\" is not a plain number; it is read as 2";
    const std::string eachImage =
        "params.txt: render_renderEachImage \"no\" is not a plain number; it is read as 0 (off)";
    enum class Ending { Written, Canceled, Failed };
    const struct {
        Ending ending;
        std::vector<std::string> notes;  // in the order the run reads them
    } cases[] = {
        {Ending::Written, {skipLevels, eachImage}},
        {Ending::Canceled, {skipLevels}},  // before the renderer's settings are read
        {Ending::Failed, {skipLevels, eachImage}},  // the final render fails
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ending));
        CTempFolder app, folder;
        const scangen::ScanSet set = Scans(folder, 2, 0);
        std::ofstream params(app.Path("params.txt"));
        // The text "2 levels" is read as 2, and "no  // not yet" is read as 0.
        params << "logType 2\nsift_skipLevels 2 levels\nrender_renderEachImage no  // not yet\n";
        CTestPolicy policy(true, true);
        CoreRun run;
        if (c.ending == Ending::Canceled)
            run.dialog.cancelAtStage = 1;
        if (c.ending == Ending::Failed) {
            params << "maxMemory 1\n";  // so that the render reads the scans again
            const std::string gone = set.PiecePaths()[1];
            // Captured by value, so the lambda holds its own copy of the path.
            run.dialog.atAdjustment = [gone] { fs::remove(gone); };
        }
        // Closed before the run so that every line, including maxMemory, is on disk when
        // params.txt is read.
        params.close();
        testing::internal::CaptureStderr();
        try {
            RunCore(run, policy, set.PiecePaths(), app, folder);
            EXPECT_NE(c.ending, Ending::Failed) << "the run ended without failing";
        } catch (const CEngineError&) {
            testing::internal::GetCapturedStdout();
            EXPECT_EQ(c.ending, Ending::Failed);
        }
        // logType 2 together with discardLogOfType2 leaves nothing on standard error, so the notes
        // can reach the person only through the policy.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(policy.notes, c.notes);
        if (c.ending != Ending::Failed) {
            EXPECT_EQ(run.end, c.ending == Ending::Written ? StitchEnd::Written : StitchEnd::Canceled);
        }
        // Only a written run leaves a picture.
        EXPECT_EQ(fs::exists(folder.Path("picture.jpg")), c.ending == Ending::Written);
    }
}

}  // namespace
