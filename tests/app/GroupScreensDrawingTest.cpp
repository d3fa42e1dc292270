// The group screens with the sample service's groups, drawn as a person sees them (written when
// QUELTO_SCREENSHOTS names a folder): the list with its index, a page as its owner and as a
// visitor, the info editor and an application's thread.

#include <gtest/gtest.h>

#include <memory>

#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleServiceFixture.h"
#include "groups/EditGroupInfoViewController.h"
#include "groups/GroupsViewController.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApplication.h"
#include "groups/ReplyGroupApplicationViewController.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/QVContactsManager.h"
#include "support/Screenshots.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextView.h"

namespace quelto {
namespace {

class GroupScreensDrawingTest : public testing::SampleServiceTest {
protected:
    GroupScreensDrawingTest() {
        signInWithFriendsForDrawing(*screens.stack);
        bool groups = false;
        QVContactsManager::sharedInstance().requestChatsGroupsFromServer([&](bool) { groups = true; });
        EXPECT_TRUE(world.runUntil([&] { return groups; }));
    }

    void draw(const char* name) {
        while (world.loop().pump() > 0) {
        }
        screens.window->layoutIfNeeded();
        testing::saveScreenshot(*screens.window, name);
    }

    template <class Screen>
    Screen* topAs() {
        return dynamic_cast<Screen*>(screens.stack->topViewController());
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(GroupScreensDrawingTest, TheListWithItsIndexAndAnOwnersAndAVisitorsPage) {
    auto list = std::make_shared<GroupsViewController>();
    screens.stack->pushViewController(list, false);
    ASSERT_TRUE(world.runUntil([&] { return list->sections().size() == 3; }));
    EXPECT_EQ(list->tableView()->sectionIndexTitles().size(), 28u);
    draw("group-list");

    list->avatarActionFromGroup(QVContactsManager::sharedInstance().getChatGroupByID(3001));
    auto* owner = topAs<RuvuGroupDetailViewController>();
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(world.runUntil([&] { return owner->rows().size() == 33; }));
    ASSERT_TRUE(world.runUntil([&] { return owner->groupNameLable()->text() == "周末徒步队"; }));
    draw("detail-owner");

    QVGroup seen;
    seen.id = 4294967396;
    RuvuGroupDetailViewController::openSeenGroup(screens.stack.get(), seen);
    auto* visitor = topAs<RuvuGroupDetailViewController>();
    ASSERT_NE(visitor, nullptr);
    ASSERT_TRUE(world.runUntil([&] { return visitor->rows().size() == 15; }));
    EXPECT_EQ(visitor->groupNameLable()->text(), "古琴雅集");
    draw("detail-visitor");
}

TEST_F(GroupScreensDrawingTest, TheInfoEditorAndAnApplicationsThread) {
    auto editor = std::make_shared<EditGroupInfoViewController>();
    editor->setGroup(QVContactsManager::sharedInstance().getChatGroupByID(3001));
    screens.stack->pushViewController(editor, false);
    while (world.loop().pump() > 0) {
    }
    EXPECT_EQ(editor->nameLable()->text(), "周末徒步队");
    EXPECT_FALSE(editor->descriptionTextView()->text().empty());
    draw("info-editor");

    auto application = std::make_shared<QVGroupApplication>();
    application->id = 8002;
    application->status = 0;
    application->group = QVContactsManager::sharedInstance().getChatGroupByID(3001);
    application->user = std::make_shared<QVUser>();
    application->user->id = 10006;
    application->user->nickname = "刘洋";
    auto thread = std::make_shared<ReplyGroupApplicationViewController>();
    thread->setApplication(application);
    screens.stack->pushViewController(thread, false);
    ASSERT_TRUE(world.runUntil([&] { return thread->threadLines().size() == 3; }));
    EXPECT_EQ(thread->rows().back(), ReplyGroupApplicationViewController::kApproveRow);
    draw("application-thread");
}

}  // namespace
}  // namespace quelto
