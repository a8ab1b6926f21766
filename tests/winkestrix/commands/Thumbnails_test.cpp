/*
 * Tests the "morvstitchthumbs" job. The job asks the backend for "stitch_list" and then, for each
 * picture, sends "stitchthumbscanceled -1" followed by a quoted "update_thumbnail" request. It
 * replies once per picture with the item, thumbnail, size, a done flag and a count. Run scripts
 * the backend replies in that order and decodes each reply message into a ThumbnailReply. The
 * count is the list's length, or -1 when the run ends on a cancel or a failed list.
 */
#include "CommandsFixture.h"

#include "JobRoutines.h"

namespace {

using Step = ScriptedPipe::Step;

// The fields map to message arguments 0 to 4: item, thumbnail, size, done and count.
struct ThumbnailReply {
    std::string item, thumbnail, size;
    bool done;
    int count;
    bool operator==(const ThumbnailReply& other) const
    {
        return item == other.item && thumbnail == other.thumbnail && size == other.size && done == other.done &&
               count == other.count;
    }
};

std::ostream& operator<<(std::ostream& out, const ThumbnailReply& r)
{
    return out << "[" << r.item << ", " << r.thumbnail << ", " << r.size << ", " << r.done << ", " << r.count << "]";
}

// The answer to a cancel query that lets the run go on to the next picture.
const Step kNotCanceled{R"({"status":"ok","canceled":"false"})"};

// The path and size are put into the JSON without escaping, so callers pass plain text.
Step Thumb(const std::string& path, const std::string& size)
{
    return {R"({"status":"ok","thumbnail_path":")" + path + R"(","size":")" + size + "\"}"};
}

class Thumbnails : public CommandsTest {
protected:
    std::vector<ThumbnailReply> Run(std::deque<Step> steps)
    {
        Script(std::move(steps));
        // The argument is ignored; the pictures come from the backend's list.
        EXPECT_TRUE(Send("morvstitchthumbs", {"ignored"}));
        EXPECT_TRUE(SettleJobs());
        std::vector<ThumbnailReply> replies;
        for (const SentMessage& m : m_browser->Sent("morvstitchthumbs"))
            replies.push_back({m.args->GetString(0).ToString(), m.args->GetString(1).ToString(),
                               m.args->GetString(2).ToString(), m.args->GetBool(3), m.args->GetInt(4)});
        return replies;
    }
};

TEST_F(Thumbnails, AnEmptyListGivesOneFinalReply)
{
    // An empty result list still gives one reply, done and with a count of 0.
    EXPECT_EQ(Run({{R"({"status":"ok","result":[]})"}}), std::vector<ThumbnailReply>({{"", "", "", true, 0}}));
    EXPECT_EQ(Lines(), std::vector<std::string>({"stitch_list"}));
}

TEST_F(Thumbnails, EachPictureGetsOneReplyAndTheLastIsDone)
{
    // The second picture's thumbnail request gets an error status.
    const auto replies = Run({{R"({"status":"ok","result":["/s/1.jpg","/s/2.jpg","/s/3.jpg"]})"},
                              kNotCanceled, Thumb("/t/1.jpg", "10x10"),
                              kNotCanceled, {R"({"status":"error"})"},
                              kNotCanceled, Thumb("/t/3.jpg", "30x30")});
    // A failed request leaves the thumbnail empty and the size of the one before.
    EXPECT_EQ(replies, std::vector<ThumbnailReply>({{"/s/1.jpg", "/t/1.jpg", "10x10", false, 3},
                                                    {"/s/2.jpg", "", "10x10", false, 3},
                                                    {"/s/3.jpg", "/t/3.jpg", "30x30", true, 3}}));
    EXPECT_EQ(Lines(), std::vector<std::string>({"stitch_list", "stitchthumbscanceled -1", "update_thumbnail \"/s/1.jpg\"",
                                                 "stitchthumbscanceled -1", "update_thumbnail \"/s/2.jpg\"",
                                                 "stitchthumbscanceled -1", "update_thumbnail \"/s/3.jpg\""}));
}

TEST_F(Thumbnails, ACancelOrAnUnanswerableCancelQueryEndsTheRunWithCountMinusOne)
{
    const std::string list = R"({"status":"ok","result":["/s/1.jpg","/s/2.jpg"]})";
    // "true", a missing field, an error status and a failed pipe step are each treated as a
    // cancel. The final reply repeats the last item's values with done set and a count of -1.
    for (const Step& cancel : {Step{R"({"status":"ok","canceled":"true"})"}, Step{R"({"status":"ok"})"},
                               Step{R"({"status":"error","canceled":"false"})"}, Step{"", false, true}}) {
        SCOPED_TRACE(cancel.reply);
        m_browser = new RecordingBrowser;
        EXPECT_EQ(Run({{list}, kNotCanceled, Thumb("/t/1.jpg", "10x10"), cancel}),
                  std::vector<ThumbnailReply>({{"/s/1.jpg", "/t/1.jpg", "10x10", false, 2},
                                               {"/s/1.jpg", "/t/1.jpg", "10x10", true, -1}}));
    }
}

TEST_F(Thumbnails, APathThatCouldEndItsQuotesCountsAsAFailedThumbnail)
{
    // The cancel query is still made, but Lines() shows that no "update_thumbnail" request was
    // sent for the quoted path; the reply is done with a count of 1.
    const auto replies = Run({{R"({"status":"ok","result":["/s/a\"b.jpg"]})"}, kNotCanceled});
    EXPECT_EQ(replies, std::vector<ThumbnailReply>({{"/s/a\"b.jpg", "", "", true, 1}}));
    EXPECT_EQ(Lines(), std::vector<std::string>({"stitch_list", "stitchthumbscanceled -1"}));
}

TEST_F(Thumbnails, AFailedListEndsTheRunWithOneReplyOfCountMinusOne)
{
    for (const Step& list : {Step{R"({"status":"error","message":"no folder"})"}, Step{"", false, true}}) {
        SCOPED_TRACE(list.reply);
        m_browser = new RecordingBrowser;
        EXPECT_EQ(Run({list}), std::vector<ThumbnailReply>({{"", "", "", true, -1}}));
        // Even a failed list sends exactly one cleanup request and leaves no job running.
        EXPECT_EQ(m_browser->Sent("reflect_threadclean").size(), 1u);
        EXPECT_EQ(Delegate().JobCount(), 0u);
    }
}

}  // namespace
