#pragma once
// The ways an upload of several pictures goes wrong, for the tests of every uploader:
// the server's answers to the posts in turn, which pictures are not on disk, and
// which of them the final answer must name as failed.

#include <string>
#include <vector>

struct UploadFailureCase {
    const char* name;
    std::string plan;           // the recording server's plan, posts to /me/photos
    std::vector<bool> missing;  // per picture: not on disk
    std::vector<int> failed;    // the pictures named as failed, in order
};

inline const std::vector<UploadFailureCase>& UploadFailureCases()
{
    static const std::vector<UploadFailureCase> cases = {
        {"all taken", R"({"routes":{"/me/photos":[{"status":200}]}})", {false, false}, {}},
        {"missing picture", R"({"routes":{"/me/photos":[{"status":200}]}})", {true}, {0}},
        {"server error", R"({"routes":{"/me/photos":[{"status":500},{"status":200}]}})", {false, false}, {0}},
        {"not found", R"({"routes":{"/me/photos":[{"status":200},{"status":404}]}})", {false, false}, {1}},
        {"dropped and missing", R"({"routes":{"/me/photos":[{"drop":true},{"status":201}]}})", {false, true, false},
         {0, 1}},
    };
    return cases;
}
