#pragma once
// The app's sectioned action sheet (a published component): sections of buttons shown over a
// view, which it dims, stacked as rounded groups at its bottom. A tap on any button calls the
// pressed handler with the section and the button's index; the handler usually dismisses the
// sheet. The theme colours the sheet when shown.

#include <functional>
#include <memory>
#include <vector>

#include "ui/ActionSheetSection.h"
#include "ui/ActionSheetTheme.h"
#include "ui/NSIndexPath.h"
#include "ui/UIView.h"

namespace quelto {

class ActionSheet : public UIView {
public:
    using ButtonPressed = std::function<void(ActionSheet*, NSIndexPath)>;

    explicit ActionSheet(std::vector<std::shared_ptr<ActionSheetSection>> sections);

    const std::vector<std::shared_ptr<ActionSheetSection>>& sections() const { return sections_; }
    const ActionSheetTheme& theme() const { return theme_; }
    void setTheme(const ActionSheetTheme& theme) { theme_ = theme; }
    void setButtonPressedBlock(ButtonPressed block) { pressed_ = std::move(block); }

    void showInView(UIView* view, bool animated);
    void layoutSubviews() override;
    void dismissAnimated(bool animated);
    bool isVisible() const { return superview() != nullptr; }

    // A tap on a button, by section and index, through the button itself.
    bool tapButtonAtIndexPath(NSIndexPath indexPath);

private:
    void applyTheme();
    void pressed(NSIndexPath indexPath);

    std::vector<std::shared_ptr<ActionSheetSection>> sections_;
    ActionSheetTheme theme_;
    ButtonPressed pressed_;
};

}  // namespace quelto
