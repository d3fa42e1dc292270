// The input bar drawn as a person sees it (written when QUELTO_SCREENSHOTS names a folder): the
// comment bar's voice and text states, the chat bar, a grown bar, the reply strip above it, and
// the recording overlay while holding and while sliding away.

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

class InputBarDrawingTest : public testing::WorldTest {
protected:
    InputBarDrawingTest() {
        LocalizedStringTable::current().setShowsKeys(false);
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->setRootViewController(screen);
        window->makeKeyAndVisible();
        screen->view()->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
        container = std::make_shared<QVInputView>(CGRectMake(0, 522, 320, 46));
        container->setFrameChangeHandle([this](CGRect frame, double) {
            container->setFrame(CGRectMake(0, 568 - frame.size.height - container->keyboardHeight(), frame.size.width,
                                           frame.size.height));
        });
        screen->view()->addSubview(container);
        container->insertInputBarView();
    }

    QVInputBarView& bar() { return *container->inputBarView(); }
    void draw(const char* name) {
        world.loop().pump();
        testing::saveScreenshot(*container, name);
    }

    std::shared_ptr<UIViewController> screen = std::make_shared<UIViewController>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<QVInputView> container;
};

TEST_F(InputBarDrawingTest, TheBarInItsStates) {
    draw("comment-voice");
    bar().setInputBarState(QVInputBarView::kTextState);
    draw("comment-empty");
    bar().inputTextView()->setText("好的，明天下午三点在香山门口见！");
    draw("comment-text");
    bar().inputTextView()->setText("第一行：周末去爬山\n第二行：记得带水\n第三行：还有相机");
    EXPECT_GT(container->frame().size.height, 46);
    draw("comment-three-lines");

    bar().inputTextView()->setText("");
    bar().setInputBarType(QVInputBarView::kChatBar);
    bar().setInputBarState(QVInputBarView::kTextState);
    draw("chat-empty");
    bar().setInputBarState(QVInputBarView::kVoiceState);
    draw("chat-voice");

    bar().setInputBarType(QVInputBarView::kCommentBar);
    container->insertAccessoryView();
    auto* strip = dynamic_cast<QVReplayAccessoryView*>(container->accessoryView()->getAccessoryView().get());
    ASSERT_TRUE(strip);
    strip->textLable()->setText(NSLocalizedString("PUBLIC_ATOM_COMMENT_REPLY") + " 小明");
    draw("reply-strip");
}

TEST_F(InputBarDrawingTest, TheRecordingOverlay) {
    TouchScreen& finger = TouchScreen::current();
    const CGRect button = bar().recordAudioBtn()->frame();
    const CGPoint held = bar().convertPointToView(CGPointMake(CGRectGetMidX(button), CGRectGetMidY(button)), nullptr);
    finger.touchDown(held);
    world.clock().advance(1s);
    world.loop().pump();
    testing::saveScreenshot(*window, "holding");
    finger.touchMove(CGPointMake(held.x, held.y - 200));
    world.loop().pump();
    testing::saveScreenshot(*window, "sliding-away");
    finger.touchUp();
}

}  // namespace
}  // namespace quelto
