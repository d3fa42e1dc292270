/*
 * Loads an activity's members page by page and shows them as rows. viewDidLoad builds the table
 * and then triggers the same refresh as a pull. The first page's URL is built here from the
 * activity's id, while later pages use the link for the next page. Both go through sendPage, whose
 * completion hands the members to the base class or, on failure, just stops the matching
 * indicator. The row methods then read atomArray by index.
 */
#include "activities/MembersInActivityViewController.h"

#include "activities/ActivityDetailStyle.h"
#include "activities/MembersCell.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "publishing/QVPublishAtom.h"
#include "services/URLQuery.h"

namespace quelto {

void MembersInActivityViewController::push(UINavigationController* navigation,
                                           const std::shared_ptr<QVPublishAtom>& activity) {
    if (!navigation || !activity) {
        return;
    }
    auto page = std::make_shared<MembersInActivityViewController>();
    // Given before the push, since viewDidLoad puts an empty activity in place of a missing one.
    page->setAtom(activity);
    navigation->pushViewController(std::move(page), true);
}

void MembersInActivityViewController::viewDidLoad() {
    QVBaseTableViewController::viewDidLoad();
    // The URL and the rows use atom_ without a null check, so a page opened without an activity
    // gets an empty one.
    if (!atom_) {
        atom_ = std::make_shared<QVPublishAtom>();
    }
    view()->setBackgroundColor(ActivityDetailStyle::kPageGrey);
    setupNav(NSLocalizedString("MEMBERS_IN_ACTIVITY_TITLE"));
    setupUI();
    // Comes last, so that the table is set up before the first answer can fill it.
    pullToRefreshView()->triggerRefresh();
}

// Lines between the rows from edge to edge, none under the last.
void MembersInActivityViewController::setupUI() {
    QVBaseTableViewController::setupUI();
    tableView->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    tableView->separatorInset = UIEdgeInsetsMake(0, 0, 0, 0);
    tableView->rowHeight = kRowHeight;
}

void MembersInActivityViewController::reloadTableView() {
    // Judged anew at each reload, because the rows may have come or gone since the last one.
    tableView->setBackgroundColor(atomArray->count() > 0 ? UIColor::whiteColor() : ActivityDetailStyle::kPageGrey);
    QVBaseTableViewController::reloadTableView();
}

// The pages.

void MembersInActivityViewController::sendGetPublishAtomsCommand() {
    sendPage(NetWorkCore::urlWithPath("/activity/" + std::to_string(atom_->id) + "/member/?" +
                                      URLQuery{{"page_size", kPageSize}}.text()),
             true);
}

void MembersInActivityViewController::sendGetNextPagePublishAtomsCommand() {
    const std::optional<std::string> next = nextPageURL();
    // On the last page no request goes out, so no completion would stop the load-more indicator;
    // it has to be stopped here.
    if (!next) {
        stopLoadMoreRefresh();
        return;
    }
    sendPage(*next, false);
}

// The rows change when the answer reaches the main thread, right before the table reloads; a
// failure leaves them as they were.
void MembersInActivityViewController::sendPage(const std::string& url, bool first) {
    // Held weakly, so a pending request doesn't keep a closed page alive; its answer is then
    // dropped.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    RestCall<QVActivityAccountsResponse>{
        .request = {.url = url},
        .completion =
            [weak, first](const RestCall<QVActivityAccountsResponse>::Result& result) {
                const auto self = std::static_pointer_cast<MembersInActivityViewController>(weak.lock());
                if (!self) {
                    return;
                }
                // A success without a decoded body counts as a failure. Only the indicator
                // belonging to this kind of request is stopped.
                if (!result.success || !result.response) {
                    first ? self->stopPullRefresh() : self->stopLoadMoreRefresh();
                    return;
                }
                // Null entries are left out, so a page of 16 with one null adds 15 rows, and each
                // row has a member.
                std::vector<std::shared_ptr<QVActivityMember>> members;
                for (const auto& member : result.response->data) {
                    if (member) {
                        members.push_back(member);
                    }
                }
                first ? self->didReceiveFirstPage(members, result.response->page, std::nullopt)
                      : self->didReceiveNextPage(members, result.response->page);
            },
    }
        .send();
}

// The rows.

std::shared_ptr<UITableViewCell> MembersInActivityViewController::tableViewCellForRowAtIndexPath(
    UITableView* table, NSIndexPath indexPath) {
    // The cast gives null both when no cell waits for reuse and when it is of another type; a new
    // cell is made in either case.
    auto cell = std::dynamic_pointer_cast<MembersCell>(table->dequeueReusableCellWithIdentifier(MembersCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<MembersCell>();
        // Needed before setMember, which computes the frames from this width.
        cell->setTableViewWidth(table->frame().size.width);
    }
    // Set on every pass, because a reused cell still holds its earlier value, and before
    // setMember, which adds or removes the call button by it.
    cell->setCanCallMember(atom_->isCreateBySelf());
    cell->setMember(atomArray->objectAtIndex(indexPath.row));
    return cell;
}

std::optional<double> MembersInActivityViewController::tableViewHeightForRowAtIndexPath(UITableView* /*tableView*/,
                                                                                        NSIndexPath /*indexPath*/) {
    // Two points more than the cell's content height of 52.
    return kRowHeight;
}

void MembersInActivityViewController::tableViewWillDisplayCellForRowAtIndexPath(UITableView* /*tableView*/,
                                                                                UITableViewCell* cell,
                                                                                NSIndexPath /*indexPath*/) {
    // A cell has its own inset besides the table's, so it is cleared here too for the line to
    // reach both edges.
    cell->setSeparatorInset(UIEdgeInsetsMake(0, 0, 0, 0));
}

void MembersInActivityViewController::tableViewDidSelectRowAtIndexPath(UITableView* table, NSIndexPath indexPath) {
    // Deselected first, so the row isn't still highlighted when the user comes back from the home
    // page.
    table->deselectRowAtIndexPath(indexPath, true);
    if (const std::shared_ptr<QVActivityMember> member = atomArray->objectAtIndex(indexPath.row)) {
        QVPostNavigation::pushUserHomePage(navigationController(), member->member, true);
    }
}

}  // namespace quelto
