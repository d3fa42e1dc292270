/*
 * Binds a reusable table cell to one post at a time and passes its taps on to the blocks its owner
 * sets. Handing in a post moves the observers to it, then refreshes the cards and the retry view.
 * Changes of the send state and, for a vote, of the votes come back as main queue reactions. These
 * share a counter that is raised whenever observation stops, which sets reactions made for an
 * earlier post apart from the current ones.
 */
#include "feed/QVCellCard.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "feed/MainQueueReaction.h"
#include "feed/QVActivityCard.h"
#include "feed/QVActivityShowTitleCard.h"
#include "feed/QVImageCard.h"
#include "feed/QVTextCard.h"
#include "feed/QVUserCard.h"
#include "feed/QVVoteCard.h"
#include "foundation/KVOController.h"
#include "media/QVAudioCard.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UITableView.h"

namespace quelto {

QVCellCard::QVCellCard(UITableViewCellStyle style, std::string reuseIdentifier)
    : UITableViewCell(style, std::move(reuseIdentifier)) {
    setupUI();
}

// The observer blocks capture the bare cell pointer, so observation has to end before the members
// go.
QVCellCard::~QVCellCard() {
    cleanKVO();
}

void QVCellCard::setupUI() {
    setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    cellContainView_ = std::make_shared<QVBaseView>();
    cellContainView_->setBackgroundColor(UIColor::whiteColor());
    cellContainView_->layer().cornerRadius = 5;
    cellContainView_->layer().borderWidth = 1;
    cellContainView_->layer().borderColor = UIColor::fromRGB(204, 204, 204);
    // Clipping keeps the cards inside from drawing over the rounded corners.
    cellContainView_->setClipsToBounds(true);
    contentView()->addSubview(cellContainView_);
}

// Works only once a shared_ptr owns the cell, so not from the constructor or setupUI.
std::shared_ptr<QVCellCard> QVCellCard::selfCell() {
    return std::static_pointer_cast<QVCellCard>(shared_from_this());
}

// The post and its kind are set first because updateKVO reads both. A null post gives kind 0 and
// leaves the cell observing nothing.
void QVCellCard::setPublicAtomID(const std::shared_ptr<QVPublishAtom>& post) {
    atom_ = post;
    atomKinds_ = post ? post->getAtomType() : 0;
    updateKVO();
    updateUI();
    updateRetryView();
}

AtomHeightParam QVCellCard::heightParam() const {
    return AtomHeightParam{static_cast<float>(tableViewWidth_), limitLine_, hideNotice_,
                           showFriendJoin_};
}

// Static, so a width can be had without a cell; the member form goes through it and the two cannot
// drift apart.
float QVCellCard::cardWidth(float tableWidth) {
    return tableWidth - static_cast<float>(2 * kMargin);
}

double QVCellCard::cardWidth() const {
    return cardWidth(static_cast<float>(tableViewWidth_));
}

// Observation.

namespace {

// The places of the cell's kept observers, pointed at each post it shows.
enum CellCardObservation : std::size_t { kCellStatePlace, kCellVotedPlace };

}  // namespace

void QVCellCard::updateKVO() {
    cleanKVO();
    if (!atom_) {
        return;
    }
    // Made for the first post and kept, since cleanKVO only empties it.
    if (!fbKVOController_) {
        fbKVOController_ = std::make_unique<KVOController>();
    }
    // The send state, told with the post's other state: its cards follow the same signal.
    fbKVOController_->follow(kCellStatePlace, atom_->stateChanged, [this] {
        return keptMainQueueReaction(*this, observation_, &QVCellCard::updateRetryView);
    });
    if (atomKinds_ == QVPublishAtom::kAtomVote) {
        fbKVOController_->follow(kCellVotedPlace, atom_->voted, [this] {
            // The signal passes a value the handler has no use for, so this wrapper drops it.
            return [react = keptMainQueueReaction(*this, observation_, &QVCellCard::voteKVOHandle)](
                       const auto&) { react(); };
        });
    }
}

// Runs before each new post is observed as well as at the end of the cell. Any of the cards may be
// null, so each is checked before its own observers are cleaned.
void QVCellCard::cleanKVO() {
    ++*observation_;
    if (fbKVOController_) {
        fbKVOController_->unobserveAll();
    }
    const auto clean = [](const auto& card) {
        if (card) {
            card->cleanKVO();
        }
    };
    clean(activityCard_);
    clean(voteCard_);
    clean(textCard_);
    clean(userCard_);
    clean(audioCard_);
    clean(imageCard_);
    clean(showTitleCard_);
}

// The new height is stored in the post before voteHandle runs, so an owner that lays the row out
// again from there reads the current value.
void QVCellCard::voteKVOHandle() {
    if (!atom_) {
        return;
    }
    atom_->cellHeight = static_cast<float>(computePublicAtomHeight(*atom_, heightParam()));
    updateVote();
}

// Actions.

void QVCellCard::callWith(const PostHandle& handle,
                          const std::shared_ptr<QVPublishAtom>& argument) const {
    // Without a block or a shown post the tap does nothing; the argument itself is not checked.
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
    // Hands over the parent instead of the shown post, and does nothing for a post without one.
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
    // Checks the superview and the one above it, so a table is found directly or behind one
    // wrapping view, but no further out. A cell outside a table gets null.
    for (int level = 0; view != nullptr && level < 2; ++level, view = view->superview()) {
        if (auto* table = dynamic_cast<UITableView*>(view)) {
            return table;
        }
    }
    return nullptr;
}

}  // namespace quelto
