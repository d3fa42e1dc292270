// Adding a friend by phone number: the status rows, the number field, the search and its
// answers, and a request sent from a found stranger's row.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "people/AddFriendRequestViewController.h"
#include "people/AddFriendViewController.h"
#include "people/FriendPendingStatusCell.h"
#include "people/FriendScreensFixture.h"
#include "profile/FriendsHomePageViewController.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::FakeResponse;

using nlohmann::json;

// Marks a button that can be used: the invite button of a stranger's row and the search button
// once the number is complete.
constexpr UIColor kOrange = UIColor::fromRGB(241, 122, 93);
const std::string kStrangerNumber = "13900139006";

// What a status button shows and whether it acts, for both kinds of rows.
TEST(FriendStatusCellTest, TheButtonShowsTheRelationAndActsOnlyWhereTheRowMay) {
    // The last two columns say whether the button is enabled in each kind of row. A status that is
    // missing counts as 0, while an unknown one such as 7 leaves the button without a title.
    const struct {
        std::optional<std::int32_t> status;
        std::string title;
        bool invites;   // a found user's row
        bool approves;  // a request's row
    } cases[] = {
        {0, "FRIEND_STATUS_ADDED", false, false},
        {1, "FRIEND_STATUS_PENDING", false, true},
        {2, "FRIEND_STATUS_INVITING", false, false},
        {3, "FRIEND_STATUS_DENIED", false, false},
        {4, "FRIEND_STATUS_STRANGER", true, false},
        {7, "", false, false},  // only the title goes
        {std::nullopt, "FRIEND_STATUS_ADDED", false, false},
    };
    testing::TestWorld world;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status.value_or(-1));
        auto person = std::make_shared<QVUser>();
        person->friend_status = c.status;
        auto request = std::make_shared<QVFriend>();
        request->status = c.status;
        request->friend_info = person;

        auto userRow = std::make_shared<FriendStatusCell>();
        auto requestRow = std::make_shared<FriendPendingStatusCell>();
        const std::vector<std::shared_ptr<FriendStatusCell>> rows = {userRow, requestRow};
        int invited = 0;
        int approved = 0;
        // Both rows report into the same two counters and add their tag of 5, so 10 in a counter
        // means that both rows called the handle, each with its own tag.
        for (const auto& row : rows) {
            row->setTableViewWidth(320);
            row->setTag(5);
            row->inviteHandle = [&](int tag) { invited += tag; };
            row->approveHandle = [&](int tag) { approved += tag; };
        }
        userRow->setUser(person);
        requestRow->setFriend(request);
        for (const auto& row : rows) {
            EXPECT_EQ(row->statusBtn()->titleForState(UIControlStateNormal).value_or(""), c.title);
            // The actions are sent directly and so reach the row even where its button is
            // disabled. That is how a found user's row with status 1 still adds to the approved
            // count below.
            row->statusBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
        }
        // For the unknown status the title is all that is checked; the enabled state and the
        // colours are left open.
        if (!c.title.empty()) {
            EXPECT_EQ(userRow->statusBtn()->isEnabled(), c.invites);
            EXPECT_EQ(requestRow->statusBtn()->isEnabled(), c.approves);
        }
        if (c.invites) {
            EXPECT_EQ(userRow->statusBtn()->backgroundColor(), kOrange);
            EXPECT_EQ(userRow->statusBtn()->titleColorForState(UIControlStateNormal), UIColor::whiteColor());
        } else if (!c.title.empty()) {
            EXPECT_EQ(userRow->statusBtn()->backgroundColor(), UIColor::clearColor());
            EXPECT_EQ(userRow->statusBtn()->titleColorForState(UIControlStateNormal), QVColors::kLightGrey);
        }
        // The row acts on what its status says, whichever kind of row shows it.
        EXPECT_EQ(invited, c.status == 4 ? 10 : 0);
        EXPECT_EQ(approved, c.status == 1 ? 10 : 0);
    }
}

TEST(FriendStatusCellTest, ARequestRowShowsItsMessageAndGrowsWithIt) {
    testing::TestWorld world;
    auto request = std::make_shared<QVFriend>();
    request->status = 1;
    request->friend_info = std::make_shared<QVUser>();
    request->friend_info->nickname = "赵敏";
    // Without a comment the row falls back to a standard reason, and the height is then the
    // minimum of 54.
    EXPECT_EQ(FriendStatusCell::getFriendRequestString(*request), "FRIEND_ADD_CELL_REASON");
    EXPECT_EQ(FriendStatusCell::getFriendCellHeight(*request, 320), 54);

    request->comment = std::string(20, 'x') + "我是读书会的赵敏，上次一起讨论过那本书，想加你为好友，以后一起参加活动";
    // The text column is the 320 pt row less 12 and 60, which leaves 248. The expected height is
    // the name, a gap of 8, the wrapped message and 4 below it, each text measured by the same
    // function at that width.
    const double width = 320 - 12 - 60;
    const double expected =
        QVUtils::computeTextSize("赵敏", UIFont::systemFontOfSize(14), CGSizeMake(width, 10000)).height + 8 +
        QVUtils::computeTextSize(FriendStatusCell::getFriendRequestString(*request), UIFont::systemFontOfSize(14),
                                 CGSizeMake(width, 10000))
            .height +
        4;
    // Guards the test itself: if the message were too short, the minimum of 54 would hide an error
    // in the sum.
    EXPECT_GT(expected, 54);
    EXPECT_EQ(FriendStatusCell::getFriendCellHeight(*request, 320), expected);

    auto row = std::make_shared<FriendPendingStatusCell>();
    row->setTableViewWidth(320);
    row->setFriend(request);
    EXPECT_EQ(row->reasonLable()->text(), FriendStatusCell::getFriendRequestString(*request));
    EXPECT_FALSE(row->reasonLable()->isHidden());
}

class AddFriendTest : public testing::FriendScreensTest {
protected:
    // The screen is a member with an initialiser, so it is built before this body runs. The own
    // number is set afterwards, but still before the screen is pushed and shown.
    AddFriendTest() {
        GlobalData::sharedInstance().user()->phone_account = "13800138000";
        screens.stack->pushViewController(screen, false);
        settle();
        field()->becomeFirstResponder();
    }

    UITextField* field() const { return screen->searchTextField(); }

    // A later call replaces the earlier answer. The route carries no query, so it answers a search
    // for whatever number is asked.
    void answerSearch(const std::vector<json>& users) {
        server.route("GET", "/account/user/search/", FakeResponse::json(listEnvelope(users)));
    }

    // Types the number into an emptied field and returns when the search is over. A number that
    // starts no search leaves the field enabled, so the wait ends at once and the caller can check
    // that nothing was sent.
    void searchFor(const std::string& number) {
        field()->setText("");
        field()->insertText(number);
        screen->searchAction();
        // A search under way disables the field until its answer came.
        waitFor([&] { return field()->isEnabled(); });
    }

    static json person(std::int64_t id, const std::string& nickname, int status) {
        return {{"id", id}, {"nickname", nickname}, {"friend_status", status}};
    }

    // The cell is looked up on each call, so a test sees the row as it stands after a reload and
    // not one kept from before. The result is null if the cell is of another class.
    FriendStatusCell* row(std::size_t index) const {
        return dynamic_cast<FriendStatusCell*>(screen->tableView()->cellForRowAtIndexPath({0, index}));
    }

    EmptyDataSetView* placeholder() const { return screen->tableView()->findViewOfType<EmptyDataSetView>(); }

    std::shared_ptr<AddFriendViewController> screen = std::make_shared<AddFriendViewController>();
};

TEST_F(AddFriendTest, TheSearchButtonTurnsOrangeForAMobileNumberOnly) {
    // Ten digits are too few, the eleventh completes a mobile number, and nine more make 20
    // characters, the most the field takes. Those 20 are accepted as text but are no mobile
    // number, so the button turns grey again.
    field()->insertText("1390013900");
    EXPECT_EQ(screen->searchBtn()->backgroundColor(), QVColors::kLightGrey);
    field()->insertText("6");
    EXPECT_EQ(screen->searchBtn()->backgroundColor(), kOrange);
    field()->insertText("123456789");
    EXPECT_EQ(field()->text(), kStrangerNumber + "123456789");
    EXPECT_FALSE(field()->insertText("0")) << "a 21st character";
    EXPECT_EQ(screen->searchBtn()->backgroundColor(), QVColors::kLightGrey);
}

TEST_F(AddFriendTest, NoRequestGoesForTheOwnNumberOrAnythingButAMobileNumber) {
    searchFor("13800138000");
    EXPECT_EQ(toasts(), std::vector<std::string>{"FRIEND_SEARCH_ME"});
    // One number has ten digits, the other has eleven but begins with 2. Both are dropped without
    // a word: the toast count stays at the one from the own number.
    searchFor("1380013800");
    searchFor("23800138000");
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(toasts().size(), 1u);
}

TEST_F(AddFriendTest, FoundPeopleShowTheirRelationAndTheImportRowGoes) {
    answerSearch({person(kBig + 20, "刘洋", 4), person(kBig + 21, "王芳", 0), person(kBig + 22, "赵敏", 1)});
    EXPECT_FALSE(screen->importView()->isHidden());
    searchFor(kStrangerNumber);
    const auto sent = requestsTo("GET", "/account/user/search/");
    ASSERT_EQ(sent.size(), 1u);
    // The whole query is compared, so the page size is checked too: a search asks for its results
    // in one large page.
    EXPECT_EQ(sent.front().query, "keyword=" + kStrangerNumber + "&page_size=10000");
    EXPECT_TRUE(screen->importView()->isHidden());
    ASSERT_EQ(screen->resultArray().size(), 3u);
    EXPECT_EQ(row(0)->nicknameLable()->text(), "刘洋");
    // Status 4 is a stranger, who can be invited from here. The person in row 2 has status 1 and
    // could be approved in a request's row, but this list shows found users.
    EXPECT_TRUE(row(0)->statusBtn()->isEnabled());
    EXPECT_FALSE(row(2)->statusBtn()->isEnabled()) << "an incoming request is not approved here";
    EXPECT_EQ(screen->tableView()->backgroundColor(), UIColor::whiteColor());
}

TEST_F(AddFriendTest, ANumberNobodyHasShowsThePlaceholderAndAFailureKeepsTheResults) {
    answerSearch({});
    EXPECT_TRUE(placeholder()->imageView()->image() == nullptr) << "nothing searched yet";
    searchFor(kStrangerNumber);
    EXPECT_TRUE(screen->needShowEmptyDataSet());
    EXPECT_FALSE(placeholder()->isHidden());
    EXPECT_EQ(placeholder()->titleLabel()->text(), "FRIEND_NO_FRIEND_MATCH");
    // It stands 64 pt higher than a plain list's, its title 30 pt under its image.
    const CGRect image = placeholder()->imageView()->frame();
    // In a list 400 pt high, for example, the middle of the image would be at 200 - 20 - 64 = 116.
    EXPECT_DOUBLE_EQ(CGRectGetMidY(image), placeholder()->frame().size.height / 2 - 20 - 64);
    EXPECT_DOUBLE_EQ(placeholder()->titleLabel()->frame().origin.y, CGRectGetMaxY(image) + 30);

    // A search that succeeds first gives the list one row. The failed search after it must leave
    // that row in place and show no toast.
    answerSearch({person(kBig + 20, "刘洋", 4)});
    searchFor(kStrangerNumber);
    server.route("GET", "/account/user/search/", FakeResponse::json(envelope(nullptr, 500), 500));
    searchFor(kStrangerNumber);
    EXPECT_EQ(screen->resultArray().size(), 1u);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(AddFriendTest, TheClearButtonEmptiesTheListAndBringsTheImportRowBack) {
    answerSearch({person(kBig + 20, "刘洋", 4)});
    searchFor(kStrangerNumber);
    field()->becomeFirstResponder();
    EXPECT_TRUE(field()->tapClearButton());
    settle();
    EXPECT_TRUE(screen->resultArray().empty());
    // A cleared list is empty because nothing is being searched, not because nobody matched, so
    // the placeholder must not be asked for.
    EXPECT_FALSE(screen->needShowEmptyDataSet());
    EXPECT_FALSE(screen->importView()->isHidden());
    EXPECT_EQ(placeholder()->titleLabel()->text(), "");
}

// The request screen closes once the request went out, and the row shows it waiting.
TEST_F(AddFriendTest, AStrangerAskedFromItsRowShowsTheRequestWaiting) {
    answerSearch({person(kBig + 20, "刘洋", 4)});
    searchFor(kStrangerNumber);
    row(0)->statusBtn()->tap();
    auto* request = dynamic_cast<AddFriendRequestViewController*>(top());
    ASSERT_NE(request, nullptr);
    // The same object is compared, not an equal one: the request screen works on the very user
    // that the list holds.
    EXPECT_EQ(request->user, screen->resultArray().front());

    // The answer carries the same person with status 2, and the row's new title comes from it. The
    // route has to stand before the request is saved.
    server.route("POST", "/friend/", FakeResponse::json(envelope(recordJson(kBig + 20, "刘洋", 2))));
    request->saveAction();
    waitFor([&] { return top() == screen.get(); });
    EXPECT_EQ(row(0)->statusBtn()->titleForState(UIControlStateNormal), "FRIEND_STATUS_INVITING");
    EXPECT_FALSE(row(0)->statusBtn()->isEnabled());
    // The contacts have to take in the sent request as well, not just the row on the screen.
    EXPECT_EQ(contacts.getPendingFriends().size(), 1u);
}

TEST_F(AddFriendTest, ARowOrItsAvatarOpensThePersonsPage) {
    answerSearch({person(kBig + 20, "刘洋", 4)});
    searchFor(kStrangerNumber);
    // The index path is section 0, row 0, the single person found; the page that opens must carry
    // that person's id.
    screen->tableView()->tapRowAtIndexPath({0, 0});
    auto* page = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->user()->id, kBig + 20);
}

}  // namespace
}  // namespace quelto
