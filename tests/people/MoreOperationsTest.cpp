// More operations on a person (the rows and the one operation that fits the relation: delete,
// follow, unfollow) and the alias editor (its limits, what it saves and what a refusal leaves).

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "account/AuthenticationViewController.h"
#include "foundation/NotificationCenter.h"
#include "people/ContactsViewController.h"
#include "people/FriendAliasViewController.h"
#include "people/FriendScreensFixture.h"
#include "people/FriendsMoreOperationViewController.h"
#include "profile/FriendsHomePageViewController.h"
#include "shell/ViewController.h"
#include "ui/ActionSheet.h"
#include "ui/ScreenOutline.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::FakeResponse;

using nlohmann::json;

// Starts with 张三 as a friend under the alias 小张 and counts the three ways the screen reports back:
// operationBlock, the message about a deleted friend and the one that reloads public accounts. The
// tests check these counts as well as the screen, since a silent extra report would otherwise go
// unnoticed.
class MoreOperationsTest : public testing::FriendScreensTest {
protected:
    MoreOperationsTest() {
        zhang->friend_info->birthday = "1990-01-02";
        importFriends({zhang});
        deleted = NotificationCenter::defaultCenter().addObserver(
            ViewController::kDeleteFriendMessage, [this](const Notification& note) {
                // Only messages that carry a friend record are kept, so a message without one
                // would leave the list empty and fail the comparison.
                if (auto* record = note.objectAs<std::shared_ptr<QVFriend>>()) {
                    deletedRecords.push_back(*record);
                }
            });
        refreshed = NotificationCenter::defaultCenter().addObserver(
            FriendsHomePageViewController::kPublicAccountRefreshMessage, [this](const Notification&) { ++refreshes; });
    }

    // The person is shared with the screen, not copied, so a test can read the outcome of a follow
    // or an alias change from its own pointer. The stack also holds the screen, which lets a
    // caller drop the returned pointer.
    std::shared_ptr<FriendsMoreOperationViewController> open(std::shared_ptr<QVUser> person) {
        auto more = std::make_shared<FriendsMoreOperationViewController>();
        more->user = std::move(person);
        more->operationBlock = [this] { ++operations; };
        screens.stack->pushViewController(more, false);
        settle();
        return more;
    }

    // The follower count starts at 10, so the follow test can expect 11 and then 10 again.
    static std::shared_ptr<QVUser> officialAccount(std::int64_t id, bool followed) {
        auto account = user(id, "城市户外");
        account->role = 1;
        account->followed = followed;
        account->follower_count = 10;
        return account;
    }

    // A button without a title reads as an empty text, which matches none of the expected
    // operations.
    std::string buttonTitle(const FriendsMoreOperationViewController& more) const {
        return more.operationBtn()->titleForState(UIControlStateNormal).value_or("");
    }

    std::shared_ptr<QVFriend> zhang = record(kBig + 1, "张三", 0, "小张");
    int operations = 0;
    int refreshes = 0;
    std::vector<std::shared_ptr<QVFriend>> deletedRecords;
    // Both tokens are declared after the counters and the list their callbacks write to. Members
    // are destroyed in reverse order, so the tokens go first.
    ObserverToken deleted;
    ObserverToken refreshed;
};

// Two things decide the screen. Being a friend brings the alias row and makes the operation a
// delete; role 1 brings the authentication row. Friendship wins for the button, so an official
// account that is also a friend can be deleted here but not unfollowed.
TEST_F(MoreOperationsTest, TheRowsAndTheOperationFollowTheRelation) {
    auto officialFriend = record(kBig + 2, "Quelto 小助手");
    officialFriend->friend_info->role = 1;
    importFriends({zhang, officialFriend});
    const struct {
        const char* what;
        std::shared_ptr<QVUser> person;
        bool alias;
        bool authentication;
        std::string operation;
    } cases[] = {
        {"a friend", zhang->friend_info, true, false, "PERSONAL_DELETE_FRIEND"},
        {"a friend who is an official account", officialFriend->friend_info, true, true, "PERSONAL_DELETE_FRIEND"},
        {"a followed official account", officialAccount(kBig + 3, true), false, true, "FRIEND_OFFICIAL_CANCEL_FOLLOW"},
        {"an official account not followed", officialAccount(kBig + 4, false), false, true, "FRIEND_OFFICIAL_FOLLOW"},
    };
    for (const auto& c : cases) {
        auto more = open(c.person);
        EXPECT_EQ(more->aliasRow() != nullptr, c.alias) << c.what;
        EXPECT_EQ(more->authenticationRow() != nullptr, c.authentication) << c.what;
        EXPECT_EQ(buttonTitle(*more), c.operation) << c.what;
        // Back to the root, so each case opens its screen over the same stack.
        screens.stack->popToRootViewControllerAnimated(false);
    }
    auto more = open(zhang->friend_info);
    EXPECT_EQ(more->aliasLable()->text(), "小张");
    EXPECT_EQ(more->birthdayLable()->text(), "1990-01-02");
    // The row is there without a birthday too, with an empty text.
    EXPECT_EQ(open(officialAccount(kBig + 4, false))->birthdayLable()->text(), "") << "no birthday";
}

// The question is an alert, as the outline lists it; cancelled, it does nothing.
TEST_F(MoreOperationsTest, CancellingTheConfirmationDoesNothing) {
    auto more = open(zhang->friend_info);
    more->operationBtn()->tap();
    ASSERT_NE(more->confirmSheet(), nullptr);
    settle();
    // The outline lists the button indented below the alert it belongs to, so the searched text
    // ties the two together.
    const std::string listed = ScreenOutline::of(*screens.window).text();
    EXPECT_NE(listed.find("[alert] \"FRIEND_HOMT_PAGE_DELETE_TITLE\"\n  button \"GLOBAL_OK\"\n"), std::string::npos)
        << listed;
    // Row 1 of the sheet cancels, row 0 confirms, as the delete tests use it.
    more->confirmSheet()->tapButtonAtIndexPath(NSIndexPath{0, 1});
    settle();
    EXPECT_TRUE(requestsTo("DELETE", "/friend/" + std::to_string(kBig + 1) + "/").empty());
    EXPECT_EQ(top(), more.get());
}

// Deleted through the friend list, the person's page comes back as a stranger's; deleted from
// a page reached otherwise, the main screen is asked to go back to itself.
TEST_F(MoreOperationsTest, ADeletedFriendLeavesTheListAndItsPageShowsAStranger) {
    // The order of the passes matters: deletedRecords is not emptied between them, so the pass
    // that expects no message has to come before the one that causes it.
    for (const bool throughFriendList : {true, false}) {
        SCOPED_TRACE(throughFriendList);
        // The first pass deletes the friend, so he is imported again for the second. Popping to
        // the root then takes the screens of the first pass, the friend list among them, off the
        // stack.
        importFriends({zhang});
        screens.stack->popToRootViewControllerAnimated(false);
        auto list = std::make_shared<ContactsViewController>();
        // The list object exists in both passes but takes part only when it is on the stack and
        // set up.
        if (throughFriendList) {
            screens.stack->pushViewController(list, false);
            list->setupUI();
        }
        auto page = std::make_shared<FriendsHomePageViewController>(zhang->friend_info);
        screens.stack->pushViewController(page, false);
        page->setupView();
        settle();
        // A friend the server no longer knows is gone all the same.
        server.route("DELETE", "/friend/" + std::to_string(kBig + 1) + "/",
                     FakeResponse::json(envelope(nullptr, 404), 404));
        page->moreOperationAction();
        auto* more = dynamic_cast<FriendsMoreOperationViewController*>(top());
        ASSERT_NE(more, nullptr);
        more->operationBtn()->tap();
        more->confirmSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
        // The contacts are the common sign of success in both passes; which screen ends on top
        // differs between them.
        waitFor([&] { return !contacts.checkUserIsMyFriend(*zhang->friend_info); });
        settle();
        if (throughFriendList) {
            EXPECT_EQ(top(), page.get());
            EXPECT_EQ(page->relation(), HomePageRelation::Kind::Stranger);
            EXPECT_TRUE(list->contactsArray()->empty());
            EXPECT_TRUE(deletedRecords.empty());
        } else {
            // Compares pointers: the message has to carry the very record that was deleted.
            EXPECT_EQ(deletedRecords, std::vector{zhang});
        }
    }
}

// Only the answer 404 counts as a deletion that has already happened; with 500 the friend stays in
// the contacts, the screen stays open and operationBlock is not called.
TEST_F(MoreOperationsTest, AFailedDeleteSaysSoAndStays) {
    auto more = open(zhang->friend_info);
    server.route("DELETE", "/friend/" + std::to_string(kBig + 1) + "/",
                 FakeResponse::json(envelope(nullptr, 500), 500));
    more->operationBtn()->tap();
    more->confirmSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    waitFor([&] { return !toasts().empty(); });
    EXPECT_EQ(toasts(), std::vector<std::string>{"FRIEND_HOMT_PAGE_DELETE_FAILED"});
    EXPECT_EQ(top(), more.get());
    EXPECT_TRUE(contacts.checkUserIsMyFriend(*zhang->friend_info));
    EXPECT_EQ(operations, 0);
}

// A follow stays on the screen and always has the recommended accounts reloaded; an unfollow
// that succeeds closes it.
TEST_F(MoreOperationsTest, FollowingAndUnfollowingChangeThePersonInPlace) {
    auto account = officialAccount(kBig + 4, false);
    const std::string path = "/account/user/" + std::to_string(kBig + 4) + "/follow/";
    server.route("POST", path, FakeResponse::json(envelope(nullptr, 500), 500));
    auto more = open(account);
    more->operationBtn()->tap();
    // The reload message comes even though the follow failed, so it serves as the signal that the
    // answer has been handled; the account itself is unchanged.
    waitFor([&] { return refreshes == 1; });
    EXPECT_EQ(account->followed, false);
    EXPECT_EQ(operations, 0);

    // The same path now succeeds. The flag, the count and the button title all change on the
    // object the test holds, from 10 followers to 11.
    server.route("POST", path, FakeResponse::json(envelope(nullptr)));
    more->operationBtn()->tap();
    waitFor([&] { return refreshes == 2; });
    EXPECT_EQ(account->followed, true);
    EXPECT_EQ(account->follower_count, 11);
    EXPECT_EQ(operations, 1);
    EXPECT_EQ(buttonTitle(*more), "FRIEND_OFFICIAL_CANCEL_FOLLOW");
    EXPECT_EQ(top(), more.get());

    server.route("DELETE", path, FakeResponse::json(envelope(nullptr)));
    more->operationBtn()->tap();
    // An unfollow is asked about first, while a follow is sent on the first tap.
    more->confirmSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    // Waits for the operation count, because an unfollow sends no reload message to wait for.
    waitFor([&] { return operations == 2; });
    EXPECT_EQ(account->followed, false);
    EXPECT_EQ(account->follower_count, 10);
    EXPECT_EQ(refreshes, 2) << "only a follow reloads the recommended accounts";
    EXPECT_NE(top(), more.get());
}

TEST_F(MoreOperationsTest, TheAuthenticationRowOpensTheAccountsPage) {
    auto account = officialAccount(kBig + 3, true);
    auto more = open(account);
    more->authenticationAction();
    auto* page = dynamic_cast<AuthenticationViewController*>(top());
    ASSERT_NE(page, nullptr);
    // The same object, not an equal one, so the page shows the account with whatever has changed
    // on it.
    EXPECT_EQ(page->user(), account);
}

// --- The alias editor ---

class AliasEditorTest : public MoreOperationsTest {
protected:
    // Goes through the screen's own alias action, so the editor is wired to it as in use, and a
    // saved alias can be checked on the screen below. The pointers more and editor are set for the
    // rest of the test.
    FriendAliasViewController& openEditor() {
        more = open(zhang->friend_info);
        more->aliasAction();
        settle();
        editor = dynamic_cast<FriendAliasViewController*>(top());
        EXPECT_NE(editor, nullptr);
        editor->aliasTextField()->becomeFirstResponder();
        return *editor;
    }

    // Takes in every request made so far in the test, so the latest save is the last element.
    std::vector<testing::RecordedRequest> patches() const {
        return requestsTo("PATCH", "/friend/" + std::to_string(kBig + 1) + "/");
    }

    // An answer of HTTP 200 with `code` as its meta.code.
    void answerPatch(const std::string& alias, int code = 200) {
        server.route("PATCH", "/friend/" + std::to_string(kBig + 1) + "/",
                     FakeResponse::json(envelope(recordJson(kBig + 1, "张三", 0, alias), code)));
    }

    UIColor saveColor() const {
        // A button without a colour of its own gives a default colour, so the call always has
        // something to compare.
        return editor->saveBtn()->titleColorForState(UIControlStateNormal).value_or(UIColor{});
    }

    std::shared_ptr<FriendsMoreOperationViewController> more;
    // Does not own the editor; the stack does. It has to be taken again from top() whenever the
    // editor is closed and reopened.
    FriendAliasViewController* editor = nullptr;
};

// One edit: the text before it, the selection as start and length, and the text typed over that
// selection. A length of 0 inserts at the start position. An accepted edit can still end in a
// shorter text, because the field may cut it afterwards, so both results are given.
struct AliasEditCase {
    const char* what;
    std::string before;
    NSRange selection;
    std::string typed;
    bool accepted;
    std::string after;
};

TEST_F(AliasEditorTest, AnAliasWithAChineseCharacterTakesTwelveAnyOtherTwenty) {
    openEditor();
    // Twelve characters, exactly the limit once a Chinese one is among them.
    const std::string chinese(std::string("张") + std::string(11, 'a'));
    // The length is counted as it would be after the edit. Replacing three characters with three
    // keeps 12 and passes; replacing one with two makes 13 and is refused. The Chinese character
    // typed after 19 letters is let in, which lowers the limit to 12, and the cut then removes
    // that very character. The surrounding spaces leave 20 counted characters out of 22.
    const std::vector<AliasEditCase> cases = {
        {"a 13th character with a Chinese one", chinese, {12, 0}, "b", false, chinese},
        {"the 20th latin character", std::string(19, 'a'), {19, 0}, "b", true, std::string(19, 'a') + "b"},
        {"the 21st latin character", std::string(20, 'a'), {20, 0}, "b", false, std::string(20, 'a')},
        {"spaces around do not count",
         "  " + std::string(19, 'a'),
         {21, 0},
         "b",
         true,
         "  " + std::string(19, 'a') + "b"},
        {"a selection replaced within the limit", chinese, {1, 3}, "xyz", true, "张xyz" + std::string(8, 'a')},
        {"a selection replaced past the limit", chinese, {1, 1}, "xy", false, chinese},
        {"a Chinese character ends a long latin alias: cut to twelve",
         std::string(19, 'a'),
         {19, 0},
         "张",
         true,
         std::string(12, 'a')},
        {"a line break goes in and is cut", std::string(20, 'a'), {20, 0}, "\n", true, std::string(20, 'a')},
    };
    UITextField* field = editor->aliasTextField();
    for (const AliasEditCase& c : cases) {
        field->setText(c.before);
        // The selection refers to the text, so the text is set first.
        field->setSelectedRange(c.selection);
        EXPECT_EQ(field->insertText(c.typed), c.accepted) << c.what;
        EXPECT_EQ(field->text(), c.after) << c.what;
    }
}

TEST_F(AliasEditorTest, OnlyAChangedAliasCanBeSaved) {
    // Blanks around the text are ignored, so three spaces equal no alias. A field that is really
    // empty counts as changed even where there is no alias, and this is what lets a user clear
    // one.
    const struct {
        std::string text;
        std::string alias;
        bool unchanged;
    } cases[] = {
        {"小张", "小张", true}, {"   ", "", true}, {"", "小张", false}, {"", "", false}, {"老张", "小张", false}};
    for (const auto& c : cases) {
        EXPECT_EQ(FriendAliasViewController::isUnchanged(c.text, c.alias), c.unchanged) << c.text << "/" << c.alias;
    }

    openEditor();
    EXPECT_EQ(editor->aliasTextField()->text(), "小张");
    EXPECT_EQ(saveColor(), QVColors::kLightGrey);
    // Called directly, past the grey button: the action itself has to refuse an unchanged alias
    // and send nothing.
    editor->saveAction();
    settle();
    EXPECT_TRUE(patches().empty());
    // The text is now 小张子, and the colour follows the edit without a save.
    editor->aliasTextField()->insertText("子");
    EXPECT_EQ(saveColor(), UIColor::whiteColor());
}

// Saved, the name shows in the list under its own letter; cleared, the nickname comes back.
TEST_F(AliasEditorTest, ASavedAliasRenamesTheFriendEverywhere) {
    // The list is set up before the save, so it has to follow the new name rather than read it
    // when it opens.
    auto list = std::make_shared<ContactsViewController>();
    screens.stack->pushViewController(list, false);
    list->setupUI();
    openEditor();
    answerPatch("阿三");
    editor->aliasTextField()->setText("  阿三 ");
    editor->saveBtn()->tap();
    waitFor([&] { return top() == more.get(); });
    EXPECT_EQ(json::parse(patches().back().body), (json{{"alias", "阿三"}})) << "sent without the blanks";
    EXPECT_EQ(zhang->getFriendDisplayName(), "阿三");
    EXPECT_EQ(more->aliasLable()->text(), "阿三");
    // He is the only friend, so his section is the first: 阿三 goes under A, and 张三 goes back under
    // Z below.
    EXPECT_EQ(list->contactsArray()->front().sectionTitle, "A");

    // Reopens the editor from the same screen. Calling openEditor() would push a second operations
    // screen and replace the one being watched.
    more->aliasAction();
    settle();
    editor = dynamic_cast<FriendAliasViewController*>(top());
    answerPatch("");
    editor->aliasTextField()->setText("");
    editor->saveAction();
    waitFor([&] { return top() == more.get(); });
    EXPECT_EQ(json::parse(patches().back().body), (json{{"alias", ""}}));
    EXPECT_EQ(zhang->getFriendDisplayName(), "张三");
    EXPECT_EQ(list->contactsArray()->front().sectionTitle, "Z");
}

TEST_F(AliasEditorTest, ARefusedSaveLeavesTheFriendAndTheEditorAsTheyWere) {
    openEditor();
    // The refusal arrives with HTTP 200, so it can be told only by the code in the body; going by
    // the HTTP status would count it as saved.
    answerPatch("老张", 2000001);
    editor->aliasTextField()->setText("老张");
    // The return key is another way to save and takes the same path as the button.
    editor->aliasTextField()->pressReturnKey();
    waitFor([&] { return !toasts().empty(); });
    EXPECT_EQ(toasts(), std::vector<std::string>{"PERSONAL_MARK_NAME_UPDATE_FAILED"});
    EXPECT_EQ(zhang->alias, "小张");
    EXPECT_EQ(top(), editor);
    // The typed text stays in the editor, so the user can try again, while the record and the
    // screen below keep the old alias.
    EXPECT_EQ(editor->aliasTextField()->text(), "老张");
    EXPECT_EQ(more->aliasLable()->text(), "小张");
}

}  // namespace
}  // namespace quelto
