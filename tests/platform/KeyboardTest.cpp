/*
 * Checks what the on-screen keyboard announces, and where it stands, as text inputs gain, pass on
 * and lose the focus. Tests move the focus or the input mode, then step the world's clock by hand,
 * so the broadcasts due at the end of the animation arrive without real waiting.
 * KeyboardBroadcasts gathers six kinds of broadcast in a single list that is emptied when read, so
 * a test has to drain one move before judging the next. ShiftingScreen listens to the same
 * broadcasts for itself and moves a view in response.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/NotificationCenter.h"
#include "services/ApplicationNotifications.h"
#include "support/TestWorld.h"
#include "ui/UIKeyboard.h"
#include "ui/UIScreen.h"
#include "ui/UITextField.h"
#include "ui/UITextFieldDelegate.h"
#include "ui/UITextInputMode.h"
#include "ui/UITextView.h"
#include "ui/UIViewAnimator.h"

namespace quelto {
namespace {

using testing::WorldTest;

// The change-frame pair brackets the show pair. The two Will names are posted as the move starts
// and the two Did names once its animation ends, so the list can be split after its second name,
// and index 1 is the will-show broadcast.
const std::vector<std::string> kShown{UIKeyboardWillChangeFrameNotification, UIKeyboardWillShowNotification,
                                      UIKeyboardDidShowNotification, UIKeyboardDidChangeFrameNotification};
const std::vector<std::string> kHidden{UIKeyboardWillChangeFrameNotification, UIKeyboardWillHideNotification,
                                       UIKeyboardDidHideNotification, UIKeyboardDidChangeFrameNotification};

// Throws when the key is absent or holds another type, which gtest reports as a failure of the
// running test.
CGRect beginFrame(const Notification& notification) {
    return std::any_cast<CGRect>(notification.userInfo.at(UIKeyboardFrameBeginUserInfoKey));
}

CGRect endFrame(const Notification& notification) {
    return std::any_cast<CGRect>(notification.userInfo.at(UIKeyboardFrameEndUserInfoKey));
}

// Every keyboard broadcast, in order; `take()` hands over and forgets those seen so far.
class KeyboardBroadcasts {
public:
    // The six observers append to one vector, which keeps the order across different names. Their
    // callbacks hold `this`, so the object has to stay at its address while they are registered.
    KeyboardBroadcasts() {
        for (const char* name : {UIKeyboardWillShowNotification, UIKeyboardDidShowNotification,
                                 UIKeyboardWillHideNotification, UIKeyboardDidHideNotification,
                                 UIKeyboardWillChangeFrameNotification, UIKeyboardDidChangeFrameNotification}) {
            tokens_.push_back(NotificationCenter::defaultCenter().addObserver(
                name, [this](const Notification& notification) { seen_.push_back(notification); }));
        }
    }

    std::vector<Notification> take() { return std::exchange(seen_, {}); }
    std::vector<std::string> takeNames() {
        std::vector<std::string> names;
        for (const auto& notification : take()) {
            names.push_back(notification.name);
        }
        return names;
    }

private:
    std::vector<ObserverToken> tokens_;
    std::vector<Notification> seen_;
};

// Vetoes the focus through the delegate, while the field itself stays enabled.
class Refusing : public UITextFieldDelegate {
public:
    bool textFieldShouldBeginEditing(UITextField* /*textField*/) override { return false; }
};

class KeyboardTest : public WorldTest {
protected:
    // The broadcasts of the moves made so far, once their animations have ended.
    std::vector<Notification> animated() {
        // Equals the 0.25 s that the broadcasts carry as their duration; a shorter step would
        // leave the Did broadcasts to turn up in a later call.
        world.clock().advance(std::chrono::milliseconds(250));
        return broadcasts.take();
    }
    std::vector<std::string> animatedNames() {
        world.clock().advance(std::chrono::milliseconds(250));
        return broadcasts.takeNames();
    }

    // A member of the derived fixture, so it starts observing after the base world is built and is
    // destroyed before that world.
    KeyboardBroadcasts broadcasts;
};

TEST_F(KeyboardTest, FocusingAFieldShowsAKeyboardOfTheScreensSizeAndResigningHidesIt) {
    struct Case {
        CGSize screen;
        bool chinese;
        double height;
    };
    // With a 375 x 667 screen and a Latin mode the keyboard rises from y = 667 to y = 667 - 216 =
    // 451. Its size is the same in both frames; only the origin moves.
    for (const Case& c : {Case{{320, 568}, false, 216}, Case{{375, 667}, false, 216}, Case{{414, 736}, false, 226},
                          Case{{375, 667}, true, 252}, Case{{414, 736}, true, 262}}) {
        SCOPED_TRACE(::testing::Message() << c.screen.width << (c.chinese ? " chinese" : " latin"));
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, c.screen.width, c.screen.height));
        UITextInputMode::setActiveInputModes({UITextInputMode(c.chinese ? "zh-Hans" : "en-US")});
        const CGRect shown = CGRectMake(0, c.screen.height - c.height, c.screen.width, c.height);
        const CGRect hidden = CGRectMake(0, c.screen.height, c.screen.width, c.height);
        auto field = std::make_shared<UITextField>();

        ASSERT_TRUE(field->becomeFirstResponder());
        const auto shownBroadcasts = animated();
        ASSERT_EQ(shownBroadcasts.size(), kShown.size());
        for (std::size_t i = 0; i < kShown.size(); ++i) {
            EXPECT_EQ(shownBroadcasts[i].name, kShown[i]);
            EXPECT_EQ(beginFrame(shownBroadcasts[i]), hidden);
            EXPECT_EQ(endFrame(shownBroadcasts[i]), shown);
        }
        const auto& info = shownBroadcasts[1].userInfo;
        EXPECT_EQ(std::any_cast<double>(info.at(UIKeyboardAnimationDurationUserInfoKey)), 0.25);
        EXPECT_EQ(std::any_cast<int>(info.at(UIKeyboardAnimationCurveUserInfoKey)), UIKeyboard::kAnimationCurve);
        EXPECT_TRUE(UIKeyboard::current().isVisible());
        EXPECT_EQ(UIKeyboard::current().frame(), shown);

        // Lowering the keyboard at the end of a pass lets the next case start from a hidden one
        // and an emptied list.
        ASSERT_TRUE(field->resignFirstResponder());
        const auto hiddenBroadcasts = animated();
        ASSERT_EQ(hiddenBroadcasts.size(), kHidden.size());
        EXPECT_EQ(hiddenBroadcasts[1].name, UIKeyboardWillHideNotification);
        EXPECT_EQ(beginFrame(hiddenBroadcasts[1]), shown);
        EXPECT_EQ(endFrame(hiddenBroadcasts[1]), hidden);
        EXPECT_EQ(hiddenBroadcasts.back().name, UIKeyboardDidChangeFrameNotification);
        EXPECT_FALSE(UIKeyboard::current().isVisible());
    }
}

TEST_F(KeyboardTest, OnlyAnInputThatTakesTheFocusRaisesTheKeyboard) {
    auto refused = std::make_shared<UITextField>();
    Refusing refusing;
    refused->setDelegate(&refusing);
    auto disabled = std::make_shared<UITextField>();
    disabled->setEnabled(false);
    auto readOnly = std::make_shared<UITextView>();
    readOnly->setEditable(false);

    EXPECT_FALSE(refused->becomeFirstResponder());
    EXPECT_FALSE(disabled->becomeFirstResponder());
    EXPECT_FALSE(readOnly->becomeFirstResponder());
    EXPECT_TRUE(animated().empty());
    EXPECT_FALSE(UIKeyboard::current().isVisible());

    // Refused while another field has the keyboard: it stays up for that field.
    auto field = std::make_shared<UITextField>();
    ASSERT_TRUE(field->becomeFirstResponder());
    // Drains the broadcasts of this show, so that the empty list expected below speaks only of the
    // refused attempt.
    animated();
    EXPECT_FALSE(refused->becomeFirstResponder());
    EXPECT_TRUE(animated().empty());
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(UIKeyboard::current().isVisible());
}

TEST_F(KeyboardTest, FocusMovingBetweenInputsKeepsTheKeyboardUpAndAnInputModeChangesItsHeight) {
    auto field = std::make_shared<UITextField>();
    auto textView = std::make_shared<UITextView>();
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(animatedNames(), kShown);

    ASSERT_TRUE(textView->becomeFirstResponder());
    EXPECT_FALSE(field->isFirstResponder());
    // The field lost the focus, yet no hide and show pair may appear: the keyboard passes straight
    // to the text view.
    EXPECT_TRUE(animated().empty());

    // A mode change under a raised keyboard posts the four show names again, this time from the
    // old frame to the new: the top goes from 667 - 216 = 451 to 667 - 252 = 415.
    UITextInputMode::setActiveInputModes({UITextInputMode("zh-Hans")});
    const auto moved = animated();
    ASSERT_EQ(moved.size(), kShown.size());
    EXPECT_EQ(moved.front().name, UIKeyboardWillChangeFrameNotification);
    EXPECT_EQ(beginFrame(moved.front()), CGRectMake(0, 667 - 216, 375, 216));
    EXPECT_EQ(endFrame(moved.front()), CGRectMake(0, 667 - 252, 375, 252));
    UITextInputMode::setActiveInputModes({UITextInputMode("zh-Hans"), UITextInputMode("en-US")});
    EXPECT_TRUE(animated().empty());  // the same height

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(animated().empty());
    ASSERT_TRUE(field->resignFirstResponder());
    EXPECT_EQ(animatedNames(), kHidden);

    // While hidden a mode change posts nothing; the next raise uses the new height.
    UITextInputMode::setActiveInputModes({UITextInputMode("en-US")});
    EXPECT_TRUE(animated().empty());
    ASSERT_TRUE(textView->becomeFirstResponder());
    // The will-show broadcast is at index 1; `at` throws if the raise posted fewer than two.
    EXPECT_EQ(endFrame(animated().at(1)).size.height, 216);
}

TEST_F(KeyboardTest, DidBroadcastsFollowTheAnimationOnTheClockAndNoneIsLost) {
    auto field = std::make_shared<UITextField>();
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(broadcasts.takeNames(), std::vector<std::string>(kShown.begin(), kShown.begin() + 2));
    // Stops 1 ms short of the 250 ms animation to prove that the Did broadcasts wait for its very
    // end.
    world.clock().advance(std::chrono::milliseconds(249));
    EXPECT_TRUE(broadcasts.take().empty());
    world.clock().advance(std::chrono::milliseconds(1));
    EXPECT_EQ(broadcasts.takeNames(), std::vector<std::string>(kShown.begin() + 2, kShown.end()));

    // Lowered while still rising: the show ends before the hide begins.
    ASSERT_TRUE(field->resignFirstResponder());
    ASSERT_TRUE(field->becomeFirstResponder());
    world.clock().advance(std::chrono::milliseconds(100));
    ASSERT_TRUE(field->resignFirstResponder());
    // Three moves are expected in full, 12 names, though the clock covers only 100 + 250 = 350 ms
    // and three whole animations would need 750. A new move therefore has to post the Did
    // broadcasts of the one it interrupts before its own Will broadcasts.
    std::vector<std::string> expected = kHidden;
    expected.insert(expected.end(), kShown.begin(), kShown.end());
    expected.insert(expected.end(), kHidden.begin(), kHidden.end());
    EXPECT_EQ(animatedNames(), expected);
    EXPECT_TRUE(animated().empty());
}

// A small screen that moves its content up by the keyboard's height while it is up.
class ShiftingScreen {
public:
    ShiftingScreen() {
        view->addSubview(field);
        NotificationCenter& center = NotificationCenter::defaultCenter();
        // The shift comes from the end frame, where the keyboard will stand, so the content moves
        // together with it: a height of 216 gives a top of -216.
        showing_ = center.addObserver(UIKeyboardWillShowNotification, [this](const Notification& notification) {
            shift(-endFrame(notification).size.height, notification);
        });
        hiding_ = center.addObserver(UIKeyboardWillHideNotification,
                                     [this](const Notification& notification) { shift(0, notification); });
    }

    std::shared_ptr<UIView> view = std::make_shared<UIView>(CGRectMake(0, 0, 375, 667));
    // Spans y = 600 to 640, which a keyboard with its top at 451 would cover; shifted up by 216 it
    // spans 384 to 424 and stays visible.
    std::shared_ptr<UITextField> field = std::make_shared<UITextField>(CGRectMake(10, 600, 355, 40));

private:
    // Sets an absolute top instead of adding an offset, so a repeated will-show does not pile up
    // and hiding returns to exactly 0.
    void shift(double top, const Notification& notification) {
        const double duration = std::any_cast<double>(notification.userInfo.at(UIKeyboardAnimationDurationUserInfoKey));
        UIView::animateWithDuration(duration, [this, top] {
            CGRect frame = view->frame();
            frame.origin.y = top;
            view->setFrame(frame);
        });
    }

    ObserverToken showing_;
    ObserverToken hiding_;
};

TEST_F(KeyboardTest, AScreenThatShiftsForTheKeyboardIsBackInPlaceAfterItHides) {
    ShiftingScreen screen;
    ASSERT_TRUE(screen.field->becomeFirstResponder());
    EXPECT_EQ(screen.view->frame(), CGRectMake(0, -216, 375, 667));
    EXPECT_EQ(UIViewAnimator::current().lastDuration(), 0.25);

    screen.view->endEditing(true);
    // The clock has not been advanced, so visibility and the view's frame have to change when the
    // hide begins, not when its animation ends.
    EXPECT_FALSE(UIKeyboard::current().isVisible());
    EXPECT_EQ(screen.view->frame(), CGRectMake(0, 0, 375, 667));
    // One animation for the shift up and one for the shift back.
    EXPECT_EQ(UIViewAnimator::current().animationCount(), 2u);

    // A field taken off the screen gives up the keyboard too.
    ASSERT_TRUE(screen.field->becomeFirstResponder());
    // The screen still owns the field through its shared pointer, so it is the removal, not
    // destruction, that has to end the focus.
    screen.field->removeFromSuperview();
    EXPECT_FALSE(UIKeyboard::current().isVisible());
    EXPECT_EQ(screen.view->frame(), CGRectMake(0, 0, 375, 667));
}

}  // namespace
}  // namespace quelto
