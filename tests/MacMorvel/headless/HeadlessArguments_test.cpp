/*
 * Checks the argument parser alone: a good command line fills the request's bundle, script and
 * named settings, while each bad one (an unknown flag, a flag without its value, a setting without
 * "=", a version that is not a number, a stray word, a misspelt setting name) makes it return
 * false and leave an error message.
 */
#include "HeadlessArguments.h"

#include <gtest/gtest.h>

TEST(HeadlessArguments, ReadsBundleScriptAndSettings)
{
    const char* argv[] = {"MacMorvel", "--bundle", "/b", "--set", "interpreter=/usr/bin/python3", "--script", "s.json",
                          "--set", "systemVersion=10.5.8"};
    HeadlessRequest request;
    std::string error;
    // The count 9 is the number of entries in argv, the program name included.
    ASSERT_TRUE(ParseHeadlessArguments(9, argv, request, error)) << error;
    EXPECT_EQ(request.bundle, "/b");
    EXPECT_EQ(request.script, "s.json");
    EXPECT_EQ(request.settings.Find("interpreter"), std::optional<std::string>("/usr/bin/python3"));
    EXPECT_EQ(request.settings.Find("systemVersion"), std::optional<std::string>("10.5.8"));
}

TEST(HeadlessArguments, RefusesWhatItDoesNotKnow)
{
    const std::vector<std::vector<const char*>> bad = {
        {"MacMorvel", "--verbose"},      {"MacMorvel", "--bundle"},
        {"MacMorvel", "--set", "x"},     {"MacMorvel", "--set", "systemVersion=ten"},
        {"MacMorvel", "stray"},           {"MacMorvel", "--set", "interpeter=/usr/bin/python3"},
    };
    for (const auto& args : bad) {
        HeadlessRequest request;
        std::string error;
        // args[1] names the failing case in the message, since every case begins with the program
        // name.
        EXPECT_FALSE(ParseHeadlessArguments(static_cast<int>(args.size()), args.data(), request, error)) << args[1];
        EXPECT_FALSE(error.empty());
    }
}
