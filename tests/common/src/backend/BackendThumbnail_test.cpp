/*
 * Checks RequestThumbnail. It sends one update_thumbnail line, or overwrite_thumbnail when the
 * last argument is true, with the path quoted. On an ok reply it takes thumbnail_path and size
 * only where the reply names them. An error status, a failed read, a path that could end its
 * quotes, or no pipe at all leave the caller's strings as they were.
 */
#include "BackendThumbnail.h"

#include "ScriptedPipe.h"

#include <gtest/gtest.h>

namespace {

TEST(BackendThumbnail, TakesWhatAnOkReplyNamesAndLeavesTheRest)
{
    const struct {
        const char* what;
        ScriptedPipe::Step step;
        ThumbnailAnswer answer;
        const char* thumbnail;
        const char* size;
    } cases[] = {
        {"both", {R"({"status":"ok","thumbnail_path":"/t.jpg","size":"160x120"})"}, ThumbnailAnswer::Answered, "/t.jpg",
         "160x120"},
        {"thumbnail only", {R"({"status":"ok","thumbnail_path":"/t.jpg"})"}, ThumbnailAnswer::Answered, "/t.jpg",
         "old size"},
        {"error status", {R"({"status":"error","thumbnail_path":"/t.jpg"})"}, ThumbnailAnswer::Failed, "old",
         "old size"},
        {"failed exchange", {"", false, true}, ThumbnailAnswer::Failed, "old", "old size"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPipe pipe({c.step});
        std::string thumbnail = "old", size = "old size";
        EXPECT_EQ(RequestThumbnail(&pipe, "/a b.jpg", thumbnail, size, false), c.answer);
        EXPECT_EQ(thumbnail, c.thumbnail);
        EXPECT_EQ(size, c.size);
        EXPECT_EQ(pipe.lines, std::vector<std::string>({"update_thumbnail \"/a b.jpg\""}));
    }
}

TEST(BackendThumbnail, OverwritesOnRequestAndRefusesAPathThatCouldEndItsQuotes)
{
    ScriptedPipe pipe({{R"({"status":"ok"})"}});
    std::string thumbnail, size;
    EXPECT_EQ(RequestThumbnail(&pipe, "/p.jpg", thumbnail, size, true), ThumbnailAnswer::Answered);
    EXPECT_EQ(RequestThumbnail(&pipe, "/a\"b.jpg", thumbnail, size, true), ThumbnailAnswer::Refused);
    EXPECT_EQ(RequestThumbnail(nullptr, "/p.jpg", thumbnail, size, true), ThumbnailAnswer::Failed);
    // Only the first call reaches the pipe: the refused path is never sent, and the null pipe has
    // nothing to send on.
    EXPECT_EQ(pipe.lines, std::vector<std::string>({"overwrite_thumbnail \"/p.jpg\""}));
}

}  // namespace
