// The growing text input: its height follows the lines up to its limit, then the text scrolls;
// every change of the text is told, also one made in code, and a new height before it is taken.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestWorld.h"
#include "ui/GrowingTextView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

struct Listener : GrowingTextViewDelegate {
    void growingTextViewDidChange(GrowingTextView* view) override { changes.push_back(view->text()); }
    void growingTextViewWillChangeHeight(GrowingTextView* view, double height) override {
        heights.push_back(height);
        heightBefore.push_back(view->frame().size.height);
    }
    bool growingTextViewShouldChangeTextInRangeReplacementText(GrowingTextView*, NSRange, const std::string& text) override {
        return text != "!";
    }
    std::vector<std::string> changes;
    std::vector<double> heights;
    std::vector<double> heightBefore;
};

class GrowingTextViewTest : public testing::WorldTest {
protected:
    GrowingTextViewTest() {
        window->makeKeyAndVisible();
        input->setFont(UIFont::systemFontOfSize(14));
        input->setMaxNumberOfLines(3);
        input->setDelegate(&listener);
        window->addSubview(input);
    }

    // The height of `lines` lines of text in the input.
    double linesHeight(int lines) const {
        std::string text = "|";
        for (int line = 1; line < lines; ++line) {
            text += "\n|";
        }
        const UITextView& inner = *input->internalTextView();
        return inner.heightOfLines(inner.linesWithinWidth(inner.frame().size.width, &text));
    }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
    std::shared_ptr<GrowingTextView> input = std::make_shared<GrowingTextView>(CGRectMake(46, 5, 228, 40));
    Listener listener;
};

TEST_F(GrowingTextViewTest, GrowsWithItsLinesUpToItsLimitThenScrolls) {
    ASSERT_LT(linesHeight(1), 40) << "one line fits the height it was made with";
    ASSERT_GT(linesHeight(2), 40);
    UITextView& inner = *input->internalTextView();
    ASSERT_TRUE(input->becomeFirstResponder());
    EXPECT_TRUE(inner.isFirstResponder());

    inner.insertText("一");
    EXPECT_EQ(input->frame().size.height, 40);
    EXPECT_TRUE(listener.heights.empty());
    inner.insertText("\n二");
    inner.insertText("\n三");
    EXPECT_EQ(listener.heights, (std::vector{linesHeight(2), linesHeight(3)}));
    EXPECT_EQ(listener.heightBefore, (std::vector{40.0, linesHeight(2)})) << "told before it grows";
    EXPECT_EQ(input->frame().size.height, linesHeight(3));

    inner.insertText("\n四");
    EXPECT_EQ(input->frame().size.height, linesHeight(3)) << "a fourth line does not grow it";
    EXPECT_EQ(inner.contentSize().height, linesHeight(4));
    EXPECT_EQ(inner.contentOffset().y, linesHeight(4) - linesHeight(3)) << "the end of the text in sight";

    // Set in code: told as a change, and it shrinks back.
    input->setText("");
    EXPECT_EQ(listener.changes.back(), "");
    EXPECT_EQ(input->frame().size.height, 40);
    EXPECT_EQ(listener.changes, (std::vector<std::string>{"一", "一\n二", "一\n二\n三", "一\n二\n三\n四", ""}));

    EXPECT_FALSE(inner.insertText("!")) << "the delegate refuses edits";
    EXPECT_EQ(input->text(), "");
}

}  // namespace
}  // namespace quelto
