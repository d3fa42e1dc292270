/*
 * Loads the followers page by page and merges each page into the one list the table draws from.
 * Opening the screen triggers a pull, which asks for the first page; scrolling on asks for the
 * page the stored cursor points to. Both go through sendPage, whose completion stops the spinner,
 * stores the new cursor and hands the people to addFans. addFans matches by id, so a page that
 * overlaps the list makes no second row for a person.
 */
#include "people/FansViewController.h"

#include "BaseUI-Kit/QVEmptyListTitle.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "people/FansCell.h"
#include "services/URLQuery.h"

namespace quelto {

void FansViewController::viewDidLoad() {
    QVBaseTableViewController::viewDidLoad();
    setupNav(NSLocalizedString("FRIEND_OFFICIAL_FANS_TITLE"));
    setupUI();
    // Comes last, because the refresh needs the list that setupUI builds.
    pullToRefreshView()->triggerRefresh();
}

void FansViewController::setupUI() {
    QVBaseTableViewController::setupUI();
    tableView->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    tableView->rowHeight = FansCell::kHeight;
}

// --- The pages ---

void FansViewController::sendGetFirstPageDataCommand() {
    if (!QVUtils::checkNetWorkEnable(true)) {
        // The pull has already started its spinner, so giving up here must stop it.
        stopPullRefresh();
        return;
    }
    sendPage(NetWorkCore::urlWithPath("/account/user/follower/?" + URLQuery{{"page_size", kPageSize}}.text()), true);
}

void FansViewController::sendGetNextPageDataCommand() {
    // The cursor is tested first, so at the end of the list the network is not checked at all.
    const std::optional<std::string> next = nextPageURL();
    if (!next || !QVUtils::checkNetWorkEnable(true)) {
        stopLoadMoreRefresh();
        return;
    }
    sendPage(*next, false);
}

// A failed page keeps the list, the cursor and load-more as they were.
void FansViewController::sendPage(const std::string& url, bool first) {
    // The request may outlive the screen; a weak pointer lets the screen go, and the late answer
    // is then dropped.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    RestCall<QVOfficialAccountsResponse>{
        .request = {.url = url, .networkCheck = NetworkCheck::None},
        .completion =
            [weak, first](const RestCall<QVOfficialAccountsResponse>::Result& result) {
                const auto self = std::static_pointer_cast<FansViewController>(weak.lock());
                if (!self) {
                    return;
                }
                first ? self->stopPullRefresh() : self->stopLoadMoreRefresh();
                if (!result.success || !result.response) {
                    return;
                }
                // Stored before nextPageURL() is asked, so load-more is switched by this page. A
                // pull also puts the cursor back to the first page's, and later pages may then
                // bring people already listed, which addFans merges.
                self->curPage = result.response->page;
                self->enableLoadMoreRefresh(self->nextPageURL().has_value());
                self->addFans(result.response->data, first);
            },
    }
        .send();
}

void FansViewController::addFans(const std::vector<std::shared_ptr<QVUser>>& fans, bool firstPage) {
    // Example: the list holds ids 3, 4 and the page brings 1, 3, 2, 1. Follower 3 is updated in
    // place, the second 1 is skipped, and the newcomers are 1, 2. A first page gives 1, 2, 3, 4; a
    // next page gives 3, 4, 1, 2.
    std::vector<std::shared_ptr<QVUser>> newcomers;
    for (const auto& fan : fans) {
        if (!fan) {
            continue;
        }
        const auto listed = atomArray->allObjects();
        const auto same =
            std::find_if(listed.begin(), listed.end(), [&](const auto& entry) { return entry->id == fan->id; });
        if (same != listed.end()) {
            (*same)->copyUser(*fan);
        } else if (std::none_of(newcomers.begin(), newcomers.end(),
                                [&](const auto& entry) { return entry->id == fan->id; })) {
            newcomers.push_back(fan);
        }
    }
    if (firstPage) {
        // Walked backwards because each insert at 0 pushes the earlier ones down; forwards would
        // reverse the page's order.
        for (auto fan = newcomers.rbegin(); fan != newcomers.rend(); ++fan) {
            atomArray->insertObject(*fan, 0);
        }
    } else {
        for (const auto& fan : newcomers) {
            auto copy = std::make_shared<QVUser>();
            copy->copyUser(*fan);
            atomArray->addObject(copy);
        }
    }
    reloadTableView();
}

// --- The rows ---

std::shared_ptr<UITableViewCell> FansViewController::tableViewCellForRowAtIndexPath(UITableView* table,
                                                                                    NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<FansCell>(table->dequeueReusableCellWithIdentifier(FansCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<FansCell>();
        // Needed before setUser below, which lays the row out from this width.
        cell->setTableViewWidth(table->frame().size.width);
    }
    cell->setTag(static_cast<int>(indexPath.row));
    cell->setUser(atomArray->objectAtIndex(indexPath.row));
    return cell;
}

void FansViewController::tableViewDidSelectRowAtIndexPath(UITableView* table, NSIndexPath indexPath) {
    table->deselectRowAtIndexPath(indexPath, true);
    if (const std::shared_ptr<QVUser> fan = atomArray->objectAtIndex(indexPath.row)) {
        QVPostNavigation::pushUserHomePage(navigationController(), fan);
    }
}

// --- The empty list ---

std::optional<NSAttributedString> FansViewController::titleForEmptyDataSet(UIScrollView*) {
    return QVEmptyListTitle::titleWithKey("FRIEND_OFFICIAL_NO_FANS");
}

std::optional<UIColor> FansViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return UIColor::whiteColor();
}

bool FansViewController::emptyDataSetShouldDisplay(UIScrollView*) { return true; }

}  // namespace quelto
