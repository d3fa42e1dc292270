#include "feed/QVCellCard.h"

#include "publishing/QVPublishAtom.h"
#include "ui/UITableView.h"

namespace quelto {

QVCellCard::QVCellCard(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {}

void QVCellCard::callWith(const PostHandle& handle,
                          const std::shared_ptr<QVPublishAtom>& argument) const {
    if (handle && atom_) {
        handle(argument);
    }
}

void QVCellCard::callWithPost(const PostHandle& handle) const {
    callWith(handle, atom_);
}

void QVCellCard::userAvatarAction() {
    callWithPost(avatarAction);
}
void QVCellCard::retryPublishAction() {
    callWithPost(retrySendHandle);
}
void QVCellCard::deletePublishAction() {
    callWithPost(deleteHandle);
}
void QVCellCard::applyActivityAction() {
    callWithPost(applyActivityHandle);
}
void QVCellCard::shareAction() {
    callWithPost(shareHandle);
}
void QVCellCard::topAction() {
    callWithPost(stickHandle);
}
void QVCellCard::showFriendsJoinedDetailAction() {
    callWithPost(showFriendsJoinedHandle);
}
void QVCellCard::showJoinedMembersDetailAction() {
    callWithPost(showJoinedMembersHandle);
}
void QVCellCard::shoWDetailAction() {
    callWithPost(showHandle);
}
void QVCellCard::enrollStateChangeAction() {
    callWithPost(enrollStateChangeHandle);
}

void QVCellCard::inviteFriensAction(const std::shared_ptr<QVPublishAtom>& activity) {
    callWith(inviteFriendsHandle, activity);
}

void QVCellCard::applyActivityAction(const std::shared_ptr<QVPublishAtom>& activity) {
    callWith(applyActivityHandle, activity);
}

void QVCellCard::locationAction(const std::shared_ptr<QVPublishAtom>& activity) {
    callWith(locationHandle, activity);
}

void QVCellCard::showActivityDetailAction() {
    if (atom_ && atom_->parent) {
        callWith(showActivityDetailHandle, atom_->parent);
    }
}

void QVCellCard::updateVote() {
    if (voteHandle && atom_) {
        voteHandle(atom_, true);
    }
}

UITableView* QVCellCard::relatedTable() const {
    UIView* view = superview();
    for (int level = 0; view != nullptr && level < 2; ++level, view = view->superview()) {
        if (auto* table = dynamic_cast<UITableView*>(view)) {
            return table;
        }
    }
    return nullptr;
}

}  // namespace quelto
