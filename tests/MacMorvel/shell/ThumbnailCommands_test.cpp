// "morvstitchthumbs": the backend's picture list, one thumbnail request and one answer
// per picture.

#include <gtest/gtest.h>

#include "ShellFixture.h"

using cocoa::ScriptValue;

namespace {

// Builds one expected callback answer: the picture, the thumbnail, a size of "160x120" (or "" when
// the thumbnail is empty), the last-picture flag and the list's count. For example,
// Thumb("/p/a.jpg", "", false, 2) gives an empty size too, as the refused cases expect.
std::vector<ScriptValue> Thumb(const std::string& picture, const std::string& thumbnail, bool last, int count)
{
    return {ScriptValue::String(picture), ScriptValue::String(thumbnail),
            ScriptValue::String(thumbnail.empty() ? "" : "160x120"), ScriptValue::Boolean(last),
            ScriptValue::Number(count)};
}

}  // namespace

TEST(ThumbnailCommand, AnswersEachListedPictureWithItsThumbnail)
{
    // One scenario per entry. answers holds each expected callback's arguments in order, and
    // requests is the exact text the fake backend received, with each request ending in a newline.
    struct Case {
        const char* name;
        std::string list;         // the reply to "stitch_list"
        std::string updateReply;  // to "update_thumbnail"; empty: the fake's own
        std::vector<std::vector<ScriptValue>> answers;
        std::string requests;
    };
    // An empty list is answered once with four nulls and count 0. A refused or unparsable list is
    // answered once with count -1. A path holding a double quote and a newline gets no
    // update_thumbnail request and an empty thumbnail, yet the next picture is still requested. A
    // path with a space stays one quoted argument.
    const Case cases[] = {
        {"empty list", R"({"status":"ok","result":[]})", "",
         {{ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Number(0)}},
         "stitch_list\n"},
        {"three pictures", R"({"status":"ok","result":["/p/a.jpg","/p/b c.jpg","/p/d.jpg"]})", "",
         {Thumb("/p/a.jpg", "/p/a_thumb.jpg", false, 3), Thumb("/p/b c.jpg", "/p/b c_thumb.jpg", false, 3),
          Thumb("/p/d.jpg", "/p/d_thumb.jpg", true, 3)},
         "stitch_list\nupdate_thumbnail \"/p/a.jpg\"\nupdate_thumbnail \"/p/b c.jpg\"\nupdate_thumbnail \"/p/d.jpg\"\n"},
        {"thumbnail refused", R"({"status":"ok","result":["/p/a.jpg","/p/d.jpg"]})",
         R"({"status":"error","message":"cannot read it","thumbnail_path":"/never","size":"1x1"})",
         {Thumb("/p/a.jpg", "", false, 2), Thumb("/p/d.jpg", "", true, 2)},
         "stitch_list\nupdate_thumbnail \"/p/a.jpg\"\nupdate_thumbnail \"/p/d.jpg\"\n"},
        {"list refused", R"({"status":"error","message":"no card"})", "",
         {{ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Number(-1)}},
         "stitch_list\n"},
        {"list not JSON", "no list here", "",
         {{ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Null(), ScriptValue::Number(-1)}},
         "stitch_list\n"},
        {"quote in a path", R"({"status":"ok","result":["/p/a\".jpg\nexit","/p/d.jpg"]})", "",
         {Thumb("/p/a\".jpg\nexit", "", false, 2), Thumb("/p/d.jpg", "/p/d_thumb.jpg", true, 2)},
         "stitch_list\nupdate_thumbnail \"/p/d.jpg\"\n"},
    };
    // Each case gets a fresh fixture, so one case's replies and recorded requests never reach the
    // next.
    for (const Case& c : cases) {
        CommandsFixture shell;
        shell.SetReply("stitch_list", c.list);
        // Only the refused case overrides update_thumbnail. Its error status gives every answer an
        // empty thumbnail and size, although the reply also carries a thumbnail_path and a size.
        if (!c.updateReply.empty())
            shell.SetReply("update_thumbnail", c.updateReply);
        shell.Send("morvstitchthumbs");
        shell.Settle();
        // The case name tags each failure, since all cases run inside one test.
        EXPECT_EQ(shell.CallsOf("morvStitchThumbsCallback"), c.answers) << c.name;
        EXPECT_EQ(shell.Requests(), c.requests) << c.name;
    }
}
