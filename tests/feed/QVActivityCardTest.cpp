// The activity card: its height against the measured rows, the button's state table, the
// row texts, enrolment with its answers, the hand-offs to the feed cell and the address.

#include <gtest/gtest.h>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "ChoiceCardsFixture.h"
#include "core/QVUtils.h"
#include "feed/QVActivityCard.h"
#include "feed/QVCellCard.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "services/Reachability.h"
#include "support/Screenshots.h"
#include "ui/TouchScreen.h"
#include "ui/UILabel.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;

// The tests work with a card of the fixture's width, so the frames, the expected row heights and
// the tap points are all derived from this one number.
constexpr double kActivityW = testing::ChoiceCardsTest::kCardWidth;
// The id is larger than 4294967295, so it does not fit 32 bits; an id cut short on its way into
// the request would miss the enrolment route. routeEnrolment and the request check spell the same
// number out in their paths and must change together with it.
constexpr std::int64_t kActivityID = 5'000'000'002;
// Must differ from kSignedInUserID: the state table makes the signed-in user the author by
// overwriting this id, and the other cases count on the author being somebody else.
constexpr std::int64_t kOtherAuthorID = 7;
constexpr auto kDay = 24h;

// The feed cell around a card, showing its post.
class TestCell : public QVCellCard {
public:
    // Fills the inherited atom_ directly. cardFor calls this before it updates the card, so cell
    // and card hold the same post object when a handle fires.
    void show(const std::shared_ptr<QVPublishAtom>& post) { atom_ = post; }
};

std::shared_ptr<QVUser> person(std::int64_t id) {
    auto user = std::make_shared<QVUser>();
    user->id = id;
    user->nickname = "友" + std::to_string(id);
    return user;
}

// Fixture that builds one standard activity and puts cards for it on the screen. A test changes
// the post first, then calls cardFor. All cards of one test share the same cell, so a handle set
// on it stays in place for later cards until it is replaced.
class QVActivityCardTest : public testing::ChoiceCardsTest {
protected:
    // Open for enrolment: starts in two days, ends in three, enrolment until tomorrow; 3 of 20.
    std::shared_ptr<QVPublishAtom> activity() {
        // Each call builds a new post with a new author, so a case may change anything in it, the
        // author's id included, without touching the next case.
        auto post = std::make_shared<QVPublishAtom>();
        post->id = kActivityID;
        post->type = QVPublishAtom::kTypeActivity;
        post->author = person(kOtherAuthorID);
        // Title, description and address are long on purpose: at the card's width the title needs
        // more than two lines, the description more than three and the address at least three.
        // Shorter texts would leave the line limits nothing to cut, and the tests of those limits
        // would fail.
        post->title =
            "周六早上一起去香山看红叶，顺便在山顶野餐，欢迎带上家人和朋友一起参加，老人和小孩也可以"
            "慢慢走";
        post->text_content =
            "早上八点在东门集合，一起爬到香炉峰。中午在山顶野餐，请自带午饭和水。下山后可以去附近的"
            "植物园"
            "走走，傍晚解散。路上有好几段台阶比较陡，请穿舒适的运动鞋，带一件外套，山顶风大。";
        post->address =
            "北京市海淀区买卖街40号香山公园东门，公交331路、563路香山站下车步行五分钟即到";
        // The times are offsets from now, in the order deadline, start, end. The plain activity is
        // therefore not started and open for enrolment, and a case moves single times to reach
        // another state.
        post->start_time = wireTime(2 * kDay);
        post->end_time = wireTime(3 * kDay);
        post->activityDetails.edit().deadline = wireTime(kDay);
        post->status.set(0);
        post->joined.set(false);
        post->joined_count.set(3);
        post->max_count = 20;
        post->allow_invite = true;
        return post;
    }

    std::shared_ptr<QVActivityCard> cardFor(const std::shared_ptr<QVPublishAtom>& post,
                                            AtomHeightParam param = {.width = kActivityW}) {
        // The height is asked for with the same param that configures the card below. With a
        // different limit or friends switch the frame would not match the laid out rows, and the
        // button would not end where the height test expects it.
        const double height = QVActivityCard::getCardHeight(*post, param);
        auto card = std::make_shared<QVActivityCard>(CGRectMake(6, 64, kActivityW, height));
        screen->view()->addSubview(card);
        cell->show(post);
        card->setParentCell(cell);
        // The limit and the friends switch are set before update, because update lays the rows out
        // at once: tests read titles and line counts straight after cardFor, without running the
        // loop.
        card->setLimitLine(param.lineLimit);
        card->setShowFriendsJoined(param.showFriendJoin);
        card->update(post);
        return card;
    }

    void routeEnrolment(FakeResponse response) {
        server.route("POST", "/activity/5000000002/apply/", std::move(response));
    }

    static void tapAt(UIView& view, CGPoint point) {
        // Converting to a null view gives window coordinates, following UIKit, so the touch enters
        // from outside like a real one and the point may be written in the tapped view's own
        // coordinates.
        TouchScreen::current().tap(view.convertPointToView(point, nullptr));
    }

    std::shared_ptr<TestCell> cell = std::make_shared<TestCell>();
};

// Expected height of one text row, worked out apart from the card. An empty text takes no space at
// all, not even the gap of 12. With a limit of 2 the text may use two line heights; without a
// limit, room for 10000 lines stands for no limit.
double measuredRow(const std::string& text, const UIFont& font, double width, bool limit,
                   double lines) {
    if (text.empty()) {
        return 0;
    }
    const double room = (limit ? lines : 10000) * font.lineHeight();
    return QVUtils::computeTextSize(text, font, CGSizeMake(width, room)).height + 12;
}

// Each case changes the standard post, adds up the expected rows by hand and compares the sum with
// getCardHeight, then with the frames of a real card. A change to a row's width, font or gap has
// to be made here as well.
TEST_F(QVActivityCardTest, HeightIsTheSumOfItsRowsWithTheirLineLimits) {
    const UIFont body = UIFont::systemFontOfSize(14);
    struct Case {
        const char* name;
        std::function<void(QVPublishAtom&)> change;
        AtomHeightParam param;
        // countRow tells whether the "3/20" row is expected, and people is the height of the
        // avatar row, 50 or 0. The two are separate because a member with the friends row switched
        // on loses the count row even when the member list is empty.
        bool countRow;
        double people;
    };
    const auto withPictures = [](QVPublishAtom& post) {
        post.media_files = {albumPicture("a", 1)};
    };
    const auto joinedWith = [](std::size_t members) {
        return [members](QVPublishAtom& post) {
            post.joined.set(true);
            // The list is present but empty, which is not the same as absent. With zero members
            // the case expects no avatar row and still no count row.
            post.activityDetails.edit().users_joined = std::vector<std::shared_ptr<QVUser>>{};
            for (std::size_t i = 0; i < members; ++i) {
                post.activityDetails.edit().users_joined->push_back(
                    person(100 + static_cast<std::int64_t>(i)));
            }
        };
    };
    // The friends row needs both parts: recommend_friend set and a count above 0. The cases with
    // (false, 2) and (true, 0) each leave one out and expect no row. The list of friends itself
    // stays unset, so the count alone brings up the row.
    const auto recommended = [](bool recommend, std::int32_t friends) {
        return [recommend, friends](QVPublishAtom& post) {
            post.recommend_friend = recommend;
            post.activityDetails.edit().friends_joined_count = friends;
        };
    };
    const std::vector<Case> cases = {
        {"all rows, limited", withPictures, {.width = kActivityW, .lineLimit = true}, true, 0},
        {"all rows, unlimited", withPictures, {.width = kActivityW, .lineLimit = false}, true, 0},
        {"no address, description or pictures",
         [](QVPublishAtom& post) {
             post.address.reset();
             post.text_content = "";
         },
         {.width = kActivityW},
         true,
         0},
        {"no times",
         [](QVPublishAtom& post) { post.start_time.reset(), post.end_time.reset(); },
         {.width = kActivityW},
         true,
         0},
        {"joined, friends row, no members",
         joinedWith(0),
         {.width = kActivityW, .showFriendJoin = true},
         false,
         0},
        {"joined, friends row, members",
         joinedWith(3),
         {.width = kActivityW, .showFriendJoin = true},
         false,
         50},
        {"joined, no friends row",
         joinedWith(3),
         {.width = kActivityW, .showFriendJoin = false},
         true,
         0},
        {"friends joined",
         recommended(true, 2),
         {.width = kActivityW, .showFriendJoin = true},
         true,
         50},
        {"friends joined, not recommended",
         recommended(false, 2),
         {.width = kActivityW, .showFriendJoin = true},
         true,
         0},
        {"recommended, no friends",
         recommended(true, 0),
         {.width = kActivityW, .showFriendJoin = true},
         true,
         0},
    };
    // Kept from the first two cases, which differ in lineLimit alone. The sums would also agree if
    // all texts fitted their limits; comparing these two afterwards proves that something was
    // really cut.
    double limited = 0;
    double unlimited = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto post = activity();
        c.change(*post);
        const bool limit = c.param.lineLimit;
        const std::string time = QVActivityCard::getTimeString(*post);
        // The widths leave 39 beside the rows, 46 beside the description. A missing time is
        // measured as one blank, so that row keeps a line's height while an empty address or
        // description vanishes. Pictures take a 16:9 block plus 12: a width of 320 would give 180
        // + 12 = 192. The final 50 is the button's 38 and the 12 below it.
        const double expected =
            measuredRow(post->title.value_or(""), UIFont::boldSystemFontOfSize(15), kActivityW - 39,
                        limit, 2) +
            measuredRow(time.empty() ? " " : time, body, kActivityW - 39, limit, 2) +
            (c.countRow ? measuredRow(QVActivityCard::getEnrollString(*post), body, kActivityW - 39,
                                      limit, 2)
                        : 0) +
            measuredRow(QVActivityCard::getAddressString(*post), body, kActivityW - 39, limit, 3) +
            measuredRow(QVActivityCard::getContentString(*post), body, kActivityW - 46, limit, 3) +
            (post->media_files && !post->media_files->empty() ? kActivityW * 9 / 16 + 12 : 0) +
            c.people + 12 + 50;
        const double height = QVActivityCard::getCardHeight(*post, c.param);
        EXPECT_DOUBLE_EQ(height, expected);
        if (c.name == std::string("all rows, limited")) {
            limited = height;
        } else if (c.name == std::string("all rows, unlimited")) {
            unlimited = height;
        }

        // The button ends 12 above the card's bottom.
        auto card = cardFor(post, c.param);
        EXPECT_DOUBLE_EQ(CGRectGetMaxY(card->operationBtn()->frame()) + 12, height);
        EXPECT_EQ(card->operationBtn()->frame().size, CGSizeMake(kActivityW - 36, 38));
        EXPECT_EQ(card->enrollCountLable()->isHidden(), !c.countRow);
        // A people view has to exist exactly when the sum above reserved its 50; otherwise the
        // card would be drawn taller or shorter than the height it reported.
        EXPECT_EQ(card->joinedMemberView() != nullptr || card->friendsJoinedView() != nullptr,
                  c.people > 0);
        // Every card is placed at the same frame on the same screen, so the old one goes before
        // the next case adds its own.
        card->removeFromSuperview();
    }
    EXPECT_LT(limited, unlimited);  // the long rows were cut
}

// Checks the lines really drawn, where the height test checks the space given to them. The exact
// counts hold because the texts in activity() overflow their limits, and the unlimited card
// confirms that for title and description.
TEST_F(QVActivityCardTest, ALimitedCardShowsAtMostTwoTitleLinesAndThreeAddressLines) {
    auto limitedCard = cardFor(activity(), {.width = kActivityW, .lineLimit = true});
    EXPECT_EQ(limitedCard->titleLable()->visibleLines().size(), 2u);
    EXPECT_EQ(limitedCard->addressLable()->visibleLines().size(), 3u);
    EXPECT_EQ(limitedCard->contentLable()->visibleLines().size(), 3u);
    auto fullCard = cardFor(activity(), {.width = kActivityW, .lineLimit = false});
    EXPECT_GT(fullCard->titleLable()->visibleLines().size(), 2u);
    EXPECT_GT(fullCard->contentLable()->visibleLines().size(), 3u);
}

// Goes through the button's rules by row number, which the trace prints on failure. Cases with the
// same number are different ways into the same row. Each state is checked twice, from
// joinButtonState and on the button of a card.
TEST_F(QVActivityCardTest, TheButtonFollowsTheStateTable) {
    struct Case {
        int row;
        std::function<void(QVPublishAtom&)> change;
        QVActivityCard::JoinButtonState expected;
    };
    // Moves the start an hour back but also the deadline an hour ahead, so a started activity is
    // still open for enrolment unless a later change closes it.
    const auto started = [this](QVPublishAtom& post) {
        post.start_time = wireTime(-3600s);
        post.activityDetails.edit().deadline = wireTime(3600s);
    };
    const auto enrolmentClosed = [this](QVPublishAtom& post) {
        post.activityDetails.edit().deadline = wireTime(-60s);
    };
    const auto joined = [](QVPublishAtom& post) { post.joined.set(true); };
    const auto author = [](QVPublishAtom& post) { post.author->id = kSignedInUserID; };
    // 20 equals max_count, so reaching the limit already counts as full; it need not be passed.
    const auto full = [](QVPublishAtom& post) { post.joined_count.set(20); };
    const auto noInvitations = [](QVPublishAtom& post) { post.allow_invite = false; };
    using Change = std::function<void(QVPublishAtom&)>;
    // Applies the changes in the order given, and the order matters: started sets the deadline
    // ahead, so enrolmentClosed has to come after it. The other way round the enrolment would be
    // open again and rows 3 and 8 would expect the wrong state.
    const auto all = [](std::vector<Change> changes) {
        return [changes](QVPublishAtom& post) {
            for (const auto& change : changes) {
                change(post);
            }
        };
    };
    const QVActivityCard::JoinButtonState invite{true, "PUBLIC_ATOM_INVITE"};
    const QVActivityCard::JoinButtonState enroll{true, "PUBLIC_ATOM_ENROLL"};
    const QVActivityCard::JoinButtonState inProgress{false, "PUBLIC_ATOM_ACTIVITY_START"};
    const QVActivityCard::JoinButtonState noRoom{false, "PUBLIC_ATOM_ACTIVITY_MAX_COUNT"};
    // Earlier rows win: status 3 beats joined, author and started in row 1. A passed end finishes
    // the activity; so does status 4, but only while there is an end time, since row 9 without one
    // still enrols. In row 5 a full activity stops even its author from inviting. In row 16
    // max_count 0 means no limit, so 500 members do not fill it.
    const std::vector<Case> cases = {
        {1,
         all({[](QVPublishAtom& post) { post.status.set(3); }, joined, author, started}),
         {false, "PUBLIC_ATOM_ACTIVITY_CANCEL"}},
        {2,
         [this](QVPublishAtom& post) { post.end_time = wireTime(-1s); },
         {false, "PUBLIC_ATOM_ACTIVITY_FINISH"}},
        {2,
         [](QVPublishAtom& post) { post.status.set(4); },
         {false, "PUBLIC_ATOM_ACTIVITY_FINISH"}},
        {3, all({started, joined, enrolmentClosed}), inProgress},
        {4, all({started, joined, author}), invite},
        {5, all({started, joined, author, full}), inProgress},
        {6, all({started, joined}), invite},
        {7, all({started, joined, noInvitations}), inProgress},
        {7, all({started, joined, full}), inProgress},
        {8, all({started, enrolmentClosed}), inProgress},
        {8, all({started, [](QVPublishAtom& post) { post.status.set(1); }}), inProgress},
        {9, started, enroll},
        {9, all({started, [](QVPublishAtom& post) { post.end_time.reset(), post.status.set(4); }}),
         enroll},
        {10, all({started, full}), inProgress},
        {11, enrolmentClosed, {false, "PUBLIC_ATOM_ACTIVITY_DEADLINE"}},
        {12, all({joined, author}), invite},
        {13, all({joined, author, full}), noRoom},
        {14, joined, invite},
        {15, all({joined, noInvitations}), {false, "PUBLIC_ATOM_ENROLLED"}},
        {15, all({joined, full}), {false, "PUBLIC_ATOM_ENROLLED"}},
        {16, [](QVPublishAtom& post) { post.max_count = 0, post.joined_count.set(500); }, enroll},
        {17, full, noRoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto post = activity();
        c.change(*post);
        EXPECT_EQ(QVActivityCard::joinButtonState(*post), c.expected);
        auto card = cardFor(post);
        EXPECT_EQ(card->operationBtn()->currentTitle(), c.expected.textKey);
        EXPECT_EQ(card->operationBtn()->isEnabled(), c.expected.enabled);
        card->removeFromSuperview();
    }
}

TEST_F(QVActivityCardTest, RowTextsShowTheLimitOnlyWhenThereIsOne) {
    auto post = activity();
    // Formats the expected time with the same helpers from the post's own wire text, so the test
    // checks how start and end are joined and does not depend on the hour it runs.
    const auto local = [](const std::string& wire) {
        return IOS8601::stringWithoutSecondFromDate(*IOS8601::dateFromISO8601(wire));
    };
    EXPECT_EQ(QVActivityCard::getTimeString(*post),
              local(*post->start_time) + "--\n" + local(*post->end_time));
    EXPECT_EQ(QVActivityCard::getEnrollString(*post), "PUBLIC_ACTIVITY_CARD_ENROLL 3/20");
    // The two blanks at the end belong to the text and are part of the comparison.
    EXPECT_EQ(QVActivityCard::getJoinedMemberString(*post),
              "PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED 3/20  ");
    EXPECT_EQ(QVActivityCard::getAddressString(*post),
              "PUBLIC_ACTIVITY_CARD_ADDRESS " + *post->address);
    EXPECT_EQ(QVActivityCard::getContentString(*post),
              "PUBLIC_ACTIVITY_CARD_DESCRIPTION " + *post->text_content);
    // Turns to the edge values: with a limit of 0 the "/20" part disappears, and "3/20" becomes a
    // bare number.
    post->max_count = 0;
    post->joined_count.set(-2);  // never shown below 0
    // An end that cannot be parsed is treated like a missing one: the start stands alone, without
    // the "--" and the line break.
    post->end_time = "not a time";
    // An empty address and an absent description both give an empty text, without their label.
    // That matters for the height, because an empty text takes no row.
    post->address = "";
    post->text_content.reset();
    EXPECT_EQ(QVActivityCard::getTimeString(*post), local(*post->start_time));
    EXPECT_EQ(QVActivityCard::getEnrollString(*post), "PUBLIC_ACTIVITY_CARD_ENROLL 0");
    EXPECT_EQ(QVActivityCard::getJoinedMemberString(*post),
              "PUBLIC_ATOM_ACTIVITY_MEMBERS_JOINED 0  ");
    EXPECT_EQ(QVActivityCard::getAddressString(*post), "");
    EXPECT_EQ(QVActivityCard::getContentString(*post), "");

    // Switches from keys to the real strings to see the count 12 placed inside the sentence.
    LocalizedStringTable::current().setShowsKeys(false);
    post->activityDetails.edit().friends_joined_count = 12;
    EXPECT_EQ(QVActivityCard::getFriendsJoinedString(*post), "12位好友参加");
}

// Follows one enrolment through its stages: tap, request under way, answer, new state. It runs
// with and without invitations, because that decides what the button offers the new member.
TEST_F(QVActivityCardTest, EnrollingChangesTheActivityOnlyAfterTheServerTookIt) {
    for (bool allowInvite : {true, false}) {
        SCOPED_TRACE(allowInvite);
        clearToasts();
        auto post = activity();
        post->allow_invite = allowInvite;
        auto card = cardFor(post);
        std::vector<std::shared_ptr<QVPublishAtom>> enrolled;
        cell->enrollStateChangeHandle = [&](const std::shared_ptr<QVPublishAtom>& changed) {
            // No toast may be up yet when the cell hears of the change, which fixes the order:
            // first the activity and the cell, then the message to the user.
            EXPECT_TRUE(toasts().empty());
            enrolled.push_back(changed);
        };
        FakeResponse answer = FakeResponse::json(R"({"meta":{"code":200},"data":"ok"})");
        // A held answer stays back until server.release(), which gives the test time to look at
        // the card while the request is under way.
        answer.held = true;
        routeEnrolment(answer);
        // The request count runs on through both rounds of the loop, so the test waits for one
        // more than before and not for a fixed number.
        const std::size_t before = server.requestCount();
        ASSERT_TRUE(card->operationBtn()->tap());
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == before + 1; }));
        const auto& loading =
            std::static_pointer_cast<QVBaseView>(card->containView())->getLoadingLable();
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->text(), "PUBLIC_ATOM_ENROLLING");
        EXPECT_EQ(loading->backgroundColor(), QVColors::kAppGreen);
        EXPECT_DOUBLE_EQ(loading->layer().cornerRadius, 5);
        // The button is hidden while the request runs, so it cannot be tapped for a second
        // enrolment, and joined stays false until the server has agreed.
        EXPECT_TRUE(card->operationBtn()->isHidden());
        EXPECT_EQ(post->joined.get(), false);

        server.release();
        EXPECT_EQ(waitForToast(), std::vector<std::string>{"PUBLIC_ATOM_ENROLL_SUCCEED"});
        const auto request = server.requests().back();
        EXPECT_EQ(request.path, "/activity/5000000002/apply/");
        // The body is empty: the path names the activity and the header carries the user's token,
        // so the request needs nothing else.
        EXPECT_EQ(request.body, "");
        EXPECT_EQ(request.headers.value("Authorization"), "Bearer secret");
        EXPECT_EQ(post->joined.get(), true);
        // The count goes from 3 to 4 on the post itself; the card's "4/20" below is read from
        // there.
        EXPECT_EQ(post->joined_count.get(), 4);
        EXPECT_EQ(enrolled, std::vector<std::shared_ptr<QVPublishAtom>>{post});
        // The card follows the activity: a member invites when invitations are allowed.
        EXPECT_FALSE(card->operationBtn()->isHidden());
        EXPECT_EQ(card->operationBtn()->currentTitle(),
                  allowInvite ? "PUBLIC_ATOM_INVITE" : "PUBLIC_ATOM_ENROLLED");
        EXPECT_EQ(card->enrollCountLable()->text(), "PUBLIC_ACTIVITY_CARD_ENROLL 4/20");
        card->removeFromSuperview();
    }
}

// Runs each answer that is not a success through a fresh card. Whatever the reason, the post keeps
// joined false and a count of 3, the cell hears nothing and the button comes back for another try.
TEST_F(QVActivityCardTest, RefusalsAndFailuresToastTheirKeyAndLeaveTheActivityAsItWas) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        const char* toast;
        int expiries;
    };
    // A refusal can arrive with HTTP status 200, so the code in meta decides, not the status
    // alone. An unknown code, a body without meta and a 502 that is not even JSON share the
    // general failure key, while 404 has its own. A 401 shows the general key and also reports the
    // expired token once.
    const std::vector<Case> cases = {
        {"repeat", 200, R"({"meta":{"code":1000004}})", "PUBLIC_ATOM_ENROLL_TERMINAL_FAILED", 0},
        {"applied", 200, R"({"meta":{"code":2010001}})", "PUBLIC_ATOM_ACTIVITY_ALREADY_APPLIED", 0},
        {"full", 200, R"({"meta":{"code":2010002}})", "PUBLIC_ATOM_ACTIVITY_ALREADY_FULL", 0},
        {"not a member", 200, R"({"meta":{"code":2010003}})", "PUBLIC_ATOM_NOT_ACTIVITY_MEMBER", 0},
        {"cannot delete", 200, R"({"meta":{"code":2010004}})", "PUBLIC_ATOM_ACTIVITY_CANNOT_DELETE",
         0},
        {"deadline", 200, R"({"meta":{"code":2010005}})", "PUBLIC_ATOM_ACTIVITY_DEADLINE", 0},
        {"cancelled", 200, R"({"meta":{"code":2010006}})", "PUBLIC_ATOM_ACTIVITY_ALREADY_CANCELED",
         0},
        {"other code", 200, R"({"meta":{"code":2010007}})", "PUBLIC_ATOM_ENROLL_FAILED", 0},
        {"no meta", 200, R"({"data":"ok"})", "PUBLIC_ATOM_ENROLL_FAILED", 0},
        {"gone", 404, R"({"meta":{"code":404}})", "PUBLIC_ATOM_ENROLL_FAILED_NOT_EXIST", 0},
        {"token expired", 401, R"({"meta":{"code":401}})", "PUBLIC_ATOM_ENROLL_FAILED", 1},
        {"server error", 502, "bad gateway", "PUBLIC_ATOM_ENROLL_FAILED", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearToasts();
        // The counter belongs to the fixture and would carry the 401 case's expiry over into the
        // server error case.
        tokenExpiries = 0;
        auto post = activity();
        auto card = cardFor(post);
        int changes = 0;
        cell->enrollStateChangeHandle = [&](const auto&) { ++changes; };
        routeEnrolment(FakeResponse::json(c.body, c.status));
        ASSERT_TRUE(card->operationBtn()->tap());
        EXPECT_EQ(waitForToast(), std::vector<std::string>{c.toast});
        EXPECT_EQ(tokenExpiries, c.expiries);
        // The order is checked just for the case that expects an expiry: the toast has to come
        // before the expiry is reported.
        EXPECT_TRUE(c.expiries == 0 || tokenExpiryAfterToast);
        EXPECT_EQ(post->joined.get(), false);
        EXPECT_EQ(post->joined_count.get(), 3);
        EXPECT_EQ(changes, 0);
        EXPECT_FALSE(card->operationBtn()->isHidden());
        EXPECT_EQ(card->operationBtn()->currentTitle(), "PUBLIC_ATOM_ENROLL");
        card->removeFromSuperview();
    }
}

// With check_applicant set, a tap passes the post to the cell's apply handle in place of sending
// the request; after joining, a tap goes to the card's own invite handle. The handles compare
// pointers, so a copy of the post would be recorded as "other" and fail the test.
TEST_F(QVActivityCardTest, ApprovalAndInvitationsGoToTheCellAndSendNothing) {
    auto post = activity();
    post->check_applicant = true;
    auto card = cardFor(post);
    std::vector<std::string> calls;
    cell->applyActivityHandle = [&](const auto& asked) {
        calls.push_back(asked == post ? "apply" : "apply other");
    };
    card->inviteFriendsHandle = [&](const auto& asked) {
        calls.push_back(asked == post ? "invite" : "invite other");
    };
    ASSERT_TRUE(card->operationBtn()->tap());
    // joined is observed, so running the loop is enough to bring the button up to date.
    // allow_invite further down is a plain field, which is why that change needs an explicit
    // update.
    post->joined.set(true);
    world.loop().pump();
    ASSERT_EQ(card->operationBtn()->currentTitle(), "PUBLIC_ATOM_INVITE");
    ASSERT_TRUE(card->operationBtn()->tap());
    post->allow_invite = false;
    card->update(post);
    EXPECT_FALSE(card->operationBtn()->tap());  // "PUBLIC_ATOM_ENROLLED" is disabled
    EXPECT_EQ(calls, (std::vector<std::string>{"apply", "invite"}));
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(QVActivityCardTest, WithoutNetworkNothingIsSentAndTheButtonStays) {
    auto post = activity();
    auto card = cardFor(post);
    // Set after the card is built: the network is looked at when the button is tapped, so the
    // enabled button accepts the tap and answers with a toast.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    ASSERT_TRUE(card->operationBtn()->tap());
    world.loop().pump();
    EXPECT_EQ(toasts(), std::vector<std::string>{"ALERT_NO_NETWORK"});
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(card->operationBtn()->isHidden());
}

// The answer has to work on the activity and not depend on the card: the post must still become
// joined and the toast still appear after the card has gone.
TEST_F(QVActivityCardTest, AnEnrolmentAnsweredAfterItsCardWentStillJoinsTheActivity) {
    auto post = activity();
    auto card = cardFor(post);
    // Adding 1 to 2147483647 would overflow a signed 32-bit count, so the enrolment has to leave
    // it at the maximum.
    post->joined_count.set(std::numeric_limits<std::int32_t>::max());  // never wraps around
    world.loop().pump();
    FakeResponse answer = FakeResponse::json(R"({"meta":{"code":200}})");
    answer.held = true;
    routeEnrolment(answer);
    // Without this the huge count would be above the limit of 20, the button would be disabled and
    // the tap would fail. max_count is a plain field, hence the update that follows.
    post->max_count = 0;
    card->update(post);
    ASSERT_TRUE(card->operationBtn()->tap());
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    // Both steps come before the answer is released: the card leaves the screen and the test drops
    // its own pointer, so the answer arrives for a card nobody here holds any more.
    card->removeFromSuperview();
    card.reset();
    server.release();
    EXPECT_EQ(waitForToast(), std::vector<std::string>{"PUBLIC_ATOM_ENROLL_SUCCEED"});
    EXPECT_EQ(post->joined.get(), true);
    EXPECT_EQ(post->joined_count.get(), std::numeric_limits<std::int32_t>::max());
}

// A changed field does not touch the card at once; the layout waits in the main queue. So the old
// title is still there right after set and the new one appears after pump.
TEST_F(QVActivityCardTest, ChangesToTheActivityLayTheCardOutAgainOnTheMainQueue) {
    auto post = activity();
    auto card = cardFor(post);
    post->status.set(3);
    EXPECT_EQ(card->operationBtn()->currentTitle(), "PUBLIC_ATOM_ENROLL");
    world.loop().pump();
    EXPECT_EQ(card->operationBtn()->currentTitle(), "PUBLIC_ATOM_ACTIVITY_CANCEL");
    card->cleanKVO();  // as the feed cell does when it goes
    post->joined_count.set(9);
    world.loop().pump();
    // Still 3 although the post says 9: after cleanKVO a change no longer reaches the card.
    EXPECT_EQ(card->enrollCountLable()->text(), "PUBLIC_ACTIVITY_CARD_ENROLL 3/20");
    // update makes the card observe the post again, so the next change queues a layout that is
    // still waiting when the card is destroyed.
    card->update(post);
    post->joined_count.set(10);
    card->removeFromSuperview();
    card.reset();
    world.loop().pump();  // the card went first: nothing runs into it
}

// Runs with the real strings and counts requests to open a browser or make a call. Both observers
// raise the same counter, so it stays 0 only if neither message was posted.
class QVActivityCardAddressTest : public QVActivityCardTest {
protected:
    QVActivityCardAddressTest() {
        LocalizedStringTable::current().setShowsKeys(false);
        browsers_ = NotificationCenter::defaultCenter().addObserver(
            QVBaseCard::kBrowserURLMessage, [this](const Notification&) { ++opened; });
        calls_ = NotificationCenter::defaultCenter().addObserver(
            QVBaseCard::kMakeCallMessage, [this](const Notification&) { ++opened; });
    }
    int opened = 0;

private:
    ObserverToken browsers_;
    ObserverToken calls_;
};

// The address is written to look like a link and a phone number, and neither may be acted on. The
// first round has no coordinates, the second adds them to the same post, and only then does a tap
// lead anywhere.
TEST_F(QVActivityCardAddressTest, AnAddressOpensTheMapWhenItHasCoordinatesAndNothingElse) {
    auto post = activity();
    post->address = "https://evil.example/a/very/long/path 13800138000";
    std::vector<std::shared_ptr<QVPublishAtom>> mapped;
    for (bool located : {false, true}) {
        SCOPED_TRACE(located);
        if (located) {
            post->loc_latitude = 39.99;
            post->loc_longitude = 116.19;
        }
        auto card = cardFor(post);
        card->locationHandle = [&](const std::shared_ptr<QVPublishAtom>& asked) {
            mapped.push_back(asked);
        };
        UILabel& address = *card->addressLable();
        // The styled text marks an address that can be tapped, so it is set only when there are
        // coordinates.
        EXPECT_EQ(address.attributedText().has_value(), located);
        tapAt(address, CGPointMake(120, 8));  // on the address's link-like text
        tapAt(address, CGPointMake(20, 8));
        // mapped collects over both rounds: still empty after the first, then one entry for each
        // of the two taps in the second.
        EXPECT_EQ(mapped.size(), located ? 2u : 0u);
        card->removeFromSuperview();
    }
    EXPECT_EQ(mapped.front(), post);
    EXPECT_EQ(opened, 0);

    const NSAttributedString styled = QVActivityCard::getAttributedAddressString(*post);
    EXPECT_EQ(styled.string(), "地点 " + *post->address);
    // The first character belongs to the label and is grey, the last one belongs to the address
    // and is green.
    EXPECT_EQ(styled.attributesAtIndex(0).foregroundColor, UIColor::fromRGB(50, 50, 50));
    EXPECT_EQ(styled.attributesAtIndex(styled.length() - 1).foregroundColor, QVColors::kAppGreen);
}

// Shows the friends row to a non-member, then joins and expects the members row in its place.
// Thirty friends are more than one row can hold, so the card has to stop adding avatars at its
// edge.
TEST_F(QVActivityCardAddressTest, PeopleRowsShowTheAvatarsThatFitAndOpenTheirList) {
    auto post = activity();
    post->recommend_friend = true;
    post->activityDetails.edit().friends_joined_count = 30;
    post->activityDetails.edit().friends_joined = std::vector<std::shared_ptr<QVFriend>>{};
    for (int i = 0; i < 30; ++i) {
        auto record = std::make_shared<QVFriend>();
        record->friend_info = person(200 + i);
        post->activityDetails.edit().friends_joined->push_back(record);
    }
    // This list hides the fixture's counter of the same name; here it records which row was
    // opened, and in what order.
    std::vector<std::string> opened;
    cell->showFriendsJoinedHandle = [&](const auto&) { opened.push_back("friends"); };
    cell->showJoinedMembersHandle = [&](const auto&) { opened.push_back("members"); };
    auto card = cardFor(post, {.width = kActivityW, .showFriendJoin = true});
    ASSERT_NE(card->friendsJoinedView(), nullptr);
    const auto avatars = card->friendsJoinedView()->findViewsOfType<QVAvatarView>();
    EXPECT_GT(avatars.size(), 1u);
    EXPECT_LT(avatars.size(), 30u);
    for (auto* avatar : avatars) {
        EXPECT_LE(CGRectGetMaxX(avatar->frame()), kActivityW - 22);
    }
    // The text gives the full 30 although fewer avatars fit, because it comes from the count and
    // not from the views.
    EXPECT_EQ(card->friendsJoinedView()->findViewOfType<UILabel>()->text(), "30位好友参加");
    // The point lies right of the limit checked for the avatars and halfway down the row's height
    // of 50, so the row itself has to take the tap.
    tapAt(*card->friendsJoinedView(), CGPointMake(kActivityW - 16, 25));

    // Setting joined only queues the new layout. The member list is filled in before the loop
    // runs, so that layout already finds both.
    post->joined.set(true);
    post->activityDetails.edit().users_joined =
        std::vector<std::shared_ptr<QVUser>>{person(300), person(301)};
    world.loop().pump();
    EXPECT_EQ(card->friendsJoinedView(), nullptr);
    ASSERT_NE(card->joinedMemberView(), nullptr);
    EXPECT_EQ(card->joinedMemberView()->findViewsOfType<QVAvatarView>().size(), 2u);
    EXPECT_TRUE(card->enrollCountLable()->isHidden());
    tapAt(*card->joinedMemberView(), CGPointMake(10, 25));
    EXPECT_EQ(opened, (std::vector<std::string>{"friends", "members"}));
}

// Draws with the real strings, since the screenshots are searched for the words a user would read.
class QVActivityCardDrawingTest : public QVActivityCardTest {
protected:
    QVActivityCardDrawingTest() { LocalizedStringTable::current().setShowsKeys(false); }
};

TEST_F(QVActivityCardDrawingTest, AnActivityWhileEnrolling) {
    auto post = activity();
    post->loc_latitude = 39.99;
    post->loc_longitude = 116.19;
    post->media_files = {albumPicture("hill", 2)};
    auto card = cardFor(post);
    world.loop().pump();
    const auto open = testing::saveScreenshot(*card, "open-for-enrolment");
    EXPECT_TRUE(open.showsText("周六早上一起去香山看红叶"));
    EXPECT_TRUE(open.showsText("北京市海淀区买卖街40号"));
    EXPECT_TRUE(open.shows(*card->operationBtn()));
    FakeResponse answer = FakeResponse::json(R"({"meta":{"code":200}})");
    // This answer is not released, so the card stays in its enrolling state for the second
    // screenshot.
    answer.held = true;
    routeEnrolment(answer);
    ASSERT_TRUE(card->operationBtn()->tap());
    world.loop().pump();
    EXPECT_TRUE(testing::saveScreenshot(*card, "enrolling").showsText("正在报名…"));
    EXPECT_EQ(std::static_pointer_cast<QVBaseView>(card->containView())->getLoadingLable()->text(),
              "正在报名…");
}

TEST_F(QVActivityCardDrawingTest, AnEndedActivity) {
    auto post = activity();
    // All three times lie in the past in their natural order: deadline four days ago, start three,
    // end two. The user has joined, yet the passed end comes first in the state table, so the
    // button reads as finished and is disabled.
    post->start_time = wireTime(-3 * kDay);
    post->end_time = wireTime(-2 * kDay);
    post->activityDetails.edit().deadline = wireTime(-4 * kDay);
    post->joined.set(true);
    post->joined_count.set(12);
    post->max_count = 0;
    post->activityDetails.edit().users_joined =
        std::vector<std::shared_ptr<QVUser>>{person(1), person(2), person(3)};
    auto card = cardFor(post, {.width = kActivityW, .lineLimit = true, .showFriendJoin = true});
    world.loop().pump();
    const auto ended = testing::saveScreenshot(*card, "ended");
    EXPECT_TRUE(ended.showsText("周六早上一起去香山看红叶"));
    EXPECT_TRUE(ended.showsText("已结束"));
    EXPECT_EQ(card->operationBtn()->currentTitle(), "已结束");
    EXPECT_FALSE(card->operationBtn()->isEnabled());
}

}  // namespace
}  // namespace quelto
