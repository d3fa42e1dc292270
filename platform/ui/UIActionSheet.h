#pragma once
// The system action sheet: a title and a column of buttons, the destructive one first and the
// cancel one last, shown over a view (it is added to that view until dismissed). Tests find it
// in the view and press its buttons by index.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "ui/UIView.h"

namespace quelto {

class UIActionSheetDelegate;

class UIActionSheet : public UIView {
public:
    UIActionSheet(std::optional<std::string> title, UIActionSheetDelegate* delegate,
                  std::optional<std::string> cancelButtonTitle, std::optional<std::string> destructiveButtonTitle,
                  std::vector<std::string> otherButtonTitles);

    const std::optional<std::string>& title() const { return title_; }
    UIActionSheetDelegate* delegate() const { return delegate_; }
    void setDelegate(UIActionSheetDelegate* delegate) { delegate_ = delegate; }

    std::size_t numberOfButtons() const { return buttons_.size(); }
    std::string buttonTitleAtIndex(std::size_t index) const;
    std::optional<std::size_t> cancelButtonIndex() const { return cancelIndex_; }
    std::optional<std::size_t> destructiveButtonIndex() const { return destructiveIndex_; }

    void showInView(UIView* view);
    bool isVisible() const { return superview() != nullptr; }
    void dismissWithClickedButtonIndex(std::size_t index, bool animated);
    // A tap on a button: the delegate hears the click, then the sheet goes.
    bool tapButtonAtIndex(std::size_t index);

private:
    std::optional<std::string> title_;
    UIActionSheetDelegate* delegate_;
    std::vector<std::string> buttons_;
    std::optional<std::size_t> cancelIndex_;
    std::optional<std::size_t> destructiveIndex_;
};

}  // namespace quelto
