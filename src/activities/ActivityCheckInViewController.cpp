/*
 * Loads an activity's check-in rounds page by page into atomArray and shows each as its own table
 * section. Both page requests go through sendPage(), which passes the result to the base class's
 * first-page or next-page handler. The author's button starts at lanuchCheckinAction(): with no
 * open round it pushes the new-round screen, otherwise it goes through an alert, a stop request
 * and stopAnswered(), which calls it again. Callbacks that arrive later hold the page weakly, so
 * they do nothing once it is gone.
 */
#include "activities/ActivityCheckInViewController.h"

#include "BaseUI-Kit/KDAlertView.h"
#include "BaseUI-Kit/QVColors.h"
#include "activities/ActivityCheckInCell.h"
#include "activities/ActivityCheckInDetailViewController.h"
#include "activities/ActivityDetailStyle.h"
#include "activities/NewActivityCheckInViewController.h"
#include "activities/QVCheckInRequests.h"
#include "core/GlobalData.h"
#include "core/RestCall.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/URLQuery.h"

namespace quelto {

void ActivityCheckInViewController::open(UINavigationController* navigation,
                                         const std::shared_ptr<QVPublishAtom>& activity) {
    if (!navigation || !activity) {
        return;
    }
    // An ended activity still gets the page, so its past rounds can be read; only one that has
    // neither started nor ended is turned away.
    if (!activity->isActivityStarted() && !activity->isActivityEnd()) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_ACTIVITY_ALERT_CAN_NOT_CHECKIN"));
        return;
    }
    auto page = std::make_shared<ActivityCheckInViewController>();
    // Set before the push, because viewDidLoad() puts an empty activity in place of a missing one.
    page->setAtom(activity);
    navigation->pushViewController(std::move(page), true);
}

ActivityCheckInViewController::ActivityCheckInViewController() = default;

ActivityCheckInViewController::~ActivityCheckInViewController() = default;

void ActivityCheckInViewController::viewDidLoad() {
    QVBaseTableViewController::viewDidLoad();
    // The rest of the page reads atom_ without a null check, so a page opened without an activity
    // works on an empty one.
    if (!atom_) {
        atom_ = std::make_shared<QVPublishAtom>();
    }
    view()->setBackgroundColor(ActivityDetailStyle::kPageGrey);
    setupNav(NSLocalizedString("ACTIVITY_CHECK_IN_TITLE"));
    // The author's button, made only while the activity has not ended.
    if (atom_->isCreateBySelf() && !atom_->isActivityEnd()) {
        const double width = view()->frame().size.width;
        lanuchCheckBtn_ = QVUtils::insertTextBtn(CGRectMake(width - 70, 24, 60, 40),
                                                 NSLocalizedString("ACTIVITY_CHECK_IN_MAKE_NEW"), navigationBar());
        lanuchCheckBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        lanuchCheckBtn_->setTitleColor(QVColors::kLightGrey, UIControlStateHighlighted);
        lanuchCheckBtn_->setTitleColor(QVColors::kLightGrey, UIControlStateDisabled);
        lanuchCheckBtn_->addTarget(this, &ActivityCheckInViewController::lanuchCheckinAction,
                                   UIControlEventTouchUpInside);
        // Disabled until a first page has arrived: the check for an open round looks at the loaded
        // list and would find nothing in an empty one. If that request fails, the button stays
        // disabled until a later refresh succeeds.
        lanuchCheckBtn_->setEnabled(false);
    }
    setupUI();
    // Last, once the button and the table are set up, since the answer to this refresh changes
    // both.
    pullToRefreshView()->triggerRefresh();
}

void ActivityCheckInViewController::setupUI() {
    QVBaseTableViewController::setupUI();
    tableView->rowHeight = ActivityCheckInCell::kRowHeight;
}

// The pages.

void ActivityCheckInViewController::sendGetCheckInAtomsCommand() {
    // The page size is given only here; later pages use the address from nextPageURL() as it
    // stands.
    sendPage(NetWorkCore::urlWithPath("/activity/" + std::to_string(atom_->id) + "/sign/?" +
                                      URLQuery{{"page_size", kPageSize}}.text()),
             true);
}

void ActivityCheckInViewController::sendGetNextPageCheckInAtomsCommand() {
    // Without a next address there is nothing to request, but the load-more indicator is already
    // running and has to be stopped.
    const std::optional<std::string> next = nextPageURL();
    if (!next) {
        stopLoadMoreRefresh();
        return;
    }
    sendPage(*next, false);
}

// The rounds change when the answer reaches the main thread, right before the table reloads; a
// failure leaves them as they were.
void ActivityCheckInViewController::sendPage(const std::string& url, bool first) {
    RestCall<QVActivityCheckInListResponse>{
        .request = {.url = url},
        .completion =
            [weak = weak_from_this(), first](const RestCall<QVActivityCheckInListResponse>::Result& result) {
                // The request does not keep the page alive; an answer that comes after the page is
                // gone is dropped.
                const auto self = std::static_pointer_cast<ActivityCheckInViewController>(weak.lock());
                if (!self) {
                    return;
                }
                if (!result.success || !result.response) {
                    // Only the indicator that belongs to this request is stopped: pull-to-refresh
                    // for a first page, load-more for a later one.
                    first ? self->stopPullRefresh() : self->stopLoadMoreRefresh();
                    return;
                }
                std::vector<std::shared_ptr<QVActivityCheckIn>> rounds;
                for (const auto& round : result.response->data) {
                    if (round) {
                        // Each round carries its activity's id from here on, because the round's
                        // page is given the round alone and not the activity.
                        round->activityID = self->atom_->id;
                        rounds.push_back(round);
                    }
                }
                if (!first) {
                    self->didReceiveNextPage(rounds, result.response->page);
                    return;
                }
                if (self->lanuchCheckBtn_) {
                    // The end is checked again on each first page, so an activity that ended while
                    // the page was open loses its button on the next refresh.
                    self->lanuchCheckBtn_->setEnabled(!self->atom_->isActivityEnd());
                }
                // The count is of the entries received, null ones included: 16 entries with one
                // null give 15 rounds and a count of 16.
                self->didReceiveFirstPage(rounds, result.response->page,
                                          static_cast<std::int64_t>(result.response->data.size()));
            },
    }
        .send();
}

// A new round.

std::shared_ptr<QVActivityCheckIn> ActivityCheckInViewController::getCheckInProgress() const {
    // A round is open when its status is true; an unset status counts as closed. The search covers
    // the rounds loaded so far, starting from the top of the list.
    return atomArray->firstObjectPassingTest(
        [](const QVActivityCheckIn& round) { return round.status.get().value_or(false); });
}

void ActivityCheckInViewController::lanuchCheckinAction() {
    if (!getCheckInProgress()) {
        pushNewCheckIn();
        return;
    }
    // The page owns the alert and the alert holds this handler, so a strong pointer here would
    // keep both alive in a cycle.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    closeAlert_ = std::make_unique<KDAlertView>(
        "", NSLocalizedString("ACTIVITY_CHECK_IN_MAKE_NEW_ALERT"), NSLocalizedString("GLOBAL_OK"),
        NSLocalizedString("GLOBAL_CANCEL"),
        [weak] {
            if (const auto self = std::static_pointer_cast<ActivityCheckInViewController>(weak.lock())) {
                self->closeInProgressCheckIn();
            }
        },
        [] {});
}

void ActivityCheckInViewController::closeInProgressCheckIn() {
    // Looked up again instead of being carried over from the alert, because a refresh may have
    // replaced the list or the round may have been closed while the question was showing. With no
    // open round left, OK does nothing.
    const std::shared_ptr<QVActivityCheckIn> round = getCheckInProgress();
    if (!round || !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    // Shown only after the checks above, since stopAnswered() is what hides it and runs only when
    // a request was sent.
    showWaittingView();
    QVCheckInRequests::sendStop(round, [weak = weak_from_this()](const RestRule::Outcome& outcome) {
        if (const auto self = std::static_pointer_cast<ActivityCheckInViewController>(weak.lock())) {
            self->stopAnswered(outcome.success);
        }
    });
}

// The round is closed already when this runs: the new-round screen opens now.
void ActivityCheckInViewController::stopAnswered(bool success) {
    // Hidden before the outcome is looked at, so that a failure does not leave the page covered.
    hideWaittingView();
    if (!success) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("ACTIVITY_CHECK_IN_MAKE_END_FAILED"));
        return;
    }
    // Goes through the check again instead of pushing directly: if two loaded rounds were open,
    // the author is asked about the second one before the new-round screen appears.
    lanuchCheckinAction();
}

void ActivityCheckInViewController::pushNewCheckIn() {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto screen = std::make_shared<NewActivityCheckInViewController>();
    screen->setAtom(atom_);
    // Runs when the new-round screen reports a started round; the weak pointer covers a page that
    // has gone by then.
    screen->setNewCheckInLanuched([weak = weak_from_this()](const std::shared_ptr<QVActivityCheckIn>& round) {
        const auto self = std::static_pointer_cast<ActivityCheckInViewController>(weak.lock());
        if (self && round) {
            // Index 0 keeps the newest round first. The same object goes into the list, so later
            // changes to it reach its card.
            self->atomArray->insertObject(round, 0);
            self->reloadTableView();
        }
    });
    navigation->pushViewController(std::move(screen), true);
}

// The table: a section of one card for each round.

std::size_t ActivityCheckInViewController::numberOfSectionsInTableView(UITableView* /*tableView*/) {
    // The table may ask before the list exists; it then has no sections.
    return atomArray ? atomArray->count() : 0;
}

std::size_t ActivityCheckInViewController::tableViewNumberOfRowsInSection(UITableView* /*tableView*/,
                                                                         std::size_t /*section*/) {
    return 1;
}

std::shared_ptr<UITableViewCell> ActivityCheckInViewController::tableViewCellForRowAtIndexPath(
    UITableView* table, NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ActivityCheckInCell>(
        table->dequeueReusableCellWithIdentifier(ActivityCheckInCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ActivityCheckInCell>();
        cell->setTableViewWidth(table->frame().size.width);
    }
    // The section picks the round and the row is always 0: the third card is section 2, row 0. The
    // same mapping is used when a card is tapped.
    cell->setCheckInAtom(atomArray->objectAtIndex(indexPath.section));
    return cell;
}

std::optional<double> ActivityCheckInViewController::tableViewHeightForRowAtIndexPath(UITableView* /*tableView*/,
                                                                                      NSIndexPath /*indexPath*/) {
    return ActivityCheckInCell::kRowHeight;
}

void ActivityCheckInViewController::tableViewDidSelectRowAtIndexPath(UITableView* table, NSIndexPath indexPath) {
    table->deselectRowAtIndexPath(indexPath, true);
    const std::shared_ptr<QVActivityCheckIn> round = atomArray->objectAtIndex(indexPath.section);
    if (UINavigationController* navigation = navigationController(); navigation && round) {
        auto page = std::make_shared<ActivityCheckInDetailViewController>();
        page->setAtom(round);
        navigation->pushViewController(std::move(page), true);
    }
}

// The placeholder of a list without rounds; the list can still be pulled.

std::shared_ptr<UIImage> ActivityCheckInViewController::imageForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return QVUtils::resizeImage(UIImage::imageNamed("smile_img"), CGSizeMake(80, 80));
}

std::optional<NSAttributedString> ActivityCheckInViewController::titleForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return emptyListTitle(NSLocalizedString("ACTIVITY_CHECK_IN_NO_CHECK"));
}

// Once a first page said there is none: not while the first one loads.
bool ActivityCheckInViewController::emptyDataSetShouldDisplay(UIScrollView* /*scrollView*/) {
    return needShowEmptyView && atomArray && atomArray->count() == 0;
}

}  // namespace quelto
