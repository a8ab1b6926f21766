#include "ReplyAssembler.h"

#include <gtest/gtest.h>

TEST(BackendReplyAssembler, FindsTheTerminatorOnlyAtTheEndOfAllBytesRead)
{
    for (const std::string terminator : {"\nend\n", "\r\nend\r\n"}) {
        const std::string reply = R"({"path":"a\nend\nb","status":"ok"})";
        const std::string whole = reply + terminator;
        // every cut into two pieces, the terminator's own included
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(cut);
            ReplyAssembler assembler(terminator);
            assembler.append(whole.data(), cut);
            EXPECT_EQ(assembler.complete(), cut == whole.size());
            assembler.append(whole.data() + cut, whole.size() - cut);
            ASSERT_TRUE(assembler.complete());
            EXPECT_EQ(assembler.take_reply(), reply);
        }
    }
}

TEST(BackendReplyAssembler, EdgesOfTheTerminator)
{
    struct Case {
        const char* terminator;
        std::string bytes;
        bool complete;
        const char* reply;
    };
    const Case cases[] = {
        {"\nend\n", "\nend\n", true, ""},
        {"\nend\n", "{}\nend\ntail", false, nullptr},
        {"\nend\n", "{}\nend\ntail\nend\n", true, "{}\nend\ntail"},
        {"\r\nend\r\n", "{}\nend\n", false, nullptr},
        {"\nend\n", "{}\r\nend\r\n", false, nullptr},
        {"\nend\n", "end\n", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ReplyAssembler assembler(c.terminator);
        assembler.append(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(assembler.complete(), c.complete);
        if (c.complete) {
            EXPECT_EQ(assembler.take_reply(), c.reply);
        }
    }
}
