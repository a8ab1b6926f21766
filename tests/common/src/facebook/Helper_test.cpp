/*
 * Checks two parts of Helper. getJsonName is a plain text scan for the first member named name, in
 * any letter case. getMeURL asks the graph base's /me, here a recording HTTP server, for the
 * profile of an access token. A failure must give no value, an error text that never holds the
 * token, and one log line equal to that text.
 */
#include "Helper.h"

#include "RecordingHttpServer.h"

#include <gtest/gtest.h>

namespace {

using namespace facebook;

TEST(Helper, FindsTheFirstNameMemberInAnyLetterCase)
{
    struct Case {
        const char* text;
        std::optional<std::string> name;
    };
    // The key must be name as a whole, so first_name does not match, and the first match in the
    // text wins whatever the letter case of the other.
    const Case cases[] = {
        {R"({"id":"4","name":"Ann Smith","first_name":"Ann"})", "Ann Smith"},
        {R"({"NAME" : "Bo"})", "Bo"},
        {R"({"Name":"Cy","name":"Di"})", "Cy"},
        {R"({"first_name":"Ed"})", std::nullopt},
        {R"({"name":"unterminated)", std::nullopt},
        {R"({"name":)", std::nullopt},
        {R"({"name":"Al \"B\""})", "Al \\"},  // escaped quotes are not understood
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Helper::getJsonName(c.text), c.name) << c.text;
}

TEST(Helper, AsksTheGraphForTheProfileOfTheToken)
{
    // The server script answers /me once, with status 200 and the JSON body.
    CRecordingHttpServer server(R"({"routes":{"/me":[{"status":200,"body":"{\"name\":\"Ann\"}"}]}})");
    FacebookEndpoints endpoints;
    endpoints.graphBase = server.BaseAddress();
    std::string error;
    const std::optional<std::string> profile = Helper::getMeURL("EAAB12", &error, endpoints, {}, {});
    ASSERT_TRUE(profile.has_value()) << error;
    EXPECT_EQ(*profile, "{\"name\":\"Ann\"}");
    const std::vector<RecordedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/me?access_token=EAAB12");
}

TEST(Helper, AFailedProfileRequestGivesNothingAndHidesTheToken)
{
    // The first request gets a 500 and the second has its connection dropped, one per round of the
    // loop.
    CRecordingHttpServer server(R"({"routes":{"/me":[{"status":500,"body":"{\"name\":\"not this\"}"},{"drop":true}]}})");
    FacebookEndpoints endpoints;
    endpoints.graphBase = server.BaseAddress();
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::string error;
        std::vector<std::string> logged;
        EXPECT_FALSE(Helper::getMeURL("EAAB12", &error, endpoints, {}, [&](const std::string& l) { logged.push_back(l); }));
        EXPECT_FALSE(error.empty());
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0], error);
        EXPECT_EQ(error.find("EAAB12"), std::string::npos) << error;
    }
    // A token pasted by mistake is not sent.
    std::string tooLong;
    // 5 * 1024 * 1024 is 5242880 characters; the token is refused before any request, as the count
    // of 2 below shows.
    EXPECT_FALSE(Helper::getMeURL(std::string(5 * 1024 * 1024, 'E'), &tooLong, endpoints, {}, {}));
    EXPECT_EQ(tooLong, "the access token is too long (5242880 characters)");
    EXPECT_EQ(server.Requests().size(), 2u);
    // Nobody listening: the connection is refused.
    endpoints.graphBase = "http://127.0.0.1:1";
    std::string error;
    EXPECT_FALSE(Helper::getMeURL("EAAB12", &error, endpoints, {}, {}));
    EXPECT_FALSE(error.empty());
}

}  // namespace
