/*
 * Exercises buttons, switches, text fields and gesture recognisers through calls that play the
 * user's part, such as tap, insertText and perform. An accepted touch or edit runs the actions
 * registered for its event, while a refused one returns false and runs none. Delegates are asked
 * before an edit or a gesture takes effect, and text fields also announce the start and end of
 * editing through the shared NotificationCenter. Targets and delegates are locals handed over by
 * address, so they must live for as long as the controls may call them.
 */
#include <gtest/gtest.h>

#include "foundation/NotificationCenter.h"
#include "foundation/UTF16.h"
#include "services/ApplicationNotifications.h"
#include "support/TestWorld.h"
#include "ui/UIButton.h"
#include "ui/UIGestureRecognizerDelegate.h"
#include "ui/UIScreenEdgePanGestureRecognizer.h"
#include "ui/UISwitch.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {
namespace {

using testing::WorldTest;

class ControlsTest : public WorldTest {};

class Target {
public:
    void pressed() { ++presses; }
    // Reads the value back from the sender, so the switch has to flip before it sends its event.
    void switched(UISwitch* sender) { lastValue = sender->isOn(); }
    int presses = 0;
    bool lastValue = false;
};

TEST_F(ControlsTest, AButtonTapReachesItsTargetUnlessItCannotBeTouched) {
    auto parent = std::make_shared<UIView>();
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 100, 44));
    parent->addSubview(button);
    Target target;
    button->addTarget(&target, &Target::pressed, UIControlEventTouchUpInside);
    EXPECT_TRUE(button->tap());
    EXPECT_EQ(target.presses, 1);

    button->setEnabled(false);
    EXPECT_FALSE(button->tap());
    // Enabled again first, so that the hidden parent alone accounts for the next refusal.
    button->setEnabled(true);
    parent->setHidden(true);
    EXPECT_FALSE(button->tap());
    EXPECT_EQ(target.presses, 1);

    button->removeTarget(&target, UIControlEventTouchUpInside);
    EXPECT_EQ(button->actionCountForControlEvents(UIControlEventAllEvents), 0u);
}

TEST_F(ControlsTest, ButtonStatesFallBackToTheNormalState) {
    auto button = std::make_shared<UIButton>();
    button->setTitle("Follow", UIControlStateNormal);
    button->setTitle("Following", UIControlStateSelected);
    EXPECT_EQ(button->titleLabel()->text(), "Follow");
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "Following");
    EXPECT_EQ(button->titleLabel()->text(), "Following");
    // The highlighted state has no title of its own and takes the normal one, not the selected
    // title that the button is showing at this moment.
    EXPECT_EQ(button->titleForState(UIControlStateHighlighted), "Follow");
}

// Image insets give the picture its own area: centred there, and shrunk when it is larger.
TEST_F(ControlsTest, ImageInsetsPlaceThePictureInsideThem) {
    auto button = std::make_shared<UIButton>(CGRectMake(0, 0, 40, 40));
    button->setImage(std::make_shared<UIImage>(Bitmap(16, 16)), UIControlStateNormal);
    button->setImage(std::make_shared<UIImage>(Bitmap(20, 20)), UIControlStateHighlighted);
    // In the order top, left, bottom, right, these insets leave an area 40 - 24 - 0 = 16 wide and
    // 40 - 12 - 12 = 16 high at (24, 12), which the normal picture fills exactly.
    button->setImageEdgeInsets(UIEdgeInsetsMake(12, 24, 12, 0));
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(24, 12, 16, 16));
    // The highlighted picture is 20 × 20, too large for that area, so it is shrunk to the same 16
    // × 16 frame.
    button->setHighlighted(true);
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(24, 12, 16, 16));

    // Now the area is 24 × 24, so the 20 × 20 picture keeps its size and is centred at 8 + (24 -
    // 20) / 2 = 10.
    button->setImageEdgeInsets(UIEdgeInsetsMake(8, 8, 8, 8));
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), CGRectMake(10, 10, 20, 20));
}

TEST_F(ControlsTest, ASwitchTapFlipsItAndSendsValueChanged) {
    auto toggle = std::make_shared<UISwitch>();
    Target target;
    toggle->addTarget(&target, &Target::switched, UIControlEventValueChanged);
    // A new switch is off, so a single tap turns it on.
    toggle->tap();
    EXPECT_TRUE(target.lastValue);
}

// Refuses any edit that would make the text longer than five units.
class FiveUnits : public UITextFieldDelegate {
public:
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* field, NSRange range,
                                                                 const std::string& text) override {
        // The field still holds its old text when it asks, so the outcome is worked out here
        // first: "abcd" with "ef" comes to 6 units and is refused, with "e" to 5 and is allowed.
        return UTF16::length(UTF16::replace(field->text(), range, text)) <= 5;
    }
};

TEST_F(ControlsTest, ATextFieldsDelegateRefusesAnOverLongEdit) {
    auto field = std::make_shared<UITextField>();
    FiveUnits delegate;
    field->setDelegate(&delegate);
    int changes = 0;
    // No target object is needed when the action is a callable; it holds the counter by reference.
    field->addTarget(nullptr, [&](UIControl*) { ++changes; }, UIControlEventEditingChanged);
    EXPECT_TRUE(field->insertText("abcd"));
    EXPECT_FALSE(field->insertText("ef"));
    EXPECT_TRUE(field->insertText("e"));
    EXPECT_EQ(field->text(), "abcde");
    // The refused insertion sent no event, so two of the three are counted.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "abcd");
}

TEST_F(ControlsTest, EditingBroadcastsCarryTheFieldAndACompositionIsPartOfTheText) {
    auto first = std::make_shared<UITextField>();
    auto second = std::make_shared<UITextField>();
    std::vector<std::string> heard;
    // Naming the first field as the sender filters out what the second one posts when editing
    // moves to it, which leaves one begin and one end.
    auto begin = NotificationCenter::defaultCenter().addObserver(
        UITextFieldTextDidBeginEditingNotification, first.get(), [&](const Notification& n) { heard.push_back(n.name); });
    auto end = NotificationCenter::defaultCenter().addObserver(
        UITextFieldTextDidEndEditingNotification, first.get(), [&](const Notification& n) { heard.push_back(n.name); });

    EXPECT_TRUE(first->becomeFirstResponder());
    // Marked text is provisional but already part of text(). The insertion that follows takes the
    // place of the marked range instead of being added after it.
    EXPECT_TRUE(first->setMarkedText("zhong"));
    EXPECT_EQ(first->text(), "zhong");
    EXPECT_EQ(first->markedTextRange(), NSMakeRange(0, 5));
    EXPECT_TRUE(first->insertText("中"));  // the input method commits
    EXPECT_EQ(first->text(), "中");
    EXPECT_FALSE(first->markedTextRange().has_value());

    // Making the second field first responder takes that role from the first, which ends its
    // editing and posts the end notification.
    EXPECT_TRUE(second->becomeFirstResponder());  // the keyboard moves on
    EXPECT_FALSE(first->isFirstResponder());
    EXPECT_EQ(heard, (std::vector<std::string>{UITextFieldTextDidBeginEditingNotification,
                                               UITextFieldTextDidEndEditingNotification}));
}

TEST_F(ControlsTest, AMaskedFieldThatRegainsTheKeyboardReplacesItsText) {
    auto field = std::make_shared<UITextField>();
    field->setSecureTextEntry(true);
    field->becomeFirstResponder();
    field->insertText("secret");
    field->resignFirstResponder();
    field->becomeFirstResponder();
    // The first insertion after the keyboard returns clears what the masked field held, so the
    // result is not the old text with a letter added.
    field->insertText("x");
    EXPECT_EQ(field->text(), "x");
}

// Makes every other recogniser wait for an edge pan, and refuses to begin while `blocked`.
class EdgeFirst : public UIGestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldBegin(UIGestureRecognizer*) override { return !blocked; }
    bool gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                   UIGestureRecognizer*) override {
        // The yes depends on the first argument being the edge pan, so the rule works one way: the
        // double tap waits for the edge pan, and the edge pan does not wait for the double tap.
        return dynamic_cast<UIScreenEdgePanGestureRecognizer*>(recognizer) != nullptr;
    }
    bool blocked = false;
};

TEST_F(ControlsTest, RecognisersAskTheirDelegateAndReportTheirStates) {
    auto view = std::make_shared<UIView>();
    auto edge = std::make_shared<UIScreenEdgePanGestureRecognizer>();
    edge->edges = UIRectEdgeLeft;
    EdgeFirst delegate;
    edge->setDelegate(&delegate);
    std::vector<UIGestureRecognizerState> states;
    edge->addTarget(nullptr, [&](UIGestureRecognizer* g) { states.push_back(g->state()); });
    auto doubleTap = std::make_shared<UITapGestureRecognizer>();
    doubleTap->numberOfTapsRequired = 2;
    int taps = 0;
    doubleTap->addTarget(nullptr, [&](UIGestureRecognizer*) { ++taps; });
    view->addGestureRecognizer(edge);
    view->addGestureRecognizer(doubleTap);

    EXPECT_TRUE(doubleTap->mustWaitForFailureOf(edge.get()));
    EXPECT_FALSE(edge->mustWaitForFailureOf(doubleTap.get()));
    // One tap falls short of the two required, so it is turned down and the action does not run.
    EXPECT_FALSE(doubleTap->tap(1));
    EXPECT_TRUE(doubleTap->tap(2));
    EXPECT_EQ(taps, 1);

    edge->perform(UIGestureRecognizerState::Began);
    edge->perform(UIGestureRecognizerState::Changed);
    edge->perform(UIGestureRecognizerState::Ended);
    // With its delegate refusing, the recogniser goes to Failed on Began without running its
    // action, so the recorded states remain the three from the first gesture.
    delegate.blocked = true;
    EXPECT_FALSE(edge->perform(UIGestureRecognizerState::Began));
    EXPECT_EQ(edge->state(), UIGestureRecognizerState::Failed);
    EXPECT_EQ(states, (std::vector<UIGestureRecognizerState>{UIGestureRecognizerState::Began,
                                                             UIGestureRecognizerState::Changed,
                                                             UIGestureRecognizerState::Ended}));
}

}  // namespace
}  // namespace quelto
