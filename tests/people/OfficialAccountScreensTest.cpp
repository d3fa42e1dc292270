// The official-account screens: the followed accounts with their recommended row, index and
// local search; the account search on the server; the recommended accounts with their follow
// buttons.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "core/QVDBManager.h"
#include "foundation/NotificationCenter.h"
#include "people/AddOfficialAccountsViewController.h"
#include "people/FriendScreensFixture.h"
#include "people/OfficialAccountCell.h"
#include "people/OfficialAccountsViewController.h"
#include "people/RecommendAccountViewController.h"
#include "people/RecommendPublicCell.h"
#include "profile/FriendsHomePageViewController.h"
#include "ui/EmptyDataSetView.h"
#include "ui/PullToRefreshView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// The followed field is written even when false. A test that needs it missing has to build the
// object by hand, as the recommended accounts do for Cherry.
nlohmann::json officialJson(std::int64_t id, const std::string& nickname, bool followed = false) {
    return {{"id", id}, {"nickname", nickname}, {"role", 1}, {"followed", followed}};
}

// Holds the followed-accounts screen, which is pushed by the tests that need it. The others open a
// screen of their own through open(), with the same server and contacts behind it.
class OfficialAccountScreensTest : public testing::FriendScreensTest {
protected:
    // Takes any screen and hands back its own type. The route for a fetch made on opening has to
    // stand before this call.
    template <class Screen>
    Screen& open(const std::shared_ptr<Screen>& screen) {
        screens.stack->pushViewController(screen, false);
        settle();
        return *screen;
    }

    // The followed accounts, once their first refresh has answered with `followed`.
    OfficialAccountsViewController& openFollowed(const std::vector<nlohmann::json>& followed) {
        // Set before the push, because the screen asks for the followed accounts as it opens.
        server.route("GET", "/account/user/followed/", FakeResponse::json(listEnvelope(followed)));
        open(accounts);
        waitFor([&] { return !accounts->sortAccountsArray().empty(); });
        return *accounts;
    }

    // The recommended row has a section of its own with an empty title, so the result begins with
    // "" and the letters count from 1.
    std::vector<std::string> sectionTitles() const {
        std::vector<std::string> titles;
        for (const auto& section : accounts->sortAccountsArray()) {
            titles.push_back(section.sectionTitle);
        }
        return titles;
    }

    // False both when the table has no placeholder and when its first one is hidden, so a caller
    // needn't tell the two apart.
    static bool placeholderShows(UITableView* table) {
        const auto placeholders = table->findViewsOfType<EmptyDataSetView>();
        return !placeholders.empty() && !placeholders.front()->isHidden();
    }

    std::shared_ptr<OfficialAccountsViewController> accounts = std::make_shared<OfficialAccountsViewController>();
};

// --- The followed accounts ---

TEST_F(OfficialAccountScreensTest, FollowedAccountsShowInLetterSectionsUnderTheRecommendedRow) {
    FakeResponse followed = FakeResponse::json(listEnvelope(
        {officialJson(kBig + 1, "Apple"), officialJson(kBig + 2, "3M"), officialJson(kBig + 3, "大众点评")}));
    // Held back so that the screen can be seen before its first answer.
    followed.held = true;
    server.route("GET", "/account/user/followed/", followed);
    open(accounts);
    EXPECT_TRUE(placeholderShows(accounts->tableView())) << "nothing followed yet while the first refresh runs";
    // The request must have reached the server before release(), or there would be no held answer
    // to let go.
    waitFor([&] { return server.requestCount() == 1; });
    server.release();
    waitFor([&] { return !accounts->sortAccountsArray().empty(); });
    // 大众点评 goes under D by its pinyin, and 3M, which starts with a digit, under "#". The sections
    // are thus 0 for the recommended row, 1 for A, 2 for D and 3 for "#".
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"", "A", "D", "#"}));
    EXPECT_FALSE(placeholderShows(accounts->tableView()));
    const auto* first = dynamic_cast<OfficialAccountCell*>(accounts->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->nicknameLable()->text(), "FRIEND_PUBLIC_GUESS_ACCOUNT");
    const auto* apple = dynamic_cast<OfficialAccountCell*>(accounts->tableView()->cellForRowAtIndexPath({1, 0}));
    ASSERT_NE(apple, nullptr);
    EXPECT_EQ(apple->nicknameLable()->text(), "Apple");
    EXPECT_EQ(apple->userAtom()->id, kBig + 1) << "ids keep their 64 bits";

    // The index: an empty entry for the first row, then the letters; a letter without accounts
    // shows the next section that has some.
    UITableView* table = accounts->tableView();
    // One empty entry, 26 letters and "#" make 28, whichever sections exist.
    EXPECT_EQ(table->sectionIndexTitles().size(), 28u);
    EXPECT_EQ(table->sectionIndexTitles().front(), "");
    struct Case {
        std::size_t entry;  // 0 is the empty entry, 1 "A", 27 "#"
        std::size_t shows;
    };
    const std::vector<std::string> titles = table->sectionIndexTitles();
    // Entry 27 is "#" and shows section 3. Entry 3 is C, which has no accounts, so it falls to D,
    // section 2. Entry 5 is E, with no letter section after it, and falls to "#", section 3. Entry
    // 0 stays at the recommended row.
    for (const Case c : {Case{27, 3}, Case{3, 2}, Case{5, 3}, Case{0, 0}}) {
        EXPECT_EQ(accounts->tableViewSectionForSectionIndexTitleAtIndex(table, titles[c.entry], c.entry), c.shows)
            << c.entry;
    }
}

TEST_F(OfficialAccountScreensTest, TheRedPointFollowsTheCountAndAFollowElsewhereRedrawsTheList) {
    // Set to none before opening, so the point starts hidden and its later change can come from
    // the count alone.
    contacts.setRecommendPublicAccountCount(0);
    openFollowed({officialJson(11, "Apple")});
    ASSERT_NE(accounts->newAccountRedPointLable(), nullptr);
    EXPECT_TRUE(accounts->newAccountRedPointLable()->isHidden());
    contacts.setRecommendPublicAccountCount(1);
    settle();
    EXPECT_FALSE(accounts->newAccountRedPointLable()->isHidden()) << "shown without a reload";

    // Inserted into the contacts directly, with no new fetch by the test, as a follow made on
    // another screen would be. The list has to hear of it and build section B.
    contacts.insertOfficialAccounts({user(12, "Banana")});
    settle();
    EXPECT_EQ(sectionTitles(), (std::vector<std::string>{"", "A", "B"}));

    // The recommended row opens the recommended accounts, which clear the count.
    accounts->tableView()->tapRowAtIndexPath({0, 0});
    settle();
    EXPECT_TRUE(dynamic_cast<RecommendAccountViewController*>(top()));
    EXPECT_TRUE(accounts->newAccountRedPointLable()->isHidden());
    screens.stack->popViewControllerAnimated(false);
    // Section 2 is B, so this row is Banana, the account inserted above, and its page must carry
    // id 12.
    accounts->tableView()->tapRowAtIndexPath({2, 0});
    settle();
    auto* page = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->user()->id, 12);
}

TEST_F(OfficialAccountScreensTest, TheLocalSearchFindsByPinyinAndKeepsItsResultsForBlanks) {
    // For "ab" the first matches by its letters and 阿宝 by its pinyin, a bao. Zoo matches neither
    // way and must stay out.
    openFollowed({officialJson(11, "Abc Sports"), officialJson(12, "阿宝"), officialJson(13, "Zoo")});
    UITextField* field = accounts->searchTextField();
    field->becomeFirstResponder();
    field->insertText("ab");
    waitFor([&] { return accounts->searchResultView() && !accounts->searchResultView()->resultArray().empty(); });
    std::vector<std::int64_t> found;
    for (const auto& account : accounts->searchResultView()->resultArray()) {
        found.push_back(account->id);
    }
    // Sorted because the order of the matches is not what is tested.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::int64_t>{11, 12})) << "the letters and the pinyin's";
    // The results lie exactly over the table, covering the sections while a search is on.
    EXPECT_EQ(accounts->searchResultView()->frame(), accounts->tableView()->frame());

    // Setting the text leaves the results standing, unlike deleting the last letter further down.
    // The two spaces then count as no new keyword, so both earlier matches remain.
    field->setText("");
    field->insertText("  ");
    settle();
    ASSERT_NE(accounts->searchResultView(), nullptr) << "spaces keep the results shown";
    EXPECT_EQ(accounts->searchResultView()->resultArray().size(), 2u);

    // Twenty characters at most, a paste too.
    field->setText("");
    // Twenty fit and the next letter is refused. The field is emptied before the paste of 21,
    // which is thus refused for its own length, not for what was already there.
    EXPECT_TRUE(field->insertText(std::string(20, 'a')));
    EXPECT_FALSE(field->insertText("b"));
    field->setText("");
    EXPECT_FALSE(field->insertText(std::string(21, 'a')));

    field->insertText("zoo");
    // The tap gives false, and yet the results are gone and the field is still being edited.
    EXPECT_FALSE(field->tapClearButton());
    EXPECT_EQ(accounts->searchResultView(), nullptr);
    EXPECT_TRUE(field->isFirstResponder()) << "the keyboard stays up";

    // So it does when the last letter is deleted.
    field->insertText("z");
    waitFor([&] { return accounts->searchResultView() != nullptr; });
    // One letter was typed, so this single deletion empties the field and takes the results away.
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(accounts->searchResultView(), nullptr);
    EXPECT_TRUE(field->isFirstResponder()) << "the keyboard stays up";
}

// --- The account search ---

class AccountSearchTest : public OfficialAccountScreensTest {
protected:
    // Can use the stack and `search` here, as the base fixture and the member initializers have
    // run before this body.
    AccountSearchTest() {
        open(search);
        search->searchTextField()->becomeFirstResponder();
    }

    // Inserts into whatever the field holds. A second search in one test must empty the field
    // first, or the new text joins the old.
    void searchFor(const std::string& text) {
        search->searchTextField()->insertText(text);
        // Sent to the button directly, so the search starts even where a finger would find the
        // button greyed; the screen has to judge the text itself.
        search->searchBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    }

    std::shared_ptr<AddOfficialAccountsViewController> search = std::make_shared<AddOfficialAccountsViewController>();
};

TEST_F(AccountSearchTest, TheKeywordIsOneQueryValueAndTheFoundOpenTheirPages) {
    // Routed by path without a query, so a wrongly built query still gets an answer and fails at
    // the comparison below.
    server.route("GET", "/account/public/search/",
                 FakeResponse::json(listEnvelope({officialJson(kBig + 5, "A&B 咖啡")})));
    searchFor(" \tA&B=c #咖啡 ");
    // Checked right after the button, before the answer is waited for. The field opens again once
    // the result is in.
    EXPECT_FALSE(search->searchTextField()->isEnabled()) << "one search at a time";
    waitFor([&] { return !search->resultArray().empty(); });
    const auto sent = requestsTo("GET", "/account/public/search/");
    ASSERT_EQ(sent.size(), 1u);
    // The space and tab in front and the space behind are cut, the inner space stays as %20. Left
    // bare, "&" would begin a second parameter and "#" would end the query. 咖啡 becomes its six
    // UTF-8 bytes.
    EXPECT_EQ(sent[0].query, "keyword=A%26B%3Dc%20%23%E5%92%96%E5%95%A1&page_size=10000");
    EXPECT_TRUE(search->searchTextField()->isEnabled());
    EXPECT_EQ(search->tableView()->numberOfRowsInSection(0), 1u);

    search->tableView()->tapRowAtIndexPath({0, 0});
    settle();
    auto* page = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->user()->id, kBig + 5);
}

TEST_F(AccountSearchTest, BlanksShakeAndNothingFoundOrAFailureSaysNoResult) {
    searchFor("   ");
    settle();
    // Asked after settling, so that a request sent late would be caught as well.
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(search->needShowEmptyDataSet());

    // An empty answer and a failed one end in the same placeholder and text, so both run through
    // the same checks.
    for (const int status : {200, 500}) {
        SCOPED_TRACE(status);
        server.route("GET", "/account/public/search/",
                     FakeResponse::json(status == 200 ? listEnvelope({}) : envelope(nullptr, 500), status));
        // Removes the three spaces on the first pass and the previous keyword on the second.
        search->searchTextField()->setText("");
        searchFor("nobody");
        waitFor([&] { return search->needShowEmptyDataSet(); });
        EXPECT_TRUE(placeholderShows(search->tableView()));
        const auto* placeholder = search->tableView()->findViewOfType<EmptyDataSetView>();
        EXPECT_EQ(placeholder->titleLabel()->text(), "FRIEND_OFFICIAL_SEARCH_NO_RESULT");
    }
    // Emptying the field clears the list and greys the button; typing does not search.
    const std::size_t sent = server.requestCount();
    // The text is set and then deleted by a key, since it is the deletion that takes the editing
    // path and clears the list.
    search->searchTextField()->setText("x");
    search->searchTextField()->deleteBackward();
    EXPECT_FALSE(search->needShowEmptyDataSet());
    // A letter colours the button for use. The request count is compared after settling to show
    // that typing alone sent nothing.
    search->searchTextField()->insertText("y");
    EXPECT_EQ(search->searchBtn()->backgroundColor(), UIColor::fromRGB(241, 122, 93));
    settle();
    EXPECT_EQ(server.requestCount(), sent);
}

// --- The recommended accounts ---

TEST_F(OfficialAccountScreensTest, RecommendedAccountsClearTheCountAndFollowFromTheirRows) {
    // Starts at 1, so that the 0 below shows the count was cleared by opening the screen.
    contacts.setRecommendPublicAccountCount(1);
    // Three cases: Apple is followed, Banana is not, and Cherry comes without the field.
    server.route("GET", "/account/public/recommend/",
                 FakeResponse::json(listEnvelope({officialJson(kBig + 1, "Apple", true),
                                                  officialJson(kBig + 2, "Banana"),
                                                  {{"id", kBig + 3}, {"nickname", "Cherry"}, {"role", 1}}})));
    // Only Banana's follow has a route, as hers is the one request that may go out.
    server.route("POST", "/account/user/" + std::to_string(kBig + 2) + "/follow/",
                 FakeResponse::json(R"({"meta":{"code":200}})"));
    auto recommended = std::make_shared<RecommendAccountViewController>();
    open(recommended);
    EXPECT_EQ(contacts.recommendPublicAccountCount.get(), 0);
    // The cleared count is stored as well as published, so the red point doesn't come back from
    // the settings table.
    EXPECT_EQ(QVDBManager::sharedInstance().dbStore()->getStringById("SET_KEY_RECOMMEND_ACCOUNT_COUNT",
                                                                      QVDBManager::kSettingTable),
              "0");
    waitFor([&] { return recommended->atomArray().size() == 3; });

    const auto row = [&](std::size_t index) {
        return dynamic_cast<RecommendPublicCell*>(recommended->tableView()->cellForRowAtIndexPath({0, index}));
    };
    EXPECT_FALSE(row(0)->statusBtn()->isEnabled());
    EXPECT_EQ(row(0)->statusBtn()->titleLabel()->text(), "FRIEND_OFFICIAL_STATE_FOLLOWED");
    EXPECT_TRUE(row(2)->statusBtn()->isEnabled()) << "no followed field: not followed";
    EXPECT_TRUE(row(2)->reasonLable()->isHidden());
    // With the reason hidden the nickname takes the full height of the row.
    EXPECT_EQ(row(2)->nicknameLable()->frame().size.height, RecommendPublicCell::kHeight);

    // The event reaches Apple's button although it is disabled, so the screen itself must pass
    // over a followed account. The count of its follow requests is checked below.
    row(0)->statusBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    row(1)->statusBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The progress view is up while Banana's follow is under way.
    EXPECT_NE(recommended->progressView(), nullptr);
    // A successful follow fetches the recommendations again, which makes the second request.
    // Waiting for the pull view too lets that fetch finish before the next one is set off.
    waitFor([&] {
        return requestsTo("GET", "/account/public/recommend/").size() == 2 && !recommended->pullToRefreshView()->isAnimating();
    });
    EXPECT_EQ(requestsTo("POST", "/account/user/" + std::to_string(kBig + 1) + "/follow/").size(), 0u);
    // Banana alone. Apple's followed flag in the recommendations does not put it among the
    // followed accounts.
    EXPECT_EQ(contacts.getOfficialAccounts().size(), 1u);

    // A follow changed on a person's page is announced by this message, and the open list answers
    // with a third fetch.
    NotificationCenter::defaultCenter().post(FriendsHomePageViewController::kPublicAccountRefreshMessage);
    waitFor([&] { return requestsTo("GET", "/account/public/recommend/").size() == 3; });
}

}  // namespace
}  // namespace quelto
