/*
 * Deletes one post for a screen: the post and the network are checked before the waiting view goes
 * up, so an early return leaves none behind, and the answer's handler holds the screen weakly.
 */
#include "discover/PostDeletion.h"

#include "BaseUI-Kit/QVViewController.h"
#include "core/QVUtils.h"
#include "discover/QVDiscoversManager.h"
#include "foundation/LocalizedStringTable.h"

namespace quelto {

void PostDeletion::deleteShownPost(QVViewController& screen, const std::shared_ptr<QVPublishAtom>& post,
                                   bool activity) {
    if (!post || !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    screen.showWaittingView();
    auto handle = [weak = screen.weak_from_this(), activity](bool success) {
        const auto shown = std::static_pointer_cast<QVViewController>(weak.lock());
        if (!shown) {
            return;
        }
        shown->hideWaittingView();
        // A post the server no longer has (404) also arrives here as success, so the screen leaves
        // then too.
        if (success) {
            shown->cancelAction();
            return;
        }
        QVUtils::showAlert(std::nullopt, NSLocalizedString(activity ? "PUBLIC_ACTIVITY_DETAIL_DELETE_FAILE_HAVE_MEMBERS"
                                                                    : "PUBLIC_DELETE_BLOG_FAILED"));
    };
    QVDiscoversManager& manager = QVDiscoversManager::sharedInstance();
    // Only one branch runs, so the handler is moved once.
    activity ? manager.deleteActivityAtomFromServer(post, std::move(handle))
             : manager.deletePublishAtomFromServer(post, std::move(handle));
}

}  // namespace quelto
