// The card base (option colours, links, phone numbers, copying, the abstract operations) and
// the feed cell's actions, which every card hands to the host.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "feed/FeedPosts.h"
#include "feed/QVCellCard.h"
#include "feed/QVTextCard.h"
#include "foundation/NotificationCenter.h"
#include "support/TestWorld.h"
#include "ui/AttributedLabel.h"
#include "ui/NSStringDrawing.h"
#include "ui/TouchScreen.h"
#include "ui/UIMenuController.h"
#include "ui/UIPasteboard.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

TEST(CardOptionColorsTest, TenColoursInTurnAndNegativeIndexesTakeTheFirst) {
    // Each row pairs an option's fill, from getOptionColor, with its border, from
    // getOptionBorderColor. One index must pick both from the same row.
    const std::vector<std::pair<UIColor, UIColor>> rows = {
        {UIColor::fromRGB(184, 229, 255), UIColor::fromRGB(108, 193, 242)},
        {UIColor::fromRGB(148, 237, 186), UIColor::fromRGB(98, 215, 135)},
        {UIColor::fromRGB(237, 217, 255), UIColor::fromRGB(209, 161, 251)},
        {UIColor::fromRGB(252, 233, 201), UIColor::fromRGB(255, 201, 111)},
        {UIColor::fromRGB(252, 213, 201), UIColor::fromRGB(255, 162, 129)},
        {UIColor::fromRGB(196, 218, 254), UIColor::fromRGB(126, 173, 252)},
        {UIColor::fromRGB(255, 212, 221), UIColor::fromRGB(253, 166, 184)},
        {UIColor::fromRGB(199, 244, 254), UIColor::fromRGB(108, 228, 255)},
        {UIColor::fromRGB(252, 242, 201), UIColor::fromRGB(255, 219, 143)},
        {UIColor::fromRGB(210, 250, 196), UIColor::fromRGB(162, 226, 114)},
    };
    // Indexes wrap by tens: 13 takes row 3. 4000000019 takes row 9 and does not fit a signed
    // 32-bit integer; narrowed to one it would turn negative and fall to row 0. Negative indexes
    // do not wrap, so -13 gives row 0 and not 3. The smallest 64-bit value is there because
    // negating it would overflow.
    const std::vector<std::pair<std::int64_t, std::size_t>> cases = {
        {0, 0},          {1, 1},  {2, 2},   {3, 3},
        {4, 4},          {5, 5},  {6, 6},   {7, 7},
        {8, 8},          {9, 9},  {10, 0},  {13, 3},
        {4000000019, 9}, {-3, 0}, {-13, 0}, {std::numeric_limits<std::int64_t>::min(), 0},
    };
    for (const auto& [index, row] : cases) {
        SCOPED_TRACE(index);
        EXPECT_EQ(QVBaseCard::getOptionColor(index), rows[row].first);
        EXPECT_EQ(QVBaseCard::getOptionBorderColor(index), rows[row].second);
    }
}

TEST(CardAbstractTest, TheBaseHasNoHeightAndShowsNoPost) {
    QVBaseCard card;
    EXPECT_THROW(QVBaseCard::getCardHeight(), std::logic_error);
    // Caught by hand, since the message is checked as well as the type; FAIL covers an update that
    // returns normally.
    try {
        card.update(nullptr);
        FAIL();
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Must rewrite this method in subclass");
    }
    // Unlike the two operations above, the text to copy has a default in the base: an empty
    // string, not an exception.
    EXPECT_EQ(card.getCopyLableString(), "");
}

// A text card in a window, so touches go through the touch screen as a finger's would.
class CardTouchTest : public testing::WorldTest {
protected:
    // The card is laid out for the post, put in the window and only then filled. Its top at 100 is
    // what pointAt adds to reach window coordinates.
    CardTouchTest() {
        window->makeKeyAndVisible();
        card->setFrame(CGRectMake(0, 100, 308, QVTextCard::getCardHeight(*post, 308, true)));
        window->addSubview(card);
        card->update(post);
        // pointAt measures along a single line, so a wrapped text would make its points miss.
        EXPECT_EQ(card->textLable()->visibleLines().size(), 1u);
        // Both notifications are written to one list, in order of arrival, with a word in front
        // telling which was posted.
        heard_.push_back(NotificationCenter::defaultCenter().addObserver(
            QVBaseCard::kBrowserURLMessage, [this](const Notification& note) {
                heard.push_back("browse " + *note.objectAs<std::string>());
            }));
        heard_.push_back(NotificationCenter::defaultCenter().addObserver(
            QVBaseCard::kMakeCallMessage, [this](const Notification& note) {
                heard.push_back("call " + *note.objectAs<std::string>());
            }));
    }

    // The window point over the middle of the text's characters from byte `offset` on (`bytes`
    // of them), on its one line.
    CGPoint pointAt(std::size_t offset, std::size_t bytes = 1) const {
        const UIFont font = QVTextCard::textFont();
        // The width of the text before the character plus half its own width gives its middle,
        // away from the neighbours' edges. Offsets count bytes and must fall on a character
        // boundary, as the Chinese characters take three bytes each.
        const double x = NSStringDrawing::widthOfText(kText.substr(0, offset), font) +
                         NSStringDrawing::widthOfText(kText.substr(offset, bytes), font) / 2;
        // 6 is the inset of the text within the card on both axes, and 100 the card's top in the
        // window.
        return CGPointMake(6 + x, 100 + 6 + font.lineHeight() / 2);
    }

    // Declared before `post`, which is built from it: members are initialised in the order they
    // are declared, and all of them before the constructor's body uses them.
    const std::string kText = "看 https://quelto.cn/a 或 13812345678";
    std::shared_ptr<QVPublishAtom> post = testing::feedPost(kText);
    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    std::shared_ptr<QVTextCard> card = std::make_shared<QVTextCard>();
    std::vector<std::string> heard;

private:
    // Declared after `heard`, so the tokens are destroyed before the list their callbacks write
    // to.
    std::vector<ObserverToken> heard_;
};

TEST_F(CardTouchTest, TappedWebLinksAndPhoneNumbersGoToTheMainScreenAndOtherSchemesNowhere) {
    // The first character and the space take 3 + 1 bytes, so the link starts at byte 4 and this
    // tap lands on byte 7, the "p" of "https".
    TouchScreen::current().tap(pointAt(std::string("看 ").size() + 3));
    TouchScreen::current().tap(pointAt(kText.find("138") + 2));
    // Moving the test clock on gives delayed handling of the taps time to run before the list is
    // read.
    world.clock().advance(1s);
    EXPECT_EQ(heard, (std::vector<std::string>{"browse https://quelto.cn/a", "call 13812345678"}));

    // Links added in code or carried by styled text may name any scheme: only web pages open.
    heard.clear();
    for (const char* url :
         {"javascript:alert(1)", "file:///etc/passwd", "tel:10086", "weixin://dl/chat", "https://",
          "http://quelto.cn", "HTTPS://Quelto.cn/x?y=1#z"}) {
        card->attributedLabelDidSelectLinkWithURL(card->textLable(), url);
    }
    EXPECT_EQ(heard, (std::vector<std::string>{"browse http://quelto.cn",
                                               "browse HTTPS://Quelto.cn/x?y=1#z"}));
}

TEST_F(CardTouchTest, ALongPressOffersToCopyExactlyTheTextShown) {
    // A known earlier value, so that finding the card's text afterwards proves the copy.
    UIPasteboard::generalPasteboard().setString("earlier");
    // Pressed on the plain first character, three bytes wide, and not on a link.
    TouchScreen::current().touchDown(pointAt(0, std::string("看").size()));
    // The time passes while the finger is still down; lifting it first would make this a tap.
    world.clock().advance(600ms);
    TouchScreen::current().touchUp();
    UIMenuController& menu = UIMenuController::sharedMenuController();
    ASSERT_TRUE(menu.isMenuVisible());
    ASSERT_EQ(menu.menuItems().size(), 1u);
    EXPECT_EQ(menu.menuItems()[0].title, "CHAT_POP_MENU_COPY");
    const CGSize label = card->textLable()->frame().size;
    // The rectangle is in the label's own coordinates, hence the origin at zero although the label
    // is inset in the card.
    EXPECT_EQ(menu.targetRect(), CGRectMake(0, 0, label.width, label.height));
    EXPECT_TRUE(card->isFirstResponder());

    // The whole text is copied, link and phone number included, not just the part under the
    // finger.
    EXPECT_TRUE(menu.pressItem("CHAT_POP_MENU_COPY"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), kText);

    // The menu outlives a card that left meanwhile: pressing it then copies nothing.
    UIPasteboard::generalPasteboard().setString("earlier");
    // The menu is opened again through the delegate, this time to be left behind by its card.
    card->attributedLabelDidLongPressAtPoint(card->textLable(), CGPointMake(1, 1));
    // Both owners have to let go, the window's view tree and the fixture's pointer, for the card
    // to be gone when the item is pressed.
    card->removeFromSuperview();
    card.reset();
    world.loop().pump();
    // The item is still there and counts as pressed, but without the card there is no text, so the
    // pasteboard keeps its earlier value.
    EXPECT_TRUE(UIMenuController::sharedMenuController().pressItem("CHAT_POP_MENU_COPY"));
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "earlier");
}

class CellActionsTest : public testing::WorldTest {
protected:
    std::shared_ptr<QVCellCard> cell = std::make_shared<QVCellCard>();
    std::shared_ptr<QVPublishAtom> post = testing::feedPost("春天");
    std::shared_ptr<QVPublishAtom> activity =
        testing::feedPost("活动", 0, false, QVPublishAtom::kTypeActivity);
    std::vector<std::pair<std::string, QVPublishAtom*>> calls;

    // Makes a block that notes `name` and the post it was handed. The name is copied into the
    // block, which may outlive the caller's string. Raw pointers are enough, as the posts are
    // compared by identity and held by the fixture.
    QVCellCard::PostHandle record(const std::string& name) {
        return [this, name](const std::shared_ptr<QVPublishAtom>& argument) {
            calls.emplace_back(name, argument.get());
        };
    }
};

TEST_F(CellActionsTest, EachActionHandsItsPostOrArgumentToItsBlockOnlyWhenBoth) {
    // One action of the cell: the member holding its block, the call that fires it, and whether
    // the block should receive the call's argument or the cell's own post.
    struct Action {
        const char* name;
        QVCellCard::PostHandle QVCellCard::*handle;
        std::function<void(QVCellCard&)> fire;
        bool takesArgument;
    };
    const std::shared_ptr<QVPublishAtom> argument = activity;
    // "apply" and "apply with" share one block: without an argument it receives the cell's post,
    // with one it receives the argument.
    const std::vector<Action> actions = {
        {"avatar", &QVCellCard::avatarAction, [](QVCellCard& c) { c.userAvatarAction(); }, false},
        {"retry", &QVCellCard::retrySendHandle, [](QVCellCard& c) { c.retryPublishAction(); },
         false},
        {"delete", &QVCellCard::deleteHandle, [](QVCellCard& c) { c.deletePublishAction(); },
         false},
        {"invite", &QVCellCard::inviteFriendsHandle,
         [argument](QVCellCard& c) { c.inviteFriensAction(argument); }, true},
        {"apply", &QVCellCard::applyActivityHandle, [](QVCellCard& c) { c.applyActivityAction(); },
         false},
        {"apply with", &QVCellCard::applyActivityHandle,
         [argument](QVCellCard& c) { c.applyActivityAction(argument); }, true},
        {"share", &QVCellCard::shareHandle, [](QVCellCard& c) { c.shareAction(); }, false},
        {"stick", &QVCellCard::stickHandle, [](QVCellCard& c) { c.topAction(); }, false},
        {"friends", &QVCellCard::showFriendsJoinedHandle,
         [](QVCellCard& c) { c.showFriendsJoinedDetailAction(); }, false},
        {"members", &QVCellCard::showJoinedMembersHandle,
         [](QVCellCard& c) { c.showJoinedMembersDetailAction(); }, false},
        {"show", &QVCellCard::showHandle, [](QVCellCard& c) { c.shoWDetailAction(); }, false},
        {"location", &QVCellCard::locationHandle,
         [argument](QVCellCard& c) { c.locationAction(argument); }, true},
        {"enrolled", &QVCellCard::enrollStateChangeHandle,
         [](QVCellCard& c) { c.enrollStateChangeAction(); }, false},
    };
    for (const Action& action : actions) {
        SCOPED_TRACE(action.name);
        calls.clear();
        // A new cell for every action, so no block or post is left over from the one before.
        auto fresh = std::make_shared<QVCellCard>();
        action.fire(*fresh);  // neither block nor post
        (*fresh).*action.handle = record(action.name);
        // The actions that take an argument are silent here too: a block and an argument are not
        // enough while the cell itself has no post.
        action.fire(*fresh);  // a block, no post yet
        EXPECT_TRUE(calls.empty());
        fresh->setTableViewWidth(320);
        fresh->setPublicAtomID(post);
        action.fire(*fresh);
        // Exactly one call; the test stops otherwise, since the next line reads the first entry.
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].second, action.takesArgument ? argument.get() : post.get());
    }
}

TEST_F(CellActionsTest, TheStripHandsTheActivityOnlyForAPostInsideOneAndAVoteReportsTrue) {
    cell->showActivityDetailHandle = record("activity");
    cell->setTableViewWidth(320);
    // This post has no activity around it yet, so the strip has nothing to hand over even though
    // its block is set.
    cell->setPublicAtomID(post);
    cell->showActivityDetailAction();
    EXPECT_TRUE(calls.empty());
    // The post is changed in place and not given to the cell again, so the cell has to look up the
    // parent when the action fires.
    testing::putInActivity(*post);
    cell->showActivityDetailAction();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].second, post->parent.get());

    std::vector<std::pair<QVPublishAtom*, bool>> votes;
    // A vote's block takes a flag besides the post, so `record` does not fit and the pairs are
    // kept in a list of their own.
    cell->voteHandle = [&](const std::shared_ptr<QVPublishAtom>& voted, bool flag) {
        votes.emplace_back(voted.get(), flag);
    };
    cell->updateVote();
    EXPECT_EQ(votes, (std::vector<std::pair<QVPublishAtom*, bool>>{{post.get(), true}}));
}

}  // namespace
}  // namespace quelto
