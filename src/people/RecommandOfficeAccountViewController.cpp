/*
 * Loads the recommended accounts page by page, keeps the ticked ones in selectArray_ beside the
 * listed ones in atomArray, and follows the ticked ones as one group. Both page commands go
 * through sendPage, whose answer ends in receivePage or pageFailed. receivePage merges the page
 * first, and for a first page then settles the choice and the done bar, before the table reloads.
 * A tick in a cell comes back through chooseChangeAction, which edits selectArray_ and reloads.
 * followAction sends the follows, and the group's notify block ends in cancelAction, as does the
 * empty list's button.
 */
#include "people/RecommandOfficeAccountViewController.h"

#include <algorithm>

#include "BaseUI-Kit/QVBaseView.h"
#include "core/RestCall.h"
#include "foundation/DispatchGroup.h"
#include "people/QVContactsManager.h"
#include "people/RecommandOfficeAccountCell.h"
#include "services/URLQuery.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr UIColor kBulkOrange = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kBulkOrangePressed = UIColor::fromRGB(239, 102, 72);
constexpr UIColor kBulkGreen = UIColor::fromRGB(46, 183, 144);

// Accounts match by id, not by pointer, so two objects for one account count as the same. A null
// matches nothing, not even another null.
bool sameAccount(const std::shared_ptr<QVUser>& one, const std::shared_ptr<QVUser>& other) {
    return one && other && one->id == other->id;
}

}  // namespace

RecommandOfficeAccountViewController::RecommandOfficeAccountViewController() = default;

RecommandOfficeAccountViewController::~RecommandOfficeAccountViewController() = default;

// shared_from_this needs a shared_ptr that already owns the controller, so this must not be called
// from the constructor.
std::weak_ptr<RecommandOfficeAccountViewController> RecommandOfficeAccountViewController::weakSelf() {
    return std::static_pointer_cast<RecommandOfficeAccountViewController>(shared_from_this());
}

// --- Building ---

void RecommandOfficeAccountViewController::viewDidLoad() {
    QVBaseTableViewController::viewDidLoad();
    // The container's bar: the title, no way back but the edge swipe and the placeholder's button.
    insertTitleBar(NSLocalizedString("RECOMMAND_OFFICE_ACCOUNT_TITLE"));
    setupUI();
}

void RecommandOfficeAccountViewController::viewDidAppear(bool animated) {
    QVBaseTableViewController::viewDidAppear(animated);
    // This runs at each appearance, not just the first, so coming back to the screen asks for a
    // fresh first page; initSelectArray then keeps the ticks that are still listed.
    pullToRefreshView()->triggerRefresh();
}

// --- The pages ---

void RecommandOfficeAccountViewController::sendGetFirstPageDataCommand() {
    // Offline, no answer will ever come to end the pull, so it is ended here. The request itself
    // can then go out with NetworkCheck::None.
    if (!QVUtils::checkNetWorkEnable(true)) {
        stopPullRefresh();
        return;
    }
    sendPage(NetWorkCore::urlWithPath("/account/public/recommend/?" + URLQuery{{"page_size", kPageSize}}.text()),
             true);
}

void RecommandOfficeAccountViewController::sendGetNextPageDataCommand() {
    const std::optional<std::string> next = nextPageURL();
    // The missing next page is tested first, so the end of the list does not run the network
    // check. Either way the load-more state must be ended here.
    if (!next || !QVUtils::checkNetWorkEnable(true)) {
        stopLoadMoreRefresh();
        return;
    }
    sendPage(*next, false);
}

// Both kinds of page share this request; the captured flag tells the completion how to treat the
// answer when it arrives. The weak pointer lets the screen go while a request is under way, and
// its late answer is then dropped.
void RecommandOfficeAccountViewController::sendPage(const std::string& url, bool first) {
    RestCall<QVOfficialAccountsResponse>{
        .request = {.url = url, .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf(), first](const RestCall<QVOfficialAccountsResponse>::Result& result) {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                // A success that brings no response object is handled as a failure.
                if (result.success && result.response) {
                    self->receivePage(result.response, first);
                } else {
                    self->pageFailed(first, result.httpFailure);
                }
            },
    }
        .send();
}

// The lists change here, on the main thread, right before the table reloads.
void RecommandOfficeAccountViewController::receivePage(const std::shared_ptr<QVOfficialAccountsResponse>& answer,
                                                       bool first) {
    // A missing or negative count becomes 0 and a huge one stops at INT32_MAX, so the narrowing
    // cast cannot wrap: 5000000000 gives 2147483647.
    totoalCourseNum = static_cast<std::int32_t>(std::clamp<std::int64_t>(answer->count.value_or(0), 0, INT32_MAX));
    curPage = answer->page;
    needShowEmptyView = totoalCourseNum == 0;
    // The old rows go only once a good answer is here, so a failed refresh leaves them in place.
    // Later pages are merged into what is listed.
    if (first) {
        atomArray->removeAllObjects();
    }
    addAtoms(answer->data);
    // The choice and the done bar both read atomArray, so they come after the merge. Later pages
    // leave the choice alone.
    if (first) {
        initSelectArray();
        adjustUI();
        stopPullRefresh();
    } else {
        stopLoadMoreRefresh();
    }
    enableLoadMoreRefresh(nextPageURL().has_value());
    reloadTableView();
}

// Only a failure without an answer shows the placeholder, and only before any good page.
void RecommandOfficeAccountViewController::pageFailed(bool first, bool transport) {
    first ? stopPullRefresh() : stopLoadMoreRefresh();
    // totoalCourseNum still holds the count of the last good page, so a count above 0 keeps the
    // placeholder away.
    if (transport) {
        needShowEmptyView = totoalCourseNum == 0;
        reloadTableView();
    }
}

void RecommandOfficeAccountViewController::addAtoms(const std::vector<std::shared_ptr<QVUser>>& accounts) {
    for (const auto& account : accounts) {
        if (!account) {
            continue;
        }
        // The list is read again for each account, so repeats inside one page merge too: ids 5, 7,
        // 5 give two rows, with the later object for 5.
        const auto listed = atomArray->allObjects();
        const auto same = std::find_if(listed.begin(), listed.end(),
                                       [&](const auto& entry) { return sameAccount(entry, account); });
        if (same == listed.end()) {
            atomArray->addObject(account);
        } else {
            // A ticked account stays ticked when its object is replaced, because the choice is
            // compared by id.
            atomArray->replaceObjectAtIndex(static_cast<std::size_t>(same - listed.begin()), account);
        }
    }
}

// --- The choice ---

bool RecommandOfficeAccountViewController::checkAtomSelected(const QVUser& account) const {
    // The entries are used without a null test: addAtoms and chooseChangeAction both turn nulls
    // away before anything is stored.
    return std::any_of(selectArray_.begin(), selectArray_.end(),
                       [&](const auto& chosen) { return chosen->id == account.id; });
}

// With 4 and 9 ticked and 1, 2, 4, 6 listed, 9 is dropped, 4 stays, and 1 and 2 fill up the
// choice, which ends as 4, 1, 2. Three or more surviving ticks are left as they are, and a list
// shorter than three ends up ticked whole.
void RecommandOfficeAccountViewController::initSelectArray() {
    auto listed = atomArray->allObjects();
    for (auto chosen = selectArray_.rbegin(); chosen != selectArray_.rend();) {
        const auto same =
            std::find_if(listed.begin(), listed.end(), [&](const auto& entry) { return sameAccount(entry, *chosen); });
        if (same == listed.end()) {
            // A reverse iterator's base lies one past its element, so std::next(chosen).base() is
            // the element itself. erase returns the position after it, and wrapping that gives the
            // entry before the erased one. The walk has thus already moved on, and the continue
            // must skip the ++chosen below.
            chosen = decltype(chosen)(selectArray_.erase(std::next(chosen).base()));
            continue;
        }
        // Both lists refer to one object.
        atomArray->replaceObjectAtIndex(static_cast<std::size_t>(same - listed.begin()), *chosen);
        *same = *chosen;
        ++chosen;
    }
    // Topped up in list order by id, so nobody is chosen twice.
    for (const auto& account : listed) {
        if (selectArray_.size() >= kLeastChoice) {
            break;
        }
        if (!checkAtomSelected(*account)) {
            selectArray_.push_back(account);
        }
    }
}

void RecommandOfficeAccountViewController::chooseChangeAction(const std::shared_ptr<QVUser>& account, bool state) {
    if (!account) {
        return;
    }
    if (state) {
        // Ticking an account that is already chosen adds nothing, so no account is followed twice.
        // New ticks go to the end, which keeps the order followAction sends them in.
        if (!checkAtomSelected(*account)) {
            selectArray_.push_back(account);
        }
    } else {
        // Removal is by id, so it works even when the cell holds another object for the account.
        std::erase_if(selectArray_, [&](const auto& chosen) { return chosen->id == account->id; });
    }
    reloadTableView();
}

void RecommandOfficeAccountViewController::adjustUI() {
    // footerView_ doubles as the mark that the bar is built. Without this test every refresh would
    // take another kFooterHeight off the table.
    if (footerView_ || atomArray->count() == 0) {
        return;
    }
    const CGSize size = view()->frame().size;
    CGRect table = tableView->frame();
    table.size.height -= kFooterHeight;
    tableView->setFrame(table);
    // In a view 600 high the bar starts at 538 and is 62 high; the button inside it is 42 high,
    // with 10 above and below.
    footerView_ = QVUtils::insertView(CGRectMake(0, size.height - kFooterHeight, size.width, kFooterHeight), view());
    footerView_->setBackgroundColor(UIColor::whiteColor());
    doneBtn_ = QVUtils::insertTextBtn(CGRectMake(20, 10, size.width - 40, kFooterHeight - 20),
                                      NSLocalizedString("GLOBAL_DONE"), footerView_.get());
    doneBtn_->setUniqueTextColor(UIColor::whiteColor());
    doneBtn_->setBackgroundImage(QVUtils::createImageFromColor(kBulkOrange), UIControlStateNormal);
    doneBtn_->setBackgroundImage(QVUtils::createImageFromColor(kBulkOrangePressed), UIControlStateHighlighted);
    doneBtn_->layer().cornerRadius = 5;
    // The corner radius alone would not cut the square background images; clipping does.
    doneBtn_->setClipsToBounds(true);
    doneBtn_->addTarget(this, &RecommandOfficeAccountViewController::followAction, UIControlEventTouchUpInside);
}

// --- Following ---

void RecommandOfficeAccountViewController::followAction() {
    // The least number is asked for only when the list can supply it. With two accounts listed,
    // any choice passes, even an empty one.
    if (atomArray->count() >= kLeastChoice && selectArray_.size() < kLeastChoice) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("RECOMMAND_OFFICE_ACCOUNT_ALERT"));
        return;
    }
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingView();
    follow_group_ = std::make_shared<DispatchGroup>();
    follow_queue_ = DispatchQueue::createSerial(kFollowQueueLabel);
    for (const auto& account : selectArray_) {
        // Each enter happens here, before its task is queued and before notify is called, so the
        // group cannot look finished while follows are still waiting to start.
        follow_group_->enter();
        // The task holds the account and the group but not the controller, so the follows go on
        // even if the screen closes.
        follow_queue_->async([account, group = follow_group_] { followOfficeAccount(account, group); });
    }
    // The block runs on the run's queue and hops to the main thread for the views. The weak
    // pointer is locked only there, so the strong reference is also taken and dropped on the main
    // thread.
    follow_group_->notify(follow_queue_, [weak = weakSelf()] {
        DispatchQueue::main().async([weak] {
            if (auto self = weak.lock()) {
                self->hideWaittingView();
                self->cancelAction();
            }
        });
    });
}

// Every answer leaves the group, a failure too; a failure is not reported.
void RecommandOfficeAccountViewController::followOfficeAccount(const std::shared_ptr<QVUser>& account,
                                                               const std::shared_ptr<DispatchGroup>& group) {
    // leave is called from the answer, not after this call returns; otherwise the group would wait
    // only for the sending. Each enter in followAction needs exactly one leave.
    QVContactsManager::sharedInstance().requestFollowOfficialAccountToServer(account,
                                                                              [group](bool) { group->leave(); });
}

void RecommandOfficeAccountViewController::cancelAction() {
    removeAllBroadcastObservers();
    // Dismissal goes through the navigation container when there is one, and through the screen
    // itself otherwise.
    UIViewController* presented = navigationController() ? static_cast<UIViewController*>(navigationController()) : this;
    presented->dismissViewControllerAnimated(true);
}

// --- The table ---

std::shared_ptr<UITableViewCell> RecommandOfficeAccountViewController::tableViewCellForRowAtIndexPath(
    UITableView* table, NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<RecommandOfficeAccountCell>(
        table->dequeueReusableCellWithIdentifier(RecommandOfficeAccountCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<RecommandOfficeAccountCell>();
        cell->setTableViewWidth(table->frame().size.width);
        // The handler is set once per cell and kept through reuse. It holds a plain this, so the
        // controller must outlive any tap on the cell.
        cell->chooseHandle = [this](const std::shared_ptr<QVUser>& account, bool state) {
            chooseChangeAction(account, state);
        };
    }
    const std::shared_ptr<QVUser> account = atomArray->objectAtIndex(indexPath.row);
    // The selected state is set before setUser, which draws the tick from it. It is set for every
    // row because a reused cell still carries the state of its former row.
    cell->setSelected(account && checkAtomSelected(*account), false);
    cell->setUser(account);
    return cell;
}

std::optional<double> RecommandOfficeAccountViewController::tableViewHeightForRowAtIndexPath(UITableView* table,
                                                                                             NSIndexPath indexPath) {
    const std::shared_ptr<QVUser> account = atomArray->objectAtIndex(indexPath.row);
    // The height is measured with the same table width the cell gets, so the texts wrap alike in
    // both.
    return account ? RecommandOfficeAccountCell::getUserCellHeight(*account, table->frame().size.width)
                   : RecommandOfficeAccountCell::kMinHeight;
}

// --- The empty list ---

std::shared_ptr<UIImage> RecommandOfficeAccountViewController::imageForEmptyDataSet(UIScrollView*) {
    return QVUtils::resizeImage(UIImage::imageNamed("gudie_content_empty"), CGSizeMake(200, 150));
}

std::optional<NSAttributedString> RecommandOfficeAccountViewController::titleForEmptyDataSet(UIScrollView*) {
    TextAttributes attributes;
    attributes.font = UIFont::boldSystemFontOfSize(18);
    attributes.foregroundColor = kBulkGreen;
    attributes.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
    return NSAttributedString(NSLocalizedString("RECOMMAND_OFFICE_ACCOUNT_REFRESH_FAIL"), attributes);
}

std::optional<NSAttributedString> RecommandOfficeAccountViewController::buttonTitleForEmptyDataSetForState(
    UIScrollView*, unsigned) {
    TextAttributes attributes;
    attributes.font = UIFont::systemFontOfSize(14);
    attributes.foregroundColor = UIColor::darkGrayColor();
    return NSAttributedString(NSLocalizedString("RECOMMAND_OFFICE_ACCOUNT_IGNORE"), attributes);
}

void RecommandOfficeAccountViewController::emptyDataSetDidTapButton(UIScrollView*) { cancelAction(); }

}  // namespace quelto
