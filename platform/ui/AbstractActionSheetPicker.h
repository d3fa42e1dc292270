#pragma once
// The pickers that slide up from the bottom of the screen (a published component): a title, a
// done and a cancel bar button, and the picker itself. Done reports the value chosen, cancel
// reports that nothing was. A picker on show is kept by the platform until one of its buttons
// is pressed; tests find it among visiblePickers() and press its buttons. The platform draws it
// (ScreenChrome) at the bottom of the screen: its bar, then its wheel showing the chosen value
// in the middle of its neighbours, as texts (valueText); a finger turns the wheel to a value
// shown as such a text (chooseValue). Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ui/UIBarButtonItem.h"

namespace quelto {

class UIView;

class AbstractActionSheetPicker : public std::enable_shared_from_this<AbstractActionSheetPicker> {
public:
    AbstractActionSheetPicker(std::optional<std::string> title, UIView* origin);
    virtual ~AbstractActionSheetPicker() = default;
    AbstractActionSheetPicker(const AbstractActionSheetPicker&) = delete;
    AbstractActionSheetPicker& operator=(const AbstractActionSheetPicker&) = delete;

    const std::optional<std::string>& title() const { return title_; }
    // What the picker chooses, for the screen reader, where it shows no title.
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }
    UIView* origin() const { return origin_; }

    const std::shared_ptr<UIBarButtonItem>& doneButton() const { return doneButton_; }
    void setDoneButton(std::shared_ptr<UIBarButtonItem> button) { doneButton_ = std::move(button); }
    const std::shared_ptr<UIBarButtonItem>& cancelButton() const { return cancelButton_; }
    void setCancelButton(std::shared_ptr<UIBarButtonItem> button) { cancelButton_ = std::move(button); }

    static constexpr double kBarHeight = 44;
    static constexpr double kWheelHeight = 216;
    static constexpr double kWheelRowHeight = 36;

    // The text of the value `offset` steps from the chosen one on the wheel (0: the chosen one);
    // empty past the wheel's ends.
    virtual std::string valueText(int offset) const = 0;
    // Turns the wheel to the value that `text` shows, in the form valueText gives; false (and
    // nothing turns) for a text the wheel does not show.
    virtual bool chooseValue(const std::string& text) = 0;

    // Slides the picker up; its bar buttons now report to it.
    void showActionSheetPicker();
    bool isVisible() const;

    // The pickers on show in the current application context, oldest first.
    static std::vector<std::shared_ptr<AbstractActionSheetPicker>> visiblePickers();

protected:
    virtual void notifyTargetDone() = 0;
    virtual void notifyTargetCancel() = 0;

private:
    void buttonPressed(bool done);

    std::optional<std::string> title_;
    std::string accessibilityLabel_;
    UIView* origin_;
    std::shared_ptr<UIBarButtonItem> doneButton_;
    std::shared_ptr<UIBarButtonItem> cancelButton_;
};

}  // namespace quelto
