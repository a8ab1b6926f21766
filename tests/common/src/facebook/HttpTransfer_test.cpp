/*
 * Tests for CHttpTransfer, run against a local CRecordingHttpServer and a CTestMainLoop: each test
 * builds a request with Post, constructs a transfer (construction alone starts the exchange), and
 * runs the loop until the EventLog listener has seen an end. The checks cover the order and
 * content of listener calls, what the server recorded, and a failure report for each broken
 * exchange. They also cover the response-size cap, which HttpFetch and CHttpTransfer must enforce
 * with the same error, and the behaviour after a cancel or a stall.
 */
#include "HttpTransfer.h"

#include "RecordingHttpServer.h"
#include "TestMainLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace facebook;

// Records the listener calls as words.
class EventLog : public IHttpTransferListener {
public:
    // Progress calls may repeat a byte count, so only a value that differs from the last kept one
    // is stored. For example, calls with 0, 0, 16384 store 0, 16384. This lets the tests check
    // that the counts rise and end at the body size.
    void TransferSentBodyData(uint64_t written, uint64_t expected) override
    {
        if (sent.empty() || sent.back() != written)
            sent.push_back(written);
        this->expected = expected;
        Add("sent");
    }
    void TransferReceivedResponse(long status) override { Add("response " + std::to_string(status)); }
    void TransferReceivedData(const std::string& data) override { Add("data " + data); }
    void TransferFinished() override { Add("finished"); }
    void TransferFailed(const std::string& error) override
    {
        this->error = error;
        Add("failed");
    }
    // Used as the RunUntil condition: the exchange is over once the last event is "finished" or
    // "failed", never in the middle of a run of progress.
    bool Ended() const { return !events.empty() && (events.back() == "finished" || events.back() == "failed"); }

    std::vector<std::string> events;  // consecutive "sent" folded into one
    std::vector<uint64_t> sent;
    uint64_t expected = 0;
    std::string error;

private:
    // Folds any run of progress calls into one "sent". A whole exchange then compares equal to a
    // fixed list, however many progress calls the upload made.
    void Add(const std::string& event)
    {
        if (event != "sent" || events.empty() || events.back() != "sent")
            events.push_back(event);
    }
};

// Builds a POST carrying a multipart content type with boundary B and a fixed user agent, so the
// server's record can be checked header by header.
HttpRequest Post(const std::string& url, std::string body)
{
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {"Content-type: multipart/form-data; boundary=B"};
    request.body = std::move(body);
    request.userAgent = "morveltest";
    return request;
}

TEST(HttpTransfer, DeliversProgressResponseDataAndEndOnTheMainLoopInOrder)
{
    // The route /up answers once with status 201 and body "done".
    CRecordingHttpServer server(R"({"routes":{"/up":[{"status":201,"body":"done"}]}})");
    CTestMainLoop loop;
    EventLog log;
    const std::string body(300000, 'x');
    CHttpTransfer transfer(Post(server.BaseAddress() + "/up", body), {}, log, loop);
    // Fails the test if 20 real seconds pass before the transfer ends.
    ASSERT_TRUE(loop.RunUntil([&] { return log.Ended(); }));

    // Exactly one "sent", thanks to the folding, and it must come before the response, the data
    // and the end.
    const std::vector<std::string> expected = {"sent", "response 201", "data done", "finished"};
    EXPECT_EQ(log.events, expected);
    EXPECT_EQ(log.expected, body.size());
    EXPECT_EQ(log.sent.back(), body.size());
    // The progress counts rise and stop at the full 300000 bytes, which is also the expected total
    // reported.
    EXPECT_TRUE(std::is_sorted(log.sent.begin(), log.sent.end()));

    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, body);
    EXPECT_EQ(requests[0].Header("Content-type"), "multipart/form-data; boundary=B");
    EXPECT_EQ(requests[0].Header("User-Agent"), "morveltest");
    EXPECT_FALSE(requests[0].HasHeader("Expect"));
}

TEST(HttpTransfer, ReportsAFailureForEveryWayTheExchangeCanBreak)
{
    // /drop closes without answering; /half cuts the connection after 10 bytes.
    CRecordingHttpServer server(R"({"routes":{"/drop":[{"drop":true}],"/half":[{"dropAfterBytes":10}]}})");
    // A TLS server whose certificate the default settings are not given, unlike the settings in
    // TrustsAServerWhoseCertificateItIsGiven.
    CRecordingHttpServer tlsServer("{}", true);
    struct Case {
        std::string url;
        HttpSettings settings;
    };
    HttpSettings quick;
    quick.connectTimeoutSeconds = 5;
    // Five breakages: a dropped connection, a cut answer, a refused port, an unknown certificate
    // and a non-HTTP scheme. Each must end in "failed" with a non-empty error.
    const Case cases[] = {
        {server.BaseAddress() + "/drop", quick},
        {server.BaseAddress() + "/half", quick},
        {"http://127.0.0.1:1/refused", quick},
        {tlsServer.BaseAddress() + "/unknown-certificate", quick},
        {"ftp://127.0.0.1/not-a-web-address", quick},
    };
    for (const Case& c : cases) {
        // A fresh loop and log for each case keep one case's events out of the next.
        CTestMainLoop loop;
        EventLog log;
        CHttpTransfer transfer(Post(c.url, std::string(200000, 'y')), c.settings, log, loop);
        ASSERT_TRUE(loop.RunUntil([&] { return log.Ended(); })) << c.url;
        EXPECT_EQ(log.events.back(), "failed") << c.url;
        EXPECT_FALSE(log.error.empty()) << c.url;
    }
    // The unknown certificate was refused before anything was sent.
    EXPECT_TRUE(tlsServer.Requests().empty());
}

// Every answer is read up to the cap: one that goes over, or never ends, fails the
// request with an error naming its address, secrets hidden.
TEST(HttpTransfer, AnAnswerOverTheCapFailsTheRequestNamingIt)
{
    // /fits answers exactly 10 bytes, /over answers 11, and /endless keeps sending the same JSON
    // without end.
    CRecordingHttpServer server(R"({"routes":{"/fits":[{"body":"0123456789"}],"/over":[{"body":"0123456789a"}],)"
                                R"("/endless":[{"endless":"{\"name\":\"x\"}"}]}})");
    HttpSettings settings;
    // With a cap of 10, the 10-byte answer is read whole and the 11-byte one fails.
    settings.maxResponseBytes = 10;
    // The third case checks that the access_token value is hidden as *** in the error's address,
    // while the rest of the address stays readable.
    const struct {
        std::string path;
        std::string body;   // what is read when it fits
        std::string named;  // how the error names a request that fails
    } cases[] = {
        {"/fits", "0123456789", ""},
        {"/over", "", "/over"},
        {"/endless?access_token=SECRET", "", "/endless?access_token=***"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string url = server.BaseAddress() + c.path;
        // Empty for a case that fits. Otherwise it is, for example, "the answer to <base>/over is
        // larger than 10 bytes".
        const std::string error =
            c.named.empty() ? "" : "the answer to " + server.BaseAddress() + c.named + " is larger than 10 bytes";
        HttpRequest get;
        get.url = url;
        // The blocking HttpFetch and the loop-driven CHttpTransfer below must agree on the same
        // URL, both in the body read and in the error text.
        const HttpResult fetched = HttpFetch(get, settings);
        EXPECT_EQ(fetched.completed, !c.body.empty());
        EXPECT_EQ(fetched.body, c.body);
        EXPECT_EQ(fetched.error, error);

        CTestMainLoop loop;
        EventLog log;
        // The routes are keyed only by path, so a POST to the same address gets the same answer as
        // the GET.
        CHttpTransfer transfer(Post(url, "abc"), settings, log, loop);
        ASSERT_TRUE(loop.RunUntil([&] { return log.Ended(); }));
        EXPECT_EQ(log.events.back(), c.body.empty() ? "failed" : "finished");
        EXPECT_EQ(log.error, error);
    }
}

TEST(HttpTransfer, TrustsAServerWhoseCertificateItIsGiven)
{
    CRecordingHttpServer server("{}", true);
    HttpSettings settings;
    // Giving the server's own certificate file as caFile turns the refused TLS case into a
    // completed exchange.
    settings.caFile = CRecordingHttpServer::CertificateFile();
    CTestMainLoop loop;
    EventLog log;
    CHttpTransfer transfer(Post(server.BaseAddress() + "/me/photos", "abc"), settings, log, loop);
    ASSERT_TRUE(loop.RunUntil([&] { return log.Ended(); }));
    EXPECT_EQ(log.events.back(), "finished") << log.error;
    ASSERT_EQ(server.Requests().size(), 1u);
    EXPECT_EQ(server.Requests()[0].body, "abc");
}

TEST(HttpTransfer, NothingReachesTheListenerAfterACancel)
{
    // /hold takes the request but never answers.
    CRecordingHttpServer server(R"({"routes":{"/hold":[{"hold":true}]}})");
    CTestMainLoop loop;
    EventLog log;
    auto transfer = std::make_unique<CHttpTransfer>(Post(server.BaseAddress() + "/hold", "abc"), HttpSettings{}, log, loop);
    // Waits until the server holds the request, so the cancel falls in the middle of the exchange.
    ASSERT_TRUE(server.WaitForRequests(1));
    transfer->Cancel();
    // The count is taken right after Cancel. Drain then runs anything already posted, and the
    // count must not grow, so nothing queued before the cancel reaches the listener.
    const size_t seen = log.events.size();
    loop.Drain();
    // The thread ends at once although the server never answers.
    const auto started = std::chrono::steady_clock::now();
    // Destroying the transfer must end its thread well within 5 seconds, even though the held
    // request never gets an answer.
    transfer.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
    loop.Drain();
    EXPECT_EQ(log.events.size(), seen);
    EXPECT_FALSE(log.Ended());
}

TEST(HttpTransfer, AStallEndsTheTransfer)
{
    CRecordingHttpServer server(R"({"routes":{"/hold":[{"hold":true}]}})");
    CTestMainLoop loop;
    EventLog log;
    HttpSettings settings;
    // With a held request and stallSeconds of 1, one second without progress must fail the
    // transfer.
    settings.stallSeconds = 1;
    CHttpTransfer transfer(Post(server.BaseAddress() + "/hold", "abc"), settings, log, loop);
    ASSERT_TRUE(loop.RunUntil([&] { return log.Ended(); }));
    EXPECT_EQ(log.events.back(), "failed");
}

}  // namespace
