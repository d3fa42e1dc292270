/*
 * Assembles the bar from the screen's own builders and connects the caller's three actions. The
 * back and save actions must be callable, since they run without a check; the title action may be
 * empty.
 */
#include "BaseUI-Kit/QVSaveBar.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVViewController.h"
#include "core/QVUtils.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"

namespace quelto {

std::shared_ptr<UIButton> QVSaveBar::insert(QVViewController& screen, const std::string& title,
                                              const std::string& saveTitle, Actions actions) {
    UINavigationBar* bar = screen.insertTitleBar(title);
    if (auto* titleLabel = bar->findViewOfType<UILabel>()) {
        // A label ignores touches by default, so the tap would not arrive without this.
        titleLabel->setUserInteractionEnabled(true);
        QVUtils::addTapGestureTarget(
            &screen,
            [tap = std::move(actions.titleTap)](UIGestureRecognizer*) {
                if (tap) {
                    tap();
                }
            },
            titleLabel);
    }
    QVBtn* back = screen.insertBackButton(bar);
    // insertBackButton has already tied the button to cancelAction; left in place, it would run on
    // a tap beside the caller's own action.
    back->removeTarget(&screen, UIControlEventTouchUpInside);
    back->addTarget(&screen, [action = std::move(actions.back)](UIControl*) { action(); }, UIControlEventTouchUpInside);
    return screen.insertBarTextButton(bar, saveTitle, std::move(actions.save));
}

}  // namespace quelto
