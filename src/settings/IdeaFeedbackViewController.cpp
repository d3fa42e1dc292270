/*
 * Builds the form and keeps the counter, the hint and the send button in step with the typed text.
 * An edit is first judged by textViewShouldChangeTextInRangeReplacementText; textViewDidChange
 * then refreshes all three. A tap on the button runs saveAction, which posts the text and hands
 * the outcome to sent. setupUI has to come first, since the other code uses the views it creates
 * without checking them.
 */
#include "settings/IdeaFeedbackViewController.h"


#include "BaseUI-Kit/QVBtn.h"
#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "settings/QVFeedback.h"
#include "settings/SettingNavigationBar.h"
#include "ui/UILabel.h"
#include "ui/UITextView.h"

namespace quelto {

namespace {

// Blank as the platform counts white space: ideographic and no-break spaces too.
bool isBlank(const std::string& text) { return QVUtils::trimmedWhiteSpace(text).empty(); }

}  // namespace

void IdeaFeedbackViewController::setupUI() {
    const auto bar = insertSettingNavigationBar(NSLocalizedString("SETTING_FAQ_NAVIGATIONIITEM_TITLE"));
    const double width = view()->frame().size.width;
    rightitem_ = QVUtils::insertTextBtn(CGRectMake(width - 54 - 6, 24, 54, 40), NSLocalizedString("SETTING_SEND"), bar.get());
    rightitem_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    rightitem_->addTarget(this, &IdeaFeedbackViewController::saveAction, UIControlEventTouchUpInside);

    feedbackTextView_ = std::make_shared<UITextView>(CGRectMake(16, 80, width - 32, 150));
    feedbackTextView_->setTextColor(kRowTextColor);
    feedbackTextView_->setFont(UIFont::systemFontOfSize(14));
    feedbackTextView_->setDelegate(this);
    view()->addSubview(feedbackTextView_);

    placeHolderLable_ = QVUtils::insertLabel(CGRectMake(5, 0, feedbackTextView_->frame().size.width - 5, 30),
                                             NSLocalizedString("SETTING_FEEDBACK_DEFAULT_HINT"), feedbackTextView_.get());
    placeHolderLable_->setTextColor(UIColor::fromRGB(143, 143, 148));
    placeHolderLable_->setFont(UIFont::systemFontOfSize(14));

    const CGRect field = feedbackTextView_->frame();
    countRemindLabel_ = QVUtils::insertLabel(CGRectMake(field.origin.x, CGRectGetMaxY(field), field.size.width, 30), "", view());
    countRemindLabel_->setTextColor(kBorderColor);
    countRemindLabel_->setFont(UIFont::systemFontOfSize(14));
    countRemindLabel_->setTextAlignment(NSTextAlignment::Right);
    // Both calls dereference views created above, so they come last. They give the empty form its
    // start: "0/1000" and a dimmed, disabled button.
    setRemindLabel(0);
    changeRightItemStatus();
}

void IdeaFeedbackViewController::setRemindLabel(std::size_t length) {
    countRemindLabel_->setText(std::to_string(length) + "/" + std::to_string(kMaxFeedbackLength));
}

// Only a wholly empty text disables the button. A few spaces leave it enabled, and saveAction
// turns those away.
void IdeaFeedbackViewController::changeRightItemStatus() {
    const bool enabled = !feedbackTextView_->text().empty();
    rightitem_->setEnabled(enabled);
    rightitem_->setAlpha(enabled ? 1.0 : 0.5);
}

bool IdeaFeedbackViewController::textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange range,
                                                                                const std::string& text) {
    const std::size_t length = UTF16::length(textView->text());
    // The subtraction below is unsigned, so a range longer than the text would wrap round to a
    // huge number without this cap. With 998 units in the field, replacing 3 by 5 gives 998 - 3 +
    // 5 = 1000 and is accepted; replacing 3 by 6 gives 1001 and is refused.
    const std::size_t replaced = std::min(range.length, length);
    return length - replaced + UTF16::length(text) <= kMaxFeedbackLength;
}

void IdeaFeedbackViewController::textViewDidChange(UITextView* textView) {
    // Marked text means the input method is still composing, so nothing is cut yet and the counter
    // may pass 1000 for a while. The cut comes before the refreshes below, so they describe the
    // text that is kept.
    if (!textView->markedTextRange() && UTF16::length(textView->text()) > kMaxFeedbackLength) {
        textView->setText(UTF16::prefix(textView->text(), kMaxFeedbackLength));
    }
    setRemindLabel(UTF16::length(textView->text()));
    changeRightItemStatus();
    placeHolderLable_->setHidden(!textView->text().empty());
}

void IdeaFeedbackViewController::saveAction() {
    view()->endEditing(true);
    const std::string text = feedbackTextView_->text();
    if (isBlank(text)) {
        QVUtils::shakeX(feedbackTextView_.get());
        QVUtils::showAlert(std::nullopt, NSLocalizedString("SETTING_FEEDBACK_EMPTY_REMIND"));
        return;
    }
    showWaittingView();
    RestCall<QVFeedbackResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/setting/feedback/"),
                    .parameters = {{"content", text}},
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weak_from_this()](const RestCall<QVFeedbackResponse>::Result& result) {
                // The page may be gone when the answer arrives; then nothing is shown.
                if (const auto self = std::static_pointer_cast<IdeaFeedbackViewController>(weak.lock())) {
                    self->sent(result.success);
                }
            },
    }
        .send();
}

// The waiting view from saveAction comes down on either outcome, before the alert. Only a success
// goes on to cancelAction.
void IdeaFeedbackViewController::sent(bool success) {
    hideWaittingView();
    QVUtils::showAlert(std::nullopt, NSLocalizedString(success ? "SETTING_IDEA_FEEDBACK_SUCCEED" : "SETTING_IDEA_FEEDBACK_FAILED"));
    if (success) {
        cancelAction();
    }
}

}  // namespace quelto
