// The people screens that ask a list whole say so when its answer could not be read, instead
// of showing an empty or unchanged list as if it were the answer.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "core/RestRequest.h"
#include "people/AddFriendViewController.h"
#include "people/AddOfficialAccountsViewController.h"
#include "people/ContactsViewController.h"
#include "people/FriendScreensFixture.h"
#include "people/NewFriendViewController.h"
#include "people/OfficialAccountsViewController.h"
#include "people/RecommendAccountViewController.h"
#include "ui/PullToRefreshView.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// The six screens of the test share this word, so their messages are told apart by counting and
// not by text.
constexpr const char* kUnreadWord = "RECOMMAND_OFFICE_ACCOUNT_REFRESH_FAIL";

class UnreadListScreensTest : public testing::FriendScreensTest {
protected:
    // The base constructors run first, so the signed-in user already exists when the phone number
    // is set.
    UnreadListScreensTest() { GlobalData::sharedInstance().user()->phone_account = "13800138000"; }

    // Counts over the toasts shown so far, which includes those of earlier screens; callers
    // compare with a count taken beforehand.
    std::size_t wordsShown() const {
        const std::vector<std::string> shown = toasts();
        return static_cast<std::size_t>(std::count(shown.begin(), shown.end(), kUnreadWord));
    }

    void open(const std::shared_ptr<UIViewController>& screen) {
        screens.stack->pushViewController(screen, false);
        settle();
    }

    // Types `text` into a search screen's field and taps its button.
    static void search(UITextField* field, QVBtn* button, const std::string& text) {
        field->becomeFirstResponder();
        field->insertText(text);
        button->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }
};

TEST_F(UnreadListScreensTest, AListTooLargeToReadIsSaidSoOnItsScreen) {
    // `ask` returns a second function because the list has to be looked at after the failed
    // answer, not when the request starts.
    struct Case {
        const char* name;
        const char* path;
        // The lists the screen asks for, each answered and said apart.
        std::size_t lists;
        // Opens the screen, which asks for the list, and tells whether it lists anything.
        std::function<std::function<bool()>()> ask;
    };
    // Lists kept by the manager are checked through `contacts`. Where the screen keeps the list,
    // the returned function holds the screen itself, so it is still alive when the check runs.
    const Case cases[] = {
        {"followed accounts", "/account/user/followed/", 1,
         [&] {
             auto screen = std::make_shared<OfficialAccountsViewController>();
             open(screen);
             return std::function<bool()>([this] { return !contacts.getOfficialAccounts().empty(); });
         }},
        {"friends", "/friend/", 1,
         [&] {
             // Pushed, then built, as the home page does.
             auto screen = std::make_shared<ContactsViewController>();
             open(screen);
             screen->setupUI();
             screen->pullToRefreshView()->triggerRefresh();
             return std::function<bool()>([this] { return !contacts.friends().empty(); });
         }},
        {"friend requests", "/friend/", 2,
         [&] {
             // Opening asks for both lists.
             open(std::make_shared<NewFriendViewController>());
             return std::function<bool()>([this] { return !contacts.getPendingFriends().empty(); });
         }},
        {"recommended accounts", "/account/public/recommend/", 1,
         [&] {
             auto screen = std::make_shared<RecommendAccountViewController>();
             open(screen);
             return std::function<bool()>([screen] { return !screen->atomArray().empty(); });
         }},
        {"account search", "/account/public/search/", 1,
         [&] {
             auto screen = std::make_shared<AddOfficialAccountsViewController>();
             open(screen);
             search(screen->searchTextField(), screen->searchBtn(), "coffee");
             return std::function<bool()>([screen] { return !screen->resultArray().empty(); });
         }},
        {"people search", "/account/user/search/", 1,
         [&] {
             auto screen = std::make_shared<AddFriendViewController>();
             open(screen);
             search(screen->searchTextField(), screen->searchBtn(), "13900139006");
             return std::function<bool()>([screen] { return !screen->resultArray().empty(); });
         }},
    };
    // A well-formed list of one entry, so its size is what makes the answer unreadable, not its
    // syntax.
    const std::string listed = nlohmann::json::array({{{"id", kBig + 1}, {"nickname", "Apple"}}}).dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", c.path, FakeResponse::oversizedJson(listed, RestRequest::kMaxAnswerBytes));
        // Toasts add up over the loop. Friend requests, the third case, start at 2 and wait for 4,
        // because the two cases before them said one each.
        const std::size_t before = wordsShown();
        const std::function<bool()> listsAnything = c.ask();
        // Waits for one message per list: a screen that speaks once for two failed lists does not
        // reach the count, and the wait fails.
        waitFor([&] { return wordsShown() == before + c.lists; });
        // Asked after the message has been shown, when the failed answer has been dealt with and
        // could have left entries behind.
        EXPECT_FALSE(listsAnything());
        // Ties the message to the size limit; another failure of the same request would show the
        // word but log a different reason.
        EXPECT_TRUE(world.logContains(std::string("REST GET ") + c.path + " failed: too large"));
    }
}

}  // namespace
}  // namespace quelto
