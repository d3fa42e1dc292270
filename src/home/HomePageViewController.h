#pragma once
// The home tab: under its bar (title, scan button; a tap on the bar scrolls to the top), one
// vertical page holding up to five area cards in a fixed order (hot banner, about to start,
// shows ticker, friends joined, guess you like), each only while its area of the home data has
// elements, and under them at most one guide panel for a new or quiet user. Pulling the page
// refreshes the home data; the manager's five handles then rebuild the cards from the top.
//
// The main screen makes the page once, sets itself as the parent (whose navigation stack takes
// every page opened here) and keeps it for the process. The manager's handles, the card taps
// and the observations hold the screen weakly. Main thread only; the official accounts' count
// may change on any thread and the refresh it asks for runs on the main queue.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UIScrollView.h"

namespace quelto {

class HomeActivityAlertView;
class HomeActivityFriendJoinedView;
class HomeActivityShowAlertView;
class HomeGuessLikeActivityView;
class PullToRefreshView;
class QVBaseView;
class QVHotView;
class QVPublishAtom;
class UILabel;

class HomePageViewController : public QVViewController {
public:
    // Under the bar, above the main screen's tab bar.
    static constexpr double kTabBarHeight = 52;
    static constexpr double kGuessGap = 16;
    static constexpr double kGuideMinHeight = 160;

    // The analytics numbers of the taps.
    enum ClickEvent : std::uint64_t {
        kClickHot = 0,
        kClickAboutToStart = 1,
        kClickAboutToStartMore = 2,
        kClickShow = 3,
        kClickFriendJoined = 4,
        kClickFriendJoinedMore = 5,
        kClickGuessYouLike = 6,
        kClickGuessYouLikeMore = 7,
        kClickScan = 8,
    };

    // Which guide the page shows under its cards.
    enum class Guide { None, Empty, CreateActivity, FollowOfficialAccount };

    ~HomePageViewController() override;

    void viewDidLoad() override;

    std::shared_ptr<UIViewController> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<UIViewController>& parent) { parent_ = parent; }

    // Hides or shows the page under the bar.
    void setContainViewHidden(bool hidden);
    // Starts the page's pull-to-refresh, as the user's pull does.
    void triggerPullToRefresh();
    // Rebuilds the card of one area (1, 2, 4, 8 or 16), then the guide panel and the page's size.
    void refreshViewFrame(std::uint32_t area);
    // No area has elements.
    bool emptyDataSetShouldDisplay() const;
    // The guide for the element counts of the five areas, in area order.
    static Guide guideFor(const std::size_t (&counts)[5], bool publishedAnActivity);

    // Opening what the cards hand over: an activity (not while it is being sent), or any post.
    void showActivityDetail(const std::shared_ptr<QVPublishAtom>& atom);
    void showPublishAtomDetail(const std::shared_ptr<QVPublishAtom>& atom);

    // The bar's and the guide's taps.
    void scanAction();
    void navTapAction();
    void followAccountAction();

    UIScrollView* containScrollView() const { return containScrollView_.get(); }
    PullToRefreshView* pullToRefreshView() const { return pullToRefreshView_; }
    QVHotView* hotView() const { return hotView_.get(); }
    HomeActivityAlertView* alertView() const { return alertView_.get(); }
    HomeActivityShowAlertView* showView() const { return showView_.get(); }
    HomeActivityFriendJoinedView* joinedView() const { return joinedView_.get(); }
    HomeGuessLikeActivityView* guessView() const { return guessView_.get(); }
    QVBaseView* guideView() const { return guideView_.get(); }
    Guide guide() const { return guide_; }

private:
    void setupNav();
    void setupUI();
    void setupRefreshUI();
    void setupRefreshHandle();
    void setupNotification();
    void initKVO();
    void refreshData();
    void updateActivityAfterPost(const std::shared_ptr<QVPublishAtom>& atom);
    std::weak_ptr<HomePageViewController> weakSelf();
    UINavigationController* parentNavigation() const;

    // The cards of the areas, each placed at `y` or made there with its handles.
    void layoutHotView();
    void layoutAlertView();
    void layoutShowView();
    void layoutJoinedView();
    void layoutGuessView();
    double cardsHeight() const;
    std::size_t areaCount(std::uint32_t area) const;
    // Each card's handles: the tap on a post with its event, and the more button's page.
    template <class Card>
    void setDetailHandle(Card& card, ClickEvent event);
    template <class Card>
    void setMoreHandle(Card& card, void (HomePageViewController::*open)(), ClickEvent event);

    // The guide panels; each returns where it ends.
    double setupGuideView(double y);
    double setupGuideEmpty();
    double setupGuideCreateActivity(double y);
    double setupGuideFollowOfficeAccount(double y);
    std::shared_ptr<QVBaseView> makeGuidePanel(CGRect frame);
    std::shared_ptr<UILabel> makeNewUserLabel(CGRect frame, UIView* view);
    void insertGuideArrow(CGRect frame, UIView* view);
    void clearGuideView();

    // The more buttons' pages.
    void moreActivityAlertAction();
    void moreActivityFriendJoinedAction();
    void moreGuessYouLikeAction();

    std::weak_ptr<UIViewController> parent_;
    std::shared_ptr<UIScrollView> containScrollView_;
    PullToRefreshView* pullToRefreshView_ = nullptr;
    std::shared_ptr<QVHotView> hotView_;
    std::shared_ptr<HomeActivityAlertView> alertView_;
    std::shared_ptr<HomeActivityShowAlertView> showView_;
    std::shared_ptr<HomeActivityFriendJoinedView> joinedView_;
    std::shared_ptr<HomeGuessLikeActivityView> guessView_;
    std::shared_ptr<QVBaseView> guideView_;
    Guide guide_ = Guide::None;
};

}  // namespace quelto
