/*
 * Shows posts of differing kinds and heights as cards, and carries out what is tapped on them.
 * Cells come from FeedCellFactory and get their handles once, each leading back to this controller
 * through a weak pointer. Heights are computed from the post and stored in it, where the table's
 * estimates find them again. Navigation is left to QVPostNavigation, while retrying and dropping a
 * failed post go through QVPublishManager.
 */
#include "discover/FindPostCellListViewController.h"

#include "feed/FeedCellFactory.h"
#include "feed/QVPostNavigation.h"
#include "feed/QVUserCard.h"
#include "feed/SharePublishView.h"
#include "foundation/Log.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"

namespace quelto {

std::shared_ptr<UITableViewCell> FindPostCellListViewController::tableViewCellForRowAtIndexPath(
    UITableView* table, NSIndexPath indexPath) {
    const std::shared_ptr<QVPublishAtom> atom = atomArray->objectAtIndex(indexPath.row);
    if (!atom) {
        return nullptr;
    }
    // The identifier is derived from the post, so a reused cell was made for the same sort of
    // card.
    auto cell = std::dynamic_pointer_cast<QVCellCard>(table->dequeueReusableCellWithIdentifier(
        std::string(FeedCellFactory::reuseIdentifier(*atom))));
    if (!cell) {
        cell = FeedCellFactory::make(*atom);
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
        cell->setTableViewWidth(table->frame().size.width);
        cell->setLimitLine(true);
        cell->setHideNotice(hidesNotices());
        // The same for every row, so a reused cell keeps them.
        setRowActions(*cell);
    }
    // Marks the post as drawn; showDetailAction reloads no row for a post without an index path.
    atom->indexPath = indexPath;
    cell->setPublicAtomID(atom);
    prefetchRowsAround(indexPath.row);
    return cell;
}

// The nearest rows get their parts, the next ones just their record: drawing row 5 prefetches the
// parts of 6 and 4 and the record of 7 and 3.
void FindPostCellListViewController::prefetchRowsAround(std::size_t row) const {
    const auto parts = [](const std::shared_ptr<QVPublishAtom>& post) { post->prefetchParts(); };
    const auto record = [](const std::shared_ptr<QVPublishAtom>& post) { post->prefetchRecord(); };
    atomArray->visitObjectAtIndex(row + 1, parts);
    atomArray->visitObjectAtIndex(row + 2, record);
    // `row` is unsigned, so at row 0 the subtraction would wrap round to a huge index.
    if (row >= 1) {
        atomArray->visitObjectAtIndex(row - 1, parts);
    }
    if (row >= 2) {
        atomArray->visitObjectAtIndex(row - 2, record);
    }
}

std::optional<double> FindPostCellListViewController::tableViewHeightForRowAtIndexPath(
    UITableView* table, NSIndexPath indexPath) {
    const std::shared_ptr<QVPublishAtom> atom = atomArray->objectAtIndex(indexPath.row);
    if (!atom) {
        return 0;
    }
    const AtomHeightParam param = rowHeightParam(table->frame().size.width);
    // An opened post is measured in full, others in their shortened form; an unset `showAll`
    // counts as shortened.
    const double height = atom->showAll.value_or(false)
                              ? QVCellCard::computeDetailAtomHeight(*atom, param)
                              : QVCellCard::computePublicAtomHeight(*atom, param);
    // Kept for tableViewEstimatedHeightForRowAtIndexPath.
    atom->cellHeight = static_cast<float>(height);
    return height;
}

// Shared by the row height and rowMeasure, so both measure with the same settings; change them
// here and not in one of the two.
AtomHeightParam FindPostCellListViewController::rowHeightParam(double width) const {
    return AtomHeightParam{static_cast<float>(width), true, hidesNotices(), false};
}

std::function<void(QVPublishAtom&)> FindPostCellListViewController::rowMeasure() const {
    if (!getTableView()) {
        return {};
    }
    // The width is read now and copied into the function, which therefore touches neither the
    // table nor this controller when it runs later.
    return [param = rowHeightParam(getTableView()->frame().size.width)](QVPublishAtom& atom) {
        atom.cellHeight = QVCellCard::computePublicAtomHeight(atom, param);
    };
}

void FindPostCellListViewController::didBuildTable() {
    FindBaseListViewController::didBuildTable();
    // A post never measured: a row of its author alone.
    tableView->estimatedRowHeight = QVUserCard::getCardHeight() + 2 * QVCellCard::kMargin;
}

std::optional<double> FindPostCellListViewController::tableViewEstimatedHeightForRowAtIndexPath(
    UITableView* /*tableView*/, NSIndexPath indexPath) {
    // Stays empty when there is no post at the row.
    std::optional<double> height;
    atomArray->visitObjectAtIndex(indexPath.row, [&](const std::shared_ptr<QVPublishAtom>& atom) {
        if (atom) {
            height = atom->cellHeight;
        }
    });
    return height;
}

// Wraps a method as a cell handle. The weak pointer avoids a cycle, as the controller owns the
// table, the table its cells and the cells these handles. After the controller has gone a handle
// does nothing.
QVCellCard::PostHandle FindPostCellListViewController::listAction(
    void (FindPostCellListViewController::*action)(const std::shared_ptr<QVPublishAtom>&)) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    return [weak, action](const std::shared_ptr<QVPublishAtom>& atom) {
        if (auto self = std::static_pointer_cast<FindPostCellListViewController>(weak.lock())) {
            ((*self).*action)(atom);
        }
    };
}

void FindPostCellListViewController::setRowActions(QVCellCard& cell) {
    cell.avatarAction = listAction(&FindPostCellListViewController::avatarActionFromPublish);
    cell.retrySendHandle = listAction(&FindPostCellListViewController::retrySendPublishFailedAtom);
    cell.deleteHandle = listAction(&FindPostCellListViewController::deletePublishFailedAtom);
    cell.inviteFriendsHandle = listAction(&FindPostCellListViewController::inviteFriendsToActivity);
    // The vote handle passes an extra bool that the redraw does not need, so it is dropped here.
    cell.voteHandle = [redraw = listAction(&FindPostCellListViewController::redrawAfterVote)](
                          const std::shared_ptr<QVPublishAtom>& atom, bool) { redraw(atom); };
    cell.shareHandle = listAction(&FindPostCellListViewController::shareAction);
    cell.showHandle = listAction(&FindPostCellListViewController::showDetailAction);
    cell.showActivityDetailHandle =
        listAction(&FindPostCellListViewController::showActivityDetailAction);
    cell.locationHandle = listAction(&FindPostCellListViewController::locationAction);
}

// The actions.

UIViewController* FindPostCellListViewController::findPushHomeTarget(
    const std::shared_ptr<QVPublishAtom>& atom) {
    // Gives null for a post without an author, as there is no id to look for.
    return atom && atom->author
               ? QVPostNavigation::findUserHomePage(getNavigationController(), atom->author->id)
               : nullptr;
}

UIViewController* FindPostCellListViewController::findActivityDetailTarget(
    const std::shared_ptr<QVPublishAtom>& activity) {
    return activity ? QVPostNavigation::findActivityPage(getNavigationController(), activity->id)
                    : nullptr;
}

void FindPostCellListViewController::avatarActionFromPublish(
    const std::shared_ptr<QVPublishAtom>& atom) {
    if (atom) {
        QVPostNavigation::openUserHomePage(getNavigationController(), atom->author);
    }
}

void FindPostCellListViewController::showActivityDetailAction(
    const std::shared_ptr<QVPublishAtom>& activity) {
    QVPostNavigation::openActivityPage(getNavigationController(), activity);
}

void FindPostCellListViewController::shareAction(const std::shared_ptr<QVPublishAtom>& atom) {
    // Choosing a chat in the sheet comes back to chooseShareToAction with the post.
    SharePublishView::sharePost(atom, std::static_pointer_cast<QVViewController>(shared_from_this()),
                                listAction(&FindPostCellListViewController::chooseShareToAction));
}

void FindPostCellListViewController::chooseShareToAction(
    const std::shared_ptr<QVPublishAtom>& atom) {
    QVPostNavigation::pushShareToChat(getNavigationController(), atom);
}

void FindPostCellListViewController::showDetailAction(const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return;
    }
    // Unset counts as closed, so taps go from unset to true to false. The flag is turned before
    // the reload because the row's height is chosen by it.
    atom->showAll = !atom->showAll.value_or(false);
    if (!atom->indexPath || !tableView) {
        return;
    }
    // The post's row as it is now: rows above it may have come or gone since it was drawn.
    const std::size_t row = atomArray->indexOfObject(atom);
    // The post may have left the list, and the table may not have counted a newly added row yet;
    // reloading a row it does not know would be out of range.
    if (row != QMSafeMutableArray<QVPublishAtom>::NSNotFound &&
        row < tableView->numberOfRowsInSection(0)) {
        tableView->reloadRowsAtIndexPaths({NSIndexPath::indexPathForRow(row, 0)},
                                          UITableViewRowAnimation::Fade);
    }
}

void FindPostCellListViewController::locationAction(
    const std::shared_ptr<QVPublishAtom>& activity) {
    QVPostNavigation::pushActivityMap(getNavigationController(), activity);
}

void FindPostCellListViewController::inviteFriendsToActivity(
    const std::shared_ptr<QVPublishAtom>& activity) {
    QVPostNavigation::pushInviteFriends(getNavigationController(), activity);
}

void FindPostCellListViewController::retrySendPublishFailedAtom(
    const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return;
    }
    // Set before the post is handed over, so that it cannot overwrite a state set while
    // publishing.
    atom->publishState.set(1);
    QVPublishManager::sharedInstance().realPublish(atom);
}

void FindPostCellListViewController::deletePublishFailedAtom(
    const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return;
    }
    // The post leaves the publish manager first and then the list.
    QVPublishManager::sharedInstance().cleanPublish(atom);
    deleteAtom(atom);
    // The banners too: one left for the dropped post would offer to send it again.
    reloadTableView();
}

void FindPostCellListViewController::redrawAfterVote(
    const std::shared_ptr<QVPublishAtom>& /*atom*/) {
    // Redraws the whole table; the voted post is not looked up.
    reloadTableView();
}

}  // namespace quelto
