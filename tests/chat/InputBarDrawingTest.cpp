// The input bar drawn as a person sees it (also written when QUELTO_SCREENSHOTS names a folder):
// the comment bar's voice and text states, the chat bar, a grown bar, the reply strip above it,
// and the recording overlay while holding and while sliding away. Each drawing shows the texts
// and controls of its state.

#include <gtest/gtest.h>

#include <chrono>

#include "BaseUI-Kit/QVBtn.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "feed/QVAccessoryView.h"
#include "feed/QVReplayAccessoryView.h"
#include "foundation/LocalizedStringTable.h"
#include "support/Screenshots.h"
#include "support/TestWorld.h"
#include "ui/GrowingTextView.h"
#include "ui/TouchScreen.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

// Stands in for the screen that owns the input container: it builds a 320 by 568 window, puts the
// container back at the bottom when it reports a new frame, and leaves the tests to change the bar
// and look at what is drawn.
class InputBarDrawingTest : public testing::WorldTest {
protected:
    InputBarDrawingTest() {
        // The tests look for the Chinese wording itself, so the table must give texts and not
        // their keys.
        LocalizedStringTable::current().setShowsKeys(false);
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        screen->view()->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
        container = std::make_shared<QVInputView>(CGRectMake(0, 522, 320, 46));
        // Set before the bar is inserted, so that a height reported from then on is placed. The
        // top edge follows from the height and the keyboard: 568 - 46 - 0 = 522 for a one-line
        // bar.
        container->setFrameChangeHandle([this](CGRect frame, double) {
            container->setFrame(CGRectMake(0, 568 - frame.size.height - container->keyboardHeight(), frame.size.width,
                                           frame.size.height));
        });
        screen->view()->addSubview(container);
        container->insertInputBarView();
    }

    QVInputBarView& bar() { return *container->inputBarView(); }
    // Pumps the loop first, so that work queued by the last change is done before the picture is
    // taken. Only the container is drawn, not what hangs in the window beside it.
    testing::Drawing draw(const char* name) {
        world.loop().pump();
        return testing::saveScreenshot(*container, name);
    }

    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<QVInputView> container;
};

TEST_F(InputBarDrawingTest, TheBarInItsStates) {
    EXPECT_TRUE(draw("comment-voice").showsText("按住说话"));
    bar().setInputBarState(QVInputBarView::kTextState);
    const auto empty = draw("comment-empty");
    EXPECT_TRUE(empty.shows(*bar().sendBtn()));
    EXPECT_FALSE(empty.showsText("按住说话"));
    bar().inputTextView()->setText("好的，明天下午三点在香山门口见！");
    EXPECT_TRUE(draw("comment-text").showsText("好的，明天下午三点在香山门口见！"));
    bar().inputTextView()->setText("第一行：周末去爬山\n第二行：记得带水\n第三行：还有相机");
    EXPECT_GT(container->frame().size.height, 46);
    EXPECT_TRUE(draw("comment-three-lines").showsText("第三行：还有相机"));

    // The text is emptied first because a chat bar that holds text shows the send button where
    // plus is expected.
    bar().inputTextView()->setText("");
    bar().setInputBarType(QVInputBarView::kChatBar);
    bar().setInputBarState(QVInputBarView::kTextState);
    EXPECT_TRUE(draw("chat-empty").shows(*bar().plusBtn()));
    bar().setInputBarState(QVInputBarView::kVoiceState);
    EXPECT_TRUE(draw("chat-voice").showsText("按住说话"));

    bar().setInputBarType(QVInputBarView::kCommentBar);
    container->insertAccessoryView();
    // The cast gives null for a strip of another type, and the assert then ends the test before
    // the pointer is used.
    auto* strip = dynamic_cast<QVReplayAccessoryView*>(container->accessoryView()->getAccessoryView().get());
    ASSERT_TRUE(strip);
    strip->textLable()->setText(NSLocalizedString("PUBLIC_ATOM_COMMENT_REPLY") + " 小明");
    EXPECT_TRUE(draw("reply-strip").showsText(" 小明"));
}

TEST_F(InputBarDrawingTest, TheRecordingOverlay) {
    TouchScreen& finger = TouchScreen::current();
    const CGRect button = bar().recordAudioBtn()->frame();
    // With a null target the point comes out in the window's coordinates, which match the finger's
    // because the window starts at 0, 0.
    const CGPoint held = bar().convertPointToView(CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button)), nullptr);
    finger.touchDown(held);
    world.clock().advance(1s);
    world.loop().pump();
    ASSERT_NE(bar().recordProgressHUD(), nullptr);
    // The overlay hangs in the window and not in the container, so the whole window is drawn here.
    const auto holding = testing::saveScreenshot(*window, "holding");
    EXPECT_TRUE(holding.showsText("松开结束"));
    EXPECT_TRUE(holding.shows(*bar().recordProgressHUD()));
    finger.touchMove(CGPointMake(held.x, held.y - 200));
    world.loop().pump();
    const auto slidingAway = testing::saveScreenshot(*window, "sliding-away");
    EXPECT_TRUE(slidingAway.showsText("松开手指，取消发送"));
    EXPECT_TRUE(slidingAway.shows(*bar().recordProgressHUD()));
    // The touch screen is shared, so the finger is lifted before the test ends.
    finger.touchUp();
}

}  // namespace
}  // namespace quelto
