// The friend screens with the sample service's friends and requests, drawn as a person sees them
// (written when QUELTO_SCREENSHOTS names a folder): the friend list with its index, a search,
// a stranger found by phone number and the new friends.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleServiceFixture.h"
#include "core/GlobalData.h"
#include "people/AddFriendViewController.h"
#include "people/ContactsSearchViewController.h"
#include "people/ContactsViewController.h"
#include "people/FriendStatusCell.h"
#include "people/NewFriendViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "support/Screenshots.h"
#include "ui/UIColor.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

// Opens the friend screens on a stack signed in against the sample service and checks both their
// data and what the drawing shows. Each test waits for a result array to reach its expected size
// before drawing, because searches and requests are answered only as the world runs. The screens
// of a test are pushed one above the other, and each drawing is of the whole window.
class FriendScreensDrawingTest : public testing::SampleServiceTest {
protected:
    FriendScreensDrawingTest() { signInWithFriendsForDrawing(*screens.stack); }

    // Pumps until a turn finds nothing to do, since one piece of work may queue another. Layout
    // comes afterwards, so that changes made by that work are in the drawing.
    testing::Drawing draw(const char* name) {
        while (world.loop().pump() > 0) {
        }
        screens.window->layoutIfNeeded();
        return testing::saveScreenshot(*screens.window, name);
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(FriendScreensDrawingTest, TheFriendListWithItsIndexAndASearch) {
    auto list = std::make_shared<ContactsViewController>();
    screens.stack->pushViewController(list, false);
    list->setupUI();
    EXPECT_EQ(list->contactsArray()->size(), 3u);
    EXPECT_EQ(list->tableView()->sectionIndexTitles().size(), 27u);
    const testing::Drawing drawn = draw("friend-list");
    EXPECT_TRUE(drawn.shows(*list->newFriendsRow()));
    EXPECT_TRUE(drawn.showsText("3位好友"));
    // The index's letters are drawn in dark grey down the right edge, over the rows.
    const std::vector<CGRect> letters = list->tableView()->sectionIndexTitleFrames();
    // One rectangle spans the whole index, from the top of the first letter to the bottom of the
    // last: a first letter at y 100 and a last one ending at 370 give a height of 270. It is then
    // converted to window coordinates, those of the drawing.
    const CGRect index = list->tableView()->convertRectToView(
        CGRectMake(letters.front().origin.x, letters.front().origin.y, letters.front().size.width,
                   CGRectGetMaxY(letters.back()) - letters.front().origin.y),
        nullptr);
    EXPECT_GT(drawn.pixelsNear(UIColor::darkGrayColor(), index), 100);

    list->searchAction();
    auto* search = dynamic_cast<ContactsSearchViewController*>(screens.stack->topViewController());
    ASSERT_NE(search, nullptr);
    search->searchTextField()->becomeFirstResponder();
    // One letter finds two friends: w begins the first syllable of one name (Wang) and the second
    // syllable of the other (Wei), so the match is not limited to the start of a name.
    search->searchTextField()->insertText("w");
    ASSERT_TRUE(world.runUntil([&] { return search->resultArray().size() == 2; }));
    const testing::Drawing found = draw("friend-search");
    EXPECT_TRUE(found.showsText("王芳"));
    EXPECT_TRUE(found.showsText("张伟"));
}

TEST_F(FriendScreensDrawingTest, AStrangerFoundByNumberAndTheNewFriends) {
    GlobalData::sharedInstance().user()->phone_account = testing::kPhone;
    auto add = std::make_shared<AddFriendViewController>();
    screens.stack->pushViewController(add, false);
    // The import view is checked before anything is typed, while the screen is still in its
    // opening state.
    EXPECT_TRUE(draw("add-friend").shows(*add->importView()));
    add->searchTextField()->becomeFirstResponder();
    add->searchTextField()->insertText("13900139006");
    // Here the search is started by its action, whereas the friend search above answers to typing
    // alone.
    add->searchAction();
    ASSERT_TRUE(world.runUntil([&] { return add->resultArray().size() == 1; }));
    // The cast gives null both when the row has no cell and when the cell is of another class, so
    // the check below covers both.
    auto* row = dynamic_cast<FriendStatusCell*>(add->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->statusBtn()->isEnabled());
    const testing::Drawing found = draw("add-friend-found");
    EXPECT_TRUE(found.shows(*row->statusBtn()));
    EXPECT_TRUE(found.showsText("刘洋"));

    auto requests = std::make_shared<NewFriendViewController>();
    screens.stack->pushViewController(requests, false);
    ASSERT_TRUE(world.runUntil([&] { return requests->newFriendsArray().size() == 2; }));
    const testing::Drawing drawn = draw("new-friends");
    EXPECT_TRUE(drawn.showsText("赵敏"));
    EXPECT_TRUE(drawn.showsText("孙丽"));
}

}  // namespace
}  // namespace quelto
