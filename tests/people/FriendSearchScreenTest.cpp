// The search screen of the friend list: matches as the user types, the 20-character field, the
// emptied field, and where a match leads.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/DispatchQueue.h"
#include "people/AddFriendViewController.h"
#include "people/ContactsSearchViewController.h"
#include "people/FriendScreensFixture.h"
#include "profile/FriendsHomePageViewController.h"
#include "ui/UIPasteboard.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

// Runs the search on a queue the test owns, so the tests can wait for a walk to end instead of
// sleeping.
class FriendSearchScreenTest : public testing::FriendScreensTest {
protected:
    FriendSearchScreenTest() {
        importFriends({zhang, chen, li});
        screens.stack->pushViewController(search, false);
        settle();
        field()->becomeFirstResponder();
    }

    UITextField* field() const { return search->searchTextField(); }

    // Every walk started so far has ended, and its answer reached the screen.
    void finishWalks() {
        // The queue is serial, so this empty block returns only after every walk queued before it.
        // settle() has to follow, since it runs what the walks posted back to the main loop; the
        // other way round those answers would be missed.
        walks->sync([] {});
        settle();
    }

    // The text is added to what the field already holds, so tests that type a new search clear the
    // field first.
    std::vector<std::shared_ptr<QVFriend>> typeAndWait(const std::string& text) {
        field()->insertText(text);
        finishWalks();
        return search->resultArray();
    }

    std::shared_ptr<QVFriend> zhang = record(kBig + 1, "张三");
    std::shared_ptr<QVFriend> chen = record(kBig + 2, "陈杰", 0, "阿杰");
    std::shared_ptr<QVFriend> li = record(kBig + 3, "李四");
    // Has to be declared before `search`, whose initializer passes it on; members are initialized
    // in the order of their declaration.
    std::shared_ptr<DispatchQueue> walks = DispatchQueue::createSerial("test.friends.search");
    std::shared_ptr<ContactsSearchViewController> search = std::make_shared<ContactsSearchViewController>(walks);
};

TEST_F(FriendSearchScreenTest, TypingFindsFriendsByInitialsAndTheAliasNotTheNickname) {
    // The table is grey while there is nothing to show and turns white once there are results.
    EXPECT_EQ(search->tableView()->backgroundColor(), UIColor::fromRGB(242, 242, 242));
    EXPECT_EQ(typeAndWait("zs"), (std::vector{zhang}));
    EXPECT_EQ(search->tableView()->backgroundColor(), UIColor::whiteColor());
    EXPECT_EQ(search->tableView()->numberOfRowsInSection(0), 1u);

    field()->setText("");
    EXPECT_EQ(typeAndWait("aj"), (std::vector{chen})) << "the alias's initials";
    field()->setText("");
    // 陈杰 is shown as 阿杰, so "aj" finds the friend and "chen" does not.
    EXPECT_TRUE(typeAndWait("chen").empty()) << "the nickname is not the name shown";
}

TEST_F(FriendSearchScreenTest, BlanksKeepTheResultsAndTheClearButtonEmptiesThem) {
    // "s" finds both 张三 (zhang san) and 李四 (li si), so a match need not begin at the first
    // character of a name.
    typeAndWait("s");
    const auto shown = search->resultArray();
    ASSERT_EQ(shown.size(), 2u);
    // Clearing the field from code leaves the results alone, and the blanks typed next do not
    // start a search that would replace them.
    field()->setText("");
    field()->insertText("   ");
    finishWalks();
    EXPECT_EQ(search->resultArray(), shown);

    EXPECT_FALSE(field()->tapClearButton());
    EXPECT_TRUE(search->resultArray().empty());
    EXPECT_EQ(search->tableView()->backgroundColor(), UIColor::fromRGB(242, 242, 242));
}

// A walk still under way when the field is emptied shows nothing afterwards.
TEST_F(FriendSearchScreenTest, AnEmptiedFieldIsNotFilledByALateWalk) {
    // "z" would match 张三. The loop does not turn between the two edits, so the walk's answer can
    // only arrive after the field is empty and has to be dropped then.
    field()->insertText("z");
    field()->deleteBackward();
    finishWalks();
    EXPECT_TRUE(search->resultArray().empty());
}

// `accepted` is what the edit itself returns. It can be true even though `after` is shorter than
// the text put in, because some edits are let in first and cut afterwards.
struct SearchFieldCase {
    const char* what;
    std::string before;
    std::function<bool(UITextField&)> edit;
    bool accepted;
    std::string after;
};

TEST_F(FriendSearchScreenTest, TheFieldHoldsTwentyCharacters) {
    const std::string twenty(20, 'a');
    // A paste that would make 25 characters is refused whole, not trimmed to fit. The line break
    // case goes in as 22 and is cut to 20, losing the break and the "c". The composition grows to
    // 23 and keeps only "zh" of "zhang". 张 counts as one character although it takes three bytes
    // in UTF-8.
    const std::vector<SearchFieldCase> cases = {
        {"the 21st character", twenty, [](UITextField& f) { return f.insertText("b"); }, false, twenty},
        {"a deletion at the limit", twenty, [](UITextField& f) { return f.deleteBackward(); }, true,
         std::string(19, 'a')},
        {"a paste past the limit", std::string(15, 'a'),
         [](UITextField& f) {
             UIPasteboard::generalPasteboard().setString("bbbbbbbbbb");
             return f.paste();
         },
         false, std::string(15, 'a')},
        {"chinese characters count one each", std::string(19, 'a'), [](UITextField& f) { return f.insertText("张"); },
         true, std::string(19, 'a') + "张"},
        {"a line break goes in and is cut", std::string(19, 'a'), [](UITextField& f) { return f.insertText("b\nc"); },
         true, std::string(19, 'a') + "b"},
        {"a composition is cut when it ends", std::string(18, 'a'),
         [](UITextField& f) { return f.setMarkedText("z") && f.setMarkedText("zhang") && f.unmarkText(); }, true,
         std::string(18, 'a') + "zh"},
    };
    for (const SearchFieldCase& c : cases) {
        // All cases share one field, so each starts by overwriting what the previous one left.
        field()->setText(c.before);
        EXPECT_EQ(c.edit(*field()), c.accepted) << c.what;
        EXPECT_EQ(field()->text(), c.after) << c.what;
    }
}

TEST_F(FriendSearchScreenTest, AMatchOpensItsPageAndThePlusButtonAddingAFriend) {
    typeAndWait("li");
    search->tableView()->tapRowAtIndexPath({0, 0});
    auto* page = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_NE(page, nullptr);
    // Compares pointers: the page gets the very user object of the friend record, not a copy, so
    // later changes to it are seen in both places.
    EXPECT_EQ(page->user(), li->friend_info);
    screens.stack->popToViewController(search.get(), false);

    search->plusAction();
    EXPECT_NE(dynamic_cast<AddFriendViewController*>(top()), nullptr);
}

}  // namespace
}  // namespace quelto
