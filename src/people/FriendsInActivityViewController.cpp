/*
 * Lists the friends who joined one activity and loads them page by page. Refresh and load-more
 * both end in sendPage, whose answer drops records without a user and hands the rest, with the
 * paging data, to the inherited didReceiveFirstPage or didReceiveNextPage. The row methods then
 * read the people from the inherited atomArray. The activity must be set before the view loads,
 * because viewDidLoad starts the first load and puts an empty activity in place of a missing one.
 */
#include "people/FriendsInActivityViewController.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "core/RestCall.h"
#include "foundation/Log.h"
#include "people/ContactsCell.h"
#include "profile/FriendsHomePageViewController.h"
#include "publishing/QVPublishAtom.h"
#include "services/URLQuery.h"

namespace quelto {

namespace {

// Shared by the page and the empty table, so a table without friends blends into the page behind
// it.
constexpr UIColor kFriendsJoinedGrey = UIColor::fromRGB(242, 242, 242);

}  // namespace

// Does nothing without a navigation controller or an activity. The activity is set before the
// push, so that viewDidLoad finds it.
void FriendsInActivityViewController::push(UINavigationController* navigation,
                                           const std::shared_ptr<QVPublishAtom>& activity) {
    if (!navigation || !activity) {
        return;
    }
    auto page = std::make_shared<FriendsInActivityViewController>();
    page->setAtom(activity);
    navigation->pushViewController(std::move(page), true);
}

void FriendsInActivityViewController::viewDidLoad() {
    QVBaseTableViewController::viewDidLoad();
    // sendGetPublishAtomsCommand reads atom_->id unchecked, so atom_ must not be null once the
    // refresh below starts.
    if (!atom_) {
        atom_ = std::make_shared<QVPublishAtom>();
    }
    view()->setBackgroundColor(kFriendsJoinedGrey);
    setupNav(NSLocalizedString("FRIENDS_IN_ACTIVITY_TITLE"));
    setupUI();
    pullToRefreshView()->triggerRefresh();
}

// Lines between the rows from edge to edge, none under the last.
void FriendsInActivityViewController::setupUI() {
    QVBaseTableViewController::setupUI();
    tableView->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    tableView->separatorInset = UIEdgeInsetsMake(0, 0, 0, 0);
    tableView->rowHeight = ContactsCell::kHeight;
}

void FriendsInActivityViewController::reloadTableView() {
    // The colour follows the current row count, so atomArray must already hold the new rows when
    // this runs.
    tableView->setBackgroundColor(atomArray->count() > 0 ? UIColor::whiteColor() : kFriendsJoinedGrey);
    QVBaseTableViewController::reloadTableView();
}

// --- The pages ---

void FriendsInActivityViewController::sendGetPublishAtomsCommand() {
    // A request that is not sent has no completion to end the refresh, so the indicator is stopped
    // here.
    if (!QVUtils::checkNetWorkEnable(true)) {
        stopPullRefresh();
        return;
    }
    // The page size goes into the first request alone; later pages use the address the server
    // gave. The activity's id is part of the path.
    sendPage(NetWorkCore::urlWithPath("/activity/" + std::to_string(atom_->id) + "/friendjoined/?" +
                                      URLQuery{{"page_size", kPageSize}}.text()),
             true);
}

void FriendsInActivityViewController::sendGetNextPagePublishAtomsCommand() {
    const std::optional<std::string> next = nextPageURL();
    // Without a next address there is nothing further to load, and the load-more indicator is
    // stopped just as when the network is off.
    if (!next || !QVUtils::checkNetWorkEnable(true)) {
        stopLoadMoreRefresh();
        return;
    }
    sendPage(*next, false);
}

// `first` picks which indicator to stop and whether the rows are handed on as a first or a further
// page. The call's own network check is off because both callers have already made one.
void FriendsInActivityViewController::sendPage(const std::string& url, bool first) {
    std::weak_ptr<UIViewController> weak = weak_from_this();
    RestCall<QVFriendListResponse>{
        .request = {.url = url, .networkCheck = NetworkCheck::None},
        .completion =
            [weak, first](const RestCall<QVFriendListResponse>::Result& result) {
                // The request does not keep the page alive: if it closed meanwhile, lock gives
                // null and the answer is dropped. The static cast fits because the pointer was
                // taken from an object of this class.
                const auto self = std::static_pointer_cast<FriendsInActivityViewController>(weak.lock());
                if (!self) {
                    return;
                }
                if (!result.success || !result.response) {
                    if (first && result.httpFailure) {
                        debugLog("the friends in an activity failed: HTTP ", result.httpStatus);
                    }
                    // The rows stay as they were; only the indicator belonging to this request is
                    // stopped.
                    first ? self->stopPullRefresh() : self->stopLoadMoreRefresh();
                    return;
                }
                std::vector<std::shared_ptr<QVFriend>> friends;
                for (const auto& record : result.response->data) {
                    // Opening a row needs friend_info, so records without it are left out: a page
                    // of 16 with one such record adds 15 rows. The paging data is passed on
                    // unchanged, whatever was left out.
                    if (record && record->friend_info) {
                        friends.push_back(record);
                    }
                }
                first ? self->didReceiveFirstPage(friends, result.response->page, std::nullopt)
                      : self->didReceiveNextPage(friends, result.response->page);
            },
    }
        .send();
}

// --- The rows ---

std::shared_ptr<UITableViewCell> FriendsInActivityViewController::tableViewCellForRowAtIndexPath(
    UITableView* table, NSIndexPath indexPath) {
    // No reusable cell and one of another type both come out of the cast as null, and a new cell
    // is then made for the table's current width.
    auto cell =
        std::dynamic_pointer_cast<ContactsCell>(table->dequeueReusableCellWithIdentifier(ContactsCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ContactsCell>(table->frame().size.width);
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
    }
    // Needed on every call, since a reused cell still holds the person of its earlier row.
    cell->setFriend(atomArray->objectAtIndex(indexPath.row));
    return cell;
}

void FriendsInActivityViewController::tableViewWillDisplayCellForRowAtIndexPath(UITableView*, UITableViewCell* cell,
                                                                                NSIndexPath) {
    // In UIKit a cell carries a separator inset of its own, so the table's zero inset is repeated
    // on the cell.
    cell->setSeparatorInset(UIEdgeInsetsMake(0, 0, 0, 0));
}

void FriendsInActivityViewController::tableViewDidSelectRowAtIndexPath(UITableView* table, NSIndexPath indexPath) {
    table->deselectRowAtIndexPath(indexPath, true);
    const std::shared_ptr<QVFriend> record = atomArray->objectAtIndex(indexPath.row);
    UINavigationController* navigation = navigationController();
    if (!record || !record->friend_info || !navigation) {
        return;
    }
    auto page = std::make_shared<FriendsHomePageViewController>(record->friend_info);
    // Keep this order: the flag is set before the page is shown, and setupView runs once the page
    // has been pushed.
    page->setCanOperation(true);
    navigation->pushViewController(page, true);
    page->setupView();
}

}  // namespace quelto
