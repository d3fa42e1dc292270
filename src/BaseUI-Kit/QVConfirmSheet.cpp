#include "BaseUI-Kit/QVConfirmSheet.h"

#include <string>
#include <vector>

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/ActionSheet.h"
#include "ui/UIButton.h"

namespace quelto {

std::shared_ptr<ActionSheet> QVConfirmSheet::show(const char* titleKey, UIView* view, std::function<void()> confirmed) {
    auto section = std::make_shared<ActionSheetSection>(
        NSLocalizedString(titleKey), std::string(),
        std::vector<std::string>{NSLocalizedString("GLOBAL_OK"), NSLocalizedString("GLOBAL_CANCEL")});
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
    sheet->setAccessibilityLabel(NSLocalizedString(titleKey));
    sheet->setButtonPressedBlock([confirmed = std::move(confirmed)](ActionSheet* shown, NSIndexPath indexPath) {
        shown->dismissAnimated(true);
        if (indexPath.row == 0 && confirmed) {
            confirmed();
        }
    });
    sheet->showInView(view, true);
    return sheet;
}

}  // namespace quelto
