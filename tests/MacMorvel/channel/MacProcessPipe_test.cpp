/*
 * Runs the shared BackendChannel typed suite against MacProcessPipe, with MacForm supplying the
 * Mac folder layout, the reply terminator, the expected error texts and the close report for an
 * exit status. A further test checks the pipe's defaults when it is given only a resource folder.
 */
#include "MacProcessPipe.h"

#include "fakebackend/ChannelSuite.h"

struct MacForm {
    static constexpr FakeLayout kLayout = FakeLayout::Mac;
    static constexpr const char* kTerminator = "\nend\n";
    static constexpr const wchar_t* kDeadText = L"premature end of data";
    static constexpr const wchar_t* kStartText = L"failed to open command task";

    static std::unique_ptr<ChildProcessPipe> make(const FakeBackendFolder& folder)
    {
        return std::make_unique<MacProcessPipe>(folder.resource_folder(), FakeBackendProgram());
    }
    static std::string close_report(int status)
    {
        // For status 3 this gives "command line exit status: 3" followed by a newline.
        return "command line exit status: " + std::to_string(status) + "\n";
    }
};
INSTANTIATE_TYPED_TEST_SUITE_P(BackendMac, BackendChannel, MacForm);

TEST(BackendMacChannel, RunsTheSystemPythonUnlessTold)
{
    MacProcessPipe channel("/Applications/Morvel.app/Contents/Resources");
    EXPECT_EQ(channel.interpreter(), "/usr/bin/python");
    EXPECT_EQ(channel.resource_folder(), "/Applications/Morvel.app/Contents/Resources");
    // 600000 ms is ten minutes.
    EXPECT_EQ(channel.reply_timeout_ms(), 600000u);
    EXPECT_STREQ(channel.error(), L"");
}
