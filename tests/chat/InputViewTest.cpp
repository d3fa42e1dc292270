// The keyboard-following input container: it stacks its parts and takes their height, reports
// every change of its frame to its owner, follows the keyboard's broadcasts (unless suspended),
// hands on what the bar gives, and is not kept alive by its parts.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVExpandView.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "feed/QVAccessoryView.h"
#include "feed/QVReplayAccessoryView.h"
#include "support/TestWorld.h"
#include "ui/TouchScreen.h"
#include "ui/UIKeyboard.h"
#include "ui/UIScreen.h"
#include "ui/UITextField.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

struct Report {
    CGRect frame;
    double duration;
    bool keyboardShow;
    double keyboardHeight;
};

class InputViewTest : public testing::WorldTest {
protected:
    // The owner's part, as every screen that holds the container plays it: on each report it
    // puts the container right above the keyboard, and it hears removals.
    InputViewTest() {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        window->makeKeyAndVisible();
        screenHeight = window->bounds().size.height;
        container = std::make_shared<QVInputView>(CGRectMake(0, screenHeight - 46, window->bounds().size.width, 46));
        window->addSubview(container);
        container->setFrameChangeHandle([this](CGRect frame, double duration) {
            reports.push_back({frame, duration, container->keyboardShow(), container->keyboardHeight()});
            container->setFrame(CGRectMake(frame.origin.x, screenHeight - frame.size.height - container->keyboardHeight(),
                                           frame.size.width, frame.size.height));
        });
        container->setSubViewRemovedHandle([this] {
            removals.push_back(reports.size());
        });
        container->insertInputBarView();
        reports.clear();
    }

    double bottomGap() const { return screenHeight - CGRectGetMaxY(container->frame()); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<QVInputView> container;
    double screenHeight = 0;
    std::vector<Report> reports;
    std::vector<std::size_t> removals;  // how many reports had come when a removal was told
};

TEST_F(InputViewTest, ThePartsStackAndTheContainerTakesTheirHeight) {
    EXPECT_EQ(container->frame().size.height, 46);
    EXPECT_EQ(container->inputBarView()->frame(), CGRectMake(0, 0, 320, 46));

    container->insertAccessoryView();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].frame.size.height, 76);
    EXPECT_EQ(reports[0].duration, 0);
    EXPECT_EQ(container->frame().origin.y, screenHeight - 76) << "the owner moved it at once";
    const auto host = container->accessoryView();
    EXPECT_EQ(host->frame(), CGRectMake(0, 0, 320, 30));
    EXPECT_EQ(container->inputBarView()->frame().origin.y, 30);

    // Again while it shows: the same strip, the frame reported again.
    container->insertAccessoryView();
    EXPECT_EQ(container->accessoryView(), host);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1].frame, CGRectMake(0, screenHeight - 76, 320, 76));

    // A hidden part takes no room; the expand view goes under the bar.
    host->setHidden(true);
    host->subViewHiddenHandle()();
    EXPECT_EQ(container->frame().size.height, 46);
    container->insertExpandView();
    EXPECT_EQ(container->frame().size.height, 146);
    EXPECT_EQ(container->expandView()->frame(), CGRectMake(0, 46, 320, 100));
    EXPECT_EQ(bottomGap(), 0);
}

TEST_F(InputViewTest, ClosingTheReplyStripShrinksTheContainerAfterTellingTheOwner) {
    container->insertAccessoryView();
    reports.clear();
    const std::weak_ptr<QVAccessoryView> host = container->accessoryView();
    // The close button, as a finger finds it: 25 points from the strip's right, in its middle.
    TouchScreen::current().tap(CGPointMake(305, screenHeight - 76 + 15));
    ASSERT_EQ(removals, std::vector<std::size_t>{0}) << "told before the frame report";
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].frame.size.height, 46);
    EXPECT_EQ(reports[0].duration, 0);
    EXPECT_FALSE(container->accessoryView());
    EXPECT_EQ(container->inputBarView()->frame().origin.y, 0);
    world.loop().pump();
    EXPECT_TRUE(host.expired());

    // A later reply makes a new strip.
    container->insertAccessoryView();
    EXPECT_TRUE(container->accessoryView());
    EXPECT_EQ(container->frame().size.height, 76);
}

TEST_F(InputViewTest, TheContainerFollowsTheKeyboardBroadcasts) {
    QVInputBarView& bar = *container->inputBarView();
    bar.textBtnAction();  // text state, the input takes the focus and the keyboard comes up
    ASSERT_EQ(reports.size(), 1u);
    const double keyboard = UIKeyboard::current().frame().size.height;
    ASSERT_GT(keyboard, 0);
    EXPECT_TRUE(reports[0].keyboardShow);
    EXPECT_EQ(reports[0].keyboardHeight, keyboard) << "set before the owner is told";
    EXPECT_EQ(reports[0].duration, UIKeyboard::kAnimationDuration);
    EXPECT_EQ(bottomGap(), keyboard);
    world.clock().advance(300ms);
    EXPECT_EQ(reports.size(), 1u) << "the did- broadcasts are not reported";
    EXPECT_TRUE(container->keyboardShow());

    container->dismissKeyboard();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[1].keyboardShow);
    EXPECT_EQ(reports[1].keyboardHeight, 0);
    EXPECT_EQ(reports[1].duration, UIKeyboard::kAnimationDuration);
    EXPECT_EQ(bottomGap(), 0);
    world.clock().advance(300ms);
    EXPECT_FALSE(container->keyboardShow());
}

TEST_F(InputViewTest, WhileSuspendedAnotherInputsKeyboardDoesNotMoveIt) {
    auto field = std::make_shared<UITextField>(CGRectMake(10, 100, 300, 30));
    window->addSubview(field);
    container->unregisterNotifications();
    ASSERT_TRUE(field->becomeFirstResponder());
    world.clock().advance(300ms);
    field->resignFirstResponder();
    world.clock().advance(300ms);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(container->keyboardShow());

    container->registerNotifications();
    field->becomeFirstResponder();
    EXPECT_EQ(reports.size(), 1u);
    EXPECT_TRUE(container->keyboardShow());
}

TEST_F(InputViewTest, WhatTheBarGivesReachesTheOwnersHandlesUnchanged) {
    QVInputBarView& bar = *container->inputBarView();
    bar.setInputBarType(QVInputBarView::kChatBar);
    bar.setInputBarState(QVInputBarView::kTextState);
    bar.plusBtnAction();  // no plus handle set: nothing to call

    std::vector<std::string> heard;
    container->setPlusHandle([&] { heard.push_back("plus"); });
    container->setSendTextHandle([&](const std::string& text) { heard.push_back("text:" + text); });
    bar.plusBtn()->tap();
    bar.inputTextView()->setText("  你好 ");
    bar.sendBtn()->tap();
    EXPECT_EQ(heard, (std::vector<std::string>{"plus", "text:  你好 "}));
}

// The parts hold the container weakly: a container its owner lets go goes, parts and all.
TEST_F(InputViewTest, AContainerLetGoIsNotKeptAliveByItsParts) {
    container->insertAccessoryView();
    container->insertExpandView();
    const std::weak_ptr<QVInputView> weak = container;
    const std::weak_ptr<QVInputBarView> bar = container->inputBarView();
    container->removeFromSuperview();
    container.reset();
    world.loop().pump();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(bar.expired());
}

}  // namespace
}  // namespace quelto
