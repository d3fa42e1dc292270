#include "groups/ModifyGroupNameViewController.h"

#include "core/QVUtils.h"
#include "groups/QVGroup.h"
#include "ui/UITextField.h"

namespace quelto {

std::string ModifyGroupNameViewController::initialText() const {
    return groupInfo_ ? groupInfo_->group_name.get().value_or("") : "";
}

void ModifyGroupNameViewController::saveAction() {
    const std::string name = trimmedText();
    if (name.empty()) {
        QVUtils::shakeX(aliasTextField());
        return;
    }
    if (groupInfo_ && name == groupInfo_->group_name.get()) {
        return;
    }
    if (!QVUtils::checkNetWorkEnable(true) || !resultHandle_) {
        return;
    }
    // The handler may outlive this screen once it is popped: keep it for the call.
    const ResultHandle handle = resultHandle_;
    cancelAction();
    handle(name);
}

}  // namespace quelto
