#include "ui/UIMenuController.h"

#include <algorithm>

#include "foundation/AppContext.h"

namespace quelto {

UIMenuController& UIMenuController::sharedMenuController() { return AppContext::current().shared<UIMenuController>(); }

bool UIMenuController::pressItem(const std::string& title) {
    const auto found = std::find_if(items_.begin(), items_.end(), [&](const UIMenuItem& item) { return item.title == title; });
    if (!visible_ || found == items_.end()) {
        return false;
    }
    visible_ = false;
    const auto action = found->action;
    if (action) {
        action();
    }
    return true;
}

}  // namespace quelto
