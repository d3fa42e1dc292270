/*
 * Lays out a question above its answer, choosing styled or plain text by whether the answer
 * contains something like a tag. The answer view is filled first and sized afterwards from its
 * content. The item has to be set before the view loads, as setupUI reads it once; without one
 * both texts are empty.
 */
#include "settings/FAQItemViewController.h"

#include <algorithm>
#include <cctype>

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "settings/FAQViewController.h"
#include "settings/IdeaFeedbackViewController.h"
#include "settings/QVNormalQuestion.h"
#include "ui/HTMLAttributedText.h"
#include "ui/UILabel.h"
#include "ui/UITextView.h"

namespace quelto {

namespace {

const UIFont kAnswerFont = UIFont::systemFontOfSize(14);

// A tag opening or closing an element: "<p", "</li", "<br".
bool holdsMarkup(const std::string& text) {
    // Looks at the character after each "<", or after "</". So "</p>" counts as markup, while "3 <
    // 5" does not, because a space follows. A "<" at the very end stops the loop before text[at +
    // 1] is read.
    for (std::size_t at = text.find('<'); at != std::string::npos && at + 1 < text.size(); at = text.find('<', at + 1)) {
        const char next = text[at + 1] == '/' && at + 2 < text.size() ? text[at + 2] : text[at + 1];
        // The cast is needed because isalpha is undefined for negative values, which bytes of
        // non-ASCII text can be where char is signed.
        if (std::isalpha(static_cast<unsigned char>(next))) {
            return true;
        }
    }
    return false;
}

}  // namespace

void FAQItemViewController::setupUI() {
    insertSettingNavigationBar(NSLocalizedString("SETTING_FAQ_NAVIGATIONIITEM_TITLE"));
    feedbackButton_ = FAQViewController::insertFeedbackButton(*this);
    feedbackButton_->addTarget(this, &FAQItemViewController::rightItemAction, UIControlEventTouchUpInside);
    const double width = view()->frame().size.width - 32;
    questionLabel_ = QVUtils::insertLabel(CGRectMake(16, 56, width, 50),
                                          faqItem_ ? faqItem_->question.value_or("") : "", view());
    questionLabel_->setFont(UIFont::systemFontOfSize(15));
    questionLabel_->setNumberOfLines(0);
    questionLabel_->setLineBreakMode(NSLineBreakMode::ByCharWrapping);

    // Created with no height, since the height depends on the font and text set below.
    answerTextView_ = std::make_shared<UITextView>(CGRectMake(16, 106, width, 0));
    answerTextView_->setFont(kAnswerFont);
    answerTextView_->setBackgroundColor(kPageColor);
    answerTextView_->setEditable(false);
    const std::string answer = faqItem_ ? faqItem_->answer.value_or("") : "";
    if (holdsMarkup(answer)) {
        HTMLAttributedText::Style style;
        style.font = kAnswerFont;
        answerTextView_->setAttributedText(HTMLAttributedText::documentFromHTML(answer, style).joinedText());
    } else {
        answerTextView_->setText(answer);
    }
    answerTextView_->setFrame(CGRectMake(16, 106, width, calculateAnswerTextView()));
    view()->addSubview(answerTextView_);
    QVUtils::insertTopLayerToView(answerTextView_.get(), 0.5, UIColor::fromRGB(221, 221, 221));
}

double FAQItemViewController::calculateAnswerTextView() {
    const CGSize size = view()->frame().size;
    // In a view 568 high the limit is 368: an answer needing 100 gets 250, one needing 900 gets
    // 368 + 150 = 518. The max keeps the limit from going negative in a view under 200 high.
    const double limit = std::max(0.0, size.height - 200);
    // The width must match the text view's own, or lines would wrap differently and the measured
    // height would be wrong.
    const double needed = answerTextView_->sizeThatFits(CGSizeMake(size.width - 32, CGFLOAT_MAX)).height;
    return std::min(needed, limit) + 150;
}

void FAQItemViewController::rightItemAction() { pushScreen(std::make_shared<IdeaFeedbackViewController>()); }

}  // namespace quelto
