/*
 * Wraps a platform alert and turns its delegate calls into the stored callbacks. Both constructors
 * build the alert through makeAlert, with this object as its delegate, and then show it; the
 * alert's tag records the form, and the click handler uses it to pick the callback. In the text
 * form each editing change runs textFieldDidChange, which applies the limit. The destructor undoes
 * the raw pointers that the alert and its field hold to this object.
 */
#include "BaseUI-Kit/KDAlertView.h"

#include "foundation/UTF16.h"

namespace quelto {

KDAlertView::KDAlertView(const std::string& title, const std::string& message, const std::string& cancelButtonTitle,
                         const std::string& otherButtonTitle, ButtonBlock cancelButtonBlock,
                         ButtonBlock otherButtonBlock)
    : cancelButtonBlock_(std::move(cancelButtonBlock)), otherButtonBlock_(std::move(otherButtonBlock)) {
    makeAlert(title, message, cancelButtonTitle, otherButtonTitle, kPlainAlertTag);
    alertView_->show();
}

KDAlertView::KDAlertView(const std::string& title, const std::string& message, const std::string& textFieldHint,
                         const std::string& textFieldValue, std::int64_t textMaxLength,
                         const std::string& cancelButtonTitle, const std::string& otherButtonTitle,
                         ButtonBlock cancelButtonBlock, TextFieldBlock otherButtonBlock)
    : cancelButtonBlock_(std::move(cancelButtonBlock)),
      textFieldBlock_(std::move(otherButtonBlock)),
      maxLength_(textMaxLength) {
    makeAlert(title, message, cancelButtonTitle, otherButtonTitle, kTextAlertTag);
    // Must come before the field is fetched, since this style is what gives the alert its text
    // field.
    alertView_->setAlertViewStyle(UIAlertViewStyle::PlainTextInput);
    UITextField* field = alertView_->textFieldAtIndex(0);
    field->setDelegate(this);
    field->setTag(kTextFieldTag);
    field->setPlaceholder(textFieldHint);
    // The starting text is taken as given; the limit is applied on editing changes.
    field->setText(textFieldValue);
    // An alert that is only its field says what it is for by the field's hint.
    if (title.empty() && message.empty()) {
        alertView_->setAccessibilityLabel(textFieldHint);
    }
    field->addTarget(this, &KDAlertView::textFieldDidChange, UIControlEventEditingChanged);
    alertView_->show();
}

KDAlertView::~KDAlertView() {
    // setAlertView can have stored a null pointer.
    if (!alertView_) {
        return;
    }
    // Cleared only while it is still this object, so a delegate that someone else set since then
    // stays in place.
    if (alertView_->delegate() == this) {
        alertView_->setDelegate(nullptr);
    }
    if (UITextField* field = alertView_->textFieldAtIndex(0)) {
        field->removeTarget(this, UIControlEventAllEvents);
        if (field->delegate() == this) {
            field->setDelegate(nullptr);
        }
    }
}

void KDAlertView::makeAlert(const std::string& title, const std::string& message,
                            const std::string& cancelButtonTitle, const std::string& otherButtonTitle, int tag) {
    // The cancel button gets index 0 and the single other button index 1, which
    // alertViewClickedButtonAtIndex relies on.
    alertView_ = std::make_shared<UIAlertView>(title, message, this, cancelButtonTitle,
                                               std::vector<std::string>{otherButtonTitle});
    alertView_->setTag(tag);
}

void KDAlertView::alertViewClickedButtonAtIndex(UIAlertView* alertView, std::size_t buttonIndex) {
    if (buttonIndex == 1) {
        if (alertView->tag() == kPlainAlertTag && otherButtonBlock_) {
            otherButtonBlock_();
        } else if (alertView->tag() == kTextAlertTag && textFieldBlock_) {
            UITextField* field = alertView->textFieldAtIndex(0);
            textFieldBlock_(field ? field->text() : std::string{});
        }
    } else if (buttonIndex == 0 && cancelButtonBlock_) {
        cancelButtonBlock_();
    }
}

// The platform calls this when it cancels the alert itself, without a button click; it counts as a
// cancel.
void KDAlertView::alertViewCancel(UIAlertView* /*alertView*/) {
    if (cancelButtonBlock_) {
        cancelButtonBlock_();
    }
}

void KDAlertView::textFieldDidChange(UITextField* textField) {
    if (!textField || textField->tag() != kTextFieldTag) {
        return;
    }
    // The limit is compared without sign, so a negative one cuts nothing.
    const auto limit = static_cast<std::uint64_t>(maxLength_);
    // With a limit of 5, four letters and an emoji make 6 units; the cut may not split the emoji,
    // so the four letters stay. A limit of -1 becomes the largest 64-bit value, which no text
    // exceeds, and a limit of 0 empties the field.
    if (UTF16::length(textField->text()) > limit) {
        textField->setText(UTF16::prefix(textField->text(), static_cast<std::size_t>(limit)));
    }
}

}  // namespace quelto
