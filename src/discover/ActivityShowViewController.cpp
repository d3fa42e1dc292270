/*
 * Feeds one activity's post list from three sides: server pages requested through firstPageURL,
 * posts still in the send queue, and broadcasts. After the first page is merged, queued posts are
 * matched against it and either dropped from the queue or put on top. Broadcasts pass through
 * onActivityPost, which moves to the main queue and filters by parent before a handler changes the
 * rows. Pinning goes out through stick and comes back as a fresh pull, because the order is the
 * server's. Nearly everything reads activity_, so it has to be set before viewDidLoad.
 */
#include "discover/ActivityShowViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "discover/DiscoverItemViewController.h"
#include "discover/NoticePinning.h"
#include "editors/QVPostEditors.h"
#include "feed/QVCellCard.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishManager.h"
#include "services/URLQuery.h"
#include "ui/ActionSheet.h"
#include "ui/UIDevice.h"
#include "ui/UINavigationBar.h"

namespace quelto {

namespace {

const FindListKind kActivityShowKind{
    .type = 0,
    .personal = false,
    .relationKey = "",
    .texts = {"ACTIVITY_SHOW_TITLE", "ACTIVITY_SHOW_EMPTY_NOW", "ACTIVITY_SHOW_EMPTY_NOW_TIP"},
};

// Has to equal the name the sender posts under, since observers are matched by this string; a
// mismatch would just leave new posts unheard.
constexpr const char* kPublishAtomPostNotification = "_QV_PUBLISH_ATOM_POST_";

// Gives null when the notification carries no post. The returned pointer shares ownership, so the
// post can be used after the notification itself is gone.
std::shared_ptr<QVPublishAtom> broadcastPost(const Notification& notification) {
    const auto atom = notification.objectAs<std::shared_ptr<QVPublishAtom>>();
    return atom ? *atom : nullptr;
}

}  // namespace

ActivityShowViewController::ActivityShowViewController() : FindPostCellListViewController(kActivityShowKind) {}

void ActivityShowViewController::viewDidLoad() {
    // Comes before the base's viewDidLoad because firstPageURL, setupPlusButton and getHeaderView
    // dereference activity_ without a check.
    if (!activity_) {
        activity_ = std::make_shared<QVPublishAtom>();
    }
    FindPostCellListViewController::viewDidLoad();
    setupPlusButton();
    // Observers are in place before the first pull starts, so a post broadcast while that pull is
    // under way is not missed.
    observeActivityPosts();
    if (pullToRefreshView()) {
        pullToRefreshView()->triggerRefresh();
    }
}

// Only members who had joined when the page opened may post into the activity.
void ActivityShowViewController::setupPlusButton() {
    // An unset join state counts as not joined. plusBtn_ then stays empty and plusButton() returns
    // null.
    if (!activity_->joined.get().value_or(false)) {
        return;
    }
    UINavigationBar* bar = navigationBar();
    constexpr double kSide = 40;
    // The button sits flush with the bar's right edge: on a bar 320 wide it spans x 280 to 320 and
    // y 24 to 64.
    plusBtn_ = QVUtils::insertBgImgBtn(CGRectMake(bar->frame().size.width - kSide, 24, kSide, kSide),
                                       UIImage::imageNamed("icon_add_default"), bar);
    plusBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_ADD"));
    plusBtn_->setBackgroundImage(UIImage::imageNamed("icon_add_press"), UIControlStateHighlighted);
    plusBtn_->addTarget(this, &ActivityShowViewController::plusAction, UIControlEventTouchUpInside);
}

void ActivityShowViewController::plusAction() { QVPostEditors::openActivityChooser(*this, activity_); }

std::string ActivityShowViewController::firstPageURL() const {
    return NetWorkCore::urlWithPath("/activity/" + std::to_string(activity_->id) + "/related/?" +
                                    URLQuery{{"page_size", kPageSize}}.text());
}

void ActivityShowViewController::refreshOnAppear() { reloadTableView(); }

// The posts.

bool ActivityShowViewController::checkNeedHandlePublish(const QVPublishAtom& atom) const {
    // Compares ids rather than pointers, as the parent inside a broadcast post may be another
    // object than activity_. A post without a parent never matches.
    return activity_ && atom.parent && atom.parent->id == activity_->id;
}

bool ActivityShowViewController::acceptsSentPost(const QVPublishAtom& atom) const {
    return checkNeedHandlePublish(atom);
}

std::int64_t ActivityShowViewController::getLastNoticeIndex() const {
    const std::vector<std::shared_ptr<QVPublishAtom>> listed = atomArray->allObjects();
    // Walks from the end with an index one too high, so the unsigned counter stops at 0 instead of
    // wrapping. For notice, notice, show it looks at slot 2, then finds the notice in slot 1 and
    // returns 1.
    for (std::size_t index = listed.size(); index > 0; --index) {
        if (listed[index - 1]->isActivityNotice()) {
            return static_cast<std::int64_t>(index - 1);
        }
    }
    return -1;
}

void ActivityShowViewController::addNewPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return;
    }
    // Listed as the post cache's instance, as every row is; a post broadcast is as fresh as now.
    QVPublishAtomManger& cache = QVPublishAtomManger::sharedInstance();
    const std::shared_ptr<QVPublishAtom> shared = cache.mergePage({atom}, cache.stampNow()).front();
    // publishSucced and newFromBroadcast can both deliver the same post; this check keeps it to a
    // single row.
    if (checkAtomExistByPublish(shared)) {
        return;
    }
    // With notices in slots 0 and 1, another kind of post goes to slot 2. With no notice, -1 + 1
    // gives slot 0, so the cast below never sees a negative number.
    const std::int64_t index = shared->isActivityNotice() ? 0 : getLastNoticeIndex() + 1;
    atomArray->insertObject(shared, static_cast<std::size_t>(index));
}

void ActivityShowViewController::topPublishAtomInPublishing() {
    for (const auto& inFlight : QVPublishManager::sharedInstance().getPublishFailedTaskInActivityShow(*activity_)) {
        // Read again on each pass, because the insertion below changes the list.
        const std::vector<std::shared_ptr<QVPublishAtom>> listed = atomArray->allObjects();
        const bool listedAlready =
            std::ranges::any_of(listed, [&](const auto& row) { return isSamePost(*row, *inFlight); });
        // The server has it already: it is no longer in flight.
        if (listedAlready) {
            QVPublishManager::sharedInstance().cleanPublish(inFlight);
        } else {
            atomArray->insertObject(inFlight, 0);
        }
    }
}

// Runs only once the server's rows are in the list; any earlier, a post the server already has
// would look as if it were still in flight.
void ActivityShowViewController::didMergeFirstPage() { topPublishAtomInPublishing(); }

std::shared_ptr<UIView> ActivityShowViewController::getHeaderView() {
    const auto inFlight = QVPublishManager::sharedInstance().getPublishFailedTaskInActivityShow(*activity_);
    return inFlight.empty() ? nullptr : getPublishingAtomView(inFlight);
}

// Broadcasts.

void ActivityShowViewController::publishSucced(const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom || !acceptsSentPost(*atom)) {
        return;
    }
    addNewPublicAtom(atom);
    reloadTableView();
}

void ActivityShowViewController::observeActivityPosts() {
    onActivityPost(kPublishAtomPostNotification, &ActivityShowViewController::newFromBroadcast);
    onActivityPost(QVPublishAtomManger::kPublishAtomUpdateNotification,
                   &ActivityShowViewController::updateFromBroadcast);
    onActivityPost(DiscoverItemViewController::kStickUpdateNotification,
                   &ActivityShowViewController::stickFromBroadcast);
}

void ActivityShowViewController::onActivityPost(
    const char* name, void (ActivityShowViewController::*change)(const std::shared_ptr<QVPublishAtom>&)) {
    // The observer holds the page weakly, so being registered does not keep it alive. The post is
    // taken out while the notification is still valid, but the page is locked and activity_ read
    // only in the main queue's turn, where the list may be touched.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    observeBroadcast(name, [weak, change](const Notification& notification) {
        DispatchQueue::main().async([weak, change, atom = broadcastPost(notification)] {
            const auto self = std::static_pointer_cast<ActivityShowViewController>(weak.lock());
            if (self && atom && self->checkNeedHandlePublish(*atom)) {
                ((*self).*change)(atom);
            }
        });
    });
}

void ActivityShowViewController::newFromBroadcast(const std::shared_ptr<QVPublishAtom>& atom) {
    addNewPublicAtom(atom);
    reloadTableView();
}

void ActivityShowViewController::updateFromBroadcast(const std::shared_ptr<QVPublishAtom>& atom) {
    // Goes through addAtoms instead of addNewPublicAtom, so the placement after the last notice is
    // not applied to an update.
    addAtoms({atom});
    reloadTableView();
}

// Pinning changes the order: the first page again.
void ActivityShowViewController::stickFromBroadcast(const std::shared_ptr<QVPublishAtom>& atom) {
    addAtoms({atom});
    if (pullToRefreshView()) {
        pullToRefreshView()->triggerRefresh();
    }
}

// Pinning.

std::shared_ptr<UITableViewCell> ActivityShowViewController::tableViewCellForRowAtIndexPath(UITableView* table,
                                                                                            NSIndexPath indexPath) {
    std::shared_ptr<UITableViewCell> cell = FindPostCellListViewController::tableViewCellForRowAtIndexPath(table, indexPath);
    // Rows that are not cards are left as the base made them. The handler is set again each time a
    // cell is supplied, and holds the page weakly because the page's own table shows the cell.
    if (auto* card = dynamic_cast<QVCellCard*>(cell.get())) {
        card->stickHandle = [weak = weak_from_this()](const std::shared_ptr<QVPublishAtom>& atom) {
            if (const auto self = std::static_pointer_cast<ActivityShowViewController>(weak.lock())) {
                self->stickAction(atom);
            }
        };
    }
    return cell;
}

void ActivityShowViewController::stickAction(const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return;
    }
    const std::shared_ptr<ActionSheet> sheet = NoticePinning::pinMenu(*atom);
    // The sheet keeps the post alive but not the page, which may be gone by the time a button is
    // pressed.
    sheet->setButtonPressedBlock([weak = weak_from_this(), atom](ActionSheet* shown, NSIndexPath indexPath) {
        shown->dismissAnimated(true);
        const auto self = std::static_pointer_cast<ActivityShowViewController>(weak.lock());
        // The sheet has closed by now whatever was pressed; only a press in section 0 goes on to
        // change the pin.
        if (!self || indexPath.section != 0) {
            return;
        }
        // The pin state is read at the press: true unpins, while false or unset pins.
        atom->to_top.value_or(false) ? self->sendCancelStickCommand(atom) : self->sendStickCommand(atom);
    });
    sheet->showInView(view(), true);
    stickSheet_ = sheet;
}

ActionSheet* ActivityShowViewController::stickSheet() const {
    // The local owner ends with this call, so the caller gets a borrowed pointer, and null once
    // the sheet is gone or hidden.
    const auto sheet = stickSheet_.lock();
    return sheet && sheet->isVisible() ? sheet.get() : nullptr;
}

void ActivityShowViewController::sendStickCommand(const std::shared_ptr<QVPublishAtom>& atom) { stick(atom, true); }

void ActivityShowViewController::sendCancelStickCommand(const std::shared_ptr<QVPublishAtom>& atom) {
    stick(atom, false);
}

void ActivityShowViewController::stick(const std::shared_ptr<QVPublishAtom>& atom, bool top) {
    NoticePinning::pin(*this, atom, top, [weak = weak_from_this()] {
        const auto self = std::static_pointer_cast<ActivityShowViewController>(weak.lock());
        if (self && self->pullToRefreshView()) {
            self->pullToRefreshView()->triggerRefresh();
        }
    });
}

// The empty-list placeholder.

std::shared_ptr<UIImage> ActivityShowViewController::imageForEmptyDataSet(UIScrollView* /*scrollView*/) {
    // A phone 667 points high gets the 250 image and one 568 high gets 160; a pad gets 160
    // whatever its height.
    const bool largePhone = QVUtils::screenSize().height >= 667 &&
                            UIDevice::currentDevice().userInterfaceIdiom() != UIUserInterfaceIdiom::Pad;
    const double side = largePhone ? 250 : 160;
    return QVUtils::resizeImage(UIImage::imageNamed("gudie_content_empty_to_add"), CGSizeMake(side, side));
}

}  // namespace quelto
