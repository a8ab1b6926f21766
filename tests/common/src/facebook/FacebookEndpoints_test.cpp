/*
 * Checks how FacebookEndpoints builds its login dialog, login page, logout, photo upload and
 * profile addresses from a web, mobile and graph base, an app id and a scope, and how settings
 * replace those parts. The two programs share every address and differ only in app id and scope.
 * HttpSettings is filled the same way from named settings, and values out of range are refused.
 */
#include "FacebookEndpoints.h"
#include "HttpExchange.h"

#include <gtest/gtest.h>

namespace {

using namespace facebook;

TEST(FacebookEndpoints, BuildsTheAddressesOfBothPrograms)
{
    FacebookEndpoints mainProgram;
    EXPECT_EQ(mainProgram.LoginDialogAddress(),
              std::string("https://www.facebook.com/dialog/oauth?response_type=token&display=popup&scope=publish_actions"
                          "&client_id=") + kMainProgramsAppId +
                  "&redirect_uri=https://www.facebook.com/connect/login_success.html");
    EXPECT_EQ(mainProgram.LoginPageAddress(), "https://www.facebook.com/login.php");
    // The logout address lives on the mobile base, takes the token as given, and sends the browser
    // on to the login page of the web base.
    EXPECT_EQ(mainProgram.LogoutAddress("T1"),
              "https://m.facebook.com/logout.php?confirm=1&access_token=T1&next=https://www.facebook.com/login.php");
    EXPECT_EQ(mainProgram.PhotoUploadAddress(), "https://graph.facebook.com/me/photos");
    EXPECT_EQ(mainProgram.ProfileAddress("T1"), "https://graph.facebook.com/me?access_token=T1");

    FacebookEndpoints utility;
    utility.appId = kUploadUtilityAppId;
    utility.scope = kUploadUtilityScope;
    EXPECT_EQ(utility.LoginDialogAddress(),
              std::string("https://www.facebook.com/dialog/oauth?response_type=token&display=popup"
                          "&scope=user_about_me,publish_stream&client_id=") + kUploadUtilityAppId +
                  "&redirect_uri=https://www.facebook.com/connect/login_success.html");
    // Both ids are 15 characters long and must differ.
    EXPECT_NE(std::string(kMainProgramsAppId), kUploadUtilityAppId);
    EXPECT_EQ(std::string(kMainProgramsAppId).size(), 15u);
    EXPECT_EQ(std::string(kUploadUtilityAppId).size(), 15u);
}

TEST(FacebookEndpoints, TakesTheAddressesAndIdFromSettings)
{
    FacebookEndpoints endpoints;
    // Trailing slashes on a base are dropped before paths are joined, so the web base with one
    // slash and the graph base with two both give a single slash; the mobile base shows that a
    // base without one works too.
    EXPECT_TRUE(ApplyFacebookSetting(endpoints, "facebookWebBase", "http://127.0.0.1:8001/"));
    EXPECT_TRUE(ApplyFacebookSetting(endpoints, "facebookMobileBase", "http://127.0.0.1:8002"));
    EXPECT_TRUE(ApplyFacebookSetting(endpoints, "facebookGraphBase", "http://127.0.0.1:8003//"));
    EXPECT_TRUE(ApplyFacebookSetting(endpoints, "facebookAppId", "123"));
    // Names other than the four above are refused.
    EXPECT_FALSE(ApplyFacebookSetting(endpoints, "facebookHost", "x"));
    EXPECT_EQ(endpoints.LoginPageAddress(), "http://127.0.0.1:8001/login.php");
    EXPECT_EQ(endpoints.LogoutAddress("T"), "http://127.0.0.1:8002/logout.php?confirm=1&access_token=T&next=http://127.0.0.1:8001/login.php");
    EXPECT_EQ(endpoints.PhotoUploadAddress(), "http://127.0.0.1:8003/me/photos");
    // Searching with an & on both sides makes sure 123 is the whole client_id value.
    EXPECT_NE(endpoints.LoginDialogAddress().find("&client_id=123&"), std::string::npos);
}

}  // namespace

namespace {

TEST(HttpSettings, TakesTheCertificatesAndTimesFromSettings)
{
    facebook::HttpSettings settings;
    EXPECT_TRUE(facebook::ApplyHttpSetting(settings, "caFile", "/etc/test.pem"));
    EXPECT_TRUE(facebook::ApplyHttpSetting(settings, "connectTimeoutSeconds", "7"));
    EXPECT_TRUE(facebook::ApplyHttpSetting(settings, "stallSeconds", "9"));
    EXPECT_EQ(settings.caFile, "/etc/test.pem");
    EXPECT_EQ(settings.connectTimeoutSeconds, 7);
    EXPECT_EQ(settings.stallSeconds, 9);
    // Values must be plain positive integers. Empty, zero, negative, a unit suffix, a number too
    // big for the integer, and 86401 (one second past a day) are all refused.
    for (const char* bad : {"", "0", "-3", "5s", "99999999999999999999", "86401"})
        EXPECT_FALSE(facebook::ApplyHttpSetting(settings, "stallSeconds", bad)) << bad;
    EXPECT_FALSE(facebook::ApplyHttpSetting(settings, "timeout", "5"));
    // A refused value leaves the earlier 9 in place.
    EXPECT_EQ(settings.stallSeconds, 9);
}

}  // namespace
