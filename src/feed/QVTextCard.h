#pragma once
// The text of a post in a feed row: a rich label (links and phone numbers answer taps), cut to
// three lines with a view-all button when the cell limits lines, or shown whole after the user
// expanded it. The heights are class operations over the post and the width the cell gives the
// card; the card measures its text within that width less its 6 pt margins, the same way as the
// heights do, so the button shows exactly when the row's height made room for it. Main thread,
// except the class operations, which run anywhere.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseCard.h"

namespace quelto {

class AttributedLabel;
class TextLayoutMemo;
class UIButton;
class UIView;

class QVTextCard : public QVBaseCard {
public:
    static constexpr double kMargin = 6;
    static constexpr double kButtonHeight = 20;
    static constexpr int kCutLines = 3;
    // Without the line limit a text counts as long only past this many lines.
    static constexpr int kUnlimitedLines = 2000;

    explicit QVTextCard(CGRect frame = CGRectZero) : QVBaseCard(frame) {}

    // Not used for layout: the text's height comes from the operations below.
    static double getCardHeight() { return 10; }
    static UIFont textFont() { return UIFont::systemFontOfSize(15); }

    // Whether the text is taller than three lines (2000 without the limit) at `maxWidth`.
    static bool textMoreThanThreeLine(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    // The card in a feed: the text (its first three lines under the limit), the margins and
    // room for the button when the text is longer; 0 without text.
    static double getCardHeight(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    // The card with its whole text and the collapse button; 0 without text.
    static double getCardDetailHeight(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    // The widest line of the whole text; 0 without text.
    static double getCardTextWidth(const QVPublishAtom& post, double maxWidth);

    void update(const std::shared_ptr<QVPublishAtom>& post) override;
    // When set, each update first gives the card the height its text takes (getCardHeight, or
    // getCardDetailHeight for an expanded text), so its holder need not measure the text too.
    void setFitsHeightToText(bool fits) { fitsHeightToText_ = fits; }
    void shoWDetailAction();
    std::string getCopyLableString() const override;

    AttributedLabel* textLable() const { return textLable_.get(); }
    // None until the cell limits lines.
    UIButton* detailButton() const { return detailButton_.get(); }
    UIView* spLineView() const { return spLineView_.get(); }

private:
    struct Measure {
        double wholeHeight = 0;
        double wholeWidth = 0;
        double cutHeight = 0;
        bool longer = false;
    };
    // One measurement gives every height and width of a text; the post keeps its layout, so
    // the cell measures no text its row height measured.
    static Measure measure(const std::string& text, double maxWidth, bool lineLimit,
                           TextLayoutMemo& kept);
    static Measure measure(const QVPublishAtom& post, double maxWidth, bool lineLimit);
    static double cardHeight(const Measure& text, bool expanded);

    void setupUI();
    void makeDetailButton();
    void placeDetailButton(const char* titleKey);

    std::shared_ptr<UIView> spLineView_;
    std::shared_ptr<AttributedLabel> textLable_;
    std::shared_ptr<UIButton> detailButton_;
    bool fitsHeightToText_ = false;
};

}  // namespace quelto
