/*
 * Fixes the sheet's button list in the constructor and treats having a superview as being shown:
 * showInView adds the sheet to a view, and dismissal takes it out again. Taps and dismissals check
 * isVisible first, so on a sheet that isn't showing they tell the delegate nothing.
 */
#include "ui/UIActionSheet.h"

#include "ui/UIActionSheetDelegate.h"

namespace quelto {

UIActionSheet::UIActionSheet(std::optional<std::string> title, UIActionSheetDelegate* delegate,
                             std::optional<std::string> cancelButtonTitle,
                             std::optional<std::string> destructiveButtonTitle,
                             std::vector<std::string> otherButtonTitles)
    : title_(std::move(title)), delegate_(delegate) {
    // Each index is the list's size just before the push, so the order of these three blocks sets
    // the numbering: a destructive title, two others and a cancel title get 0, 1, 2 and 3.
    if (destructiveButtonTitle) {
        destructiveIndex_ = buttons_.size();
        buttons_.push_back(std::move(*destructiveButtonTitle));
    }
    for (auto& other : otherButtonTitles) {
        buttons_.push_back(std::move(other));
    }
    if (cancelButtonTitle) {
        cancelIndex_ = buttons_.size();
        buttons_.push_back(std::move(*cancelButtonTitle));
    }
}

std::string UIActionSheet::buttonTitleAtIndex(std::size_t index) const {
    return index < buttons_.size() ? buttons_[index] : std::string();
}

void UIActionSheet::showInView(UIView* view) {
    if (view) {
        setFrame(view->bounds());
        view->addSubview(shared_from_this());
    }
}

void UIActionSheet::dismissWithClickedButtonIndex(std::size_t index, bool /*animated*/) {
    if (!isVisible()) {
        return;
    }
    removeFromSuperview();
    if (delegate_) {
        delegate_->actionSheetDidDismissWithButtonIndex(this, index);
    }
}

bool UIActionSheet::tapButtonAtIndex(std::size_t index) {
    if (!isVisible() || index >= buttons_.size()) {
        return false;
    }
    if (delegate_) {
        delegate_->actionSheetClickedButtonAtIndex(this, index);
    }
    dismissWithClickedButtonIndex(index, true);
    return true;
}

}  // namespace quelto
