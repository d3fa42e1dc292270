// The group screens with the sample service's groups, drawn as a person sees them (written when
// QUELTO_SCREENSHOTS names a folder): the list with its index, a page as its owner and as a
// visitor, the info editor and an application's thread.

#include <gtest/gtest.h>

#include <memory>

#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleServiceFixture.h"
#include "BaseUI-Kit/KeyView.h"
#include "groups/AddGroupMemberViewController.h"
#include "groups/EditGroupInfoViewController.h"
#include "groups/F2FNumPadView.h"
#include "groups/F2FViewController.h"
#include "groups/GroupMemberCell.h"
#include "groups/GroupMemberViewController.h"
#include "groups/GroupsViewController.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApplication.h"
#include "groups/ReplyGroupApplicationViewController.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/QVContactsManager.h"
#include "support/Screenshots.h"
#include "ui/UIButton.h"
#include "ui/UICollectionView.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UITableView.h"
#include "ui/UITextView.h"

namespace quelto {
namespace {

// Draws the group screens on a stack signed in against the sample service, with the user's groups
// loaded by the constructor so that tests can look them up by id through QVContactsManager.
// Screens are either pushed directly or opened by another screen's action, in which case topAs
// fetches the one now on top. Content comes from the service as the world runs, so each test waits
// for an expected row, section or member count before it draws.
class GroupScreensDrawingTest : public testing::SampleServiceTest {
protected:
    GroupScreensDrawingTest() {
        signInWithFriendsForDrawing(*screens.stack);
        bool groups = false;
        // The lookups by id in the tests rely on this list, so the constructor waits for the
        // answer. The check is an EXPECT because a fatal ASSERT returns from its function, which a
        // constructor does not allow.
        QVContactsManager::sharedInstance().requestChatsGroupsFromServer([&](bool) { groups = true; });
        EXPECT_TRUE(world.runUntil([&] { return groups; }));
    }

    testing::Drawing draw(const char* name) {
        // Repeated until a pump reports no work, so that follow-up work is done before layout and
        // drawing.
        while (world.loop().pump() > 0) {
        }
        screens.window->layoutIfNeeded();
        return testing::saveScreenshot(*screens.window, name);
    }

    // Gives null when the top screen is of another class, which is how a test notices that an
    // action opened nothing or the wrong page. The pointer owns nothing and is good only while the
    // screen is kept alive, as by the stack.
    template <class Screen>
    Screen* topAs() {
        return dynamic_cast<Screen*>(screens.stack->topViewController());
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(GroupScreensDrawingTest, TheListWithItsIndexAndAnOwnersAndAVisitorsPage) {
    auto list = std::make_shared<GroupsViewController>();
    screens.stack->pushViewController(list, false);
    ASSERT_TRUE(world.runUntil([&] { return list->sections().size() == 4; }));
    EXPECT_EQ(list->tableView()->sectionIndexTitles().size(), 28u);
    draw("group-list");

    list->avatarActionFromGroup(QVContactsManager::sharedInstance().getChatGroupByID(3001));
    auto* owner = topAs<RuvuGroupDetailViewController>();
    ASSERT_NE(owner, nullptr);
    ASSERT_TRUE(world.runUntil([&] { return owner->rows().size() == 33; }));
    // Waited for apart from the rows, so the drawing does not depend on the name label being
    // filled at the same moment as they are.
    ASSERT_TRUE(world.runUntil([&] { return owner->groupNameLable()->text() == "周末徒步队"; }));
    draw("detail-owner");

    QVGroup seen;
    // The id is 4294967296 + 100, so cut to 32 bits it would become 100 and name another group.
    // Only the id is set, so the name checked below has to come from the page's own loading.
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
    // Lets the work started by the push finish before the editor's fields are read.
    while (world.loop().pump() > 0) {
    }
    EXPECT_EQ(editor->nameLable()->text(), "周末徒步队");
    EXPECT_FALSE(editor->descriptionTextView()->text().empty());
    draw("info-editor");

    // The application is built by hand, with no thread lines in it; the three waited for below are
    // loaded by the screen. With status 0 the approve row is expected last.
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

// The member list of a crowded group, the add screen with friends ticked into its strip, and
// the face-to-face keypad before and after the code.
TEST_F(GroupScreensDrawingTest, TheMemberListTheAddScreenAndTheFaceToFaceKeypad) {
    auto list = std::make_shared<GroupMemberViewController>();
    list->setGroup(QVContactsManager::sharedInstance().getChatGroupByID(3005));
    screens.stack->pushViewController(list, false);
    ASSERT_TRUE(world.runUntil([&] { return list->group()->group_members.count() == 303; }));
    // The group can hold its 303 members before the list has rebuilt its sections, so the title is
    // awaited too. The emptiness test comes first because front() on an empty list is undefined.
    ASSERT_TRUE(world.runUntil([&] { return !list->sections().empty() && list->sections().front().sectionTitle == "群成员(303)"; }));
    const auto members = draw("member-list");
    EXPECT_TRUE(members.showsText("群成员(303)"));
    EXPECT_TRUE(members.showsText("林小雨"));
    EXPECT_TRUE(members.showsText("群主"));
    EXPECT_TRUE(members.shows(*list->moreButton()));

    list->addGroupMemberOperation();
    auto* adding = topAs<AddGroupMemberViewController>();
    ASSERT_NE(adding, nullptr);
    while (world.loop().pump() > 0) {
    }
    ASSERT_EQ(adding->sections().size(), 3u);  // 阿杰 and 张伟 are members already, 王芳 is not
    // Two rows are tapped but one friend is picked: the first section holds someone already in the
    // group, whose row adds nothing, and the second holds the one who is not.
    adding->getTableView()->tapRowAtIndexPath({0, 0});
    adding->getTableView()->tapRowAtIndexPath({1, 0});
    EXPECT_EQ(adding->selcectFriendsArray().size(), 1u);
    // Moves the world's clock on by 300 ms, so that timed changes started by the picks can play
    // out before the drawing.
    world.clock().advance(std::chrono::milliseconds(300));
    const auto strip = draw("add-members");
    EXPECT_TRUE(adding->saveButton()->isEnabled());
    EXPECT_TRUE(strip.shows(*adding->previewScrollView()));
    EXPECT_TRUE(strip.showsText("添加成员"));

    auto f2f = std::make_shared<F2FViewController>();
    screens.stack->pushViewController(f2f, false);
    // Three of the four digits, so the keypad is drawn with the code still incomplete.
    for (const int key : {0, 4, 2}) {
        f2f->numPadView()->keyWithTag(key)->tap();
    }
    const auto keypad = draw("face-to-face-keypad");
    EXPECT_TRUE(keypad.shows(*f2f->numPadView()));
    EXPECT_TRUE(keypad.showsText("和身边的朋友输入同样的四个数字，进入同一个群聊"));
    // The fourth digit completes 0427 and is enough to bring the members; no other button is
    // pressed. The grid's view is tested for null first, since it need not exist until then.
    f2f->numPadView()->keyWithTag(7)->tap();
    ASSERT_TRUE(world.runUntil([&] { return f2f->collectView() && !f2f->shownMembers().empty(); }));
    const auto grid = draw("face-to-face-members");
    EXPECT_TRUE(grid.showsText("林小雨"));
    EXPECT_TRUE(grid.shows(*f2f->joinButton()));
}

}  // namespace
}  // namespace quelto
