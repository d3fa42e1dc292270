/*
 * Turns taps on text links into broadcasts through the default notification center, so a label
 * needs no reference to the screen that acts on them, and fills the shared edit menu for a long
 * press. An address has to pass a check before it is posted, while a phone number goes out just as
 * it was given.
 */
#include "BaseUI-Kit/QVLinkActions.h"

#include <any>

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "ui/UIMenuController.h"
#include "ui/UIView.h"

namespace quelto {

void QVLinkActions::openLink(const std::string& url) {
    // Text comes from other people: only web addresses open, never another app's scheme.
    if (!QVUtils::isWebAddress(url)) {
        debugLog("Link not opened: not an http or https address");
        return;
    }
    NotificationCenter::defaultCenter().post(Notification{kBrowserURLMessage, std::any(url), nullptr, {}});
}

void QVLinkActions::callNumber(const std::string& number) {
    NotificationCenter::defaultCenter().post(Notification{kMakeCallMessage, std::any(number), nullptr, {}});
}

void QVLinkActions::showCopyMenu(UIView& label, std::function<void()> copy) {
    UIMenuController& menu = UIMenuController::sharedMenuController();
    menu.setMenuItems({UIMenuItem{NSLocalizedString("CHAT_POP_MENU_COPY"), std::move(copy)}});
    const CGSize size = label.frame().size;
    // The rectangle is in the label's own coordinates, hence the origin 0, 0 instead of the
    // frame's.
    menu.setTargetRect(CGRectMake(0, 0, size.width, size.height), &label);
    menu.setMenuVisible(true, true);
}

}  // namespace quelto
