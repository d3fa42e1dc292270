// What the main screen does with the broadcasts other screens post: a chat, a group, a
// discover list after posting, the guide after an activity was published.

#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "BaseUI-Kit/QVViewController.h"
#include "activities/ActivityShareGuideViewController.h"
#include "chat/QVConversation.h"
#include "foundation/NSStringFromClass.h"
#include "foundation/NotificationCenter.h"
#include "groups/QVGroup.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "ui/UINavigationController.h"

namespace quelto {
namespace {

using testing::AppHarness;

std::shared_ptr<QVPublishAtom> postOfType(std::int32_t type) {
    auto post = std::make_shared<QVPublishAtom>();
    post->id = 12;
    post->type = type;
    return post;
}

std::shared_ptr<QVConversation> groupChat() {
    auto chat = std::make_shared<QVConversation>();
    chat->type = QVConversation::kGroupChat;
    return chat;
}

// Starts the app signed in, with `screens` more screens over the main screen.
bool startSignedIn(AppHarness& harness, int screens) {
    harness.saveSignIn(42, "token-1");
    harness.launch();
    if (!harness.runUntilStarted()) {
        return false;
    }
    for (int screen = 0; screen < screens; ++screen) {
        harness.app().nav()->pushViewController(std::make_shared<QVViewController>(), false);
    }
    return true;
}

struct BroadcastCase {
    const char* name;
    std::any object;
    // After, from a stack of the main screen and two more: a handler that goes on pops first.
    std::vector<std::string> stack;
    int tab;                         // the tab selected after; 0 for no change
    const char* logged;              // the call it reached, as the log shows it; none when null
};

TEST(ShellBroadcastsTest, EachBroadcastLeadsWhereItAsks) {
    const std::vector<std::string> deep = {"ViewController", "QVViewController", "QVViewController"};
    const std::vector<BroadcastCase> cases = {
        {ViewController::kConversationMessage, std::make_shared<QVConversation>(),
         {"ViewController", "ConversationViewController"}, ViewController::kMsgTabTag, nullptr},
        {ViewController::kConversationGroupMessage, groupChat(),
         {"ViewController", "ConversationViewController"}, ViewController::kMsgTabTag, nullptr},
        {ViewController::kDeleteFriendMessage, {}, {"ViewController"}, 0, nullptr},
        {ViewController::kStartFromOtherAppGroupMessage, std::make_shared<QVGroup>(),
         {"ViewController", "RuvuGroupDetailViewController"}, 0, nullptr},
        {ViewController::kGoToActivityAfterPost, {}, {"ViewController", "FindActivityViewController"}, 0, nullptr},
        {ViewController::kGoToVoteAfterPost, {}, {"ViewController", "FindVoteViewController"}, 0, nullptr},
        {ViewController::kGoToShowAfterPost, {}, {"ViewController", "FindShowViewController"}, 0, nullptr},
        {QVPublishManager::kPostSucceed, postOfType(QVPublishAtom::kTypeActivity), deep, 0, nullptr},
        // Without the object they need, or for other posts, nothing happens.
        {QVPublishManager::kPostSucceed, postOfType(QVPublishAtom::kTypeVote), deep, 0, nullptr},
        {ViewController::kConversationMessage, {}, deep, 0, nullptr},
        {ViewController::kStartFromOtherAppGroupMessage, std::string("7"), deep, 0, nullptr},
        {ViewController::kStartFromOtherAppMessage, {}, deep, 0, nullptr},
        {ViewController::kGoToFriendsHomePage, {}, deep, 0, nullptr},
    };
    for (const BroadcastCase& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness harness;
        ASSERT_TRUE(startSignedIn(harness, 2));
        UINavigationController& navigation = *harness.app().nav();

        NotificationCenter::defaultCenter().post(Notification{c.name, c.object, nullptr, {}});
        harness.world().clock().advance(std::chrono::seconds(1));
        harness.world().loop().pump();

        std::vector<std::string> stack;
        for (const auto& screen : navigation.viewControllers()) {
            stack.push_back(NSStringFromClass(typeid(*screen)));
        }
        EXPECT_EQ(stack, c.stack);
        if (c.tab) {
            EXPECT_TRUE(harness.mainScreen().tabItem(c.tab)->isSelected());
        }
        EXPECT_FALSE(c.logged && !harness.world().logContains(c.logged));
        // Only a new activity offers the popup, over the screen in front.
        const auto* post = std::any_cast<std::shared_ptr<QVPublishAtom>>(&c.object);
        const bool newActivity = std::string(c.name) == QVPublishManager::kPostSucceed && (*post)->isActivity();
        auto* popup = dynamic_cast<ActivityShareGuideViewController*>(navigation.topViewController()->presentedViewController());
        EXPECT_EQ(popup != nullptr, newActivity);
        if (popup) {
            EXPECT_EQ(popup->activityShareGuideType(), ActivityShareGuideViewController::kAfterPublishing);
            popup->closeBtn()->tap();
            harness.world().loop().pump();
            EXPECT_FALSE(navigation.topViewController()->presentedViewController());
        }
    }
}

// While the guide of one published activity shows, a second one published offers none; once
// closed, the next one does. A guide taken away with its screens no longer counts.
TEST(ShellBroadcastsTest, ASecondPublishedActivityLeavesTheOpenGuideAlone) {
    AppHarness harness;
    ASSERT_TRUE(startSignedIn(harness, 1));
    UINavigationController& navigation = *harness.app().nav();
    const auto publish = [&](std::int64_t id) {
        auto post = postOfType(QVPublishAtom::kTypeActivity);
        post->id = id;
        NotificationCenter::defaultCenter().post(QVPublishManager::kPostSucceed, post);
        harness.world().loop().pump();
        UIViewController* shown = navigation.topViewController()->presentedViewController();
        return std::dynamic_pointer_cast<ActivityShareGuideViewController>(shown ? shown->shared_from_this() : nullptr);
    };

    const auto first = publish(12);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(publish(13), first);
    EXPECT_EQ(first->atom()->id, 12);
    first->closeBtn()->tap();
    harness.world().loop().pump();
    const auto next = publish(14);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->atom()->id, 14);

    next->dismissViewControllerAnimated(false);
    harness.world().loop().pump();
    EXPECT_NE(publish(15), nullptr) << "a guide dismissed by others no longer counts as shown";
}

}  // namespace
}  // namespace quelto
