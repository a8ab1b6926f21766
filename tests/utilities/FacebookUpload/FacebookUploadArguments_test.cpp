#include "FacebookUploadArguments.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FacebookUploadArguments, TakesPicturesNavigationsAndSettings)
{
    const char* argv[] = {"FacebookUpload", "--navigations", "nav.jsonl", "--set", "facebookAppId=1",
                          "a.jpg", "/abs/b.PNG", "--", "-odd.png"};
    FacebookUploadRequest request;
    std::string error;
    ASSERT_TRUE(ParseFacebookUploadArguments(9, argv, request, error)) << error;
    EXPECT_EQ(request.navigations, "nav.jsonl");
    EXPECT_EQ(request.settings.Find("facebookAppId"), "1");
    const std::string here = std::filesystem::current_path().string();
    EXPECT_EQ(request.pictures, (std::vector<std::string>{here + "/a.jpg", "/abs/b.PNG", here + "/-odd.png"}));
}

TEST(FacebookUploadArguments, RefusesBadUsage)
{
    struct Case {
        std::vector<const char*> args;
        const char* error;
    };
    const Case cases[] = {
        {{}, "no pictures given"},
        {{"--set", "facebookAppId=1"}, "no pictures given"},
        {{"a.gif"}, "a.gif is not a JPEG or PNG picture"},
        {{"a.Jpg"}, "a.Jpg is not a JPEG or PNG picture"},
        {{"jpg"}, "jpg is not a JPEG or PNG picture"},
        {{"a.jpg", "--navigations"}, "--navigations needs a file"},
        {{"a.jpg", "--set"}, "--set needs NAME=VALUE"},
        {{"a.jpg", "--set", "novalue"}, ""},
        {{"a.jpg", "--set", "facebookGrapBase=http://127.0.0.1:1"}, "unknown setting \"facebookGrapBase\""},
        {{"--verbose", "a.jpg"}, "unknown option --verbose"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"FacebookUpload"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        FacebookUploadRequest request;
        std::string error;
        EXPECT_FALSE(ParseFacebookUploadArguments(static_cast<int>(argv.size()), argv.data(), request, error))
            << (c.args.empty() ? "" : c.args.back());
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_FALSE(error.empty());
    }
}

TEST(FacebookUploadArguments, UsageNamesTheCardsScanFolderWhenThereIsOne)
{
    EXPECT_EQ(FacebookUploadUsage("").find("scanner card"), std::string::npos);
    EXPECT_NE(FacebookUploadUsage("/media/ann/CARD/DCIM/100_SCAN").find("/media/ann/CARD/DCIM/100_SCAN"),
              std::string::npos);
}

}  // namespace
