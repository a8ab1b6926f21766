/*
 * Tests that a NotificationCenter hands each posted name, sender and userInfo to the observers
 * registered for that name. An observer given a sender hears only that sender, and one given
 * nullptr hears any sender. Matching observers are called in the order they were added. An
 * observer removed while a post is running is not called for the rest of that post.
 */
#include "NotificationCenter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using cocoa::Notification;
using cocoa::NotificationCenter;

TEST(NotificationCenter, DeliversByNameAndSender)
{
    NotificationCenter center;
    int uploaderA = 0, uploaderB = 0;
    std::vector<std::string> heard;
    center.AddObserver("UploadCompleteNotification", &uploaderA,
                       [&](const Notification& n) { heard.push_back("A:" + n.name); });
    center.AddObserver("UploadCompleteNotification", nullptr, [&](const Notification& n) {
        heard.push_back(std::string("any:") + (n.object == &uploaderB ? "B" : "A"));
    });
    center.AddObserver("CancelUpload", nullptr, [&](const Notification&) { heard.push_back("cancel"); });

    // Only the any-sender observer matches uploaderB, so it records "any:B". The next post from
    // uploaderA then reaches both observers, in the order they were added.
    center.Post("UploadCompleteNotification", &uploaderB);
    center.Post("UploadCompleteNotification", &uploaderA);
    // A name with no observers is dropped without effect.
    center.Post("Unobserved", &uploaderA);
    center.Post("CancelUpload", nullptr);
    EXPECT_EQ(heard, (std::vector<std::string>{"any:B", "A:UploadCompleteNotification", "any:A", "cancel"}));
}

TEST(NotificationCenter, RemovedObserversHearNothingEvenWhenRemovedDuringAPost)
{
    NotificationCenter center;
    int first = 0, second = 0;
    NotificationCenter::ObserverId secondId = 0;
    const auto firstId = center.AddObserver("n", nullptr, [&](const Notification&) {
        ++first;
        // Removing the second observer from inside the first one's callback must stop the same
        // post from reaching it.
        center.RemoveObserver(secondId);
    });
    secondId = center.AddObserver("n", nullptr, [&](const Notification&) { ++second; });
    center.Post("n", nullptr);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    center.RemoveObserver(firstId);
    // Removing an id that is already gone leaves the center unchanged.
    center.RemoveObserver(firstId);  // twice is harmless
    center.Post("n", nullptr);
    EXPECT_EQ(first, 1);
}

TEST(NotificationCenter, CarriesItsUserInfo)
{
    NotificationCenter center;
    int stage = -1;
    center.AddObserver("progress", nullptr,
                       [&](const Notification& n) { stage = std::any_cast<int>(n.userInfo); });
    center.Post("progress", nullptr, 5);
    EXPECT_EQ(stage, 5);
}
