/*
 * Checks the text and raw binary forms in which arrays, matrices, images and vectors are written
 * and read. TextOf and FromText carry any streamable value to text and back through string
 * streams, and FromText also checks whether the read worked. The text tests pin the exact layout,
 * round trips, locale handling, and the rule that bad input leaves the target empty, the stream
 * failed and a report on stderr. The raw tests build expected file contents with Bytes, write
 * damaged files with WriteBytes and compare results with FileBytes, all under the test framework's
 * temporary directory.
 */
#include "ArrayIO.h"
#include "ArrayLogic.h"

#include "EngineError.h"
#include "Image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <locale>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "ArrayFunTestSupport.h"
#include "FullDisk.h"

namespace {

// Uses the stream's default settings, so floats come out at six significant digits, which
// WritersUseTheStreamPrecision relies on.
template <class T>
std::string TextOf(const T& item)
{
    std::ostringstream s;
    s << item;
    return s.str();
}

// Reads one T from the whole text. expectGood states whether the read should succeed, and the item
// is returned either way so that a failed read can still be inspected. T must be
// default-constructible.
template <class T>
T FromText(const std::string& text, bool expectGood = true)
{
    std::istringstream s(text);
    T item;
    s >> item;
    EXPECT_EQ(!s.fail(), expectGood) << text;
    return item;
}

TEST(ArrayText, ExactLayout)
{
    // The layout is the dimension count on its own line, then the extents, then every element in
    // row-major order. Each extent and each element is followed by a space, and each group ends
    // with a newline. An empty array has zero dimensions and two blank lines, while a 0 x 2 matrix
    // keeps its extents and has an empty element line.
    EXPECT_EQ(TextOf(Mat<int>(2, 3, {1, 2, 3, 4, 5, 6})), "2\n2 3 \n1 2 3 4 5 6 \n");
    EXPECT_EQ(TextOf(CZMRArray<float>()), "0\n\n\n");
    EXPECT_EQ(TextOf(Arr<float>({0.5f, -2})), "1\n2 \n0.5 -2 \n");
    EXPECT_EQ(TextOf(CMatrix<int>(0, 2)), "2\n0 2 \n\n");
}

TEST(ArrayText, WritersUseTheStreamPrecision)
{
    const CZMRArray<float> a = Arr<float>({1.23456789f});
    // At the default precision of six, 1.23456789f prints as 1.23457. With precision 9 the float's
    // stored value shows as 1.23456788.
    EXPECT_EQ(TextOf(a), "1\n1 \n1.23457 \n");
    std::ostringstream precise;
    precise.precision(9);
    precise << a;
    EXPECT_EQ(precise.str(), "1\n1 \n1.23456788 \n");
}

TEST(ArrayText, RoundTrips)
{
    CZMRArray<float> image;
    const int dims[3] = {2, 1, 3};
    image.Create(dims, 3);
    for (int i = 0; i < 6; ++i)
        image[i] = 0.25f * float(i) - 1;
    // Reading must replace this two-element shape with the 2 x 1 x 3 shape given in the text.
    CZMRArray<float> back = Arr<float>({9, 9});  // another shape before
    std::stringstream s;
    s << image;
    s >> back;
    EXPECT_TRUE(isEqual(back, image));

    EXPECT_TRUE(FromText<CZMRArray<int>>(TextOf(CZMRArray<int>())).isEmpty());
    // Any white space separates values.
    EXPECT_EQ(Values(FromText<CZMRArray<int>>("1   3\n\n 4\t5 6")), (std::vector<int>{4, 5, 6}));

    // The text names one dimension of three, yet reading it into a matrix gives 1 x 3, so
    // one-dimensional text becomes a single row.
    const CMatrix<float> row = FromText<CMatrix<float>>("1\n3 \n1 2 3 \n");
    EXPECT_EQ(Dims(row), (std::vector<int>{1, 3}));
}

TEST(ArrayText, BadTextLeavesTheArrayEmptyAndTheStreamFailed)
{
    const char* cases[] = {
        "",                         // nothing
        "-1\n",                     // negative number of dims
        "1000\n",                   // absurd number of dims
        "2\n2 -3 \n",               // negative extent
        "2\n3 2 \n1 2 3 \n",        // truncated elements
        "1\n2000000000 \n1 2 3 \n", // huge count, little data: must not allocate for it
        "2\n100000 100000 \n1 \n",  // count beyond the int range
        "3\n0 65536 65536 \n",      // no elements, but strides beyond the int range
        "1\n2 \n1 x \n",            // not a number
    };
    // Each case starts from a one-element array, so the test can see that the array was cleared.
    // Stderr is captured to check that a report mentioning array text was written.
    for (const char* text : cases) {
        CZMRArray<float> a = Arr<float>({7});
        ::testing::internal::CaptureStderr();
        std::istringstream s(text);
        s >> a;
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(s.fail()) << text;
        EXPECT_TRUE(a.isEmpty()) << text;
        EXPECT_EQ(a.m_nDims, 0) << text;
        EXPECT_NE(report.find("array text"), std::string::npos) << text << " reported " << report;
    }
}

// Writes v and, if expectedText is not empty, checks the text exactly. It then reads the text back
// into a vector of three default elements, which must be replaced and not appended to. Elements
// are compared through their text, so element types need only be streamable.
template <class T>
void ExpectVectorRoundTrip(const std::vector<T>& v, const std::string& expectedText)
{
    const std::string text = TextOf(v);
    if (!expectedText.empty()) {
        EXPECT_EQ(text, expectedText);
    }
    std::vector<T> back(3);  // whatever was there goes
    std::istringstream s(text);
    s >> back;
    EXPECT_FALSE(s.fail()) << text;
    ASSERT_EQ(back.size(), v.size()) << text;
    for (std::size_t i = 0; i < v.size(); ++i)
        EXPECT_EQ(TextOf(back[i]), TextOf(v[i])) << text;
}

TEST(VectorText, LayoutsAndRoundTrips)
{
    ExpectVectorRoundTrip(std::vector<int>{}, "0\n\n");
    ExpectVectorRoundTrip(std::vector<int>{3, -1}, "2\n3 -1 \n");
    ExpectVectorRoundTrip(std::vector<float>{0.5f, 2}, "2\n0.5 2 \n");
    ExpectVectorRoundTrip(std::vector<std::string>{"a", "bc"}, "2\na bc \n");
    // A vector's text is its count on one line, then each element's own text followed by a space,
    // then a closing newline. Here the single array's text is followed by a space and that
    // newline.
    ExpectVectorRoundTrip(std::vector<CZMRArray<int>>{Arr<int>({5, 6})}, "1\n1\n2 \n5 6 \n \n");
    // Nested vectors follow the same rule: the inner texts for {1} and for the empty vector each
    // take a trailing space.
    ExpectVectorRoundTrip(std::vector<std::vector<int>>{{1}, {}}, "2\n1\n1 \n 0\n\n \n");
    // An empty expected text skips the exact layout check and tests only the round trip.
    ExpectVectorRoundTrip(std::vector<CMatrix<float>>{Mat<float>(1, 2, {1.5f, 2}), CMatrix<float>()}, "");
    ExpectVectorRoundTrip(std::vector<CMatrix<int>>{Mat<int>(2, 1, {1, 2})}, "");
    ExpectVectorRoundTrip(std::vector<std::vector<CMatrix<int>>>{{Mat<int>(1, 1, {4})}, {}}, "");

    std::ostringstream alpha;
    alpha << std::boolalpha << std::vector<bool>{true, false, true};
    EXPECT_EQ(alpha.str(), "3\n1 0 1 \n");  // bools as numbers whatever the stream's flags
    EXPECT_EQ(FromText<std::vector<bool>>("3\n1 0 1 \n"), (std::vector<bool>{true, false, true}));
}

TEST(VectorText, StringsAreWords)
{
    // Strings are read as whitespace-separated words, so an element that holds a space does not
    // survive. The count 1 makes the reader take only the word a and leave b unread.
    const std::vector<std::string> v = {"a b"};
    std::istringstream s(TextOf(v));
    std::vector<std::string> back;
    s >> back;
    EXPECT_EQ(back, std::vector<std::string>{"a"});
}

TEST(VectorText, BadTextLeavesTheVectorEmpty)
{
    // The cases are empty text, a negative count, fewer elements than counted, a huge count with
    // little data, and a non-number.
    const char* cases[] = {"", "-2\n", "3\n1 2 \n", "2000000000\n1 \n", "2\n1 z \n"};
    for (const char* text : cases) {
        std::vector<int> v = {1, 2};
        ::testing::internal::CaptureStderr();
        std::istringstream s(text);
        s >> v;
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(s.fail()) << text;
        EXPECT_TRUE(v.empty()) << text;
        EXPECT_NE(report.find("vector text"), std::string::npos) << text;
    }
    // A broken array inside a vector fails the whole vector.
    ::testing::internal::CaptureStderr();
    // The first array, with one element 5, is good. The second claims three elements but gives
    // one, so the whole vector read fails and no partial result is kept.
    std::istringstream s("2\n1\n1 \n5 \n 1\n3 \n1 \n");
    std::vector<CZMRArray<int>> arrays;
    s >> arrays;
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(s.fail());
    EXPECT_TRUE(arrays.empty());
}

// Writes the decimal comma and groups thousands, as many desktop locales do.
struct CommaNumbers : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Grouping by three would make a locale-aware writer print 12345 as 12.345.
    std::string do_grouping() const override { return "\3"; }
};

TEST(ArrayText, NumbersStayInTheCLocale)
{
    // The locale takes ownership of the facet created with new, so it is not deleted here.
    const std::locale comma(std::locale::classic(), new CommaNumbers);
    std::stringstream s;
    s.imbue(comma);
    s << Arr<float>({0.5f, 12345}) << std::vector<int>{1234567};
    // Neither a decimal comma nor a thousands dot appears, so numbers are written in the classic
    // locale. Reading back under the comma locale still parses them.
    EXPECT_EQ(s.str(), "1\n2 \n0.5 12345 \n1\n1234567 \n");
    EXPECT_TRUE(s.getloc() == comma);  // the caller's locale is put back
    CZMRArray<float> back;
    std::vector<int> list;
    s >> back >> list;
    EXPECT_EQ(Values(back), (std::vector<float>{0.5f, 12345}));
    EXPECT_EQ(list, std::vector<int>{1234567});
}

std::string TempPath(const std::string& name)
{
    // TempDir ends with a path separator, so the name is appended directly.
    return ::testing::TempDir() + name;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file in binary mode. A missing file gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    // The temporary stream is flushed and closed at the end of this statement, so the bytes are on
    // disk before the next read.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The values as 32-bit items of type T, in native byte order.
template <class T, class... V>
std::string Bytes(V... values)
{
    // Each value is first converted to T, so Bytes<float>(1, 2) writes float bit patterns and not
    // int ones. Only four bytes of each value are copied, so T must be a 4-byte type.
    std::string bytes;
    for (const T v : {static_cast<T>(values)...}) {
        char raw[4];
        std::memcpy(raw, &v, 4);
        bytes.append(raw, 4);
    }
    return bytes;
}

TEST(RawFile, ByteLayout)
{
    const std::string path = TempPath("raw_layout.im");
    Write(Arr<float>({1.5f, -2}), path);
    // A raw file is a 32-bit dimension count, then the 32-bit extents, then the elements, all in
    // native byte order. Here that is 1, then 2, then 1.5 and -2.
    EXPECT_EQ(FileBytes(path), Bytes<std::int32_t>(1, 2) + Bytes<float>(1.5f, -2.0f));

    ZMR::CImage<float> image(2, 1, 3);
    image(1, 0, 2) = 7;
    Write(image, path);
    const std::string bytes = FileBytes(path);
    ASSERT_EQ(bytes.size(), 16u + 6 * 4);
    EXPECT_EQ(bytes.substr(0, 16), Bytes<std::int32_t>(3, 2, 1, 3));
    // In a 2 x 1 x 3 image, element (1, 0, 2) sits at flat index 1*3 + 0*3 + 2 = 5. That is the
    // last of six, so it fills the final four bytes after the 16-byte head.
    EXPECT_EQ(bytes.substr(16 + 5 * 4), Bytes<float>(7.0f));
    std::remove(path.c_str());
}

TEST(RawFile, RoundTripTakesTheFileShape)
{
    const std::string path = TempPath("raw_roundtrip.im");
    CMatrix<float> m = Mat<float>(2, 2, {1, 2, 3, 4});
    Write(m, path);
    CZMRArray<float> back = Arr<float>({5, 6, 7});
    // Reading replaces the three-element shape with the file's 2 x 2.
    Read(back, path);
    EXPECT_TRUE(isEqual(back, m));

    Write(CZMRArray<float>(), path);
    // An empty array is written as nothing but a zero dimension count.
    EXPECT_EQ(FileBytes(path), Bytes<std::int32_t>(0));
    Read(back, path);
    EXPECT_TRUE(back.isEmpty());
    std::remove(path.c_str());
}

TEST(RawFile, DamagedFilesAreReportedAndLeaveTheArrayEmpty)
{
    const std::string path = TempPath("raw_damaged.im");
    // A valid two-dimensional 1 x 2 file, from which the damaged cases are cut or built.
    const std::string good = Bytes<std::int32_t>(2, 1, 2) + Bytes<float>(1.0f, 2.0f);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"short head", good.substr(0, 2)},
        {"extents cut off", good.substr(0, 8)},
        {"elements cut off", good.substr(0, good.size() - 1)},
        {"trailing bytes", good + "x"},
        {"negative dims", Bytes<std::int32_t>(-1)},
        {"dims beyond the file", Bytes<std::int32_t>(1000000)},
        {"negative extent", Bytes<std::int32_t>(1, -2) + Bytes<float>(1, 2)},
        {"huge extents", Bytes<std::int32_t>(2, 65536, 65536) + Bytes<float>(1)},
        {"huge count", Bytes<std::int32_t>(1, 500000000) + Bytes<float>(1)},
        {"no elements, but huge strides", Bytes<std::int32_t>(3, 0, 65536, 65536)},
    };
    // Every damaged case must clear the one-element array to zero dimensions and write a report
    // that names the file.
    for (const auto& c : cases) {
        WriteBytes(path, c.bytes);
        CZMRArray<float> a = Arr<float>({3});
        ::testing::internal::CaptureStderr();
        Read(a, path);
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(a.isEmpty()) << c.name;
        EXPECT_EQ(a.m_nDims, 0) << c.name;
        EXPECT_NE(report.find(path), std::string::npos) << c.name << ": " << report;
    }
    std::remove(path.c_str());

    CZMRArray<float> a = Arr<float>({3});
    ::testing::internal::CaptureStderr();
    // A missing file is reported as could not open, and the array is still cleared.
    Read(a, TempPath("no_such_raw_file.im"));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("could not open"), std::string::npos);
    EXPECT_TRUE(a.isEmpty());
}

TEST(RawFile, AWriteCutShortByAFullDiskLeavesNoFileBehind)
{
    // The process id keeps the name distinct between processes that run these tests at the same
    // time.
    const std::string path = TempPath("raw_cut" + std::to_string(getpid()) + ".im");
    CZMRArray<float> a(4000);
    EXPECT_NO_FILE_LEFT_ON_A_FULL_DISK([&] { Write(a, path); }, path);
}

TEST(RawFile, RowWindowsReadOnlyTheirRows)
{
    const std::string path = TempPath("raw_rows.im");
    // A 5 x 2 x 3 image holding its own flat indices. Each row of the first dimension is six
    // consecutive values, and row r starts at r * 6.
    ZMR::CImage<float> image(5, 2, 3);
    for (int i = 0; i < image.m_nData; ++i)
        image[i] = static_cast<float>(i);
    Write(image, path);
    // Each window is a first row and a row count along the first dimension. It must lie inside the
    // five rows and hold at least one row, so 4 with 2, a start of -1, a zero count and a start at
    // 5 all fail.
    const struct {
        int first, count;
        bool read;
    } cases[] = {
        {0, 5, true}, {0, 1, true}, {2, 2, true}, {4, 1, true},
        {4, 2, false}, {-1, 2, false}, {1, 0, false}, {5, 1, false},
    };
    std::vector<float> elements(100, -1.0f);  // larger than any window: must be cut
    std::vector<int> dims;
    for (const auto& c : cases) {
        // On success, elements is resized to exactly the window, and dims holds the window's row
        // count in place of the first extent.
        const bool read = ReadRows(elements, dims, path, c.first, c.count);
        ASSERT_EQ(read, c.read) << c.first << " " << c.count;
        if (!read)
            continue;
        EXPECT_EQ(dims, (std::vector<int>{c.count, 2, 3}));
        ASSERT_EQ(elements.size(), static_cast<std::size_t>(c.count) * 6);
        for (std::size_t k = 0; k < elements.size(); ++k)
            EXPECT_EQ(elements[k], static_cast<float>(c.first * 6 + k));
    }

    // The header says 2 x 2, but the cut leaves two of the four floats. Row 0, whose two floats
    // are present, still fails to read, so the file's whole length is checked against its header.
    WriteBytes(path, (Bytes<std::int32_t>(2, 2, 2) + Bytes<float>(1, 2, 3, 4)).substr(0, 20));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(ReadRows(elements, dims, path, 0, 1));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(path), std::string::npos);
    std::remove(path.c_str());
}

TEST(RawFile, UnwritableFileIsAnEngineError)
{
    const std::string path = TempPath("no_such_folder/raw.im");
    ::testing::internal::CaptureStderr();
    // A path inside a folder that does not exist cannot be opened for writing. Write throws and
    // also names the path on stderr.
    EXPECT_THROW(Write(Arr<float>({1}), path), CEngineError);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(path), std::string::npos);
}

}  // namespace
