#pragma once
// The friend list: the people manager's friends in letter sections ("A" to "Z", "#" last, by
// the pinyin of the name shown for each friend) under a new-friends row that carries a red
// point while friend requests wait for the user, with a search strip that opens the local
// search, a plus button that opens adding a friend by phone number, pull-to-refresh, an A-Z
// index along the right edge and the number of friends at the foot.
//
// The opener pushes the screen and then calls setupUI. It fetches nothing when it opens: it
// shows the manager's cache, and redraws when the manager's friend count or request count is
// set (heard on any thread, drawn on the main thread while the screen lives). The sections it
// shows are the manager's published ones, taken afresh each time the table counts them.
// Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "people/QVContactsManager.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class PullToRefreshView;
class QVBtn;
class QVFriend;
class UILabel;
class UITableView;
class UITextField;

class ContactsViewController : public QVViewController,
                               public UITableViewDataSource,
                               public UITableViewDelegate,
                               public EmptyDataSetSource,
                               public EmptyDataSetDelegate {
public:
    static constexpr double kSearchStripHeight = 56;
    static constexpr double kHeaderRowHeight = 52;
    static constexpr double kFooterHeight = 52;

    // Builds the whole screen and starts following the manager; the opener calls it once,
    // right after the push.
    void setupUI();
    // The footer's count, then the table.
    void reloadTableView();

    // Actions.
    void cancelAction() override;
    void plusAction();
    void searchAction();
    void newFriendAction();
    void navTapAction();

    // The table.
    std::size_t numberOfSectionsInTableView(UITableView* tableView) override;
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView* tableView) override;
    std::size_t tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView, const std::string& title,
                                                            std::size_t index) override;
    std::optional<double> tableViewHeightForHeaderInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, std::size_t section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // The empty list.
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldDisplay(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

    // For tests and the outline.
    UITableView* tableView() const { return tableView_.get(); }
    UIView* searchView() const { return searchView_.get(); }
    UITextField* searchTextField() const { return searchTextField_.get(); }
    QVBtn* plusBtn() const { return plusBtn_; }
    UIView* newFriendsRow() const { return newFriendsRow_.get(); }
    UIView* newFriendsRedPointLable() const { return newFriendsRedPointLable_.get(); }
    UILabel* friendCountLable() const { return friendCountLable_.get(); }
    PullToRefreshView* pullToRefreshView() const { return pullToRefreshView_; }
    const std::shared_ptr<const QVContactsManager::FriendSections>& contactsArray() const { return contactsArray_; }

private:
    std::weak_ptr<ContactsViewController> weakSelf();
    void setupNav();
    void setupSearchView();
    void setupTableView();
    std::shared_ptr<UIView> makeNewFriendsRow(double width);
    std::shared_ptr<UIView> makeFooter(double width);
    void setupKVO();
    void updateNewFriendsRedPoint();
    std::shared_ptr<QVFriend> friendAt(NSIndexPath indexPath) const;
    std::size_t friendCount() const;

    std::shared_ptr<const QVContactsManager::FriendSections> contactsArray_ =
        std::make_shared<const QVContactsManager::FriendSections>();
    QVBtn* plusBtn_ = nullptr;
    std::shared_ptr<UIView> searchView_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<UIView> newFriendsRow_;
    std::shared_ptr<UIView> newFriendsRedPointLable_;
    std::shared_ptr<UILabel> friendCountLable_;
    PullToRefreshView* pullToRefreshView_ = nullptr;
};

}  // namespace quelto
