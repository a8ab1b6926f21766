/*
 * Tests for CParameter, which stores names and text values in the parallel vectors m_names and
 * m_values, in insertion order. The tests cover how Set formats values, replaces them in place and
 * merges other stores, and how SetNamed extracts one section. They also cover how the getters
 * convert text, the errors for missing names and out-of-range values, and the reading of
 * params.txt files. Errors are printed to standard error and then thrown as CEngineError, so each
 * failing call is wrapped in stderr capture.
 */
#include "Parameter.h"

#include "EngineError.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// Pairs in stored order, so the checks see order as well as contents; this relies on both vectors
// having the same length.
Pairs PairsOf(const CParameter& p)
{
    Pairs pairs;
    for (std::size_t i = 0; i < p.m_names.size(); ++i)
        pairs.emplace_back(p.m_names[i], p.m_values[i]);
    return pairs;
}

std::string TempPath(const std::string& name)
{
    return ::testing::TempDir() + name;
}

TEST(Parameter, SetFormatsValuesAsText)
{
    CParameter p;
    p.Set("int", 42);
    p.Set("negative", -7);
    p.Set("half", 0.5f);
    p.Set("tiny", 0.0000001f);
    p.Set("large", 123456.789f);
    p.Set("double", 0.25);
    p.Set("yes", true);
    p.Set("no", false);
    p.Set("text", "a b");
    p.Set("string", std::string("path/to"));
    p.Set(std::string("both"), std::string("strings"));
    // Floats and doubles are written with six decimals, so 1e-7 becomes "0.000000" and 123456.789f
    // shows its nearest float, 123456.789062; bools are written as 1 and 0.
    EXPECT_EQ(PairsOf(p), (Pairs{{"int", "42"},
                                 {"negative", "-7"},
                                 {"half", "0.500000"},
                                 {"tiny", "0.000000"},
                                 {"large", "123456.789062"},
                                 {"double", "0.250000"},
                                 {"yes", "1"},
                                 {"no", "0"},
                                 {"text", "a b"},
                                 {"string", "path/to"},
                                 {"both", "strings"}}));
}

TEST(Parameter, SetReplacesInPlaceAndAppendsNewNames)
{
    CParameter p;
    p.Set("a", 1);
    p.Set("b", 2);
    p.Set("a", "changed");
    // Replacing a value keeps the name at its first position.
    EXPECT_EQ(PairsOf(p), (Pairs{{"a", "changed"}, {"b", "2"}}));

    CParameter other;
    other.Set("c", 3);
    other.Set("b", "from other");
    // Merging replaces b in place and appends c, the same rule as setting each pair in turn.
    p.Set(other);
    EXPECT_EQ(PairsOf(p), (Pairs{{"a", "changed"}, {"b", "from other"}, {"c", "3"}}));

    // Merging a store into itself adds no names.
    p.Set(p);
    EXPECT_EQ(p.m_names.size(), 3u);
    EXPECT_TRUE(p.Exists("c"));
    EXPECT_FALSE(p.Exists("C"));  // names are case-sensitive
    p.Clear();
    EXPECT_TRUE(p.m_names.empty());
    EXPECT_TRUE(p.m_values.empty());
}

TEST(Parameter, GettersConvertTheText)
{
    const struct {
        std::string text;
        int asInt;
        float asFloat;
        bool asBool;
    } cases[] = {
        {"12abc", 12, 12.0f, true},
        {"  -3", -3, -3.0f, true},
        {"+7", 7, 7.0f, true},
        {"2", 2, 2.0f, true},
        {"0.75", 0, 0.75f, false},
        {"-2.5e1x", -2, -25.0f, true},
        {".5", 0, 0.5f, false},
        {"true", 0, 0.0f, false},
        {"false", 0, 0.0f, false},
        {"abc", 0, 0.0f, false},
        {"", 0, 0.0f, false},
        {"+-4", 0, 0.0f, false},
        {"99999999999", 2147483647, 99999999999.0f, true},
        {"-99999999999", -2147483647 - 1, -99999999999.0f, true},
    };
    // Geti and Getf read the longest leading number, after blanks, and clamp integer overflow to
    // the int limits; Getb matches Geti != 0 in every case: "0.75" reads as int 0 and so as false,
    // "-2.5e1x" as -2 and so as true.
    for (const auto& c : cases) {
        CParameter p;
        p.Set("k", c.text);
        EXPECT_EQ(p.Gets("k"), c.text);
        EXPECT_EQ(p.Geti("k"), c.asInt) << c.text;
        EXPECT_EQ(p.Getf("k"), c.asFloat) << c.text;
        EXPECT_EQ(p.Getb("k"), c.asBool) << c.text;
    }
}

TEST(Parameter, MissingNameIsAnEngineErrorAfterItsMessage)
{
    CParameter p;
    p.Set("present", 1);
    const std::vector<std::pair<std::string, std::function<void()>>> getters = {
        {"Gets", [&] { p.Gets("absent"); }},
        {"Geti", [&] { p.Geti("absent"); }},
        {"Getf", [&] { p.Getf("absent"); }},
        {"Getb", [&] { p.Getb("absent"); }},
    };
    for (const auto& [getter, call] : getters) {
        // The message names the getter and the missing name.
        const std::string expected = "CParameter::" + getter + "() -- parameter absent not found";
        ::testing::internal::CaptureStderr();
        try {
            call();
            ADD_FAILURE() << getter << " returned for a missing name";
        } catch (const CEngineError& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
        // The same text reaches stderr, with a newline, before the throw.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected + "\n");
    }
}

TEST(Parameter, SetNamedCopiesOneSection)
{
    CParameter all;
    all.Set("bundle_resultsDir", "out/bundle");
    all.Set("render.crop", "1");
    all.Set("bundle_maxIter", 20);
    all.Set("maxMemory", 512);
    all.Set("bundle", "the word alone");

    CParameter bundle;
    bundle.Set("maxIter", 5);  // a default that the section overrides
    // Names starting with "bundle" followed by '_' or '.' are copied with that prefix removed; the
    // bare word and the unrelated maxMemory are skipped; maxIter is replaced at its position and
    // resultsDir is appended.
    bundle.SetNamed(all, "bundle");
    EXPECT_EQ(PairsOf(bundle), (Pairs{{"maxIter", "20"}, {"resultsDir", "out/bundle"}}));

    CParameter render;
    render.SetNamed(all, "render");
    EXPECT_EQ(PairsOf(render), (Pairs{{"crop", "1"}}));
}

TEST(Parameter, SetNamedMatchesTheWordAnywhereButCutsFromTheStart)
{
    CParameter all;
    all.Set("mmatch_sift_scale", "2");
    CParameter sift;
    sift.SetNamed(all, "sift");
    // "sift" occurs after "mmatch_", yet len("sift") + 1 = 5 characters are cut from the front,
    // which leaves "h_sift_scale".
    EXPECT_EQ(PairsOf(sift), (Pairs{{"h_sift_scale", "2"}}));

    // The source may be the store itself.
    all.SetNamed(all, "mmatch");
    // Cutting "mmatch_" from the front gives "sift_scale", which is appended after the original.
    EXPECT_EQ(PairsOf(all), (Pairs{{"mmatch_sift_scale", "2"}, {"sift_scale", "2"}}));
}

TEST(Parameter, DumpWritesNameAndValueTogether)
{
    CParameter p;
    p.Set("a", 1);
    p.Set("path", "x y");
    ::testing::internal::CaptureStderr();
    p.Dump();
    // Dump prints name and value with no separator between them, one pair per line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "a1\npathx y\n");
}

TEST(ParameterFile, ReadsTheFixture)
{
    CParameter p;
    // A value in the file replaces this one at its position; names only in the file are appended
    // after the existing ones.
    p.Set("maxMemory", 100);  // set before the file: the file's value wins
    p.Set("logType", 1);      // not in the file: stays
    p.ReadParamFile(MORVEL_TEST_DATA_DIR "/marray/params.txt");
    EXPECT_EQ(PairsOf(p), (Pairs{
                              {"maxMemory", "512"},
                              {"logType", "1"},
                              {"render_crop", "0"},  // repeated: the second line wins
                              {"resultsLoc", "/tmp/scans"},
                              {"title", "a   b"},  // outer blanks and tabs go, inner stay
                              {"mmatch_distRatio", "0.8"},
                              {"bareName", ""},  // does not take the next line
                              {"sift_octaves", "4"},
                              {"bareWithComment", ""},
                              {"lastName", ""},
                          }));
}

TEST(ParameterFile, LongLinesAndByteOrderMark)
{
    const std::string path = TempPath("params_long.txt");
    const std::string longValue(5000, 'v');
    {
        std::ofstream out(path, std::ios::binary);
        // The byte order mark must be skipped so that the first name reads "first"; a
        // 300-character name and a 5000-character value must come through whole; the 400-character
        // line starting with '#' yields nothing.
        out << "\xEF\xBB\xBF" << "first 1\n" << std::string(300, 'n') << " " << longValue << "\n#" << std::string(400, 'c')
            << "\nafter 2\n";
    }
    CParameter p;
    p.ReadParamFile(path.c_str());
    EXPECT_EQ(PairsOf(p), (Pairs{{"first", "1"}, {std::string(300, 'n'), longValue}, {"after", "2"}}));
    std::remove(path.c_str());
}

TEST(ParameterFile, MissingFileIsReportedOnStandardOutput)
{
    CParameter p;
    p.Set("keep", 1);
    ::testing::internal::CaptureStdout();
    p.ReadParamFile(TempPath("no_such_params.txt").c_str());
    // A missing file is not an error: the message goes to standard output and the store keeps its
    // pairs.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CParameter::ReadParamFile -- Could not open input file\n");
    EXPECT_EQ(PairsOf(p), (Pairs{{"keep", "1"}}));
}

// Files that could block the reader or never end are refused, naming the file; the
// store is left as it was.
TEST(ParameterFile, RefusesWhatIsNoRegularFileOfSaneSize)
{
    const std::string folder = TempPath("params_hostile");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string fifo = folder + "/fifo.txt", zero = folder + "/zero.txt", large = folder + "/large.txt";
    // A FIFO would block an open for reading, the link to /dev/zero never ends, and the folder is
    // no file at all.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zero);
    // kMaxParamFileBytes of '#' plus one more line, so the file is just over the limit.
    std::ofstream(large) << std::string(CParameter::kMaxParamFileBytes, '#') << "\nname 1\n";
    const std::pair<std::string, const char*> cases[] = {
        {fifo, " is not a regular file"},
        {zero, " is not a regular file"},
        {folder, " is not a regular file"},
        {large, " holds more than 1 MB"},
    };
    for (const auto& [path, cause] : cases) {
        SCOPED_TRACE(path);
        CParameter p;
        p.Set("keep", 1);
        ::testing::internal::CaptureStderr();
        try {
            p.ReadParamFile(path.c_str());
            ADD_FAILURE() << "no error raised";
        } catch (const CEngineError& error) {
            EXPECT_EQ(std::string(error.what()), "CParameter::ReadParamFile -- " + path + cause);
        }
        ::testing::internal::GetCapturedStderr();
        // Refusal comes before any line is applied, so the store keeps only its own pair.
        EXPECT_EQ(PairsOf(p), (Pairs{{"keep", "1"}}));
    }
    std::filesystem::remove_all(folder);
}

struct RangeCase {
    const char* text;
    bool accepted;
    double value;
};

TEST(Parameter, GetInRangeTakesFiniteNumbersWithinTheRangeOnly)
{
    // Both ends count, as 10 shows; trailing text and blanks are tolerated as in the other
    // getters; NaN, the infinities and the overflowing 1e999 are refused; empty text reads as 0
    // and is accepted.
    const RangeCase cases[] = {
        {"3", true, 3},       {"0.5", true, 0.5},  {"10", true, 10},       {"7abc", true, 7},  {" 7 ", true, 7},
        {"-1", false, 0},     {"10.01", false, 0}, {"nan", false, 0},      {"inf", false, 0},    {"-inf", false, 0},
        {"1e999", false, 0},  {"", true, 0},       {"2147483648", false, 0},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.text);
        CParameter p;
        p.Set("level", c.text);
        ::testing::internal::CaptureStderr();
        try {
            EXPECT_EQ(p.GetInRange("level", 0, 10), c.value);
            EXPECT_TRUE(c.accepted);
        } catch (const CEngineError& error) {
            EXPECT_FALSE(c.accepted);
            // A value is quoted in the message, and empty text is called "empty".
            const std::string shown = *c.text ? std::string("\"") + c.text + "\"" : "empty";
            EXPECT_EQ(std::string(error.what()), "the setting level is " + shown + "; it must be a number from 0 to 10");
        }
        ::testing::internal::GetCapturedStderr();
    }
}

// An error names the setting as params.txt gave it, also after the section was copied
// out of the run's set and on into a component's own.
TEST(Parameter, RangeErrorsNameTheSettingAsGiven)
{
    CParameter run, section, component, copied;
    run.Set("sift_skipLevels", "-1");
    run.Set("mmatch_nOverlap", "0");
    // The section takes the sift_ names with the prefix cut, then passes them on to component over
    // its default.
    section.SetNamed(run, "sift");
    component.Set("skipLevels", 2);  // a default, then the section over it
    component.Set(section);
    CParameter mmatch;
    mmatch.SetNamed(run, "mmatch");
    copied.SetFrom(mmatch, "nOverlap");
    const std::pair<const CParameter*, const char*> cases[] = {
        {&section, "skipLevels"}, {&component, "skipLevels"}, {&copied, "nOverlap"}};
    for (const auto& [store, name] : cases) {
        ::testing::internal::CaptureStderr();
        try {
            store->GetInRange(name, 1, 8);
            ADD_FAILURE() << name;
        } catch (const CEngineError& error) {
            const std::string given = std::string(name) == "nOverlap" ? "mmatch_nOverlap" : "sift_skipLevels";
            // rfind at position 0 checks only that the message starts with the name as the file
            // gave it.
            EXPECT_EQ(std::string(error.what()).rfind("the setting " + given + " is ", 0), 0u) << error.what();
        }
        ::testing::internal::GetCapturedStderr();
    }
    // A value the program sets itself is named as it is.
    component.Set("skipLevels", -3);
    EXPECT_THROW(
        {
            ::testing::internal::CaptureStderr();
            try {
                // The value was set by the program under skipLevels, so the message uses that
                // name.
                component.GetInRange("skipLevels", 1, 8);
            } catch (...) {
                EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                          "the setting skipLevels is \"-3\"; it must be a number from 1 to 8\n");
                // The rethrow lets EXPECT_THROW see the CEngineError once stderr has been checked.
                throw;
            }
        },
        CEngineError);
}

}  // namespace
