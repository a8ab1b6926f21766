/*
 * Checks launch planning apart from the file system and string table: PlanLaunch takes the
 * launcher's path, its arguments, an attribute lookup and a string loader, and returns a
 * LaunchPlan naming the program to start or a caption, text and exit code to report.
 * PlanStartFailure turns a started plan into its error, and FillIn fills a format from values in
 * turn.
 */
#include "PlanLaunch.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "FileAttributes.h"

using namespace winmorvel;

namespace {

const std::map<win32::UINT, std::wstring> kStrings = {
    {IDS_ERROR_CAPTION, L"Caption"},
    {IDS_NO_PROGRAM, L"no program %s"},
    {IDS_NO_RESOURCES, L"no resources %s"},
    {IDS_START_FAILED, L"failed %d on %s"},
};

// Answers like the string table but gives nothing for ids in `missing`.
StringLoader StringsWithout(std::set<win32::UINT> missing)
{
    return [missing](win32::UINT id) -> std::optional<std::wstring> {
        if (missing.count(id) || !kStrings.count(id))
            return std::nullopt;
        return kStrings.at(id);
    };
}

// Folders end in "/"; every other path listed is a file.
AttributesView Tree(std::set<std::wstring> paths)
{
    // A path listed with a trailing slash reads as a folder, even if also listed without; anything
    // unlisted reads as INVALID_FILE_ATTRIBUTES.
    return [paths](const std::wstring& path) {
        if (paths.count(path + L"/"))
            return win32::FILE_ATTRIBUTE_DIRECTORY;
        return paths.count(path) ? win32::FILE_ATTRIBUTE_NORMAL : win32::INVALID_FILE_ATTRIBUTES;
    };
}

const std::set<std::wstring> kInstalled = {L"/app/WinKestrix/winkestrix.exe", L"/app/WinKestrix/resource/"};
const std::set<std::wstring> kBeside = {L"/app/winkestrix.exe", L"/app/resource/"};

}  // namespace

TEST(PlanLaunch, FindsTheProgramAndItsResourcesOrSaysWhatIsMissing)
{
    struct Case {
        const char* what;
        std::vector<std::wstring> arguments;
        std::set<std::wstring> tree;
        std::set<win32::UINT> missingStrings;
        LaunchPlan plan;
    };
    const std::optional<std::wstring> caption = L"Caption";
    // Without a needed string the plan falls back to fixed English text, no caption and exit code
    // 3.
    const LaunchPlan noString{L"", std::nullopt, L"Could not load localized message.", 3};
    // With no arguments the program is looked for in WinKestrix beside the launcher; any argument,
    // even empty, looks right beside it. A missing program, or resources that are not a folder,
    // give exit 1; a program that is a folder passes, as only its presence is checked. A missing
    // caption stops even a launch that would succeed, while other texts matter only when used.
    const Case cases[] = {
        {"installed", {}, kInstalled, {}, {L"/app/WinKestrix/winkestrix.exe", caption, L"", 0}},
        {"an argument looks beside the launcher", {L"x"}, kBeside, {}, {L"/app/winkestrix.exe", caption, L"", 0}},
        {"an empty argument too", {L""}, kBeside, {}, {L"/app/winkestrix.exe", caption, L"", 0}},
        {"no program installed", {}, kBeside, {}, {L"", caption, L"no program /app/WinKestrix/winkestrix.exe", 1}},
        {"no program beside", {L"x"}, kInstalled, {}, {L"", caption, L"no program /app/winkestrix.exe", 1}},
        {"no resources", {}, {L"/app/WinKestrix/winkestrix.exe"}, {},
         {L"", caption, L"no resources /app/WinKestrix/resource", 1}},
        {"resources a file", {}, {L"/app/WinKestrix/winkestrix.exe", L"/app/WinKestrix/resource"}, {},
         {L"", caption, L"no resources /app/WinKestrix/resource", 1}},
        {"a program that is a folder is there", {}, {L"/app/WinKestrix/winkestrix.exe/", L"/app/WinKestrix/resource/"},
         {}, {L"/app/WinKestrix/winkestrix.exe", caption, L"", 0}},
        {"no caption", {}, kInstalled, {IDS_ERROR_CAPTION}, noString},
        {"no caption for a missing program", {}, {}, {IDS_ERROR_CAPTION}, noString},
        {"no program text", {}, {}, {IDS_NO_PROGRAM}, noString},
        {"no resources text", {}, {L"/app/WinKestrix/winkestrix.exe"}, {IDS_NO_RESOURCES}, noString},
        {"texts not needed", {}, kInstalled, {IDS_NO_PROGRAM, IDS_NO_RESOURCES, IDS_START_FAILED},
         {L"/app/WinKestrix/winkestrix.exe", caption, L"", 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LaunchPlan plan =
            PlanLaunch(L"/app/WinMorvel", c.arguments, Tree(c.tree), StringsWithout(c.missingStrings));
        EXPECT_EQ(plan.program, c.plan.program);
        EXPECT_EQ(plan.caption, c.plan.caption);
        EXPECT_EQ(plan.text, c.plan.text);
        EXPECT_EQ(plan.exitCode, c.plan.exitCode);
        // Starts() is true exactly when a program is named.
        EXPECT_EQ(plan.Starts(), !c.plan.program.empty());
    }
}

TEST(PlanLaunch, AFailedStartNamesTheErrorAndTheProgram)
{
    const LaunchPlan started = PlanLaunch(L"/app/WinMorvel", {}, Tree(kInstalled), StringsWithout({}));

    const LaunchPlan failed = PlanStartFailure(started, 13, StringsWithout({}));
    EXPECT_FALSE(failed.Starts());
    EXPECT_EQ(failed.caption, std::optional<std::wstring>(L"Caption"));
    EXPECT_EQ(failed.text, L"failed 13 on /app/WinKestrix/winkestrix.exe");
    // A start failure exits with 2, its text taking the error number and then the program path.
    EXPECT_EQ(failed.exitCode, 2);

    const LaunchPlan noText = PlanStartFailure(started, 13, StringsWithout({IDS_START_FAILED}));
    EXPECT_EQ(noText.caption, std::nullopt);
    EXPECT_EQ(noText.text, L"Could not load localized message.");
    EXPECT_EQ(noText.exitCode, 3);
}

TEST(PlanLaunch, LongPathsAndTextsStayWhole)
{
    // 600 characters and non-ASCII letters check that the text is built whole.
    const std::wstring folder = L"/" + std::wstring(600, L'd') + L"/\u00e9\U0001F600";
    const LaunchPlan plan = PlanLaunch(folder + L"/WinMorvel", {L"x"}, Tree({}), StringsWithout({}));
    EXPECT_EQ(plan.text, L"no program " + folder + L"/winkestrix.exe");
}

TEST(PlanLaunch, FillInTakesTheValuesInTurn)
{
    const struct {
        const wchar_t* format;
        std::vector<std::wstring> values;
        const wchar_t* text;
    } cases[] = {
        {L"Failed (%d) while opening %s", {L"13", L"/a b/%s"}, L"Failed (13) while opening /a b/%s"},
        {L"100%% of %s", {L"x"}, L"100% of x"},
        {L"%s %s", {L"one"}, L"one %s"},
        {L"%x %", {L"v"}, L"%x %"},
    };
    // Both %s and %d take the next value and a value's own % is not read again; %% gives %, and a
    // specifier with no value left, an unknown one or a trailing % stays as written.
    for (const auto& c : cases)
        EXPECT_EQ(FillIn(c.format, c.values), c.text) << c.format;
}
