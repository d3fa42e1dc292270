// The author card: what it shows for whom, the like flow through the post operations manager
// against a fake server, and the changes it follows.

#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "BaseUI-Kit/QVAvatarView.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/QVUtils.h"
#include "feed/QVCellCard.h"
#include "feed/QVUserCard.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/Reachability.h"
#include "support/RestTest.h"
#include "support/Screenshots.h"
#include "support/SignedInUser.h"
#include "ui/NSStringDrawing.h"
#include "ui/NSTextAttachment.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// The sign-in in the fixture uses kMe, so posts by that id count as the user's own. kFriend is a
// stranger like any other until a test calls befriend() for it.
constexpr std::int64_t kMe = 10001;
constexpr std::int64_t kFriend = 10002;
constexpr std::int64_t kStranger = 10009;
// The value is 2^32 + 7, so an id cut to 32 bits would become 7 and the like request would miss
// the route /publish/4294967303/like/ that the tests set up.
constexpr std::int64_t kPostID = 4'294'967'303;  // past 32 bits
// The window is 375 points wide and the card starts at x = 12, so 351 leaves the same 12 points on
// its right. kCardTop is shared with tap(), which has to turn card positions into window
// positions.
constexpr double kCardWidth = 351;
constexpr double kCardTop = 100;

// update() replaces whole top-level keys and does not merge nested objects. A test that passes its
// own "author" therefore has to repeat the id and the nickname, as the official account's case
// does when it adds a role.
nlohmann::json blogBy(std::int64_t author, nlohmann::json extra = nlohmann::json::object()) {
    nlohmann::json post = {
        {"id", kPostID},
        {"type", QVPublishAtom::kTypeBlog},
        {"create_time", "2026-12-10T06:20:00"},
        {"author", {{"id", author}, {"nickname", "作者" + std::to_string(author)}}}};
    post.update(extra);
    return post;
}

// Gives a body with a code and no "data", such as {"meta":{"code":200}}.
std::string envelope(int code) {
    return nlohmann::json{{"meta", {{"code", code}}}}.dump();
}

// The row the card sits in, holding the post as a row does once given it.
class RowCell : public QVCellCard {
public:
    // Sets only the inherited pointer and redraws nothing; filling the card is a separate step in
    // show().
    void hold(std::shared_ptr<QVPublishAtom> post) { atom_ = std::move(post); }
};

// Puts one card into a real window, so that taps travel through the touch screen to the card's
// buttons. Handlers set on the cell write to `actions`, while likes go out to the fake server that
// the base fixture provides. Redraws and answers are delivered when a test pumps the loop, so most
// checks after a change come behind a pump or a runUntil.
class UserCardTest : public testing::RestTest {
protected:
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 375, 667));
    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    std::shared_ptr<RowCell> cell = std::make_shared<RowCell>();
    std::shared_ptr<QVUserCard> card =
        std::make_shared<QVUserCard>(CGRectMake(12, kCardTop, kCardWidth, 60));
    // The cell's handlers that ran, with the post's id.
    std::vector<std::string> actions;

    // The user is signed in before the card is given a post, because what the card shows depends
    // on whose post it is. The window must be visible with the card in it for taps to land.
    UserCardTest() {
        testing::signInWithDatabase(kMe);
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        screen->view()->addSubview(card);
        card->setParentCell(cell);
        // Builds one handler per name. The handler keeps the bare pointer to the name, which is
        // fine for string literals because they live as long as the program. A tap on the avatar
        // of the default post records "avatar 4294967303".
        const auto note = [this](const char* name) {
            return [this, name](const std::shared_ptr<QVPublishAtom>& post) {
                actions.push_back(std::string(name) + " " + std::to_string(post->id));
            };
        };
        cell->avatarAction = note("avatar");
        cell->shareHandle = note("share");
        cell->stickHandle = note("pin");
    }

    // Shows the post in the card, as its row does.
    std::shared_ptr<QVPublishAtom> show(const nlohmann::json& json) {
        // A post that fails to parse is reported along with its JSON, but the function goes on: an
        // ASSERT cannot be used in a function that returns a value.
        auto post = fromJson<QVPublishAtom>(json);
        EXPECT_TRUE(post) << json.dump();
        // The cell gets the post before the card does, so the two agree by the time a tap reaches
        // a handler.
        cell->hold(post);
        card->update(post);
        return post;
    }

    // A finger on the middle of a view of the card.
    void tap(const UIView& view) {
        // The frame is relative to the card, so this works only for direct subviews of it. A label
        // at (6, 0) sized 200 by 36 is touched at x = 12 + 6 + 100 = 118 and y = 100 + 0 + 18 =
        // 118. A hidden view can be passed too: the finger then lands where it would have been.
        const CGRect frame = view.frame();
        TouchScreen::current().tap(
            CGPointMake(card->frame().origin.x + frame.origin.x + frame.size.width / 2,
                        kCardTop + frame.origin.y + frame.size.height / 2));
        world.loop().pump();
    }

    // Collects the messages of the toasts now on the screen. They pile up within a test, so a test
    // that causes several looks at the last one.
    std::vector<std::string> toasts() const {
        std::vector<std::string> messages;
        for (const auto& toast : screen->view()->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    // The title is the icon's placeholder character U+FFFC, a space, the count and a space, so
    // three likes read "\xEF\xBF\xBC 3 ". Without a title the result is an empty string.
    std::string likeText() const {
        const auto title = card->likeBtn()->attributedTitleForState(UIControlStateNormal);
        return title ? title->string() : "";
    }
    // The icon is an attachment on the title's first character, hence index 0.
    std::string likeIcon() const {
        const auto title = card->likeBtn()->attributedTitleForState(UIControlStateNormal);
        return title ? title->attributesAtIndex(0).attachment->image->name() : "";
    }

    // The nickname differs from the alias, so a test can tell which of the two the header took.
    // The record has its own id, 10502 for user 10002, which must not be confused with the user's
    // id.
    void befriend(std::int64_t userID, const std::string& alias) {
        auto record = fromJson<QVFriend>({{"id", 500 + userID},
                                          {"status", 0},
                                          {"alias", alias},
                                          {"friend", {{"id", userID}, {"nickname", "陈杰"}}}});
        QVContactsManager::sharedInstance().addFriendsAtom({record});
    }
};

// Who sees which corner button, and what the header names.
TEST_F(UserCardTest, TheCornerButtonAndTheNameFollowTheRole) {
    // The friendship has to exist before the table runs, or the second case would show the
    // nickname "作者10002" instead of the alias.
    befriend(kFriend, "阿杰");
    struct Case {
        const char* name;
        nlohmann::json post;
        bool hideStick;
        bool avatar;
        bool share;
        bool pin;
        std::string title;
    };
    // After the name and the post come the hideStick setting and then what must be visible:
    // avatar, share button, pin button. The two activities differ only in allow_invite, and the
    // first two notices only in hideStick. Notices are titled with a string-table key, which
    // appears as it is because the table shows keys in these tests.
    const Case cases[] = {
        {"my blog", blogBy(kMe), false, true, true, false, "作者10001"},
        {"a friend's blog, under the alias", blogBy(kFriend), false, true, false, false, "阿杰"},
        {"an official account's blog",
         blogBy(kStranger,
                {{"author", {{"id", kStranger}, {"nickname", "城市户外"}, {"role", 1}}}}),
         false, true, true, false, "城市户外"},
        {"an activity I joined that allows invitations",
         blogBy(kStranger, {{"type", 4}, {"allow_invite", true}, {"joined", true}}), false, true,
         true, false, "作者10009"},
        {"an activity I joined that allows none",
         blogBy(kStranger, {{"type", 4}, {"joined", true}}), false, true, false, false,
         "作者10009"},
        {"my notice", blogBy(kMe, {{"type", 5}}), false, false, false, true,
         "PUBLIC_ATOM_NOTICE_NAME"},
        {"my notice where pinning is hidden", blogBy(kMe, {{"type", 5}}), true, false, false, false,
         "PUBLIC_ATOM_NOTICE_NAME"},
        {"someone else's notice", blogBy(kStranger, {{"type", 5}}), false, false, false, false,
         "PUBLIC_ATOM_NOTICE_NAME"},
    };
    for (const Case& c : cases) {
        // One card runs through the whole table, so the setting is written on each pass; otherwise
        // the true of the seventh case would still hold in the eighth. Reusing the card also
        // checks that update() brings back views that an earlier post had hidden.
        card->setHideStick(c.hideStick);
        show(c.post);
        EXPECT_EQ(!card->avatarView()->isHidden(), c.avatar) << c.name;
        EXPECT_EQ(!card->shareBtn()->isHidden(), c.share) << c.name;
        EXPECT_EQ(!card->topBtn()->isHidden(), c.pin) << c.name;
        EXPECT_EQ(card->nicknameLable()->text(), c.title) << c.name;
    }
}

TEST_F(UserCardTest, APinnedNoticeShowsThePinMarkAndThePinnedWordInGrey) {
    show(blogBy(kMe, {{"type", 5}, {"to_top", true}}));
    const auto title = card->nicknameLable()->attributedText();
    ASSERT_TRUE(title);
    // The three bytes are U+FFFC, the character that stands for the attached pin image. It is at
    // index 0 and a space at index 1, so the pinned word begins at index 2, where its colour is
    // checked below.
    EXPECT_EQ(title->string(), "\xEF\xBF\xBC PUBLIC_ATOM_NOTICE_TOP PUBLIC_ATOM_NOTICE_NAME");
    const TextAttributes mark = title->attributesAtIndex(0);
    ASSERT_TRUE(mark.attachment);
    EXPECT_EQ(mark.attachment->image->name(), "zhiding");
    // The negative y lowers the 16-point image 3 points below the text's baseline.
    EXPECT_EQ(mark.attachment->bounds, CGRectMake(0, -3, 16, 16));
    EXPECT_EQ(title->attributesAtIndex(2).foregroundColor, UIColor::grayColor());
    // The last character belongs to the notice's name, which keeps the normal colour; grey is for
    // the pinned word.
    EXPECT_EQ(title->attributesAtIndex(title->length() - 1).foregroundColor,
              UIColor::fromRGB(119, 132, 133));
    EXPECT_EQ(card->nicknameLable()->frame(), CGRectMake(6, 0, 200, 36));
}

// The counts sit at the lower right, the comments 6 points from the edge and the likes 6
// points left of them, each as wide as its text plus 16; a count of 0 still shows.
TEST_F(UserCardTest, TheCountsAreSizedByTheirTextsFromTheRight) {
    const UIFont font = UIFont::systemFontOfSize(14);
    // Works out the expected width from the title the button really carries, icon included. A text
    // measured at 40.2 points is rounded up to 41 and gives a button of 57.
    const auto width = [&](const UIButton& button) {
        const auto title = button.attributedTitleForState(UIControlStateNormal);
        return std::ceil(NSStringDrawing::boundingRectWithSize(
                             *title, CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX), font, {})
                             .size.width) +
               16;
    };
    // Counts shown again after others keep being sized by their own texts.
    for (const auto& [comment, like] : {std::pair{0, 12}, {7, 1234}, {0, 12}, {1234, 7}}) {
        SCOPED_TRACE(std::to_string(comment) + " " + std::to_string(like));
        show(blogBy(kStranger,
                    {{"comment_count", comment}, {"like_count", like}, {"has_me", true}}));
        const CGRect comments = card->commentBtn()->frame();
        const CGRect likes = card->likeBtn()->frame();
        EXPECT_EQ(card->commentBtn()->attributedTitleForState(UIControlStateNormal)->string(),
                  "\xEF\xBF\xBC " + std::to_string(comment) + " ");
        EXPECT_EQ(likeText(), "\xEF\xBF\xBC " + std::to_string(like) + " ");
        EXPECT_EQ(likeIcon(), "icon_like_selected");
        EXPECT_TRUE(card->likeBtn()->isSelected());
        EXPECT_EQ(comments.size.width, width(*card->commentBtn()));
        // The right edge is fixed at 351 - 6 = 345 and the left edge moves with the text. Comments
        // 40 points wide would start at 305, and the likes would then have to end at 299.
        EXPECT_EQ(comments.origin.x + comments.size.width, kCardWidth - 6);
        EXPECT_EQ(likes.size.width, width(*card->likeBtn()));
        EXPECT_EQ(likes.origin.x + likes.size.width, comments.origin.x - 6);
        // From 36, a height of 24 reaches 60, the bottom of the card.
        EXPECT_EQ(likes.origin.y, 36);
        EXPECT_EQ(likes.size.height, 24);
    }
}

TEST_F(UserCardTest, TapsGoToTheCellUnlessThePostIsStillBeingSent) {
    auto mine = show(blogBy(kMe));
    tap(*card->avatarView());
    tap(*card->nicknameLable());
    tap(*card->shareBtn());
    // The same places are touched again with a notice in the card: its avatar is hidden and its
    // name opens nothing, so of these three taps only the pin is recorded.
    show(blogBy(kMe, {{"type", 5}}));
    tap(*card->avatarView());  // hidden for a notice
    tap(*card->nicknameLable());
    tap(*card->topBtn());
    const std::string id = std::to_string(kPostID);
    // The avatar and the name run the same handler, hence two equal entries for the blog. Six taps
    // leave four entries.
    EXPECT_EQ(actions, (std::vector<std::string>{"avatar " + id, "avatar " + id, "share " + id,
                                                 "pin " + id}));

    actions.clear();
    auto sending = show(blogBy(kMe, {{"type", 5}}));
    // The state changes after the card was filled, so the taps must go by the post's state at that
    // moment and not by what it was in update().
    sending->publishState.set(1);
    tap(*card->topBtn());
    tap(*card->likeBtn());
    // A blog is needed for the third tap because a notice has no share button, just as the blog
    // has no pin button.
    show(blogBy(kMe));
    card->atom()->publishState.set(1);
    tap(*card->shareBtn());
    EXPECT_TRUE(actions.empty());
    // One toast for each of the three taps: pin, like and share.
    EXPECT_EQ(toasts(), std::vector<std::string>(3, "PUBLIC_ALERT_PUBLISHING"));
    EXPECT_EQ(server.requestCount(), 0u);
}

// Nothing changes before the server agrees; the button waits disabled, so a second tap sends
// nothing; then the post, the button and the other screens follow.
TEST_F(UserCardTest, ALikeWaitsForTheServerThenShowsAndTellsTheOtherScreens) {
    auto post = show(blogBy(kStranger, {{"like_count", 3}}));
    int updates = 0;
    ObserverToken updated = NotificationCenter::defaultCenter().addObserver(
        QVPublishAtomManger::kPublishAtomUpdateNotification,
        [&](const Notification&) { ++updates; });
    // The answer carries 201 and the id of the new like, while the later unlike is answered with
    // 200 and no data. Both have to count as success.
    FakeResponse held = FakeResponse::json(
        nlohmann::json{{"meta", {{"code", 201}}}, {"data", {{"id", 77}}}}.dump());
    // Keeps the answer back until server.release(), which makes the time between request and
    // answer long enough to look at.
    held.held = true;
    server.route("POST", "/publish/4294967303/like/", held);

    tap(*card->likeBtn());
    // Waits for the request to arrive, so the checks that follow describe a like under way and not
    // one that has yet to start.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    EXPECT_FALSE(card->likeBtn()->isEnabled());
    tap(*card->likeBtn());
    world.loop().pump();
    EXPECT_EQ(likeText(), "\xEF\xBF\xBC 3 ");
    // The post came without has_me, so the value may be unset; that counts as not liked.
    EXPECT_FALSE(post->has_me.get().value_or(false));

    server.release();
    ASSERT_TRUE(world.runUntil([&] { return card->likeBtn()->isEnabled(); }));
    // Runs what is still queued, including a request that the second tap might have started,
    // before the requests are counted.
    world.loop().pump();
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(post->like_count.get(), 4);
    EXPECT_EQ(likeText(), "\xEF\xBF\xBC 4 ");
    EXPECT_EQ(likeIcon(), "icon_like_selected");
    // A like sends the update notification once, and the unlike below brings the total to two.
    EXPECT_EQ(updates, 1);
    EXPECT_TRUE(toasts().empty());

    // The card is now liked, so the next tap takes the like back through DELETE on the same path,
    // and the count goes from 4 to 3 again.
    server.route("DELETE", "/publish/4294967303/like/", FakeResponse::json(envelope(200)));
    tap(*card->likeBtn());
    ASSERT_TRUE(world.runUntil([&] { return !card->likeBtn()->isSelected(); }));
    EXPECT_EQ(server.requests().back().method, "DELETE");
    EXPECT_EQ(likeText(), "\xEF\xBF\xBC 3 ");
    EXPECT_EQ(likeIcon(), "icon_like_normal");
    EXPECT_EQ(updates, 2);
}

TEST_F(UserCardTest, ARefusedLikeTellsWhyAndChangesNothing) {
    struct Case {
        const char* name;
        bool liked;
        FakeResponse answer;
        const char* toast;
    };
    // Code 1000004 has a message of its own when liking, but when unliking it gives the general
    // failure text. The 500 has an empty body, so that case must work without any code to read.
    const Case cases[] = {
        {"already liked", false,
         FakeResponse::json(R"({"meta":{"code":1000004},"data":{"detail":"liked"}})"),
         "PUBLIC_ATOM_TERMINAL_LIKED_FAILED"},
        {"refused", false, FakeResponse::json(envelope(2000001)), "PUBLIC_ATOM_LIKE_FAILED"},
        {"server error", false, FakeResponse::json("", 500), "PUBLIC_ATOM_LIKE_FAILED"},
        {"unlike refused", true, FakeResponse::json(envelope(1000004)),
         "PUBLIC_ATOM_UNLIKE_FAILED"},
    };
    for (const Case& c : cases) {
        auto post = show(blogBy(kStranger, {{"like_count", 3}, {"has_me", c.liked}}));
        server.route(c.liked ? "DELETE" : "POST", "/publish/4294967303/like/", c.answer);
        // The server's count runs on through the table, so each pass compares with the number
        // before its own tap. The button is enabled before the tap as well, which is why the wait
        // also asks for a new request.
        const std::size_t sent = server.requestCount();
        tap(*card->likeBtn());
        ASSERT_TRUE(world.runUntil(
            [&] { return server.requestCount() > sent && card->likeBtn()->isEnabled(); }));
        world.loop().pump();
        EXPECT_EQ(toasts().back(), c.toast) << c.name;
        EXPECT_EQ(post->like_count.get(), 3) << c.name;
        EXPECT_EQ(card->likeBtn()->isSelected(), c.liked) << c.name;
    }

    // This comes last because the network stays unreachable for the rest of the test. The toast is
    // there right after the tap, no request goes out and the button is not left disabled.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    const std::size_t sent = server.requestCount();
    tap(*card->likeBtn());
    EXPECT_EQ(toasts().back(), "ALERT_NO_NETWORK");
    EXPECT_TRUE(card->likeBtn()->isEnabled());
    EXPECT_EQ(server.requestCount(), sent);
}

// The header follows the author's new name, the alias the user gives, and counts changed on
// another thread, always drawing on the main thread.
TEST_F(UserCardTest, TheHeaderFollowsNamesAliasesAndCounts) {
    befriend(kFriend, "阿杰");
    auto post = show(blogBy(kFriend));
    EXPECT_EQ(card->nicknameLable()->text(), "阿杰");

    // Same record id and same user as befriend() made, with another alias, so this changes a known
    // friend and does not add a second one.
    auto renamed = fromJson<QVFriend>({{"id", 500 + kFriend},
                                       {"status", 0},
                                       {"alias", "杰哥"},
                                       {"friend", {{"id", kFriend}, {"nickname", "陈杰"}}}});
    QVContactsManager::sharedInstance().insertFriend(renamed);
    world.loop().pump();
    EXPECT_EQ(card->nicknameLable()->text(), "杰哥");

    show(blogBy(kStranger));
    auto fresher = fromJson<QVPublishAtom>(
        blogBy(kStranger, {{"author", {{"id", kStranger}, {"nickname", "新名字"}}}}));
    // Copies the new name into the post the card already holds. update() is not called, so the
    // header can only learn of it by following the post.
    card->atom()->copyPublishAtom(*fresher);
    world.loop().pump();
    EXPECT_EQ(card->nicknameLable()->text(), "新名字");

    // The join makes sure the value is set before the next line. The button still reads 0 then,
    // because the redraw waits for the main loop; the pump below lets it run.
    std::thread([post = card->atom()] { post->comment_count.set(9); }).join();
    EXPECT_EQ(card->commentBtn()->attributedTitleForState(UIControlStateNormal)->string(),
              "\xEF\xBF\xBC 0 ");
    world.loop().pump();
    EXPECT_EQ(card->commentBtn()->attributedTitleForState(UIControlStateNormal)->string(),
              "\xEF\xBF\xBC 9 ");
}

// A card that went, with a change on its way to it, draws nothing and does not crash; a card
// shown another post no longer follows the first.
TEST_F(UserCardTest, ChangesAfterTheCardWentOrMovedOnReachNothing) {
    auto first = show(blogBy(kStranger));
    auto second = show(blogBy(kFriend, {{"id", 8}, {"like_count", 2}}));
    // The card now shows the second post with 2 likes; if it still followed the first, it would
    // read 50 after the pump.
    first->like_count.set(50);
    world.loop().pump();
    EXPECT_EQ(likeText(), "\xEF\xBF\xBC 2 ");

    // The superview's reference must go first, and the pump clears work already queued, so that
    // the fixture's pointer is the last one to the card.
    card->removeFromSuperview();
    world.loop().pump();
    second->like_count.set(60);  // its redraw is on its way
    std::weak_ptr<QVUserCard> gone = card;
    card.reset();
    // Proves that neither the observers nor the queued redraw own the card. The pump after it then
    // runs that redraw with no card left.
    ASSERT_TRUE(gone.expired());
    world.loop().pump();
}

TEST_F(UserCardTest, DrawsTheHeadersOfABlogANoticeAndAnOfficialPost) {
    // Real words replace the keys, so the picture shows texts at the widths users see. This has to
    // happen before the cards are filled.
    LocalizedStringTable::current().setShowsKeys(false);
    befriend(kFriend, "阿杰");
    // Three headers of 60 points with 6 between them start at 6, 72 and 138. The last ends at 198,
    // inside the 210 points of the sheet.
    auto sheet = std::make_shared<UIView>(CGRectMake(0, 0, 375, 210));
    sheet->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    const nlohmann::json posts[] = {
        blogBy(kFriend, {{"like_count", 12}, {"comment_count", 3}, {"has_me", true}}),
        blogBy(kMe, {{"type", 5}, {"to_top", true}, {"like_count", 0}, {"comment_count", 0}}),
        blogBy(kStranger,
               {{"author",
                 {{"id", kStranger}, {"nickname", "Quelto 小助手和它的朋友们"}, {"role", 1}}},
                {"like_count", 128},
                {"comment_count", 56}}),
    };
    double y = 6;
    std::vector<std::shared_ptr<QVUserCard>> cards;
    for (const nlohmann::json& json : posts) {
        auto header = std::make_shared<QVUserCard>(CGRectMake(12, y, kCardWidth, 60));
        sheet->addSubview(header);
        header->update(fromJson<QVPublishAtom>(json));
        cards.push_back(header);
        y += 66;
    }
    sheet->layoutIfNeeded();
    // The third post has a long name and a share button, so the name must end before the button
    // begins.
    EXPECT_LE(CGRectGetMaxX(cards[2]->nicknameLable()->frame()),
              cards[2]->shareBtn()->frame().origin.x);
    const auto drawn = testing::saveScreenshot(*sheet, "headers");
    for (const auto& card : cards) {
        EXPECT_TRUE(drawn.shows(*card->nicknameLable()));
    }
    EXPECT_TRUE(drawn.showsText("Quelto 小助手和它的朋友们"));
    EXPECT_TRUE(drawn.shows(*cards[2]->shareBtn()));
}

}  // namespace
}  // namespace quelto
