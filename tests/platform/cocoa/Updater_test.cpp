/*
 * Tests the cocoa update check from the bottom up: version comparison and appcast parsing first,
 * then an Updater driven by a fetcher that returns a fixed body or error, then the curl-based
 * fetcher against a closed port and a recording HTTP server. The Updater fetches on
 * BackgroundThreads and reports to its delegate through the MainLoop. Each test therefore runs the
 * loop with RunUntil or RunPending before it reads what the delegate heard. It also waits for the
 * threads to go idle before its locals are destroyed. Cancel is shown to end a pending fetch and
 * to make every later check fail without a request.
 */
#include "AppcastFeed.h"
#include "FeedFetcher.h"
#include "Log.h"
#include "RecordingHttpServer.h"
#include "Updater.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

using namespace std::chrono_literals;
using namespace cocoa;

// Each pair is checked both ways, so the expected sign must flip: 1.10 against 1.9 gives 1, and
// 1.9 against 1.10 must give -1. Components compare as numbers (1.10 > 1.9, 1.02 == 1.2). Missing
// components count as zero (1.2 == 1.2.0, "" == 0). Trailing non-digits in a component are ignored
// (1.2b == 1.2, 1.2"3 == 1.2). A component above the 64-bit range, such as 99999999999999999999,
// still compares.
TEST(AppcastFeed, VersionsCompareNumberByNumber)
{
    // order is the expected sign of CompareVersions(a, b): -1, 0 or 1.
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        {"1.10", "1.9", 1},       {"1.2", "1.2.0", 0},   {"2.0", "10.0", -1},
        {"1.2.3", "1.2.3", 0},    {"1.02", "1.2", 0},    {"1.2b", "1.2", 0},
        {"", "0", 0},             {"99999999999999999999.1", "99999999999999999999.0", 1},
        {"1.2\"3", "1.2", 0},     {"0.9", "1", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.order) << c.b << " vs " << c.a;
    }
}

// ParseAppcastFeed keeps only entries whose version is a non-empty string. An entry with no
// version, a numeric or empty version, or a bare number is skipped rather than failing the feed,
// so 2 of the 6 entries remain. NewestItem compares versions, not text, so "1.10" wins over "1.9",
// and it returns nullptr for an empty list.
TEST(AppcastFeed, ReadsItemsWithAVersionAndFindsTheNewest)
{
    std::vector<AppcastItem> items;
    std::string error;
    ASSERT_TRUE(ParseAppcastFeed(R"({"items": [
        {"version": "1.9", "url": "https://x/a", "title": "A"},
        {"version": "1.10"},
        {"url": "no version"}, {"version": 3}, {"version": ""}, 7]})",
                                 items, error))
        << error;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].url, "https://x/a");
    EXPECT_EQ(items[0].title, "A");
    EXPECT_EQ(NewestItem(items)->version, "1.10");
    EXPECT_EQ(NewestItem({}), nullptr);

    // A feed nested deeper than the reader follows is refused, not thrown out of.
    const std::string deep = "{\"items\": " + std::string(5000, '[') + std::string(5000, ']') + "}";
    // Empty text, a top-level array, items that is not an array, no items at all, truncated JSON
    // and 5000-deep nesting must each make the parser return false. The first 40 characters label
    // any failure.
    for (const std::string& bad : {std::string(""), std::string("[]"), std::string("{\"items\": {}}"), std::string("{}"),
                                   std::string("{\"items\": ["), deep}) {
        std::vector<AppcastItem> none;
        EXPECT_FALSE(ParseAppcastFeed(bad, none, error)) << bad.substr(0, 40);
    }
}

namespace {

// Answers Fetch with body when ok is true and with failure otherwise, and remembers the last URL
// it was asked for. Its Cancel does nothing, so only CurlFeedFetcher is used to test cancellation.
class ScriptedFetcher final : public FeedFetcher {
public:
    bool ok = true;
    std::string body;
    std::string failure = "connection refused";
    // Stays empty until Fetch is called; the no-feed-address test relies on this to show that
    // nothing was fetched.
    std::string asked;
    bool Fetch(const std::string& url, std::string& out, std::string& error) override
    {
        asked = url;
        if (!ok) {
            error = failure;
            return false;
        }
        out = body;
        return true;
    }
    void Cancel() override {}
};

// Turns each delegate callback into a short string such as "found 2.10.1", "none" or "failed:
// <error>", and notes whether every callback ran on the main loop's thread.
class RecordingDelegate final : public UpdaterDelegate {
public:
    explicit RecordingDelegate(MainLoop& loop) : m_loop(loop) {}
    void UpdaterDidFindValidUpdate(const AppcastItem& item) override { Hear("found " + item.version); }
    void UpdaterDidNotFindUpdate() override { Hear("none"); }
    void UpdaterDidAbortWithError(const std::string& error) override { Hear("failed: " + error); }
    std::vector<std::string> heard;
    bool onMain = true;

private:
    void Hear(const std::string& what)
    {
        // The && latches: one callback off the main thread leaves onMain false for good, even if
        // later ones are on it.
        onMain = onMain && m_loop.IsMainThread();
        heard.push_back(what);
    }
    MainLoop& m_loop;
};

}  // namespace

// Each case builds a fresh loop, threads, fetcher and updater with current version 2.3.1. For
// "newer", NewestItem picks 2.10.1 over 2.4.0, and 2.10.1 > 2.3.1 gives "found 2.10.1". An equal
// or older newest version, or no items, gives "none", so only a strictly newer version counts.
// Fetch and parse failures reach the delegate as "failed: <error>" and are logged as "update
// check: cannot read the feed <url>: <error>".
TEST(Updater, TellsItsDelegateOnTheMainThreadWhatTheFeedHolds)
{
    struct Case {
        const char* what;
        bool fetched;
        const char* feed;
        const char* heard;
        const char* logged;
    };
    const Case cases[] = {
        {"newer", true, R"({"items":[{"version":"2.4.0"},{"version":"2.10.1"}]})", "found 2.10.1", nullptr},
        {"same", true, R"({"items":[{"version":"2.3.1"}]})", "none", nullptr},
        {"older", true, R"({"items":[{"version":"2.2.9"}]})", "none", nullptr},
        {"empty", true, R"({"items":[]})", "none", nullptr},
        {"unreadable", false, "", "failed: connection refused",
         "update check: cannot read the feed http://feed: connection refused"},
        {"not a feed", true, "<rss/>", "failed: the feed is not a JSON object",
         "update check: cannot read the feed http://feed: the feed is not a JSON object"},
    };
    for (const Case& c : cases) {
        ScopedLogRecorder log;
        MainLoop loop;
        BackgroundThreads threads([&] { loop.Wake(); });
        RecordingUi ui;
        ScriptedFetcher fetcher;
        fetcher.ok = c.fetched;
        fetcher.body = c.feed;
        Updater updater(loop, threads, ui, fetcher, "http://feed", "2.3.1");
        RecordingDelegate delegate(loop);
        updater.SetDelegate(&delegate);
        updater.CheckForUpdateInformation();
        // The fetch runs on a background thread, so the result can only be seen by pumping the
        // main loop until the delegate has heard something or 30 seconds pass.
        EXPECT_TRUE(loop.RunUntil([&] { return !delegate.heard.empty(); }, 30s)) << c.what;
        // Exactly one callback per check, never both a result and a failure.
        EXPECT_EQ(delegate.heard, std::vector<std::string>{c.heard}) << c.what;
        EXPECT_TRUE(delegate.onMain) << c.what;
        EXPECT_EQ(fetcher.asked, "http://feed");
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged)) << c.what;
        }
        // CheckForUpdateInformation reports only to the delegate and adds nothing to the UI,
        // unlike the background check below.
        EXPECT_TRUE(ui.Items().empty()) << c.what;
        // The worker must finish before this iteration's loop, fetcher and delegate go out of
        // scope.
        EXPECT_TRUE(threads.WaitUntilIdle(30s));
    }
}

// CheckForUpdatesInBackground reports through the UI as an "update" item carrying found, version
// and current, and calls no delegate method.
TEST(Updater, BackgroundCheckOnlyShowsWhatItFound)
{
    MainLoop loop;
    // No wake hook is given here, so the test waits for the threads to go idle and then drains the
    // loop with RunPending.
    BackgroundThreads threads;
    RecordingUi ui;
    ScriptedFetcher fetcher;
    fetcher.body = R"({"items":[{"version":"3.0","url":"https://x/Morvel-3.0.zip","title":"Three"}]})";
    Updater updater(loop, threads, ui, fetcher, "http://feed", "2.3.1");
    RecordingDelegate delegate(loop);
    updater.SetDelegate(&delegate);
    updater.CheckForUpdatesInBackground();
    ASSERT_TRUE(threads.WaitUntilIdle(30s));
    // Runs whatever work is queued on the main loop before the UI is read.
    loop.RunPending();
    const auto shown = ui.OfKind("update");
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0]["found"].asBool());
    EXPECT_EQ(shown[0]["version"].asString(), "3.0");
    EXPECT_EQ(shown[0]["current"].asString(), "2.3.1");
    EXPECT_TRUE(delegate.heard.empty());

    // A second background check with a failing fetcher adds a second "update" item with found
    // false and the fetcher's error text, while the first item stays.
    fetcher.ok = false;
    updater.CheckForUpdatesInBackground();
    ASSERT_TRUE(threads.WaitUntilIdle(30s));
    ASSERT_EQ(ui.OfKind("update").size(), 2u);
    EXPECT_FALSE(ui.OfKind("update")[1]["found"].asBool());
    EXPECT_EQ(ui.OfKind("update")[1]["error"].asString(), "connection refused");
}

// With an empty feed address, FindUpdate fails on the spot with "no feed address", logs it, and
// never calls the fetcher.
TEST(Updater, NoFeedAddressFindsNothing)
{
    ScopedLogRecorder log;
    MainLoop loop;
    BackgroundThreads threads;
    RecordingUi ui;
    ScriptedFetcher fetcher;
    Updater updater(loop, threads, ui, fetcher, "", "1.0");
    AppcastItem item;
    std::string error;
    EXPECT_EQ(updater.FindUpdate(item, error), UpdateCheck::Failed);
    EXPECT_EQ(error, "no feed address");
    EXPECT_TRUE(fetcher.asked.empty());
    EXPECT_TRUE(log.Contains("update check: no feed address"));
}

TEST(CurlFeedFetcher, RefusesOtherSchemesAndReportsAClosedPort)
{
    // A port that was free a moment ago: nothing listens there.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    // sin_port stays zero, so bind picks a free port, which getsockname then reads back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // The socket never listened, and once it is closed nothing accepts connections on that port.
    close(probe);
    const std::string closed = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/feed";

    CurlFeedFetcher fetcher;
    for (const std::string& url : {std::string("file:///etc/hostname"), std::string("ftp://127.0.0.1/feed"), closed}) {
        std::string body = "untouched";
        std::string error;
        EXPECT_FALSE(fetcher.Fetch(url, body, error)) << url;
        EXPECT_FALSE(error.empty()) << url;
        EXPECT_EQ(body, "untouched") << url;
    }
}

// A feed that never ends is cut off at the cap, not read on for ever.
TEST(CurlFeedFetcher, AFeedPastTheCapFailsNamingItsAddress)
{
    // The server is set to send an endless body. The fetcher must stop at 1048576 bytes (1 MiB),
    // put the URL in the error, and leave body unchanged instead of handing back a partial read.
    CRecordingHttpServer server(R"({"default":{"endless":"<item>"}})");
    CurlFeedFetcher fetcher;
    const std::string url = server.BaseAddress() + "/feed";
    std::string body = "untouched";
    std::string error;
    EXPECT_FALSE(fetcher.Fetch(url, body, error));
    EXPECT_EQ(error, "the answer to " + url + " is larger than 1048576 bytes");
    EXPECT_EQ(body, "untouched");
}

// Closing the program must not wait for a feed that never answers.
TEST(Updater, CancelEndsACheckThatWaitsOnASilentFeed)
{
    // "hold" keeps the request open without an answer, so the check stays blocked inside the fetch
    // until something ends it.
    CRecordingHttpServer server(R"({"default":{"hold":true}})");
    MainLoop loop;
    BackgroundThreads threads([&] { loop.Wake(); });
    RecordingUi ui;
    CurlFeedFetcher fetcher;
    Updater updater(loop, threads, ui, fetcher, server.BaseAddress() + "/feed", "1.0");
    RecordingDelegate delegate(loop);
    updater.SetDelegate(&delegate);
    updater.CheckForUpdateInformation();
    // Waits until the request has reached the server, then gives it 200 ms to show that no answer
    // has come back yet.
    ASSERT_TRUE(server.WaitForRequests(1));
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(delegate.heard.empty()) << "the server holds its answer";

    // Time is measured from Cancel. The failure must reach the delegate in under a quarter of
    // kTimeoutSeconds, which shows that Cancel interrupts the transfer instead of letting it time
    // out.
    const auto canceled = std::chrono::steady_clock::now();
    updater.Cancel();
    ASSERT_TRUE(loop.RunUntil([&] { return !delegate.heard.empty(); }, 30s));
    // Well before the transfer's own limit.
    EXPECT_LT(std::chrono::steady_clock::now() - canceled,
              std::chrono::seconds(CurlFeedFetcher::kTimeoutSeconds / 4));
    // A canceled fetch reports FeedFetcher::kCanceled as its error.
    EXPECT_EQ(delegate.heard, std::vector<std::string>{std::string("failed: ") + FeedFetcher::kCanceled});

    // A check after the cancel fails at once, without asking the server.
    delegate.heard.clear();
    // The cancel stays in force: the next check fails with the same error, and the server still
    // counts one request.
    updater.CheckForUpdateInformation();
    ASSERT_TRUE(loop.RunUntil([&] { return !delegate.heard.empty(); }, 30s));
    EXPECT_EQ(delegate.heard, std::vector<std::string>{std::string("failed: ") + FeedFetcher::kCanceled});
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(threads.WaitUntilIdle(30s));
}
