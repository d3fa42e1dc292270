/*
 * Shows sections of buttons over a view and passes each button's tap to one handler as a section
 * and row index. The constructor ties every button to its index pair; showInView colours the
 * sheet, sizes it to the view and adds it, and layoutSubviews stacks the sections. Being visible
 * means having a superview, so removing the sheet is all that dismissing does.
 */
#include "ui/ActionSheet.h"

namespace quelto {

ActionSheet::ActionSheet(std::vector<std::shared_ptr<ActionSheetSection>> sections) : sections_(std::move(sections)) {
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        addSubview(sections_[s]);
        const auto& buttons = sections_[s]->buttons();
        for (std::size_t b = 0; b < buttons.size(); ++b) {
            // The indexes are captured by value, since the loop variables are gone by the time a
            // tap arrives.
            buttons[b]->addTarget(this, [this, s, b](UIControl*) { pressed(NSIndexPath{s, b}); },
                                  UIControlEventTouchUpInside);
        }
    }
}

void ActionSheet::showInView(UIView* view, bool /*animated*/) {
    if (!view) {
        return;
    }
    // The theme is read only here, so it must be set before the sheet is shown.
    applyTheme();
    setFrame(view->bounds());
    view->addSubview(shared_from_this());
}

void ActionSheet::dismissAnimated(bool /*animated*/) { removeFromSuperview(); }

void ActionSheet::layoutSubviews() {
    constexpr double kMargin = 8;
    const CGSize size = bounds().size;
    const double width = size.width - 2 * kMargin;
    double bottom = size.height - kMargin;
    // Stacked from the last section upwards. In a view 600 high, a last section of height 100
    // spans 492 to 592, and the one above it ends at 484.
    for (auto section = sections_.rbegin(); section != sections_.rend(); ++section) {
        const double height = (*section)->heightForWidth(width);
        (*section)->setFrame(CGRectMake(kMargin, bottom - height, width, height));
        bottom -= height + kMargin;
    }
}

void ActionSheet::applyTheme() {
    setBackgroundColor(UIColor::colorWithWhite(0, 0.4));
    for (const auto& section : sections_) {
        section->setBackgroundColor(theme_.backgroundColor);
        section->setSeparatorColor(theme_.separatorColor);
        const auto& buttons = section->buttons();
        for (std::size_t b = 0; b < buttons.size(); ++b) {
            const bool destructive = section->buttonStyle(b) == ActionSheetButtonStyle::Destructive;
            // A title colour that is already set wins over the theme.
            if (!buttons[b]->titleColorForState(UIControlStateNormal)) {
                buttons[b]->setTitleColor(destructive ? theme_.destructiveButtonColor : theme_.normalButtonColor,
                                          UIControlStateNormal);
            }
        }
    }
}

bool ActionSheet::tapButtonAtIndexPath(NSIndexPath indexPath) {
    // The section is checked before the row, because the row check indexes sections_.
    if (!isVisible() || indexPath.section >= sections_.size() ||
        indexPath.row >= sections_[indexPath.section]->buttons().size()) {
        return false;
    }
    return sections_[indexPath.section]->buttons()[indexPath.row]->tap();
}

void ActionSheet::pressed(NSIndexPath indexPath) {
    if (pressed_) {
        // Called through a copy, so the handler may replace the pressed block without destroying
        // the function that is running.
        const ButtonPressed handler = pressed_;
        handler(this, indexPath);
    }
}

}  // namespace quelto
