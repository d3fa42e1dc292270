#pragma once
// A person's home page: the signed-in user (also the Me tab of the main screen), a friend, an
// official account or a stranger. A stretchy header (avatar, nickname with a gender icon, the
// city, an official account's follow state and fans, the signature), the grid of entries
// below it (FriendsHomePageCell), the bar's button and the footer action that fit how the
// person stands to the user (HomePageRelation). The profile is fetched on opening.
//
// The opener makes the page with the person (often a partial record from a list), pushes it
// and calls setupView; the main screen makes the Me tab's page with itself as the parent and
// places its view as the tab's page. The Me tab follows the signed-in user, which the app
// replaces whole on every change, so it shows each new profile at once. It lives through every
// logout and takes each new sign-in, and so each new person, from the main screen alone
// (signInBegan); the user cleared at logout draws nothing.
//
// Threads: the page's user record and the page change on the main thread only; observations
// heard on other threads (the signed-in user, the people manager's counts) hop there first and
// hold the page weakly.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "feed/QVPostNavigation.h"
#include "foundation/ObserverToken.h"
#include "profile/HomePageRelation.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class EmptyDataSetView;
class QVAvatarView;
class QVBtn;
class QVUser;
class StretchyHeaderView;
class UILabel;
class UITableView;

class FriendsHomePageViewController : public QVViewController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public EmptyDataSetSource,
                                      public EmptyDataSetDelegate,
                                      public QVPostNavigation::UserHomePage {
public:
    static constexpr double kHeaderHeight = 260;
    static constexpr double kBarHeight = 64;
    static constexpr double kAvatarSide = 80;
    static constexpr double kFooterHeight = 46;
    static constexpr double kBarButtonWidth = 70;
    static constexpr double kBarIconSide = 46;
    static constexpr const char* kPublicAccountRefreshMessage = "_QV_PUBLIC_ACCOUNT_REFRESH_";

    // The page of `user`; with a `parent` (the main screen) it is the Me tab. The signed-in
    // user's own object is never changed in place: a page given it works on a copy.
    explicit FriendsHomePageViewController(std::shared_ptr<QVUser> user,
                                           std::weak_ptr<UIViewController> parent = {});
    ~FriendsHomePageViewController() override;

    // Kept for the openers that set it; nothing on the page depends on it.
    bool canOperation() const { return canOperation_; }
    void setCanOperation(bool canOperation) { canOperation_ = canOperation; }

    std::shared_ptr<QVUser> user() const override { return user_; }
    std::shared_ptr<UIViewController> parent() const { return parent_.lock(); }
    bool isMeTab() const { return isMeTab_; }
    // The relation as last worked out by a rebuild.
    HomePageRelation::Kind relation() const { return relation_; }

    // Builds the page and fetches the profile; the opener calls it once, after the push.
    void setupView();
    // The main screen tells its Me tab of each new sign-in, once its user is set: the tab shows
    // that user whole, whatever it heard or missed before.
    void signInBegan();
    // Rebuilds the bar, the header, the footer and the stretchy header, then the grid.
    void updateUI();
    // Works the entries out afresh for the person, then reloads the grid.
    void updateProfileArray();
    // Where every screen of the page is pushed: the parent's stack on the Me tab.
    UINavigationController* getNavigationController();
    UIViewController* getImageBrowerContainViewController() override;
    // A pushed page leaves and ends its observations; the Me tab stays.
    void cancelAction() override;

    // The Me tab's one-time guide over the grid, told by the main screen on tab changes.
    void setupGuideView();
    void cleanGuideView();
    void guideAction();

    // Actions.
    void avatarAction();
    void messageAction();
    void followAction();
    void inviteAction();
    void profileChooseAction(int type);
    void settingAction();
    void openDraftBox();
    void moreOperationAction();
    void openFriendList();
    void openGroupList();
    void openOfficialAccounts();
    void openFans();
    void openQRCard();

    // The grid.
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldDisplay(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* scrollView) override;

    // For tests and the outline.
    const std::optional<std::vector<int>>& profileArray() const { return profileArray_; }
    UIView* navBarView() const { return navBarView_.get(); }
    UIView* headerView() const { return headerView_.get(); }
    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }
    UILabel* cityNameLable() const { return cityNameLable_.get(); }
    UILabel* officialAccountLable() const { return officialAccountLable_.get(); }
    UILabel* descriptionLable() const { return descriptionLable_.get(); }
    QVBtn* backButton() const { return backButton_.get(); }
    QVBtn* selfConfigureBtn() const { return selfConfigureBtn_.get(); }
    QVBtn* moreButton() const { return moreButton_.get(); }
    UILabel* footerView() const { return footerView_.get(); }
    UITableView* tableView() const { return tableView_.get(); }
    StretchyHeaderView* expandHeaderView() const { return expandHeaderView_.get(); }
    EmptyDataSetView* emptyDataSetView() const { return emptyDataSetView_; }
    UIView* guideView() const { return guideView_.get(); }

private:
    std::weak_ptr<FriendsHomePageViewController> weakSelf();
    // Runs `work` on the main queue while the page lives.
    static void onMainWhileAlive(const std::weak_ptr<FriendsHomePageViewController>& page,
                                 std::function<void(FriendsHomePageViewController&)> work);

    void setupUI();
    void setupKVO();
    void observeSignedInUser();
    void observeCounters();
    // The signed-in user now, unless it is the user cleared at logout, or another person than
    // the tab's while no new sign-in has begun.
    void takeSignedInUser(bool newSignIn);
    void sendGetUserProfileCommand();
    void profileFetched(bool success);
    void sendFollowCommandToServer();
    void sendUnFollowCommandToServer();
    static void followFinished(const std::weak_ptr<FriendsHomePageViewController>& page, QVUser& user, bool success,
                               bool follow);

    // The parts of the page (FriendsHomePageViewControllerHeader.cpp).
    void setupNavBar();
    void updateSettingButtonImages();
    void setupHeaderView();
    double layoutHeaderColumn(double width);
    void setupCityLine(double columnWidth);
    void setupFooterView();
    void setupExpandHeaderView();
    std::shared_ptr<QVBtn> insertBarButton(CGRect frame, const char* image, double leftInset);

    std::array<int, 3> entriesOfRow(std::size_t row) const;
    // The signed-in user's own-page event label of an entry (none for a page of another).
    std::optional<std::uint64_t> usageLabel(int type) const;
    void pushScreen(const std::shared_ptr<UIViewController>& screen);

    std::shared_ptr<QVUser> user_;
    std::weak_ptr<UIViewController> parent_;
    bool isMeTab_ = false;
    bool canOperation_ = false;
    HomePageRelation::Kind relation_ = HomePageRelation::Kind::Other;
    std::optional<std::vector<int>> profileArray_;

    std::shared_ptr<UIView> navBarView_;
    std::shared_ptr<UIView> headerContainView_;
    std::shared_ptr<UIView> headerView_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UILabel> cityNameLable_;
    std::shared_ptr<UILabel> officialAccountLable_;
    std::shared_ptr<UILabel> descriptionLable_;
    std::shared_ptr<QVBtn> backButton_;
    std::shared_ptr<QVBtn> selfConfigureBtn_;
    std::shared_ptr<QVBtn> moreButton_;
    std::shared_ptr<UILabel> footerView_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<StretchyHeaderView> expandHeaderView_;
    EmptyDataSetView* emptyDataSetView_ = nullptr;
    std::shared_ptr<UIView> guideView_;

    // The people manager's counts behind the red points, apart from the page's own observations.
    std::unique_ptr<KVOController> countersKVO_;
    ObserverToken userObservation_;
};

}  // namespace quelto
