// The input bar through touches: its kinds and states, the text limits, the send rules,
// switching between text and voice, growing with the text, and holding the talk button to
// record (kept, too short, slid away, slid back, past the limit, interrupted, no microphone).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "chat/QVInputBarView.h"
#include "media/AudioFilePaths.h"
#include "media/AudioManager.h"
#include "services/AVAudioSession.h"
#include "support/TestWorld.h"
#include "ui/GrowingTextView.h"
#include "ui/ProgressHUD.h"
#include "ui/ToastView.h"
#include "ui/TouchScreen.h"
#include "ui/UIKeyboard.h"
#include "ui/UIScreen.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

// Expected in two places: behind the send button once a comment can be sent, and behind the
// overlay's label while the finger is slid away.
constexpr UIColor kOrangeRed = UIColor::fromRGB(241, 122, 93);

// Puts a bar straight into a window, without the container that follows the keyboard, and collects
// what its three handles give in texts, clips and heights. The tests act through taps, touches,
// the keyboard's edits and the clock, then read those vectors and the bar's own state. Button
// titles and toasts are compared as localization keys, not as wording.
class InputBarTest : public testing::WorldTest {
protected:
    InputBarTest() {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        screen->view()->addSubview(bar);
        bar->setSendTextHandle([this](const std::string& text) { texts.push_back(text); });
        bar->setSendAudioHandle([this](const std::string& path) { clips.push_back(path); });
        bar->setFrameChangeHandle([this](CGRect frame) { heights.push_back(frame.size.height); });
    }

    // The view inside the growing field, where the keyboard's edits arrive. An edit made here can
    // be refused as a whole, while setText on the outer field cuts a text that is too long.
    UITextView& keyboardInput() { return *bar->inputTextView()->internalTextView(); }

    // Names come out in the order of the table below, not from left to right on the bar, so
    // expected lists must keep that order. Only each part's own hidden flag is read.
    std::vector<std::string> visible() const {
        std::vector<std::string> shown;
        const std::pair<const char*, UIView*> parts[] = {
            {"text", bar->textBtn()},  {"audio", bar->audioBtn()}, {"send", bar->sendBtn()},
            {"plus", bar->plusBtn()},  {"record", bar->recordAudioBtn()}, {"input", bar->inputTextView()}};
        for (const auto& [name, view] : parts) {
            if (!view->isHidden()) {
                shown.emplace_back(name);
            }
        }
        return shown;
    }

    // The talk button's middle, where a finger holds it, and a point well above it.
    CGPoint onTalkButton() const {
        // Worked out anew on each call, since the button's width depends on the kind of bar. For a
        // comment bar the middle is x = 46 + 269 / 2 = 180.5 and y = 522 + 5 + 18 = 545.
        const CGRect bounds = bar->recordAudioBtn()->bounds();
        return bar->recordAudioBtn()->convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)),
                                                         nullptr);
    }
    // For the first layout this is y = 545 - 150 = 395, far above the bar's top edge at 522.
    CGPoint awayFromTalkButton() const { return CGPointMake(onTalkButton().x, onTalkButton().y - 150); }

    // A toast that has gone may still be in the view tree, so hidden ones are left out. One
    // without a title counts as an empty string.
    std::vector<std::string> toastTitles() const {
        std::vector<std::string> titles;
        for (ToastView* toast : window->findViewsOfType<ToastView>()) {
            if (!toast->isHidden()) {
                titles.push_back(toast->title().value_or(""));
            }
        }
        return titles;
    }

    // The extension is given with its dot, as path::extension() returns it. The folder must exist
    // when this is called, because the iterator throws on a missing one.
    std::size_t recordingsOfKind(const char* extension) const {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(*AudioFilePaths::recordFolder())) {
            count += entry.path().extension() == extension ? 1 : 0;
        }
        return count;
    }

    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    std::shared_ptr<UIWindow> window;
    // 46 points high and flush with the bottom of the 568 point screen.
    std::shared_ptr<QVInputBarView> bar = std::make_shared<QVInputBarView>(CGRectMake(0, 522, 320, 46));
    std::vector<std::string> texts;
    std::vector<std::string> clips;
    std::vector<double> heights;
};

TEST_F(InputBarTest, ANewBarIsACommentBarInTheVoiceStateAndEachKindPlacesItsButtons) {
    EXPECT_EQ(bar->inputBarType(), QVInputBarView::kCommentBar);
    EXPECT_EQ(bar->inputBarState(), QVInputBarView::kVoiceState);
    EXPECT_EQ(visible(), (std::vector<std::string>{"text", "record"}));
    // From 46 to 315, which leaves 5 points at the right edge. Where a button stands beside it the
    // width is 228, or 41 less.
    EXPECT_EQ(bar->recordAudioBtn()->frame(), CGRectMake(46, 5, 269, 36)) << "over the send button's place";
    EXPECT_EQ(bar->recordAudioBtn()->currentTitle(), "RECORD_COMMENT_AUDIO_BTN_NORMAL");

    bar->textBtn()->tap();
    EXPECT_EQ(visible(), (std::vector<std::string>{"audio", "send", "input"}));
    EXPECT_EQ(bar->inputTextView()->frame(), CGRectMake(46, 5, 228, 36));
    EXPECT_EQ(bar->sendBtn()->backgroundColor(), QVColors::kLightGrey);

    bar->setInputBarType(QVInputBarView::kChatBar);
    bar->setInputBarState(QVInputBarView::kVoiceState);
    EXPECT_EQ(visible(), (std::vector<std::string>{"text", "plus", "record"}));
    EXPECT_EQ(bar->recordAudioBtn()->frame().size.width, 228) << "beside the plus button";
    bar->setInputBarState(QVInputBarView::kTextState);
    EXPECT_EQ(visible(), (std::vector<std::string>{"audio", "plus", "input"}));
}

TEST_F(InputBarTest, TheKeyboardsEditsStopAtTheLimitAndALongerTextIsCutAtACharacter) {
    for (const std::uint64_t kind : {QVInputBarView::kCommentBar, QVInputBarView::kChatBar}) {
        bar->setInputBarType(kind);
        // Read after the kind is set, so each pass is checked against the limit of its own kind.
        const std::size_t limit = bar->textLimit();
        SCOPED_TRACE(limit);
        bar->inputTextView()->setText(std::string(limit - 1, 'a'));
        EXPECT_TRUE(keyboardInput().insertText("b"));
        EXPECT_FALSE(keyboardInput().insertText("c")) << "one past the limit";
        EXPECT_EQ(bar->inputTextView()->text().size(), limit);

        // Ten places are free: eleven characters would end one past the limit and are refused, and
        // as nothing of them was kept, ten then fit exactly.
        bar->inputTextView()->setText(std::string(limit - 10, 'a'));
        EXPECT_FALSE(keyboardInput().insertText(std::string(11, 'x'))) << "a paste past the limit goes whole or not at all";
        EXPECT_TRUE(keyboardInput().insertText(std::string(10, 'x')));

        // A text set in code may pass the limit: it is cut, never inside a character.
        bar->inputTextView()->setText(std::string(limit - 1, 'a') + "😀" + "b");
        // One place is left and the emoji needs four bytes in UTF-8, so the cut falls before it.
        // The b behind it goes too, although it alone would have fitted.
        EXPECT_EQ(bar->inputTextView()->text(), std::string(limit - 1, 'a'));
    }
}

TEST_F(InputBarTest, ACommentSendsNoBlankTextAndClosesTheKeyboardAChatSendsAnyAndKeepsIt) {
    bar->textBtn()->tap();
    ASSERT_TRUE(UIKeyboard::current().isVisible());
    keyboardInput().insertText("  \n ");
    EXPECT_EQ(bar->sendBtn()->backgroundColor(), QVColors::kLightGrey);
    bar->sendBtn()->tap();
    EXPECT_TRUE(texts.empty());
    // Typed after the blanks that are still in the field, which gives the single text expected
    // below. The first tap on send added nothing to the list.
    keyboardInput().insertText("好 ");
    EXPECT_EQ(bar->sendBtn()->backgroundColor(), kOrangeRed);
    bar->sendBtn()->tap();
    EXPECT_EQ(texts, std::vector<std::string>{"  \n 好 "}) << "sent as typed";
    EXPECT_EQ(bar->inputTextView()->text(), "");
    EXPECT_EQ(bar->sendBtn()->backgroundColor(), QVColors::kLightGrey);
    EXPECT_FALSE(UIKeyboard::current().isVisible());

    bar->setInputBarType(QVInputBarView::kChatBar);
    bar->setInputBarState(QVInputBarView::kTextState);
    // The comment just sent closed the keyboard. It is raised again here so that the last check
    // can tell that sending a chat text leaves it up.
    bar->inputTextView()->becomeFirstResponder();
    EXPECT_EQ(visible(), (std::vector<std::string>{"audio", "plus", "input"}));
    // A single space is enough to bring up send, as a chat bar asks only whether there is text,
    // not whether it is blank.
    keyboardInput().insertText(" ");
    EXPECT_EQ(visible(), (std::vector<std::string>{"audio", "send", "input"})) << "the send button replaces plus";
    keyboardInput().deleteBackward();
    EXPECT_EQ(visible(), (std::vector<std::string>{"audio", "plus", "input"}));
    keyboardInput().insertText("   ");
    bar->sendBtn()->tap();
    EXPECT_EQ(texts.back(), "   ");
    EXPECT_TRUE(UIKeyboard::current().isVisible());
    EXPECT_EQ(visible(), (std::vector<std::string>{"audio", "plus", "input"}));
}

TEST_F(InputBarTest, SwitchingToVoiceLowersTheKeyboardAndKeepsTheText) {
    TouchScreen& finger = TouchScreen::current();
    finger.tap(CGPointMake(23, 545));  // the keyboard button at the left
    EXPECT_EQ(bar->inputBarState(), QVInputBarView::kTextState);
    EXPECT_TRUE(bar->inputTextView()->isEditing());
    keyboardInput().insertText("草稿");
    finger.tap(CGPointMake(23, 545));  // now the microphone in its place
    EXPECT_EQ(bar->inputBarState(), QVInputBarView::kVoiceState);
    EXPECT_FALSE(bar->inputTextView()->isEditing());
    EXPECT_FALSE(UIKeyboard::current().isVisible());
    bar->textBtn()->tap();
    // The draft outlives the voice state because switching only hides the field and takes its
    // focus away.
    EXPECT_EQ(bar->inputTextView()->text(), "草稿");
}

TEST_F(InputBarTest, TheBarGrowsWithThreeLinesAndNoFurther) {
    bar->textBtn()->tap();
    const UITextView& inner = keyboardInput();
    // Asks the inner view itself how high a text is at its present width, so the expected heights
    // hold for whatever font it uses.
    const auto fieldHeight = [&inner](const std::string& text) {
        return inner.heightOfLines(inner.linesWithinWidth(inner.frame().size.width, &text));
    };
    keyboardInput().insertText("一");
    // One line fits in the 36 points the field starts with, so the bar reports nothing.
    EXPECT_TRUE(heights.empty());
    keyboardInput().insertText("\n二");
    keyboardInput().insertText("\n三");
    keyboardInput().insertText("\n四");
    // Four edits give two reports, for the second and third lines; the fourth line scrolls inside
    // the field. The 10 is the margin of 5 above and 5 below it.
    EXPECT_EQ(heights, (std::vector{fieldHeight("一\n二") + 10, fieldHeight("一\n二\n三") + 10}));
    EXPECT_EQ(bar->frame().size.height, fieldHeight("一\n二\n三") + 10);
}

// One row of the table: the moves made between touching down and lifting, then what must have come
// of them. Toasts are compared exactly, so an empty list means that none may show.
struct Hold {
    const char* name;
    std::vector<const char*> moves;  // "wait 0.5", "away", "back", "interrupt"
    std::size_t sent;
    std::vector<std::string> toasts;
};

TEST_F(InputBarTest, HoldingTheTalkButtonRecordsAndOnlyAKeptWholeNoteIsSent) {
    const Hold holds[] = {
        {"held 2 s", {"wait 2"}, 1, {}},
        {"held 0.5 s", {"wait 0.5"}, 0, {"RECORD_ERROR_SHORT"}},
        {"slid away", {"wait 2", "away"}, 0, {}},
        {"slid away and back", {"wait 1", "away", "wait 1", "back"}, 1, {}},
        {"interrupted", {"wait 2", "interrupt", "away", "back"}, 0, {"RECORD_ERROR_OCCUR"}},
    };
    TouchScreen& finger = TouchScreen::current();
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        clips.clear();
        // Empties the folder, so that the count of .amr files further down sees this hold's
        // recording alone.
        std::filesystem::remove_all(*AudioFilePaths::recordFolder());
        finger.touchDown(onTalkButton());
        // The overlay is there as soon as the finger lands, before the clock has moved. The assert
        // guards the lines below, which use the pointer.
        ASSERT_TRUE(bar->recordProgressHUD());
        EXPECT_EQ(bar->recordProgressHUD()->superview(), window.get());
        EXPECT_EQ(bar->recordProgressHUD()->labelText, "RECORD_COMMENT_AUDIO_BTN_MOVE_CANCEL");
        EXPECT_EQ(bar->recordAudioBtn()->currentTitle(), "RECORD_COMMENT_AUDIO_BTN_PRESS");
        // Copied into a std::string so that the comparisons below look at the text and not at the
        // addresses of two literals.
        for (const std::string move : hold.moves) {
            if (move == "away") {
                finger.touchMove(awayFromTalkButton());
                EXPECT_EQ(bar->recordAudioBtn()->currentTitle(), "RECORD_COMMENT_AUDIO_BTN_CANCEL");
                EXPECT_EQ(bar->recordProgressHUD()->labelText, "RECORD_COMMENT_AUDIO_BTN_CANCEL");
                EXPECT_EQ(bar->recordProgressHUD()->labelBackgroundColor, kOrangeRed);
            } else if (move == "back") {
                finger.touchMove(onTalkButton());
                EXPECT_EQ(bar->recordProgressHUD()->labelText, "RECORD_COMMENT_AUDIO_BTN_MOVE_CANCEL");
            } else if (move == "interrupt") {
                // The overlay stays up after this until the finger lifts, as the away and back
                // moves that follow still read its label. Coming back to the button does not
                // rescue the note.
                AVAudioSession::sharedInstance().beginInterruption();
            } else {
                // Skips the five characters of "wait " and reads the rest as seconds: "wait 0.5"
                // gives 0.5. The cast is explicit because a duration counted in fractions does not
                // turn into a whole-number one by itself.
                world.clock().advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::stod(move.substr(5)))));
            }
        }
        finger.touchUp();
        EXPECT_EQ(clips.size(), hold.sent);
        EXPECT_EQ(toastTitles(), hold.toasts);
        EXPECT_FALSE(bar->recordProgressHUD());
        EXPECT_EQ(bar->recordAudioBtn()->currentTitle(), "RECORD_COMMENT_AUDIO_BTN_NORMAL");
        EXPECT_FALSE(AudioManager::sharedInstance().isRecording());
        if (hold.sent == 1) {
            EXPECT_EQ(std::filesystem::path(clips[0]).extension(), ".amr");
            EXPECT_TRUE(std::filesystem::exists(clips[0]));
        } else {
            // Holds for the short, slid away and interrupted rows alike: the recording is deleted,
            // not just kept from the handle.
            EXPECT_EQ(recordingsOfKind(".amr"), 0u) << "nothing left to send";
        }
        // All rows share one window, so a toast still showing would be counted among the next
        // row's titles.
        world.clock().advance(3s);  // the toasts go
    }
}

TEST_F(InputBarTest, AtTheTimeLimitTheNoteIsSentWhileTheFingerIsStillDown) {
    TouchScreen& finger = TouchScreen::current();
    finger.touchDown(onTalkButton());
    world.clock().advance(59s);
    // One second short of the limit nothing has been sent; the next second makes 60 and sends the
    // note without a release.
    EXPECT_TRUE(clips.empty());
    world.clock().advance(1s);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(bar->recordAudioBtn()->currentTitle(), "RECORD_COMMENT_AUDIO_BTN_NORMAL");
    EXPECT_FALSE(bar->recordProgressHUD());
    world.clock().advance(5s);
    finger.touchUp();
    // The hold ended at the limit, so lifting the finger later must not send the note a second
    // time.
    EXPECT_EQ(clips.size(), 1u);

    // Held past the limit outside the button, the note is thrown away.
    finger.touchDown(onTalkButton());
    // Where the finger is decides the outcome at the limit too: 61 seconds pass while it is away,
    // and the count stays at the one clip from before.
    finger.touchMove(awayFromTalkButton());
    world.clock().advance(61s);
    finger.touchUp();
    EXPECT_EQ(clips.size(), 1u);
}

TEST_F(InputBarTest, WithoutTheMicrophoneNothingRecords) {
    // Must come before the touch, since pressing the button is what asks for the microphone.
    AVAudioSession::sharedInstance().microphoneQuestion().setUserGrantsAccess(false);
    TouchScreen& finger = TouchScreen::current();
    finger.touchDown(onTalkButton());
    EXPECT_EQ(toastTitles(), std::vector<std::string>{"Permission_Microphone"});
    EXPECT_FALSE(bar->recordProgressHUD());
    EXPECT_FALSE(AudioManager::sharedInstance().isRecording());
    world.clock().advance(2s);
    // Lifting after a hold that never began a recording must send nothing.
    finger.touchUp();
    EXPECT_TRUE(clips.empty());
}

// A bar that goes while its note records (its screen closed under the finger) stops the
// recording; nobody is left to send it, so it is deleted.
TEST_F(InputBarTest, ABarThatGoesWhileRecordingStopsAndDeletesTheNote) {
    TouchScreen::current().touchDown(onTalkButton());
    world.clock().advance(2s);
    ASSERT_TRUE(AudioManager::sharedInstance().isRecording());
    bar->removeFromSuperview();
    // The window let go of the bar on the line above and this drops the fixture's own pointer.
    // From here on the helpers that reach through bar must not be called.
    bar.reset();
    // Gives releases that wait for the loop their turn before the results are checked.
    world.loop().pump();
    EXPECT_FALSE(AudioManager::sharedInstance().isRecording());
    EXPECT_EQ(recordingsOfKind(".amr"), 0u);
    // An overlay that is gone and one that is only hidden both pass. The empty check comes first,
    // so front() is not called on an empty list.
    EXPECT_TRUE(window->findViewsOfType<ProgressHUD>().empty() ||
                window->findViewsOfType<ProgressHUD>().front()->isHidden());
    // The finger lifts over a button that no longer exists, and no clip may come of it.
    TouchScreen::current().touchUp();
    EXPECT_TRUE(clips.empty());
}

}  // namespace
}  // namespace quelto
