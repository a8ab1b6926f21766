// A params.txt value that a number is read from although it says more than that
// number: read as before, and named once, on standard error and in FileNotes.

#include "Parameter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "TempFolder.h"

namespace {

using Notes = std::vector<std::string>;

std::string NoteOf(const std::string& setting, const std::string& text, const std::string& readAs)
{
    return "params.txt: " + setting + " \"" + text + "\" is not a plain number; it is read as " + readAs;
}

// The store after reading a params.txt that holds `lines`.
void ReadParams(CParameter& store, const CTempFolder& folder, const std::string& lines)
{
    const std::string path = folder.Path("params.txt");
    std::ofstream(path) << lines;
    store.ReadParamFile(path.c_str());
}

enum class Getter { Int, Float, Bool, InRange };

struct ReadCase {
    const char* line;  // the value as params.txt holds it
    Getter getter;
    double number;       // what the getter gives, as it always did
    const char* readAs;  // in the note; null: the text is the number, no note
};

double Read(const CParameter& store, Getter getter)
{
    switch (getter) {
    case Getter::Int:
        return store.Geti("k");
    case Getter::Float:
        return store.Getf("k");
    case Getter::Bool:
        return store.Getb("k");
    case Getter::InRange:
        return store.GetInRange("k", 0, 1e15);
    }
    return 0;
}

TEST(ParamFileNotes, ANumberThatIsNotTheWholeTextIsReadAsBeforeAndNamed)
{
    const ReadCase cases[] = {
        {"650000000", Getter::Int, 650000000, nullptr},
        {"-3", Getter::Int, -3, nullptr},
        {"+7", Getter::Int, 7, nullptr},
        {"-2147483648", Getter::Int, -2147483648.0, nullptr},
        {"5   // five, and blanks before the comment", Getter::Int, 5, nullptr},
        {"0.500000", Getter::Float, 0.5, nullptr},
        {"1e3", Getter::Float, 1000, nullptr},
        {"1", Getter::Bool, 1, nullptr},
        {"0", Getter::Bool, 0, nullptr},
        {"160MB", Getter::InRange, 160, "160"},
        {"10ms", Getter::InRange, 10, "10"},
        {"160MB", Getter::Int, 160, "160"},
        {"12 34", Getter::Int, 12, "12"},
        {"2.5", Getter::Int, 2, "2"},
        {"1e3", Getter::Int, 1, "1"},
        {"0x10", Getter::Int, 0, "0"},
        {"0x10", Getter::Float, 0, "0"},
        {"1.5x", Getter::Float, 1.5, "1.5"},
        {"1e999", Getter::Float, HUGE_VAL, "inf"},
        {"99999999999", Getter::Int, 2147483647, "2147483647"},
        {"", Getter::Int, 0, "0"},
        {"", Getter::InRange, 0, "0"},
        {"true", Getter::Bool, 0, "0 (off)"},
        {"2x", Getter::Bool, 1, "2 (on)"},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.line);
        CTempFolder folder;
        CParameter store;
        ReadParams(store, folder, std::string("k ") + c.line + "\n");
        const std::string text = store.Gets("k");
        testing::internal::CaptureStderr();
        EXPECT_EQ(Read(store, c.getter), c.number);
        const std::string printed = testing::internal::GetCapturedStderr();
        const Notes expected = c.readAs ? Notes{NoteOf("k", text, c.readAs)} : Notes{};
        EXPECT_EQ(store.FileNotes(), expected);
        EXPECT_EQ(printed, c.readAs ? expected.front() + "\n" : "");
    }
}

// The settings are read many times, from copies of copies of the run's set; each value
// is named once per reading of the file, under the name params.txt gave it.
TEST(ParamFileNotes, EachValueIsNamedOncePerReadingWhateverCopyReadsIt)
{
    CTempFolder folder;
    CParameter run;
    run.Set("maxMemory", 650000000);
    ReadParams(run, folder, "maxMemory 160MB\nsift_skipLevels 3x\nrender_scale 2\n");

    testing::internal::CaptureStderr();
    const std::function<void()> readEverywhere = [&run] {
        // As the matcher takes them: a value copied as text, sections, one setting.
        CParameter mmatch;
        mmatch.Set("maxMemory", run.Gets("maxMemory"));
        mmatch.SetNamed(run, "mmatch");
        CParameter sift;
        sift.SetNamed(run, "sift");
        sift.SetFrom(mmatch, "maxMemory");
        CParameter settings;
        settings.Set("skipLevels", 2);
        settings.Set(sift);
        const CParameter copy = settings;
        EXPECT_EQ(settings.GetInRange("maxMemory", 0, 1e15), 160);
        EXPECT_EQ(copy.GetInRange("maxMemory", 0, 1e15), 160);
        EXPECT_EQ(settings.Geti("skipLevels"), 3);
        EXPECT_EQ(copy.Getf("skipLevels"), 3.0f);
        CParameter render;
        render.SetNamed(run, "render");
        EXPECT_EQ(render.Getf("scale"), 2.0f);
    };
    readEverywhere();
    readEverywhere();
    const Notes expected{NoteOf("maxMemory", "160MB", "160"), NoteOf("sift_skipLevels", "3x", "3")};
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected[0] + "\n" + expected[1] + "\n");
    EXPECT_EQ(run.FileNotes(), expected);

    // The next run reads the file afresh: its values are named again, once.
    run.Clear();
    EXPECT_EQ(run.FileNotes(), Notes{});
    ReadParams(run, folder, "maxMemory 160MB\n");
    testing::internal::CaptureStderr();
    EXPECT_EQ(run.Geti("maxMemory"), 160);
    EXPECT_EQ(run.Geti("maxMemory"), 160);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected[0] + "\n");
    EXPECT_EQ(run.FileNotes(), Notes{expected[0]});
}

// Text the program itself sets was never written by a person: it is read silently.
TEST(ParamFileNotes, AStoreThatDrawsOnNoFileNamesNothing)
{
    CParameter own;
    own.Set("k", "160MB");
    CParameter copy;
    copy.Set(own);
    testing::internal::CaptureStderr();
    EXPECT_EQ(own.Geti("k"), 160);
    EXPECT_EQ(copy.Getb("k"), true);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(copy.FileNotes(), Notes{});
}

}  // namespace
