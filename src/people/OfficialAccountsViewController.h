#pragma once
// The official accounts the user follows: a first row that leads to the recommended accounts
// (with a red point while new recommendations wait), then the people manager's followed
// accounts in letter sections with an index (an empty entry first, for the first row), a
// search of the followed accounts on the phone laid over the list, and a plus button that
// opens the account search on the server. It refreshes the manager's list when it opens, and
// redraws whenever the manager's followed count or recommendation count is set (heard on any
// thread, drawn on the main thread while the screen lives). Main thread only, but for the
// search's walks.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "people/FriendSortSection.h"
#include "people/OfficialAccountsSearchView.h"
#include "people/QVSearchOverlayViewController.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class PullToRefreshView;
class QVBtn;
class QVUser;

class OfficialAccountsViewController : public QVSearchOverlayViewController<OfficialAccountsSearchView>,
                                       public UITableViewDataSource,
                                       public UITableViewDelegate,
                                       public EmptyDataSetSource,
                                       public EmptyDataSetDelegate {
public:
    static constexpr std::size_t kSearchMaxLength = 20;
    static constexpr double kSectionHeaderHeight = 20;
    static constexpr double kRedPointSide = 8;

    void viewDidLoad() override;

    // The header section, then `sections` in their order.
    void insertHeaderArray(const FriendSortSections<QVUser>& sections);
    // Rebuilds from the manager's sections, then redraws.
    void reloadData();
    void reloadTableView();
    void search(const std::string& text) override;
    void showPublicAccountHomePage(const std::shared_ptr<QVUser>& account);
    void plusAction();
    void cancelAction() override;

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
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    // The field.
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    void textFieldDidChange(UITextField* textField) override;

    // The empty list.
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldDisplay(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

    // For tests and the outline.
    const FriendSortSections<QVUser>& sortAccountsArray() const { return sortAccountsArray_; }
    UITableView* tableView() const { return tableView_.get(); }
    QVBtn* plusBtn() const { return plusBtn_; }
    UIView* newAccountRedPointLable() const { return newAccountRedPointLable_.get(); }
    PullToRefreshView* pullToRefreshView() const { return pullToRefreshView_; }

protected:
    void prepareSearchResultView(OfficialAccountsSearchView& results) override;

private:
    std::weak_ptr<OfficialAccountsViewController> weakSelf();
    void setupNav();
    void setupTableView();
    void initKVO();
    void updateRedPoint();
    void stopPullToRefreshAnimation();
    std::shared_ptr<QVUser> accountAt(NSIndexPath indexPath) const;

    FriendSortSections<QVUser> sortAccountsArray_;
    QVBtn* plusBtn_ = nullptr;
    std::shared_ptr<UIView> newAccountRedPointLable_;
    PullToRefreshView* pullToRefreshView_ = nullptr;
};

}  // namespace quelto
