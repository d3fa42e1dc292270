// The chat screen's rows: the height of every card kind, the card a row keeps or replaces, the
// send state and the long-press menu of a card, links in a peer's text, and where a picture is
// shown from.

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseCard.h"
#include "BaseUI-Kit/QVBtn.h"
#include "ChatTesting.h"
#include "chat/QVAudioChatCard.h"
#include "chat/QVChatAudioView.h"
#include "chat/QVChatCardCell.h"
#include "chat/QVChatImageView.h"
#include "chat/QVImageChatCard.h"
#include "chat/QVShareChatCard.h"
#include "chat/QVTextChatCard.h"
#include "core/JsonMapper.h"
#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/NotificationCenter.h"
#include "media/AudioManager.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "support/TestPictures.h"
#include "ui/AttributedLabel.h"
#include "ui/Bitmap.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIGestureRecognizer.h"
#include "ui/UIMenuController.h"
#include "ui/UIPasteboard.h"

namespace quelto {
namespace {

using testing::kMe;
using testing::kPeer;

// The table width behind all the sizes below. Expected widths, x positions and the wrapping of
// long text are worked out from it, so changing it changes the literal numbers too.
constexpr double kWidth = 320;
constexpr std::int32_t kSingle = QVConversation::kSingleChat;
constexpr std::int32_t kGroupType = QVConversation::kGroupChat;

// Builds a message with just the fields a card needs. The id is put together before the text is
// moved away, and it depends on kind and text alone: two messages of the same kind and text share
// one id, "M-0hi" for a default text message. The sender follows the direction, the peer for
// incoming and the signed-in user for outgoing.
std::shared_ptr<QVMessage> messageOf(std::int32_t contentType, bool incoming, std::string text = "hi") {
    auto message = std::make_shared<QVMessage>();
    message->msg_id = "M-" + std::to_string(contentType) + text;
    message->content_type = contentType;
    message->incoming = incoming;
    message->text = std::move(text);
    message->sender = testing::chatUser(incoming ? kPeer : kMe, "小林");
    return message;
}

// The picture has sizes but no address and no file, so whatever is measured from it comes from
// width and height. Zero sizes are stored as zeros, not left unset.
std::shared_ptr<QVMessage> pictureMessage(std::int32_t width, std::int32_t height, bool incoming = false) {
    auto message = messageOf(QVMessage::kPictureContent, incoming);
    auto picture = std::make_shared<QVMediaFile>();
    picture->type = "0";
    picture->image_width = width;
    picture->image_height = height;
    message->media_files = {picture};
    return message;
}

std::shared_ptr<QVMessage> voiceMessage(std::int64_t milliseconds, bool incoming = false) {
    auto message = messageOf(QVMessage::kVoiceContent, incoming);
    auto voice = std::make_shared<QVMediaFile>();
    // The id lies above the 32-bit range and differs for clips of different length. A 5000 ms clip
    // gets 8589934592 + 5000 = 8589939592, whose lower 32 bits are just 5000.
    voice->id = (std::int64_t{1} << 33) + milliseconds;
    voice->type = "2";
    voice->duration = milliseconds;
    message->media_files = {voice};
    return message;
}

// Measures a single space without a width or height limit, which gives the height of one line in
// that font. Expected heights built on it follow the font's metrics instead of fixed numbers.
double lineHeight(const UIFont& font) {
    return QVUtils::computeTextSize(" ", font, CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX)).height;
}

class ChatCardsTest : public testing::WorldTest {
protected:
    // The conversation member is initialised before this body runs, so it exists before the user
    // is signed in. Rows are bound later, when both are there.
    ChatCardsTest() { testing::setSignedInUser(kMe); }

    // A row as the chat screen makes one, bound to `message`.
    std::shared_ptr<QVChatCardCell> rowFor(const std::shared_ptr<QVMessage>& message, std::int32_t type = kSingle) {
        // The width is set before the message, as in the tests that build their cell by hand, so
        // the card is laid out for 320 pt when it is bound.
        auto cell = std::make_shared<QVChatCardCell>();
        cell->setTableViewWidth(kWidth);
        cell->setMessage(message, conversation, type);
        return cell;
    }

    std::shared_ptr<QVConversation> conversation = testing::chatWith(kSingle, kMe, kPeer);
};

// Each card kind's row height in a 320 pt table, for the single and the group chat, incoming
// and outgoing.
TEST_F(ChatCardsTest, EachCardKindHasItsRowHeight) {
    const double line14 = lineHeight(UIFont::systemFontOfSize(14));
    const double titleLine = lineHeight(UIFont::boldSystemFontOfSize(14));
    const std::string longText(400, 'a');
    // The expected height of the long text is measured with a label of the same font and unlimited
    // lines. The text gets 320 - 136 = 184 pt of the row.
    UILabel label;
    label.setFont(UIFont::systemFontOfSize(14));
    label.setNumberOfLines(0);
    label.setText(longText);
    const double longTextHeight = label.sizeThatFits(CGSizeMake(kWidth - 136, CGFLOAT_MAX)).height;
    // Makes sure the text really wraps. If it fitted on a few lines, the long-text case could pass
    // on the minimum row height without testing the wrapping.
    ASSERT_GT(longTextHeight, 5 * line14);

    auto blog = std::make_shared<QVPublishAtom>();
    blog->id = 3000000001;
    blog->type = QVPublishAtom::kTypeBlog;
    blog->text_content = "周末去爬山";
    // A shared post travels as JSON in the message's text, so the card has to read the blog back
    // from there. The blog has no title, and the expected height allows one title line for its
    // text. Its id is above the signed 32-bit range.
    auto sharedBlog = messageOf(QVMessage::kSharedPostContent, true, toJsonText(*blog));
    auto otherShare = messageOf(QVMessage::kSharedGroupContent, true, R"({"obj_type": 1, "obj": {"id": 5}})");

    struct Case {
        const char* name;
        std::shared_ptr<QVMessage> message;
        std::int32_t type;
        double height;
    };
    // A picture row is its bubble plus 12: 800 x 200 becomes 160 x 40 and gives 52, while 1000 x
    // 100 would be 16 high, is raised to 36 and gives 48. An incoming message in a group adds 16,
    // so the square picture has 120 + 12 + 16 = 148. Outgoing messages and alerts get no such
    // addition. The kinds expected at 0 take no room in the table.
    const std::vector<Case> cases = {
        {"one-line text, single chat, incoming", messageOf(0, true), kSingle, 48},
        {"one-line text, group chat, incoming", messageOf(0, true), kGroupType, 64},
        {"one-line text, group chat, mine", messageOf(0, false), kGroupType, 48},
        {"long text", messageOf(0, false, longText), kSingle, longTextHeight + 24},
        {"picture 400 x 300", pictureMessage(400, 300), kSingle, 132},
        {"picture 800 x 200", pictureMessage(800, 200), kSingle, 52},
        {"picture 1000 x 100: the floor", pictureMessage(1000, 100), kSingle, 48},
        {"portrait picture", pictureMessage(300, 400), kSingle, 132},
        {"square picture in a group, incoming", pictureMessage(500, 500, true), kGroupType, 148},
        {"picture without sizes", pictureMessage(0, 0), kSingle, 132},
        {"voice, single chat", voiceMessage(3000, true), kSingle, 48},
        {"voice, group chat, incoming", voiceMessage(3000, true), kGroupType, 64},
        {"one-line alert, single chat", messageOf(QVMessage::kAlertContent, true), kSingle, 48},
        {"one-line alert, group chat", messageOf(QVMessage::kAlertContent, true), kGroupType, 48},
        {"empty alert", messageOf(QVMessage::kAlertContent, true, ""), kSingle, 48},
        {"time separator", messageOf(QVMessage::kTimeContent, true), kGroupType, 20},
        {"shared blog, one-line title", sharedBlog, kSingle, titleLine + 10 + 80 + 30 + 10},
        {"shared blog in a group, incoming", sharedBlog, kGroupType, titleLine + 10 + 80 + 30 + 10 + 16},
        {"shared post that does not read", messageOf(QVMessage::kSharedPostContent, false, "{"), kSingle, 130},
        {"shared group that does not read", messageOf(QVMessage::kSharedGroupContent, false, "x"), kSingle, 0},
        {"shared object of another type", otherShare, kSingle, 0},
        {"video", messageOf(QVMessage::kVideoContent, true), kSingle, 0},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The height is asked from the class, without a cell, so it depends on the message, the
        // chat type and the width alone.
        EXPECT_DOUBLE_EQ(QVChatCardCell::computeMessageHeight(*row.message, row.type, kWidth), row.height);
    }
}

// A shared title longer than two lines is cut to two lines' height.
TEST_F(ChatCardsTest, ASharedTitleIsAtMostTwoLinesHigh) {
    const double titleLine = lineHeight(UIFont::boldSystemFontOfSize(14));
    EXPECT_DOUBLE_EQ(QVShareChatCard::getTitleHeight(std::string(300, 'w'), kWidth), 2 * titleLine + 10);
    // Without a title the 10 pt of spacing remain. That is where the 130 of the unreadable shared
    // post comes from: 10 + 80 + 30 + 10, with no title line.
    EXPECT_DOUBLE_EQ(QVShareChatCard::getTitleHeight(std::nullopt, kWidth), 10);
}

TEST_F(ChatCardsTest, AVoiceBubbleGrowsWithItsClipUpTo40Seconds) {
    // The width starts at 60 pt and grows by 2 pt a second: 20000 ms gives 60 + 40 = 100. Growth
    // ends at 40000 ms with 140, so a clip of 60000 ms is no wider. The argument is in
    // milliseconds.
    const std::vector<std::pair<double, double>> widths = {{0, 60}, {20000, 100}, {40000, 140}, {60000, 140}};
    for (const auto& [milliseconds, width] : widths) {
        EXPECT_DOUBLE_EQ(QVChatAudioView::computeWidth(milliseconds), width) << milliseconds;
    }
}

// Pictures keep their proportions inside the floor's 36 pt, and never leave the row.
TEST_F(ChatCardsTest, APictureBubbleKeepsThePicturesProportions) {
    struct Case {
        std::int32_t width, height;
        CGSize bubble;
    };
    // A picture is first fitted into 160 x 120, so 4000 x 3000 fills it and 300 x 600 becomes 60 x
    // 120. 600 x 100 would then be under 27 high; it is raised to 36 and its width follows to 216.
    // For 100000 x 1 the width that goes with 36 would be far too large, so it is cut to 224, and
    // here the proportions give way.
    for (const Case& row : std::vector<Case>{{500, 500, {120, 120}}, {4000, 3000, {160, 120}}, {300, 600, {60, 120}},
                                             {600, 100, {216, 36}}, {100000, 1, {224, 36}}}) {
        SCOPED_TRACE(std::to_string(row.width) + " x " + std::to_string(row.height));
        const auto cell = rowFor(pictureMessage(row.width, row.height));
        const CGRect bubble = cell->cardView()->msgContentView()->frame();
        EXPECT_DOUBLE_EQ(bubble.size.width, row.bubble.width);
        EXPECT_DOUBLE_EQ(bubble.size.height, row.bubble.height);
        // An outgoing bubble ends 48 pt before the row's right edge, at 272. The widest bubble,
        // 224, therefore starts at 48 and leaves the same margin on both sides.
        EXPECT_DOUBLE_EQ(bubble.origin.x, kWidth - 48 - row.bubble.width);
    }
}

// The picture lies inside the bubble's outline, rounded and clipped as it is, on either side:
// nothing of it shows where the outline leaves room for the tail.
TEST_F(ChatCardsTest, APictureStaysInsideItsBubblesOutline) {
    for (const bool incoming : {false, true}) {
        SCOPED_TRACE(incoming ? "incoming" : "outgoing");
        const auto cell = rowFor(pictureMessage(400, 300, incoming));
        auto* card = static_cast<QVImageChatCard*>(cell->cardView());
        // The outline is found by its place as the first subview of the background view. Putting
        // another view in front of it in that list would make this test compare the picture with
        // the wrong view.
        const UIView* outline = card->msgImageViewInBGContentView()->subviews().front().get();
        const UIView* picture = card->imageView();
        // Both rectangles are converted out of their own views' coordinates before they are
        // compared, because frames taken from different parents could not be compared directly.
        EXPECT_EQ(picture->convertRectToView(picture->bounds(), nullptr),
                  outline->convertRectToView(outline->bounds(), nullptr));
        // The corner radius alone does not cut the image; the layer also has to mask to its
        // bounds, or the corners would show square.
        EXPECT_TRUE(picture->layer().masksToBounds);
        EXPECT_EQ(picture->layer().cornerRadius, outline->layer().cornerRadius);
    }
}

TEST_F(ChatCardsTest, ARowKeepsItsCardForTheSameKindAndReplacesItForAnother) {
    const auto cell = rowFor(messageOf(0, false, "first"));
    // This plain pointer is compared while the row still shows text. Once another kind is bound
    // the card is replaced, so the pointer must not be used after that.
    QVBaseChatCard* text = cell->cardView();
    cell->setMessage(messageOf(0, true, "second"), conversation, kSingle);
    EXPECT_EQ(cell->cardView(), text);
    // Keeping the card is not enough: it has to show the new message's text. The direction changes
    // here as well, which does not call for a new card.
    EXPECT_EQ(static_cast<QVTextChatCard*>(cell->cardView())->textLable()->attributedText()->string(), "second");
    cell->setMessage(pictureMessage(400, 300), conversation, kSingle);
    EXPECT_NE(dynamic_cast<QVImageChatCard*>(cell->cardView()), nullptr);
    // A kind without a card leaves the row empty. Code that uses cardView() has to expect null
    // here.
    cell->setMessage(messageOf(QVMessage::kVideoContent, true), conversation, kSingle);
    EXPECT_EQ(cell->cardView(), nullptr);
}

// Sending shows the spinner; a failure the resend button, which asks for the resend at once;
// sent hides both; a card reused for an incoming message shows no send state.
TEST_F(ChatCardsTest, TheSendStateShowsSpinnerOrResendButtonAndResendIsAskedAtOnce) {
    auto message = messageOf(0, false);
    message->messageState = QVMessage::kStateSending;
    std::vector<std::shared_ptr<QVMessage>> resent;
    auto cell = std::make_shared<QVChatCardCell>();
    cell->setTableViewWidth(kWidth);
    // The action is given to the cell, not to the card, and before the message is bound. The retry
    // button on the card then has to reach it.
    cell->setResendMessageAction([&](const auto& asked) { resent.push_back(asked); });
    cell->setMessage(message, conversation, kSingle);
    QVBaseChatCard& card = *cell->cardView();
    EXPECT_FALSE(card.progressView()->isHidden());
    EXPECT_TRUE(card.indicatorView()->isAnimating());
    EXPECT_TRUE(card.retryBtn()->isHidden());

    // A separate copy with the same id is bound to the card. The pointer check after the tap then
    // shows that the resend hands over the message bound last, not the one the card was made with.
    auto failed = std::make_shared<QVMessage>(*message);
    failed->messageState = QVMessage::kStateFailed;
    card.setMessage(failed, conversation, kSingle);
    // Setting the message and refreshing the send state are two steps in this test. The checks
    // that follow read the views after the refresh.
    card.updateProgressViewState();
    EXPECT_FALSE(card.progressView()->isHidden());
    EXPECT_TRUE(card.indicatorView()->isHidden());
    EXPECT_FALSE(card.retryBtn()->isHidden());
    card.retryBtn()->tap();
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(resent[0], failed);

    // A message without any state counts as sent. The card holds this same object, so changing it
    // in place and refreshing is enough, without binding it again.
    failed->messageState.reset();
    card.updateProgressViewState();
    EXPECT_TRUE(card.progressView()->isHidden());

    // The card kept from the outgoing text message is bound to an incoming one here, so nothing of
    // the earlier send state may stay visible.
    cell->setMessage(messageOf(0, true), conversation, kSingle);
    EXPECT_TRUE(cell->cardView()->progressView()->isHidden());
}

// The long press offers what the kind allows; Copy puts the plain text on the pasteboard and
// Delete reaches the row's handle.
TEST_F(ChatCardsTest, TheLongPressMenuOffersWhatTheKindAllows) {
    // The items are listed in the order the menu shows them and compared by their exact titles, so
    // a changed order fails as well as a missing item.
    struct Case {
        std::shared_ptr<QVMessage> message;
        std::vector<std::string> items;
    };
    const std::vector<Case> cases = {
        {messageOf(0, true, "看 https://quelto.test 或打 13800138000"),
         {"CHAT_POP_MENU_COPY", "CHAT_POP_MENU_FORWARD", "CHAT_POP_MENU_DELETE"}},
        {pictureMessage(400, 300), {"CHAT_POP_MENU_FORWARD", "CHAT_POP_MENU_DELETE"}},
        {voiceMessage(2000), {"CHAT_POP_MENU_DELETE"}},
        {messageOf(QVMessage::kSharedPostContent, false, "{}"), {"CHAT_POP_MENU_DELETE"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.items.size());
        std::vector<std::shared_ptr<QVMessage>> deleted;
        auto cell = std::make_shared<QVChatCardCell>();
        cell->setTableViewWidth(kWidth);
        cell->setDeleteMsgHandle([&](const auto& asked) { deleted.push_back(asked); });
        cell->setMessage(row.message, conversation, kSingle);
        auto* text = dynamic_cast<QVTextChatCard*>(cell->cardView());
        // On a text card the press is recognised by the text label itself, on the other cards by
        // the bubble's content view.
        UIView* pressed = text ? text->textLable() : cell->cardView()->msgContentView();
        ASSERT_FALSE(pressed->gestureRecognizers().empty());
        // The long press is taken to be the last recogniser added to the view. Adding another one
        // after it would make this line trigger the wrong gesture. Began is sent directly, so no
        // pressing time has to pass.
        pressed->gestureRecognizers().back()->perform(UIGestureRecognizerState::Began);
        // The menu controller is shared by all cases of the loop, so the comparison also shows
        // that items of the card before are gone.
        UIMenuController& menu = UIMenuController::sharedMenuController();
        std::vector<std::string> titles;
        for (const UIMenuItem& item : menu.menuItems()) {
            titles.push_back(item.title);
        }
        EXPECT_EQ(titles, row.items);
        if (row.items.front() == "CHAT_POP_MENU_COPY") {
            ASSERT_TRUE(menu.pressItem("CHAT_POP_MENU_COPY"));
            EXPECT_EQ(UIPasteboard::generalPasteboard().string(), *row.message->text);
            // Opens the menu a second time, so that Delete is pressed on a newly shown menu and
            // not on the one that Copy was chosen from.
            pressed->gestureRecognizers().back()->perform(UIGestureRecognizerState::Began);
        }
        ASSERT_TRUE(menu.pressItem("CHAT_POP_MENU_DELETE"));
        ASSERT_EQ(deleted.size(), 1u);
    }
}

// Links in a peer's text open in the browser only when they are web addresses.
TEST_F(ChatCardsTest, ALinkInAPeersTextOpensOnlyForHttpAndHttps) {
    const auto cell = rowFor(messageOf(0, true, "看 https://quelto.test/a 或打 13800138000"));
    auto& card = static_cast<QVTextChatCard&>(*cell->cardView());
    // The text holds two links, the web address and the phone number. The card marks both, and the
    // checks below tell which kinds of address reach the browser.
    ASSERT_EQ(card.textLable()->links().size(), 2u);
    std::vector<std::string> opened;
    // The handler writes into the list declared just before, which is destroyed after the token.
    // Keep that order, and keep the token in a variable while the loop runs.
    ObserverToken browser = NotificationCenter::defaultCenter().addObserver(
        QVBaseCard::kBrowserURLMessage,
        [&](const Notification& note) { opened.push_back(*note.objectAs<std::string>()); });
    for (const char* url : {"https://quelto.test/a", "HTTP://quelto.test", "file:///etc/passwd", "javascript:alert(1)",
                            "tel:110", "quelto://settings"}) {
        card.attributedLabelDidSelectLinkWithURL(card.textLable(), url);
    }
    EXPECT_EQ(opened, (std::vector<std::string>{"https://quelto.test/a", "HTTP://quelto.test"}));
}

// A picture this phone sent shows from its own file before any upload; a peer's picture only
// from its web address, whatever file or album picture its message names.
TEST_F(ChatCardsTest, APeersPictureIsShownOnlyFromItsAddress) {
    const std::filesystem::path file = AppContext::current().home().documents() / "Camera_Cache" / "p.jpg";
    std::filesystem::create_directories(file.parent_path());
    // The file really exists and holds a readable JPEG. A peer's picture that does not show it is
    // therefore turned down by rule, not because the file could not be loaded.
    testing::writeFile(file, testing::flatJPEG(40, 30));
    using Source = QVChatImageView::Source;
    struct Case {
        const char* name;
        bool incoming;
        std::optional<std::string> url;
        Source source;
    };
    // All four messages name the same local file, and direction and address decide. Mine without
    // an address shows the file. A peer's shows the web address if there is one, and nothing if
    // the address is missing or has the file scheme; it does not fall back to the local file.
    const std::vector<Case> cases = {
        {"mine, not uploaded", false, std::nullopt, Source::LocalFile},
        {"a peer's naming a local file", true, "https://img.quelto.test/p.jpg", Source::Address},
        {"a peer's naming a local file, no address", true, std::nullopt, Source::None},
        {"a peer's with a file address", true, "file:///etc/passwd", Source::None},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        auto message = pictureMessage(40, 30, row.incoming);
        message->media_files[0]->localURL = file.string();
        message->media_files[0]->url = row.url;
        const auto cell = rowFor(message);
        EXPECT_EQ(static_cast<QVImageChatCard*>(cell->cardView())->imageView()->source(), row.source);
    }
}

// A voice bubble follows the voice engine's broadcasts about its own clip only.
TEST_F(ChatCardsTest, AVoiceBubbleFollowsOnlyItsOwnClip) {
    auto message = voiceMessage(5000, true);
    const auto cell = rowFor(message);
    QVChatAudioView& view = *static_cast<QVAudioChatCard*>(cell->cardView())->audioView();
    auto other = std::make_shared<QVMediaFile>(*message->getAudio());
    // Adding 2^32 leaves the lower 32 bits as they were: 12884906888 and 8589939592 both end in
    // 5000 there. A comparison that cut the ids to 32 bits would take the two clips for one and
    // fail this test.
    other->id = *other->id + (std::int64_t{1} << 32);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(AudioManager::kPlayProgress, other);
    EXPECT_FALSE(view.isPlaying());
    // No start was broadcast before, so progress on its own clip is enough to put the bubble into
    // the playing state. A bubble bound in the middle of a clip can catch up this way.
    center.post(AudioManager::kPlayProgress, message->getAudio());
    EXPECT_TRUE(view.isPlaying());
    EXPECT_TRUE(view.playImageView()->isAnimating());
    center.post(AudioManager::kPlayStop, message->getAudio());
    EXPECT_FALSE(view.isPlaying());
    EXPECT_FALSE(view.playImageView()->isAnimating());
}

// The ear is watched only while the bubble's own clip plays.
TEST_F(ChatCardsTest, AVoiceBubbleWatchesTheEarOnlyWhileItsClipPlays) {
    auto message = voiceMessage(5000, true);
    const auto cell = rowFor(message);
    QVChatAudioView& view = *static_cast<QVAudioChatCard*>(cell->cardView())->audioView();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.post(AudioManager::kPlayStart, message->getAudio());
    EXPECT_TRUE(view.monitorsProximity());
    center.post(AudioManager::kPlayError, message->getAudio());
    EXPECT_FALSE(view.monitorsProximity());
    // The clip is started again because the error has already ended the watching. Without this the
    // last check would hold whether or not a stop is handled.
    center.post(AudioManager::kPlayStart, message->getAudio());
    center.post(AudioManager::kPlayStop, message->getAudio());
    EXPECT_FALSE(view.monitorsProximity());
}

}  // namespace
}  // namespace quelto
