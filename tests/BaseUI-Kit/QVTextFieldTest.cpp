/*
 * Types into a masked field while the focus moves between it and a plain one, and checks that the
 * text outlives both a pause in editing and a switch of masking. The fixture puts both fields in a
 * key window. The plain field serves to take the focus, which ends editing in the masked one.
 */
#include <gtest/gtest.h>

#include <memory>

#include "BaseUI-Kit/QVTextField.h"
#include "support/TestWorld.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::WorldTest;

class QVTextFieldTest : public WorldTest {
protected:
    QVTextFieldTest()
        : window(std::make_shared<UIWindow>(UIScreen::mainScreen().bounds())),
          password(std::make_shared<QVTextField>(CGRectMake(0, 0, 200, 40))),
          other(std::make_shared<UITextField>(CGRectMake(0, 50, 200, 40))) {
        window->addSubview(password);
        window->addSubview(other);
        window->makeKeyAndVisible();
        password->setSecureTextEntry(true);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<QVTextField> password;
    std::shared_ptr<UITextField> other;
};

TEST_F(QVTextFieldTest, TypingAfterComingBackAddsToTheOldPassword) {
    EXPECT_EQ(password->password(), "");
    password->becomeFirstResponder();
    password->insertText("secret");
    other->becomeFirstResponder();
    EXPECT_EQ(password->password(), "secret");

    password->becomeFirstResponder();
    password->insertText("1");
    // A masked text field normally drops its old content at the first key after editing starts
    // again; this one must add to it.
    EXPECT_EQ(password->text(), "secret1");
}

TEST_F(QVTextFieldTest, SwitchingMaskingKeepsTheKeyboardAndTheText) {
    password->becomeFirstResponder();
    password->insertText("abc");
    // Masking is switched in the middle of editing, both ways. A letter typed after each switch
    // shows that nothing was dropped: abc, then d, then e.
    password->setSecureTextEntry(false);
    EXPECT_TRUE(password->isFirstResponder());
    EXPECT_FALSE(password->isSecureTextEntry());
    password->insertText("d");
    password->setSecureTextEntry(true);
    EXPECT_TRUE(password->isFirstResponder());
    password->insertText("e");
    EXPECT_EQ(password->text(), "abcde");
}

TEST_F(QVTextFieldTest, AMaskedFieldThatNeverFinishedEditingBeginsEmpty) {
    password->becomeFirstResponder();
    // With no finished editing there is no earlier password to bring back.
    EXPECT_EQ(password->text(), "");
    password->insertText("x");
    EXPECT_EQ(password->text(), "x");
}

TEST_F(QVTextFieldTest, AReleasedFieldHearsNoMoreBroadcasts) {
    auto second = std::make_shared<QVTextField>(CGRectMake(0, 100, 200, 40));
    window->addSubview(second);
    second->setSecureTextEntry(true);
    second->becomeFirstResponder();
    second->insertText("kept");
    // The window and the fixture each hold the field, so both references must go before it can be
    // destroyed.
    password->removeFromSuperview();
    password.reset();
    world.loop().pump();
    other->becomeFirstResponder();  // ends the second field's editing: a broadcast the first must not hear
    second->becomeFirstResponder();
    second->insertText("!");
    // The second field still gets its own end of editing and restores its text after the first is
    // gone.
    EXPECT_EQ(second->text(), "kept!");
}

}  // namespace
}  // namespace quelto
