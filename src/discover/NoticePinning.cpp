/*
 * Builds action sheets with a separate cancel section and sends pin requests for a post. Titles
 * are looked up from string keys, and a press is reported by the entry's index in the key list, so
 * callers match it to the order they passed. A pin request goes through QVDiscoversManager, and
 * its answer takes the waiting view down before the outcome is handled.
 */
#include "discover/NoticePinning.h"

#include "BaseUI-Kit/QVViewController.h"
#include "core/QVUtils.h"
#include "discover/QVDiscoversManager.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"
#include "ui/ActionSheet.h"

namespace quelto {

std::shared_ptr<ActionSheet> NoticePinning::menuWithCancel(const std::vector<std::string>& entryKeys) {
    std::vector<std::string> titles;
    for (const std::string& key : entryKeys) {
        titles.push_back(NSLocalizedString(key));
    }
    auto entries = std::make_shared<ActionSheetSection>(std::nullopt, std::nullopt, titles);
    auto close = std::make_shared<ActionSheetSection>(
        std::nullopt, std::nullopt, std::vector<std::string>{NSLocalizedString("GLOBAL_CANCEL")},
        ActionSheetButtonStyle::Destructive);
    auto menu = std::make_shared<ActionSheet>(std::vector<std::shared_ptr<ActionSheetSection>>{entries, close});
    menu->setTheme(QVUtils::getQVActionSheetTheme());
    return menu;
}

std::shared_ptr<ActionSheet> NoticePinning::showMenuWithCancel(const std::vector<std::string>& entryKeys, UIView* view,
                                                               std::function<void(std::size_t entry)> chosen) {
    const std::shared_ptr<ActionSheet> menu = menuWithCancel(entryKeys);
    menu->setButtonPressedBlock(
        [count = entryKeys.size(), chosen = std::move(chosen)](ActionSheet* shown, NSIndexPath indexPath) {
            shown->dismissAnimated(true);
            // Cancel is row 0 of section 1, so by its row alone it would pass for the first entry;
            // the section test tells them apart.
            if (indexPath.section == 0 && indexPath.row < count && chosen) {
                chosen(indexPath.row);
            }
        });
    menu->showInView(view, true);
    return menu;
}

// A post whose pinned state is unset counts as not pinned and gets the entry that pins it.
std::shared_ptr<ActionSheet> NoticePinning::pinMenu(const QVPublishAtom& notice) {
    return menuWithCancel(
        {notice.to_top.value_or(false) ? "PUBLIC_ATOM_NOTICE_CANCEL_TOP" : "PUBLIC_ATOM_NOTICE_MAKE_TOP"});
}

void NoticePinning::pin(QVViewController& screen, const std::shared_ptr<QVPublishAtom>& post, bool top,
                        std::function<void()> pinned) {
    if (!post || !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    screen.showWaittingView();
    // The request may outlast the screen; a strong hold would keep a closed screen alive until the
    // answer.
    std::weak_ptr<UIViewController> weak = screen.weak_from_this();
    QVDiscoversManager::sharedInstance().strckPublishAtom(
        post, top, [weak, top, pinned = std::move(pinned)](bool success) {
            const auto shown = std::static_pointer_cast<QVViewController>(weak.lock());
            if (!shown) {
                return;
            }
            shown->hideWaittingView();
            if (success) {
                // The manager has already stored the new state in the post, so this can redraw
                // from it. It is called without a test, so callers must pass a function.
                pinned();
                return;
            }
            QVUtils::showAlert(std::nullopt, NSLocalizedString(top ? "PUBLIC_ATOM_NOTICE_MAKE_TOP_FAIL"
                                                                   : "PUBLIC_ATOM_NOTICE_CANCEL_TOP_FAIL"));
        });
}

}  // namespace quelto
