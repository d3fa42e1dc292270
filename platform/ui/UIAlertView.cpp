/*
 * Keeps the shown alerts in one list per application context. Being in that list is what visible
 * means, and the list's shared pointer keeps the alert alive meanwhile. A tap or a system cancel
 * tells the delegate first, then goes through dismissWithClickedButtonIndex, which takes the alert
 * off the list and reports the dismissal. An alert must already be owned by a shared_ptr when show
 * is called, since it uses shared_from_this.
 */
#include "ui/UIAlertView.h"

#include <algorithm>

#include "foundation/AppContext.h"
#include "foundation/Autorelease.h"
#include "ui/UIAlertViewDelegate.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

struct VisibleAlerts {
    std::vector<std::shared_ptr<UIAlertView>> alerts;
};

std::vector<std::shared_ptr<UIAlertView>>& shownAlerts() { return AppContext::current().shared<VisibleAlerts>().alerts; }

}  // namespace

UIAlertView::UIAlertView(std::string title, std::string message, UIAlertViewDelegate* delegate,
                         std::optional<std::string> cancelButtonTitle, std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), message_(std::move(message)), delegate_(delegate) {
    // A cancel button takes index 0 and pushes the others up by one: two others are then 1 and 2,
    // but 0 and 1 without it.
    if (cancelButtonTitle) {
        cancelIndex_ = 0;
        buttons_.push_back(std::move(*cancelButtonTitle));
    }
    for (auto& other : otherButtonTitles) {
        buttons_.push_back(std::move(other));
    }
}

UIAlertView::~UIAlertView() = default;

void UIAlertView::setAlertViewStyle(UIAlertViewStyle style) {
    style_ = style;
    // The fields are made anew even when the style stays the same, so text typed so far is lost
    // and a pointer got earlier from textFieldAtIndex must not be used any more.
    textFields_.clear();
    const std::size_t count = style == UIAlertViewStyle::Default ? 0 : style == UIAlertViewStyle::LoginAndPasswordInput ? 2 : 1;
    for (std::size_t i = 0; i < count; ++i) {
        auto field = std::make_shared<UITextField>(CGRectMake(0, 0, 260, 30));
        const bool secure = style == UIAlertViewStyle::SecureTextInput || (count == 2 && i == 1);
        field->setSecureTextEntry(secure);
        textFields_.push_back(std::move(field));
    }
}

UITextField* UIAlertView::textFieldAtIndex(std::size_t index) const {
    return index < textFields_.size() ? textFields_[index].get() : nullptr;
}

std::string UIAlertView::buttonTitleAtIndex(std::size_t index) const {
    return index < buttons_.size() ? buttons_[index] : std::string();
}

std::size_t UIAlertView::addButtonWithTitle(std::string title) {
    buttons_.push_back(std::move(title));
    return buttons_.size() - 1;
}

// As on a phone, an alert with a text field shows with the keyboard up: its first field has the focus.
void UIAlertView::show() {
    if (!isVisible()) {
        shownAlerts().push_back(shared_from_this());
        if (!textFields_.empty()) {
            textFields_.front()->becomeFirstResponder();
        }
    }
}

bool UIAlertView::isVisible() const {
    const auto& alerts = shownAlerts();
    return std::any_of(alerts.begin(), alerts.end(), [this](const auto& alert) { return alert.get() == this; });
}

void UIAlertView::dismissWithClickedButtonIndex(std::size_t index, bool /*animated*/) {
    auto& alerts = shownAlerts();
    const auto found = std::find_if(alerts.begin(), alerts.end(), [this](const auto& alert) { return alert.get() == this; });
    if (found == alerts.end()) {
        return;
    }
    // Taken out of the list before the erase, so that the alert outlives its own removal: its
    // fields and delegate are still used below. The delegate already finds isVisible false.
    std::shared_ptr<UIAlertView> self = std::move(*found);
    alerts.erase(found);
    for (const auto& field : textFields_) {
        field->resignFirstResponder();
    }
    if (delegate_) {
        delegate_->alertViewDidDismissWithButtonIndex(this, index);
    }
    autorelease(std::move(self));
}

bool UIAlertView::tapButtonAtIndex(std::size_t index) {
    if (!isVisible() || index >= buttons_.size()) {
        return false;
    }
    // Held until the return, because the delegate may dismiss the alert while it handles the
    // click.
    std::shared_ptr<UIAlertView> self = shared_from_this();
    if (delegate_) {
        delegate_->alertViewClickedButtonAtIndex(this, index);
    }
    // Returns at once if the delegate has already dismissed the alert, so one dismissal isn't
    // reported twice.
    dismissWithClickedButtonIndex(index, true);
    return true;
}

void UIAlertView::cancel() {
    if (!isVisible()) {
        return;
    }
    std::shared_ptr<UIAlertView> self = shared_from_this();
    if (delegate_) {
        delegate_->alertViewCancel(this);
    }
    // Without a cancel button the delegate is told index 0, though no button was tapped.
    dismissWithClickedButtonIndex(cancelIndex_.value_or(0), false);
}

std::vector<std::shared_ptr<UIAlertView>> UIAlertView::visibleAlerts() { return shownAlerts(); }

}  // namespace quelto
