/*
 * Runs the home tab: it builds the title bar and the scroll area, listens for reasons to reload
 * and opens the pages behind the cards. A sent activity or a change in the official accounts count
 * triggers the pull control, whose handler is refreshData, the same one a pull by hand uses. New
 * data comes back through the manager's handles, each asking for the layout of one area, and the
 * request's completion then stops the control. Pages are pushed on the parent's navigation
 * controller, not on one of this screen's own.
 */
#include "home/HomePageViewController.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "activities/ActivityAlertViewController.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVPullToRefresh.h"
#include "core/AnalyticsManager.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "discover/DiscoverItemViewController.h"
#include "feed/QVPostNavigation.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "home/FriendJoinedActivityViewController.h"
#include "home/GuessYouLikeViewController.h"
#include "home/HomeActivityAlertView.h"
#include "home/HomeActivityFriendJoinedView.h"
#include "home/HomeActivityShowAlertView.h"
#include "home/HomeCardColors.h"
#include "home/HomeGuessLikeActivityView.h"
#include "home/HomePageManager.h"
#include "home/QVHotView.h"
#include "people/QVContactsManager.h"
#include "people/RecommendAccountViewController.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "settings/QRScanViewController.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr double kScanButtonWidth = 60;
constexpr double kScanPictureSide = 22;
constexpr double kHomeStatusBarHeight = 24;

}  // namespace

HomePageViewController::~HomePageViewController() = default;

std::weak_ptr<HomePageViewController> HomePageViewController::weakSelf() {
    // Needs a shared_ptr that already owns the controller; in a constructor shared_from_this would
    // throw.
    return std::static_pointer_cast<HomePageViewController>(shared_from_this());
}

void HomePageViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The pull control is built in setupUI, before the handles, the broadcast and the observer are
    // connected, because triggerPullToRefresh drops a request that comes while there is no
    // control.
    setupNav();
    setupUI();
    setupRefreshHandle();
    setupNotification();
    initKVO();
}

void HomePageViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("MAIN_VIEW_TAB_ITEM_RUVU"));
    // The button covers only the part of the bar below the status bar strip: a bar 68 high leaves
    // 44.
    const double height = bar->frame().size.height - kHomeStatusBarHeight;
    auto scan = QVUtils::insertTextBtn(CGRectMake(0, kHomeStatusBarHeight, kScanButtonWidth, height), "", bar);
    // The button has a picture and an empty title, so this label is what a screen reader can
    // speak.
    scan->setAccessibilityLabel(NSLocalizedString("QR_SCAN_TITLE"));
    const CGSize side = CGSizeMake(kScanPictureSide, kScanPictureSide);
    scan->setImage(QVUtils::resizeImage(UIImage::imageNamed("scan_default"), side), UIControlStateNormal);
    scan->setImage(QVUtils::resizeImage(UIImage::imageNamed("scan_press"), side), UIControlStateHighlighted);
    // The insets leave a span from -2 to 50, so a centred picture sits 6 points left of the
    // button's middle.
    scan->setImageEdgeInsets(UIEdgeInsetsMake(0, -2, 0, 10));
    scan->addTarget(this, &HomePageViewController::scanAction, UIControlEventTouchUpInside);
    // The bar's tap lies under the scan button, so a tap on the button stays the button's.
    auto tapArea = std::make_shared<UIView>(bar->bounds());
    bar->insertSubview(tapArea, 0);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { navTapAction(); }, tapArea.get());
}

void HomePageViewController::setupUI() {
    const CGSize size = view()->frame().size;
    containScrollView_ = std::make_shared<UIScrollView>(
        CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight - kTabBarHeight));
    containScrollView_->setShowsHorizontalScrollIndicator(false);
    containScrollView_->setShowsVerticalScrollIndicator(false);
    containScrollView_->setBackgroundColor(HomeCardColors::kPaleGrey);
    const CGSize page = containScrollView_->bounds().size;
    // One point taller than the visible area, so the view can be scrolled, and so pulled, even
    // when the cards do not fill it.
    containScrollView_->setContentSize(CGSizeMake(page.width, page.height + 1));
    view()->addSubview(containScrollView_);
    setupRefreshUI();
}

void HomePageViewController::setupRefreshUI() {
    // The controller owns the control and the control keeps this handler, so a strong capture
    // would keep both alive for good.
    pullToRefreshView_ = QVPullToRefresh::attach(
        containScrollView_.get(),
        [weak = weakSelf()] {
            if (auto self = weak.lock()) {
                self->refreshData();
            }
        },
        HomeCardColors::kPaleGrey);
}

void HomePageViewController::setupRefreshHandle() {
    HomePageManager& manager = HomePageManager::sharedInstance();
    // The manager is shared and may outlive this screen, so each handle holds it weakly and does
    // nothing once it is gone.
    const auto handleOf = [weak = weakSelf()](std::uint32_t area) {
        return [weak, area] {
            if (auto self = weak.lock()) {
                self->refreshViewFrame(area);
            }
        };
    };
    // The arguments are the area bits that getAreaData takes, not positions: the fifth handle gets
    // 16.
    manager.setRefreshHotViewHandle(handleOf(1));
    manager.setRefreshAboutToHandle(handleOf(2));
    manager.setRefreshActivityShowHandle(handleOf(4));
    manager.setRefreshFriendJoinedHandle(handleOf(8));
    manager.setRefreshGuessYouLikeHandle(handleOf(16));
}

void HomePageViewController::setupNotification() {
    observeBroadcast(QVPublishManager::kPostSucceed, [this](const Notification& notification) {
        const auto atom = notification.objectAs<std::shared_ptr<QVPublishAtom>>();
        // A notification without a post passes null on, which updateActivityAfterPost ignores.
        updateActivityAfterPost(atom ? *atom : nullptr);
    });
}

void HomePageViewController::initKVO() {
    base_cleanKVO();
    base_setupKVO();
    kvoController()->observe<std::int64_t>(
        QVContactsManager::sharedInstance().officialAccountsCount, [weak = weakSelf()](const std::int64_t&) {
            // Posted to the main queue because the refresh touches views. The sign-in is read when
            // the block runs, not when the count changed, so a logout in between is noticed.
            DispatchQueue::main().async([weak] {
                // The logout clears the count too: nobody is signed in to ask for the home data.
                if (auto self = weak.lock(); self && GlobalData::sharedInstance().logined.get()) {
                    self->triggerPullToRefresh();
                }
            });
        });
}

void HomePageViewController::setContainViewHidden(bool hidden) {
    // A call before viewDidLoad finds no scroll view; it has no effect and is not remembered.
    if (containScrollView_) {
        containScrollView_->setHidden(hidden);
    }
}

void HomePageViewController::triggerPullToRefresh() {
    if (pullToRefreshView_) {
        pullToRefreshView_->triggerRefresh();
    }
}

void HomePageViewController::refreshData() {
    HomePageManager::sharedInstance().refreshHomePage([weak = weakSelf()](bool) {
        // The screen may have gone while the request was under way; there is then nothing left to
        // stop or lay out.
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // Runs whatever the result, since a failed refresh would otherwise leave the control
        // turning.
        self->pullToRefreshView_->stopAnimating();
        // Lays out the guide when a refresh failed with nothing to show.
        if (self->emptyDataSetShouldDisplay()) {
            // A request that fails changes no areas, so none of the manager's handles has asked
            // for a layout; this call does it instead.
            self->refreshViewFrame(1);
        }
    });
}

void HomePageViewController::updateActivityAfterPost(const std::shared_ptr<QVPublishAtom>& atom) {
    // Posts of other kinds do not reload the tab.
    if (atom && atom->isActivity()) {
        triggerPullToRefresh();
    }
}

// Where the cards lead.

UINavigationController* HomePageViewController::parentNavigation() const {
    // Null when the screen has no parent, or when the parent is in no navigation stack.
    const auto main = parent();
    return main ? main->navigationController() : nullptr;
}

void HomePageViewController::showActivityDetail(const std::shared_ptr<QVPublishAtom>& atom) {
    if (!atom) {
        return;
    }
    // A post whose send failed is not opened either: it exists only on this device.
    switch (atom->publishState.get().value_or(0)) {
        // A post without a state counts as 0 and opens too; 1 brings up the alert that it is still
        // being published, and any other value does nothing.
        case 0:
            QVPostNavigation::pushActivityDetail(parentNavigation(), atom);
            break;
        case 1:
            QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_ALERT_PUBLISHING"));
            break;
        default:
            break;
    }
}

void HomePageViewController::showPublishAtomDetail(const std::shared_ptr<QVPublishAtom>& atom) {
    UINavigationController* navigation = parentNavigation();
    // Unlike showActivityDetail this does not look at publishState, so the post opens whatever its
    // state.
    if (!atom || !navigation) {
        return;
    }
    if (atom->isActivity()) {
        QVPostNavigation::pushActivityDetail(navigation, atom);
        return;
    }
    auto page = std::make_shared<DiscoverItemViewController>();
    // Set before the push, so the page has its post by the time its view loads.
    page->setPublishAtom(atom);
    navigation->pushViewController(page, false);
}

void HomePageViewController::moreActivityAlertAction() {
    // A tap without a navigation controller is dropped; otherwise each tap makes a new page, so
    // nothing carries over from an earlier visit.
    if (UINavigationController* navigation = parentNavigation()) {
        navigation->pushViewController(std::make_shared<ActivityAlertViewController>(), true);
    }
}

void HomePageViewController::moreActivityFriendJoinedAction() {
    if (UINavigationController* navigation = parentNavigation()) {
        navigation->pushViewController(std::make_shared<FriendJoinedActivityViewController>(), true);
    }
}

void HomePageViewController::moreGuessYouLikeAction() {
    if (UINavigationController* navigation = parentNavigation()) {
        navigation->pushViewController(std::make_shared<GuessYouLikeViewController>(), true);
    }
}

void HomePageViewController::scanAction() {
    if (UINavigationController* navigation = parentNavigation()) {
        navigation->pushViewController(std::make_shared<QRScanViewController>(), true);
    }
    // Outside the test above, so the event counts taps on the button and not pages opened.
    AnalyticsManager::sharedInstance().homePageClickEvent(kClickScan);
}

void HomePageViewController::followAccountAction() {
    if (UINavigationController* navigation = parentNavigation()) {
        navigation->pushViewController(std::make_shared<RecommendAccountViewController>(), true);
    }
}

void HomePageViewController::navTapAction() {
    // The tap is connected in setupNav, before the scroll view exists, but touches arrive on the
    // main thread only after viewDidLoad has returned, so the pointer is set by then.
    containScrollView_->setContentOffsetAnimated(CGPointMake(0, 0), true);
}

}  // namespace quelto
