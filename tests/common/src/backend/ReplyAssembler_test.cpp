/*
 * Checks how ReplyAssembler gathers bytes until the terminator it was built with, splits off the
 * reply before it, and keeps whatever follows for take_rest. Replies may arrive cut anywhere, and
 * terminators are matched exactly as given. A reply ends at the first terminator even when a
 * second reply comes in the same piece.
 */
#include "ReplyAssembler.h"

#include <gtest/gtest.h>

TEST(BackendReplyAssembler, FindsTheTerminatorWhereverThePiecesAreCut)
{
    for (const std::string terminator : {"\nend\n", "\r\nend\r\n"}) {
        // Inside the raw string, \n is a backslash and an n, not a newline, so the JSON holds text
        // that looks like the terminator without being it.
        const std::string reply = R"({"path":"a\nend\nb","status":"ok"})";
        const std::string whole = reply + terminator;
        // every cut into two pieces, the terminator's own included
        for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
            SCOPED_TRACE(cut);
            ReplyAssembler assembler(terminator);
            assembler.append(whole.data(), cut);
            // Only the full bytes complete the reply; even a cut one byte before the end leaves
            // the terminator unmatched.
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
        const char* rest;  // what answers no request
    };
    // The terminator must match byte for byte: the LF form does not end a CRLF reply, nor the
    // reverse. "end\n" alone lacks the leading newline, so bytes that merely start with end are
    // not taken for a terminator.
    const Case cases[] = {
        {"\nend\n", "\nend\n", true, "", ""},
        {"\nend\n", "{}\nend\ntail", true, "{}", "tail"},
        {"\nend\n", "{}\nend\n{\"again\":1}\nend\n", true, "{}", "{\"again\":1}\nend\n"},
        {"\r\nend\r\n", "{}\nend\n", false, nullptr, nullptr},
        {"\nend\n", "{}\r\nend\r\n", false, nullptr, nullptr},
        {"\nend\n", "end\n", false, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        ReplyAssembler assembler(c.terminator);
        assembler.append(c.bytes.data(), c.bytes.size());
        ASSERT_EQ(assembler.complete(), c.complete);
        if (c.complete) {
            EXPECT_EQ(assembler.take_reply(), c.reply);
            EXPECT_EQ(assembler.take_rest(), c.rest);
        }
    }
}

TEST(BackendReplyAssembler, AReplyEndsAtItsFirstTerminatorHoweverTheNextArrives)
{
    const std::string terminator = "\r\nend\r\n";
    const std::string first = R"({"n":1})", second = R"({"n":2})";
    const std::string both = first + terminator + second + terminator;
    for (std::size_t piece = 1; piece <= both.size(); ++piece) {
        SCOPED_TRACE(piece);
        ReplyAssembler assembler(terminator);
        // Feeding stops once the reply is complete, so the rest holds at most what came in the
        // last piece.
        for (std::size_t at = 0; at < both.size() && !assembler.complete(); at += piece)
            assembler.append(both.data() + at, std::min(piece, both.size() - at));
        ASSERT_TRUE(assembler.complete());
        EXPECT_EQ(assembler.take_reply(), first);
        // Whatever of the second reply came with the last piece, and nothing else.
        EXPECT_EQ((second + terminator).rfind(assembler.take_rest(), 0), 0u);
    }
}
