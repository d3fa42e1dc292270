// Where a home page leads for friends: the own page's friend list, a friend's more operations,
// which redraw the page once they changed something, and a stranger's request screen.

#include <gtest/gtest.h>

#include "BaseUI-Kit/QVBtn.h"
#include "people/AddFriendRequestViewController.h"
#include "people/ContactsViewController.h"
#include "people/FriendsMoreOperationViewController.h"
#include "profile/HomePageFixture.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

using Kind = HomePageRelation::Kind;

// Follows the way from an open home page to the screens it pushes, for the own page, a friend and
// a stranger. The server's answer is set before the page opens; then one action is triggered and
// the stack's top screen is cast to the expected type, so a wrong screen shows up as null.
class HomePageFriendScreensTest : public testing::HomePageTest {
protected:
    UIViewController* top() const { return screens.stack->topViewController(); }
};

TEST_F(HomePageFriendScreensTest, TheOwnFriendsEntryOpensTheBuiltFriendList) {
    answerProfile({{"id", testing::kMyID}});
    auto page = open(testing::person(testing::kMyID));
    page->profileChooseAction(FriendsHomePageCell::kFriends);
    auto* list = dynamic_cast<ContactsViewController*>(top());
    ASSERT_NE(list, nullptr);
    EXPECT_NE(list->tableView(), nullptr) << "built right after the push";
}

TEST_F(HomePageFriendScreensTest, AFriendsMoreButtonOpensMoreOperationsWhichRedrawThePage) {
    makeFriend(42);
    answerProfile({{"id", 42}, {"nickname", "张三"}});
    auto page = open(testing::person(42));
    ASSERT_EQ(page->relation(), Kind::Friend);
    page->moreButton()->tap();
    auto* more = dynamic_cast<FriendsMoreOperationViewController*>(top());
    ASSERT_NE(more, nullptr);
    EXPECT_EQ(more->user, page->user());

    // The friend goes from the contacts while the screen is still open, and the block is then
    // called by hand, so the page has to work out its relation afresh. The answer gave 42 no role,
    // and without the friendship that makes a stranger.
    QVContactsManager::sharedInstance().deleteFriend(QVContactsManager::sharedInstance().getFriendByID(42));
    world.loop().pump();
    more->operationBlock();
    EXPECT_EQ(page->relation(), Kind::Stranger);
}

TEST_F(HomePageFriendScreensTest, AStrangersRequestScreenClosesOnceTheRequestWentOut) {
    answerProfile({{"id", 43}, {"nickname", "刘洋"}, {"role", 0}});
    auto page = open(testing::person(43));
    ASSERT_EQ(page->relation(), Kind::Stranger);
    // The failure comes first because it leaves the request screen open; the pop at the end of the
    // round returns to the page, so the second invite starts from there too.
    for (const bool success : {false, true}) {
        page->inviteAction();
        auto* request = dynamic_cast<AddFriendRequestViewController*>(top());
        ASSERT_NE(request, nullptr);
        EXPECT_EQ(request->user, page->user());
        request->addResultHandle(success);
        world.loop().pump();
        EXPECT_EQ(top() == page.get(), success);
        screens.stack->popToViewController(page.get(), false);
    }
}

}  // namespace
}  // namespace quelto
