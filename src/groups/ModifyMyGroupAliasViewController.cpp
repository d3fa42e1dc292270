/*
 * Edits the viewer's alias in a group and closes only after a successful save. saveAction sends
 * the trimmed text behind a waiting view, and saveAnswered ends the wait and handles both
 * outcomes.
 */
#include "groups/ModifyMyGroupAliasViewController.h"

#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"

namespace quelto {

std::string ModifyMyGroupAliasViewController::initialText() const {
    return groupMember_ ? groupMember_->alias.value_or("") : "";
}

void ModifyMyGroupAliasViewController::saveAction() {
    if (!groupMember_ || !groupInfo_) {
        return;
    }
    showWaittingView();
    // Held weakly, so a pending request does not keep a closed screen alive.
    const auto weak = std::weak_ptr(std::static_pointer_cast<ModifyMyGroupAliasViewController>(shared_from_this()));
    QVContactsManager::sharedInstance().requestUpdateMember(groupMember_, groupInfo_, trimmedText(),
                                                            [weak](bool success) {
                                                                if (const auto self = weak.lock()) {
                                                                    self->saveAnswered(success);
                                                                }
                                                            });
}

void ModifyMyGroupAliasViewController::saveAnswered(bool success) {
    hideWaittingView();
    if (!success) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("GROUP_UPDATE_MY_ALIAS_FAILED"));
        return;
    }
    // Runs before the screen closes and only on success, so the handler never receives false from
    // here.
    if (resultHandle_) {
        resultHandle_(true);
    }
    cancelAction();
}

}  // namespace quelto
