/*
 * Tests the emulated resource calls, which serve only what a test has registered: string tables
 * per language, accelerator tables by id, and one version block for the program's own file. The
 * fixture calls ResetResources before and after each test, so no registration carries over into
 * another test.
 */
#include "Resources.h"

#include "LastError.h"
#include "ProcessInfo.h"

#include <gtest/gtest.h>

using namespace win32;

namespace {

class ResourcesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetResources(); }
    void TearDown() override { ResetResources(); }
};

TEST_F(ResourcesTest, StringsLoadByIdInTheProgramsLanguage)
{
    RegisterStringTable(LANG_ENGLISH_US, {{103, L" "}, {104, L"Morvel Kestrix 4"}, {120, L""}});
    RegisterStringTable(1031, {{105, L"Nur auf Deutsch"}});
    wchar_t buffer[512];

    struct Case {
        UINT id;
        int bufferMax;
        int count;
        std::wstring text;
    };
    const Case cases[] = {
        {104, 512, 16, L"Morvel Kestrix 4"},
        {103, 512, 1, L" "},
        {104, 7, 6, L"Morvel"},  // cut to fit, terminated
        {120, 512, 0, L""},      // empty counts as missing
        {105, 512, 0, L""},      // only in another language
        {999, 512, 0, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        // Seeding '?' makes the cases that miss prove they write an empty string rather than leave
        // the buffer untouched. With room for 7, the 16-character text is cut to 6 characters and
        // a terminator.
        buffer[0] = L'?';
        EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), c.id, buffer, c.bufferMax), c.count);
        EXPECT_EQ(std::wstring(buffer), c.text);
    }
    EXPECT_EQ(LoadStringW(nullptr, 104, buffer, 512), 16) << "a null instance is the program itself";
}

TEST_F(ResourcesTest, AcceleratorTablesLoadOnlyWhenRegistered)
{
    EXPECT_EQ(LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(109)), nullptr);
    RegisterAcceleratorTable(109, {{FALT, '?', 104}, {FALT, '/', 104}});
    const HACCEL table = LoadAcceleratorsW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(109));
    ASSERT_NE(table, nullptr);
    const auto entries = AcceleratorEntries(table);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].key, '/');
    EXPECT_EQ(entries[1].cmd, 104);
}

TEST_F(ResourcesTest, VersionResourceAnswersForTheProgramsOwnFileOnly)
{
    const std::wstring self = ModuleFileName();
    // With nothing registered, the size is 0 even for the program's own path.
    EXPECT_EQ(GetFileVersionInfoSizeW(self.c_str(), nullptr), 0u) << "none registered";

    VS_FIXEDFILEINFO info;
    // Version 4.1: the major number goes in the high 16 bits and the minor number in the low 16
    // bits.
    info.dwFileVersionMS = (4u << 16) | 1u;
    info.dwFileVersionLS = 0;
    RegisterVersionResource(info);
    EXPECT_EQ(GetFileVersionInfoSizeW(L"/usr/bin/other", nullptr), 0u);

    // Starting at 7 lets the test see the call clear the handle to 0.
    DWORD handle = 7;
    const DWORD size = GetFileVersionInfoSizeW(self.c_str(), &handle);
    ASSERT_GT(size, 0u);
    EXPECT_EQ(handle, 0u);
    std::vector<unsigned char> block(size);
    // A buffer one byte smaller than the reported size is refused rather than partly filled.
    EXPECT_FALSE(GetFileVersionInfoW(self.c_str(), 0, size - 1, block.data()));
    ASSERT_TRUE(GetFileVersionInfoW(self.c_str(), 0, size, block.data()));

    void* root = nullptr;
    UINT length = 0;
    // Only the root query "\\", which yields the fixed info, is answered; string sub-blocks are
    // not.
    EXPECT_FALSE(VerQueryValueW(block.data(), L"\\StringFileInfo", &root, &length));
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", &root, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
    EXPECT_EQ(fixed->dwFileVersionMS >> 16, 4u);
    EXPECT_EQ(fixed->dwFileVersionMS & 0xFFFF, 1u);
    // The test never set the signature, yet it expects the standard VS_FIXEDFILEINFO value here,
    // so the stored block supplies it.
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
}

}  // namespace
