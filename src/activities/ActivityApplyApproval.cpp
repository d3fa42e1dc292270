#include "activities/ActivityApplyApproval.h"

#include "activities/QVActivityRemindManager.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"

namespace quelto {

void ActivityApplyApproval::approve(List& list, const std::shared_ptr<QVActivityRemind>& held) {
    QVActivityRemindManager& manager = QVActivityRemindManager::sharedInstance();
    if (!held || manager.getActivityApplyStatus(*held) != QVActivityRemind::kStatePending) {
        // The list changed under the row: nothing is approved, and the rows show what holds now.
        debugLog("the application to approve is no longer listed as pending");
        QVUtils::showAlert(std::nullopt, NSLocalizedString("ACTIVITY_APPROVE_FAILED"));
        list.reloadTableView();
        return;
    }
    list.showWaittingView();
    std::weak_ptr<UIViewController> weak = list.weak_from_this();
    manager.requestApproveActivityApply(held, [weak](bool success) {
        const auto self = std::dynamic_pointer_cast<List>(weak.lock());
        if (!self) {
            return;
        }
        self->hideWaittingView();
        if (success) {
            // The row shows the approval at once; the list is then read again.
            self->reloadTableView();
            self->pullToRefreshView()->triggerRefresh();
        } else {
            QVUtils::showAlert(std::nullopt, NSLocalizedString("ACTIVITY_APPROVE_FAILED"));
        }
    });
}

}  // namespace quelto
