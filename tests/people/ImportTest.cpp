// The address-book import: numbers reduced and sent once, the matches in letter sections with
// their relations, invitations and approvals followed through the people manager's broadcasts,
// the local search by name or number, and what the user sees when something fails.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "core/NetWorkCore.h"
#include "foundation/FileManager.h"
#include "foundation/NotificationCenter.h"
#include "people/AddFriendRequestViewController.h"
#include "people/AddFriendViewController.h"
#include "people/FriendScreensFixture.h"
#include "people/ImportViewController.h"
#include "profile/FriendsHomePageViewController.h"
#include "services/AddressBook.h"
#include "services/Reachability.h"
#include "services/VCardReader.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::FakeResponse;

using nlohmann::json;

// The signed-in user's number in the import screen tests, and the one validePhone and sortContact
// are told to leave out.
const std::string kOwnNumber = "13800138000";

// Separators go first, then the last 11 characters are kept: +44 20 7946 0958 becomes
// 442079460958, 12 digits, and loses its first 4. Fewer than 11 characters give no number. An
// emoji counts as two, so with 10 digits after it the text is 12 long and the cut falls inside the
// emoji; with 11 digits the cut falls just behind it. Those literals are split because a hex
// escape would take the digits that follow.
TEST(ImportNumbersTest, WrittenNumbersAreReducedToTheirLastElevenCharacters) {
    const struct {
        std::string written;
        // Empty when the text yields no number to send.
        std::optional<std::string> reduced;
    } cases[] = {
        {"+86 139-0013-9006", "13900139006"},
        {"139 0013 9006", "13900139006"},
        {"\t 13900139006 ;", "13900139006"},
        {"（+86）139 0013 9006", "13900139006"},
        {"「13900139006」", "13900139006"},
        // A landline loses only its opening bracket; the closing one stays in the last 11.
        {"(010)12345678", "10)12345678"},
        {"+1 415-555-0100", "14155550100"},
        {"+44 20 7946 0958", "42079460958"},
        {"12345", std::nullopt},
        {"1390013900", std::nullopt},
        {"", std::nullopt},
        {"+86 138 0013 8000", std::nullopt},  // the user's own
        {kOwnNumber, std::nullopt},
        // The cut would leave half an emoji: no number.
        {"\xF0\x9F\x98\x80" "1234567890", std::nullopt},
        {"\xF0\x9F\x98\x80" "12345678901", "12345678901"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ImportViewController::validePhone(c.written, kOwnNumber), c.reduced) << c.written;
    }
    // With no own number to compare against, the same text that gives nothing in the table is
    // kept.
    EXPECT_EQ(ImportViewController::validePhone(kOwnNumber, std::nullopt), kOwnNumber) << "nobody signed in";
}

// Duplicates are found after reduction, within a contact and across contacts. Of the six numbers
// written here, 12345 is too short, two are repeats of 13900139006 and one is the user's own,
// which leaves two. 大伟 still appears, through the number nobody had before him, while 我自己 gives no
// item at all.
TEST(ImportNumbersTest, EachNumberIsCollectedOnceUnderTheFirstContactsName) {
    const std::vector<AddressBookContact> book = {
        {"", "", "", "张伟", {"+86 139-0013-9006", "12345", "139 0013 9006"}},
        {"", "", "", "大伟", {"13900139006", "13900139003"}},
        {"", "", "", "我自己", {kOwnNumber}},
    };
    const std::vector<ImportViewController::ContactItem> items = ImportViewController::sortContact(book, kOwnNumber);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "张伟");
    EXPECT_EQ(items[0].phone, "13900139006");
    EXPECT_EQ(items[1].name, "大伟");
    EXPECT_EQ(items[1].phone, "13900139003");
}

TEST(ImportNumbersTest, MatchesAreSectionedByTheirAddressBookNamesWithHashLast) {
    // Only phone_name is filled in, so the sections below can come from nothing but the
    // address-book name.
    const auto match = [](std::optional<std::string> name) {
        auto record = std::make_shared<QVFriend>();
        record->phone_name = std::move(name);
        return record;
    };
    const std::vector<std::shared_ptr<QVFriend>> matches = {match("曾小贤"), match("1号"), match("anna"),
                                                            match(std::nullopt), match("")};
    const auto sections = ImportViewController::sortMatchedContacts(matches);
    ASSERT_EQ(sections->size(), 3u);
    EXPECT_EQ((*sections)[0].sectionTitle, "A");
    EXPECT_EQ((*sections)[1].sectionTitle, "Z");
    EXPECT_EQ((*sections)[2].sectionTitle, "#");
    // A name starting with a digit, a missing name and an empty one share the # section, in the
    // order they came.
    EXPECT_EQ((*sections)[2].sectionArray,
              (std::vector<std::shared_ptr<QVFriend>>{matches[1], matches[3], matches[4]}))
        << "the server's order inside a section";
}

// Signs in a user with a known number and an address book of four contacts, with access granted. A
// test first sets the server's answer, then opens the screen, since opening it is what starts the
// import.
class ImportTest : public testing::FriendScreensTest {
protected:
    static constexpr std::int64_t kStranger = kBig + 6;
    static constexpr std::int64_t kAsker = kBig + 5;
    static constexpr std::int64_t kFriend = kBig + 3;

    // Member initializers run before this body, so the screen object already exists here; it is
    // pushed only later, by open(). Setting the permission here gives each test the same start,
    // whatever an earlier one did to the shared address book.
    ImportTest() {
        GlobalData::sharedInstance().user()->phone_account = kOwnNumber;
        AddressBook::defaultAddressBook().contactsQuestion().setStatus(AVAuthorizationStatus::Authorized);
        AddressBook::defaultAddressBook().setContacts(std::vector<AddressBookContact>{
            {"", "", "", "刘洋", {"+86 139-0013-9006"}},
            {"", "", "", "赵敏", {"139 0013 9005"}},
            {"", "", "", "芳芳", {"13900139003", "12345"}},
            {"", "", "", "Tom", {"+1 415 555 0100"}},
        });
    }

    // Builds one match in the shape of the server's answer: the address-book name sits on the
    // record itself, the number inside its friend object.
    static json match(std::int64_t userID, const std::string& nickname, int status, const std::string& phoneName,
                      const std::string& number) {
        json record = recordJson(userID, nickname, status);
        record["phone_name"] = phoneName;
        record["friend"]["phone_account"] = number;
        return record;
    }

    // An empty list is sent as an empty JSON array, not as null, which is how the tests get an
    // import that succeeds without a match.
    void answerImport(const std::vector<json>& matches) {
        server.route("POST", "/friend/import/", FakeResponse::json(envelope(json(matches))));
    }

    // The sections sort by address-book name, not in this order: 芳芳 under F is row (0, 0), 刘洋
    // under L is row (1, 0) and 赵敏 under Z is row (2, 0). Status 4 gives a row whose button starts
    // an invitation, 1 a request to approve, 0 a friend already. Tom gets no match.
    void answerSampleMatches() {
        answerImport({match(kStranger, "洋洋", 4, "刘洋", "13900139006"), match(kAsker, "敏敏", 1, "赵敏", "13900139005"),
                      match(kFriend, "王芳", 0, "芳芳", "13900139003")});
    }

    // Does not wait for the import's answer; a test that needs it waits for its own condition.
    void open() {
        screens.stack->pushViewController(screen, false);
        settle();
    }

    // The first wait can pass before any progress view has been made, so the second one also asks
    // for the request and for a match on the screen. It therefore suits only answers with at least
    // one match.
    void openAndWait() {
        open();
        waitFor([&] { return screen->progressView() == nullptr || screen->progressView()->isHidden(); });
        waitFor([&] { return !requestsTo("POST", "/friend/import/").empty() && !screen->resultArray().empty(); });
    }

    // Null when there is no such cell or it is of another type. Tests look the cell up again after
    // a change instead of keeping the pointer, so they see what the table shows now.
    ImportFriendStatusCell* row(std::size_t section, std::size_t index) const {
        return dynamic_cast<ImportFriendStatusCell*>(screen->tableView()->cellForRowAtIndexPath({section, index}));
    }

    EmptyDataSetView* placeholder() const { return screen->tableView()->findViewOfType<EmptyDataSetView>(); }

    // The text has to be set before the handler is called, because the handler is handed the field
    // and not the text.
    void type(const std::string& text) {
        screen->searchTextField()->setText(text);
        screen->textFieldDidChange(screen->searchTextField());
    }

    std::shared_ptr<ImportViewController> screen = std::make_shared<ImportViewController>();
};

TEST_F(ImportTest, TheReducedNumbersGoInOneRequestAndTheMatchesShowInSections) {
    answerSampleMatches();
    openAndWait();
    const auto sent = requestsTo("POST", "/friend/import/");
    ASSERT_EQ(sent.size(), 1u);
    // The order is that of the address book, and the comparison of arrays depends on it. 芳芳's
    // second number, 12345, is absent because it is too short.
    EXPECT_EQ(json::parse(sent[0].body), (json{{"accounts",
                                                 {{{"phone_account", "13900139006"}, {"name", "刘洋"}},
                                                  {{"phone_account", "13900139005"}, {"name", "赵敏"}},
                                                  {{"phone_account", "13900139003"}, {"name", "芳芳"}},
                                                  {{"phone_account", "14155550100"}, {"name", "Tom"}}}}}));
    EXPECT_FALSE(world.logContains("13900139006")) << "numbers stay out of the log";

    ASSERT_EQ(screen->resultArray().size(), 3u);
    EXPECT_EQ(screen->resultArray()[0].sectionTitle, "F");
    EXPECT_EQ(screen->resultArray()[1].sectionTitle, "L");
    EXPECT_EQ(screen->resultArray()[2].sectionTitle, "Z");
    EXPECT_FALSE(screen->searchView()->isHidden());
    // The index is not cut down to the letters in use: 27 titles stand beside three sections.
    EXPECT_EQ(screen->tableView()->sectionIndexTitles().size(), 27u);
    EXPECT_TRUE(placeholder() == nullptr || placeholder()->isHidden());

    ImportFriendStatusCell* stranger = row(1, 0);
    ASSERT_NE(stranger, nullptr);
    // The large name is the one from the user's address book; the nickname the person chose goes
    // on the second line.
    EXPECT_EQ(stranger->nicknameLable()->text(), "刘洋");
    EXPECT_EQ(stranger->ruvuNicknameLable()->text(), "GLOBAL_APP_NAME: 洋洋");
    EXPECT_TRUE(stranger->statusBtn()->isEnabled());
    EXPECT_EQ(stranger->statusBtn()->backgroundColor(), UIColor::fromRGB(241, 122, 93));
    EXPECT_TRUE(row(2, 0)->statusBtn()->isEnabled()) << "a request to approve";
    EXPECT_FALSE(row(0, 0)->statusBtn()->isEnabled()) << "a friend already";
}

TEST_F(ImportTest, AFriendsRowShowsTheAliasTheUserGaveAndFollowsIt) {
    // The friend is known under an alias before the import, while the server's match carries only
    // the nickname 王芳. The row must prefer the alias.
    importFriends({record(kFriend, "王芳", 0, "芳姐")});
    answerSampleMatches();
    openAndWait();
    EXPECT_EQ(row(0, 0)->ruvuNicknameLable()->text(), "GLOBAL_APP_NAME: 芳姐");
    auto renamed = record(kFriend, "王芳", 0, "小芳");
    // Changes the record the contacts hold, without touching the screen; the row has to pick up
    // the new alias by itself.
    contacts.getFriendByID(kFriend)->copyFriend(*renamed);
    waitFor([&] { return row(0, 0)->ruvuNicknameLable()->text() == "GLOBAL_APP_NAME: 小芳"; });
}

TEST_F(ImportTest, AnInvitationChangesTheRowInTheListAndInTheSearch) {
    answerSampleMatches();
    // The answer has an empty address-book name and number. The row is still looked for at (1, 0)
    // afterwards, so the name 刘洋 must survive the update; filed by the empty name, it would move
    // to #.
    server.route("POST", "/friend/", FakeResponse::json(envelope(match(kStranger, "洋洋", 2, "", ""))));
    openAndWait();
    // The tail of 13900139006 only; the other two matches end in 9005 and 9003, so a single result
    // is left.
    type("0139006");
    waitFor([&] { return screen->searchResultView() && screen->searchResultView()->resultArray().size() == 1; });
    EXPECT_EQ(screen->searchResultView()->resultArray()[0]->friend_info->id, kStranger) << "found by the number";

    auto* found = dynamic_cast<ImportFriendStatusCell*>(
        screen->searchResultView()->tableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(found, nullptr);
    // The invitation starts from the search result, but it has to show in the main list as well,
    // which holds its own cell for the same person.
    found->statusBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    auto* request = dynamic_cast<AddFriendRequestViewController*>(top());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->user->id, kStranger);
    request->saveAction();
    waitFor([&] { return top() == screen.get(); });
    settle();
    // Both cells are fetched again after the answer, so neither check reads a cell from before the
    // update.
    for (ImportFriendStatusCell* shown :
         {row(1, 0), dynamic_cast<ImportFriendStatusCell*>(
                         screen->searchResultView()->tableView()->cellForRowAtIndexPath({0, 0}))}) {
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->statusBtn()->titleForState(UIControlStateNormal), "FRIEND_STATUS_INVITING");
        EXPECT_FALSE(shown->statusBtn()->isEnabled());
    }

    // Clearing the text takes the result view away altogether instead of leaving it empty.
    type("");
    EXPECT_EQ(screen->searchResultView(), nullptr);
}

TEST_F(ImportTest, AnApprovalTakesTheManagersAnswerAndAFailureChangesNothing) {
    answerSampleMatches();
    server.route("POST", "/friend/approve/", FakeResponse::json(envelope(nullptr, 500), 500));
    openAndWait();
    row(2, 0)->statusBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // A failed approval leaves the screen as it was and shows no toast, so the log line is the one
    // sign the test can wait for.
    waitFor([&] { return world.logContains("REST POST /friend/approve/ failed"); });
    EXPECT_EQ(row(2, 0)->statusBtn()->titleForState(UIControlStateNormal), "FRIEND_STATUS_PENDING");
    EXPECT_TRUE(toasts().empty());

    // Replaces the failing answer on the same path, so a second tap on the unchanged button goes
    // through. Status 0 turns the request into a friend.
    server.route("POST", "/friend/approve/", FakeResponse::json(envelope(match(kAsker, "敏敏", 0, "", ""))));
    row(2, 0)->statusBtn()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    waitFor([&] { return row(2, 0)->statusBtn()->titleForState(UIControlStateNormal) == "FRIEND_STATUS_ADDED"; });
    EXPECT_FALSE(row(2, 0)->statusBtn()->isEnabled());
}

TEST_F(ImportTest, ARowOrItsAvatarOpensThePersonsPage) {
    answerSampleMatches();
    openAndWait();
    // Row (1, 0) is 刘洋, who is no friend yet; the page opens for such a person too.
    screen->tableView()->tapRowAtIndexPath({1, 0});
    settle();
    auto* page = dynamic_cast<FriendsHomePageViewController*>(top());
    ASSERT_NE(page, nullptr);
}

TEST_F(ImportTest, NoMatchShowsThePlaceholderWithoutStripOrIndex) {
    answerImport({});
    // openAndWait() would not do here: it waits for a result that is not empty.
    open();
    waitFor([&] { return screen->needShowEmptyDataSet(); });
    EXPECT_TRUE(screen->searchView()->isHidden());
    EXPECT_TRUE(screen->tableView()->sectionIndexTitles().empty());
    ASSERT_NE(placeholder(), nullptr);
    EXPECT_EQ(placeholder()->titleLabel()->text(), "FRIEND_IMPORT_NO_MATCH");
}

// Each case changes one condition, opens a fresh screen and expects one toast, an empty list and
// no sign-out. Refusals known beforehand, a missing network and an unreadable book must stop the
// import before a request is sent; the two server errors come after it.
TEST_F(ImportTest, WhatTheUserSeesWhenTheImportCannotBeDone) {
    const struct {
        const char* what;
        std::function<void(testing::FakeServer&)> arrange;
        std::string toast;
        // Whether the case gets as far as sending the numbers.
        bool requested;
    } cases[] = {
        {"access refused",
         [](auto&) { AddressBook::defaultAddressBook().contactsQuestion().setStatus(AVAuthorizationStatus::Denied); },
         "Permission_Contacts", false},
        {"refused at the prompt",
         [](auto&) {
             // The question is still open here and the user says no when asked. That gives the
             // general failure text, while access refused earlier gives the one about the
             // permission.
             AddressBook::defaultAddressBook().contactsQuestion().setStatus(AVAuthorizationStatus::NotDetermined);
             AddressBook::defaultAddressBook().contactsQuestion().setUserGrantsAccess(false);
         },
         "FRIEND_IMPORT_FAILED", false},
        {"offline", [](auto&) { Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable); },
         "ALERT_NO_NETWORK", false},
        {"declined", [](auto& server) { server.route("POST", "/friend/import/", FakeResponse::json(R"({"meta": {"code": 500}})")); },
         "FRIEND_IMPORT_FAILED", true},
        {"signed out", [](auto& server) {
             server.route("POST", "/friend/import/", FakeResponse::json(R"({"meta": {"code": 401}})", 401));
         },
         "FRIEND_IMPORT_FAILED", true},
        // Read in part, the list would say the people left out have no account.
        {"a book past the reader's bounds",
         [](auto&) {
             std::string book;
             // Runs up to and including kMaxCards, so the book has exactly one card too many. The
             // numbers are well formed, 13900139000 to 13900139999, so the count alone makes it
             // fail.
             for (std::size_t n = 0; n <= VCardReader::kMaxCards; ++n) {
                 book += "BEGIN:VCARD\nFN:刘洋\nTEL:139001" + std::to_string(39000 + n % 1000) + "\nEND:VCARD\n";
             }
             ASSERT_TRUE(FileManager::writeAtomically(AddressBook::bookFile(), book));
             // Drops the list the fixture set, so that the file just written takes its place. The
             // loop does not put the list back, which is why this case comes last: one added after
             // it would not have the fixture's four contacts.
             AddressBook::defaultAddressBook().setContacts(std::nullopt);
         },
         "FRIEND_IMPORT_FAILED", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange(server);
        int expired = 0;
        const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
            NetWorkCore::kTokenExpireMessage, [&](const Notification&) { ++expired; });
        // Toasts and requests pile up over the cases, so each case compares with the counts from
        // before its own screen opened.
        const std::size_t toastsBefore = toasts().size();
        const std::size_t sentBefore = requestsTo("POST", "/friend/import/").size();
        auto opened = std::make_shared<ImportViewController>();
        screens.stack->pushViewController(opened, false);
        waitFor([&] { return toasts().size() > toastsBefore; });
        EXPECT_EQ(toasts().back(), c.toast);
        EXPECT_EQ(requestsTo("POST", "/friend/import/").size(), sentBefore + (c.requested ? 1 : 0));
        EXPECT_TRUE(opened->resultArray().empty());
        EXPECT_EQ(expired, 0) << "the import never signs the user out";
        EXPECT_TRUE(opened->progressView() == nullptr || opened->progressView()->isHidden());
        screens.stack->popViewControllerAnimated(false);
        // Undoes what the offline and permission cases changed, or the next case would fail for
        // the wrong reason.
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
        AddressBook::defaultAddressBook().contactsQuestion().setStatus(AVAuthorizationStatus::Authorized);
    }
}

TEST_F(ImportTest, TheAddFriendScreensEntryOpensTheImport) {
    // The opened screen imports at once, so it needs an answer even though the test looks only at
    // which screen is on top.
    answerImport({});
    auto addFriend = std::make_shared<AddFriendViewController>();
    screens.stack->pushViewController(addFriend, false);
    settle();
    addFriend->importAction();
    settle();
    EXPECT_NE(dynamic_cast<ImportViewController*>(top()), nullptr);
}

}  // namespace
}  // namespace quelto
