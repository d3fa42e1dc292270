// The share-into-chat popup: its title and preview by what is shared, the message kept on the
// shared object and sent after the card through the chat manager, the field's limit, the
// background tap and where the card stands while typing.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "ChatScreensFixture.h"
#include "chat/ShareToMessageView.h"
#include "core/QVUtils.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIButton.h"
#include "ui/UIDevice.h"
#include "ui/UIScreen.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

using testing::kMe;
using testing::kPeer;

// Checks the popup in two ways: built directly with a post or group for its title, preview and
// position, and through showWaitingShare for the whole way from a waiting share to the messages.
// In the second way the share is put on the conversation, the popup takes it from there, and send
// or cancel clears it again. Outgoing messages end in a list instead of a real send task. Time
// stands still until a test advances the clock, so closing is checked by moving the clock and then
// settling.
std::shared_ptr<QVPublishAtom> sharedPost(std::int32_t type, const char* title, const char* text = nullptr,
                                    std::optional<std::int32_t> voiceMillis = std::nullopt) {
    auto made = std::make_shared<QVPublishAtom>();
    made->id = 70;
    made->type = type;
    made->title = title;
    // Without text the field stays unset and is not made empty, so a case can stand for a post
    // that has no text at all.
    if (text) {
        made->text_content = text;
    }
    if (voiceMillis) {
        auto voice = std::make_shared<QVMediaFile>();
        voice->type = "2";
        voice->url = "https://127.0.0.1/v.amr";
        voice->duration = voiceMillis;
        made->media_files = std::vector<std::shared_ptr<QVMediaFile>>{voice};
    }
    return made;
}

// The description is the same for each group made here; the test of a waiting group expects it as
// the preview text.
std::shared_ptr<QVGroup> sharedGroup(const char* name) {
    auto made = std::make_shared<QVGroup>();
    made->id = testing::kGroup;
    made->group_name.set(std::string(name));
    made->group_description.set("每周六爬山");
    return made;
}

class ShareToMessageViewTest : public testing::ChatScreensTest {
protected:
    ShareToMessageViewTest() {
        // Takes the place of the task that would carry a message out. The messages are kept in the
        // order they are handed over, which lets a test check that the card comes before the text.
        chats.setMessageTaskInserter([this](const auto& message, const auto&) { sent.push_back(message); });
        conversation = chats.insertConversation(testing::chatWith(QVConversation::kSingleChat, kMe, kPeer));
        settle();
    }

    // Goes around the conversation: no share waits and no chat is attached, so a popup made here
    // serves for layout and typing, not for sending.
    std::shared_ptr<ShareToMessageView> popupFor(const std::shared_ptr<QVPublishAtom>& shared) {
        auto popup = std::make_shared<ShareToMessageView>(main->view()->bounds());
        main->view()->addSubview(popup);
        popup->setPublish(shared);
        settle();
        return popup;
    }

    // The text goes in as typed input at the focused field, so the field's own handling of input
    // takes part.
    void type(ShareToMessageView& popup, const std::string& text) {
        popup.messageTextField()->becomeFirstResponder();
        popup.messageTextField()->insertText(text);
    }

    // The popup's gone once its card slid down.
    bool closes(const std::shared_ptr<ShareToMessageView>& popup) {
        // Moves the clock past the slide, then lets the removal run; without both the popup would
        // still have its superview. Each call costs 400 ms of the test's time.
        world.clock().advance(std::chrono::milliseconds(400));
        settle();
        return popup->superview() == nullptr;
    }

    std::shared_ptr<QVConversation> conversation;
    std::vector<std::shared_ptr<QVMessage>> sent;
};

TEST_F(ShareToMessageViewTest, TheTitleNamesTheKindOfWhatIsShared) {
    // The kind and the contents decide the title together. Types 4 and 3 show their own title
    // after the kind, while type 2 ignores its title and needs a text or a voice to be named at
    // all: with neither, the result is empty.
    const struct {
        std::shared_ptr<QVPublishAtom> post;
        std::shared_ptr<QVGroup> group;
        std::string title;
    } cases[] = {
        {sharedPost(4, "西湖徒步"), nullptr, "SHARE_TYPE_ACTIVITY 西湖徒步"},
        {sharedPost(3, "去哪儿？"), nullptr, "SHARE_TYPE_VOTE 去哪儿？"},
        {sharedPost(2, "ignored", "晚霞"), nullptr, "SHARE_TYPE_BLOG"},
        {sharedPost(2, "ignored", nullptr, 3000), nullptr, "SHARE_TYPE_BLOG"},
        {sharedPost(2, "nothing at all"), nullptr, ""},
        {nullptr, sharedGroup("登山群"), "SHARE_TYPE_GROUP 登山群"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        ShareToMessageView popup(main->view()->bounds());
        // A case without a post is a group case; exactly one of the two is set in each row.
        c.post ? popup.setPublish(c.post) : popup.setGroup(c.group);
        EXPECT_EQ(popup.getTitle(), c.title);
        EXPECT_EQ(popup.titleLable()->text(), c.title);
        if (c.title.empty()) {
            // An empty title leaves just the 12 of padding, the same 12 that is added to two lines
            // of text in the long title test.
            EXPECT_EQ(popup.titleLable()->frame().size.height, 12);
        }
    }
}

// A title longer than two lines keeps the height of two; the card ends up in the middle.
TEST_F(ShareToMessageViewTest, ALongTitleIsCutToTwoLinesAndTheCardComesToTheMiddle) {
    auto popup = popupFor(sharedPost(4, "一个名字特别特别长的活动，长到在卡片上一行两行都放不下，只好截断显示，后面的字都看不见了"));
    // The title is 80 narrower than the view, and the line height must be measured with that same
    // width.
    const double width = main->view()->bounds().size.width - 80;
    // A single blank cannot wrap, so this is the height of one line; 1e5 is only a height large
    // enough not to limit the measuring.
    const double line = QVUtils::computeTextSize(" ", UIFont::boldSystemFontOfSize(15), CGSizeMake(width, 1e5)).height;
    EXPECT_EQ(popup->titleLable()->frame().size.height, 2 * line + 12);
    const CGRect card = popup->containView()->frame();
    // Half of the space left over goes above the card: in a view 568 high, a card of 300 would
    // stand at y 134.
    EXPECT_EQ(card.origin.y, (main->view()->bounds().size.height - card.size.height) / 2);
    EXPECT_EQ(card.origin.y, popup->defaultContainViewTop());
}

TEST_F(ShareToMessageViewTest, ThePreviewPlacesTheTextAndTheVoiceRow) {
    // Text and voice share a preview 50 high. Together the text takes 25 and the voice starts
    // below it at 25; text alone takes all 50; a voice alone starts at 12.5, the middle place for
    // a row of 25. An empty optional means the view must not exist, not merely be hidden.
    const struct {
        const char* what;
        std::shared_ptr<QVPublishAtom> shared;
        std::optional<double> textHeight;
        std::optional<double> voiceY;
        std::string voiceText;
    } cases[] = {
        {"text and voice", sharedPost(2, "", "晚霞", 65000), 25, 25, QVUtils::changeSecondsToMinute(65000)},
        {"voice only", sharedPost(2, "", nullptr, 3000), std::nullopt, 12.5, QVUtils::changeSecondsToMinute(3000)},
        {"text only", sharedPost(2, "", "晚霞"), 50, std::nullopt, ""},
        {"neither", sharedPost(4, "活动"), std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShareToMessageView popup(main->view()->bounds());
        popup.setPublish(c.shared);
        // Stops the test when only one side is there, so the frame below is not read through a
        // null pointer.
        ASSERT_EQ(popup.contentLable() != nullptr, c.textHeight.has_value());
        if (c.textHeight) {
            EXPECT_EQ(popup.contentLable()->frame().size.height, *c.textHeight);
        }
        ASSERT_EQ(popup.audioView() != nullptr, c.voiceY.has_value());
        if (c.voiceY) {
            EXPECT_EQ(popup.audioView()->frame().origin.y, *c.voiceY);
            EXPECT_EQ(popup.audioView()->findViewOfType<UILabel>()->text(), c.voiceText);
        }
    }
}

// Send keeps the trimmed message on the shared object; the chat then gets the card and, only
// when there is a message, the message after it. Cancel sends nothing. Both clear what waited.
TEST_F(ShareToMessageViewTest, SendSharesTheCardThenTheTrimmedMessageAndCancelSendsNothing) {
    // The first case loses its blanks and its line break and sends two messages. Blanks alone trim
    // to nothing, so only the card goes out. A cancelled message leaves no trace on the post.
    const struct {
        const char* what;
        bool send;
        std::string typed;
        std::vector<std::int32_t> kinds;
        std::string message;
    } cases[] = {
        {"with a message", true, "  周六见 \n", {QVMessage::kSharedPostContent, QVMessage::kTextContent}, "周六见"},
        {"with blanks only", true, "   ", {QVMessage::kSharedPostContent}, ""},
        {"cancelled", false, "周六见", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The list belongs to the fixture and would otherwise still hold the messages of the case
        // before.
        sent.clear();
        // A new post for each case, so a message left on an earlier one cannot pass for this
        // one's.
        const auto shared = sharedPost(4, "西湖徒步");
        conversation->forwardPublishAtom = shared;
        int finished = 0;
        // Counts the calls of the finish handler, which must come exactly once whether the share
        // is sent or cancelled.
        auto popup = ShareToMessageView::showWaitingShare(conversation, main->view(), [&] { ++finished; });
        ASSERT_NE(popup, nullptr);
        type(*popup, c.typed);
        (c.send ? popup->sendButton() : popup->cancelButton())->tap();
        settle();
        EXPECT_TRUE(closes(popup));
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(conversation->forwardPublishAtom, nullptr);
        EXPECT_EQ(shared->leaveForwardMessage, c.message);
        std::vector<std::int32_t> kinds;
        for (const auto& message : sent) {
            // A message without a kind becomes -1, which matches no expected kind and so fails the
            // comparison below.
            kinds.push_back(message->content_type.value_or(-1));
            EXPECT_EQ(message->receiver_id, kPeer);
        }
        EXPECT_EQ(kinds, c.kinds);
        // Holds only for the case with a message: the card must carry the id of the shared post,
        // and the text must follow it.
        if (c.kinds.size() == 2) {
            EXPECT_EQ(sent[0]->getPublishAtom()->id, shared->id);
            EXPECT_EQ(sent[1]->text, c.message);
        }
    }
    // The last case was cancelled and cleared the conversation, so there is nothing to build a
    // popup from.
    EXPECT_EQ(ShareToMessageView::showWaitingShare(conversation, main->view()), nullptr) << "nothing waits";
}

// The share-to chooser attaches what waits on the chat queue while a popup for it is shown
// and cancelled again and again: the popup reads and clears it there too, and the main thread
// does not turn between the rounds, so nothing else orders the two.
TEST_F(ShareToMessageViewTest, WhatWaitsIsReadAndClearedOnTheChatQueue) {
    const auto shared = sharedPost(4, "西湖徒步");
    // Written by the chooser thread and read by the main thread without the chat queue between
    // them, hence atomic.
    std::atomic<bool> attached{false};
    std::thread chooser([&] {
        for (int i = 0; i < 300; ++i) {
            chats.onChatQueue([&] { conversation->forwardPublishAtom = shared; });
        }
        attached = true;
    });
    // Runs at least five rounds and goes on until the thread has attached for the last time. A
    // round may find nothing, when the last share is cleared and the next is not there yet, so a
    // null popup is no failure here.
    for (int round = 0; round < 5 || !attached.load(); ++round) {
        if (auto popup = ShareToMessageView::showWaitingShare(conversation, main->view())) {
            popup->cancelButton()->tap();
        }
    }
    // Has to come before the local variables go out of scope, as the thread uses them by
    // reference.
    chooser.join();
    settle();
    EXPECT_TRUE(sent.empty());

    // The race may end with a share waiting or with none, depending on who came last. Attaching
    // once more gives a known start for the check below.
    chats.onChatQueue([&] { conversation->forwardPublishAtom = shared; });
    auto popup = ShareToMessageView::showWaitingShare(conversation, main->view());
    ASSERT_NE(popup, nullptr);
    popup->cancelButton()->tap();
    // Read without settling, so the clearing must already be done or stand ahead of this read in
    // the queue.
    EXPECT_EQ(chats.onChatQueue([&] { return conversation->forwardPublishAtom; }), nullptr);
}

TEST_F(ShareToMessageViewTest, AGroupWaitingIsSharedAsAGroupCard) {
    conversation->forwardGroup = sharedGroup("登山群");
    auto popup = ShareToMessageView::showWaitingShare(conversation, main->view());
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->contentLable()->text(), "每周六爬山");
    popup->sendButton()->tap();
    settle();
    // Nothing was typed, so the group card goes out alone, as a post's card does.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]->content_type, QVMessage::kSharedGroupContent);
    EXPECT_EQ(conversation->forwardGroup, nullptr);
}

TEST_F(ShareToMessageViewTest, TheMessageKeepsItsFirstFiveHundredCharacters) {
    auto popup = popupFor(sharedPost(4, "活动"));
    // All 600 come in one insertion. The field must cut it to the first 500 and not refuse it
    // whole.
    type(*popup, std::string(600, 'a'));
    EXPECT_EQ(popup->messageTextField()->text(), std::string(500, 'a'));
}

// While the keyboard is up a tap beside the card only puts it away; the next one cancels.
TEST_F(ShareToMessageViewTest, ATapBesideTheCardHidesTheKeyboardFirstThenCancels) {
    conversation->forwardPublishAtom = sharedPost(4, "活动");
    auto popup = ShareToMessageView::showWaitingShare(conversation, main->view());
    const auto tapBeside = [&] {
        // Taps the recognizer of the dimmed background directly, so no point beside the card has
        // to be worked out.
        std::dynamic_pointer_cast<UITapGestureRecognizer>(popup->dimmingView()->gestureRecognizers().front())->tap();
        settle();
    };
    popup->messageTextField()->becomeFirstResponder();
    world.clock().advance(std::chrono::milliseconds(300));
    tapBeside();
    EXPECT_FALSE(popup->messageTextField()->isFirstResponder());
    EXPECT_NE(popup->superview(), nullptr);
    // The first tap must leave the share waiting, or the popup would stay open with nothing behind
    // it.
    EXPECT_NE(conversation->forwardPublishAtom, nullptr);
    world.clock().advance(std::chrono::milliseconds(300));
    tapBeside();
    EXPECT_TRUE(closes(popup));
    EXPECT_EQ(conversation->forwardPublishAtom, nullptr);
    EXPECT_TRUE(sent.empty());
}

TEST_F(ShareToMessageViewTest, WhileTypingTheCardRisesByTheScreen) {
    // The rise depends on both the size and the kind of device. On the 568 high phone a card
    // resting at y 200 would go to 110, on the two taller phones to 140. The 480 high phone and
    // the pad ignore the resting place and put the card at 20.
    const struct {
        CGSize screen;
        UIUserInterfaceIdiom idiom;
        std::optional<double> rise;  // none: the card goes to y 20
    } cases[] = {
        {CGSizeMake(320, 568), UIUserInterfaceIdiom::Phone, 90},
        {CGSizeMake(375, 667), UIUserInterfaceIdiom::Phone, 60},
        {CGSizeMake(414, 736), UIUserInterfaceIdiom::Phone, 60},
        {CGSizeMake(320, 480), UIUserInterfaceIdiom::Phone, std::nullopt},
        {CGSizeMake(768, 1024), UIUserInterfaceIdiom::Pad, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.height);
        // Screen and device are shared by the whole process, so each case sets both before it
        // builds its popup.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, c.screen.width, c.screen.height));
        UIDevice::currentDevice().setUserInterfaceIdiom(c.idiom);
        auto popup = std::make_shared<ShareToMessageView>(CGRectMake(0, 0, c.screen.width, c.screen.height));
        main->view()->addSubview(popup);
        popup->setPublish(sharedPost(4, "活动"));
        // Taken before the field gets the focus, as the rise is measured from the resting place
        // and the card must return to exactly this value.
        const double top = popup->defaultContainViewTop();
        popup->messageTextField()->becomeFirstResponder();
        // Checked right after the focus changes, without moving the clock, so the frame must hold
        // its final value at once.
        EXPECT_EQ(popup->containView()->frame().origin.y, c.rise ? top - *c.rise : 20);
        popup->messageTextField()->resignFirstResponder();
        EXPECT_EQ(popup->containView()->frame().origin.y, top);
        // Keeps the popups of earlier cases from piling up in the main view.
        popup->removeFromSuperview();
    }
}

}  // namespace
}  // namespace quelto
