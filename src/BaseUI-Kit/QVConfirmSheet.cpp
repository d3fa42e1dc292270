/*
 * Builds a one-section action sheet with a confirm and a cancel button, colours the first, and
 * shows it. The key-based `show` only looks up the texts and hands over to the other one. The
 * button handler closes the sheet and then runs the callback that belongs to the pressed row.
 */
#include "BaseUI-Kit/QVConfirmSheet.h"

#include <string>
#include <vector>

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/ActionSheet.h"
#include "ui/UIButton.h"

namespace quelto {

std::shared_ptr<ActionSheet> QVConfirmSheet::show(const char* titleKey, UIView* view, std::function<void()> confirmed) {
    return show(NSLocalizedString(titleKey), NSLocalizedString("GLOBAL_OK"), NSLocalizedString("GLOBAL_CANCEL"), view,
                std::move(confirmed), {});
}

std::shared_ptr<ActionSheet> QVConfirmSheet::show(const std::string& title, const std::string& confirm,
                                                  const std::string& cancel, UIView* view, std::function<void()> confirmed,
                                                  std::function<void()> cancelled) {
    // The order matters: the colouring below takes the front button as confirm, and the handler
    // takes row 0 as confirm.
    auto section = std::make_shared<ActionSheetSection>(title, std::string(), std::vector<std::string>{confirm, cancel});
    UIButton& ok = *section->buttons().front();
    ok.setBackgroundImage(QVUtils::createImageFromColor(UIColor::fromRGB(kOkRed, kOkGreen, kOkBlue)),
                          UIControlStateNormal);
    ok.setBackgroundImage(
        QVUtils::createImageFromColor(UIColor::fromRGB(kOkPressedRed, kOkPressedGreen, kOkPressedBlue)),
        UIControlStateHighlighted);
    ok.setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    ok.setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    auto sheet = std::make_shared<ActionSheet>(std::vector<std::shared_ptr<ActionSheetSection>>{section});
    sheet->setTheme(QVUtils::getQVActionSheetTheme());
    // A question to answer before anything else, as an alert is.
    sheet->setAccessibilityViewIsModal(true);
    sheet->setAccessibilityLabel(title);
    // The handler gets the sheet as an argument instead of capturing it, so the sheet does not end
    // up owning itself.
    sheet->setButtonPressedBlock([confirmed = std::move(confirmed), cancelled = std::move(cancelled)](
                                     ActionSheet* shown, NSIndexPath indexPath) {
        shown->dismissAnimated(true);
        const std::function<void()>& chosen = indexPath.row == 0 ? confirmed : cancelled;
        // Either callback may be empty, as `cancelled` is from the key-based `show`; calling an
        // empty std::function would throw.
        if (chosen) {
            chosen();
        }
    });
    sheet->showInView(view, true);
    return sheet;
}

}  // namespace quelto
