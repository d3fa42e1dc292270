#pragma once
// Adding a friend by phone number: the user types a mobile number, the server names the account
// registered under it, and the users found are listed with their relation to the user; a
// stranger's row offers a request with a message. Above the (empty) list an entry leads to the
// address-book import. One search runs at a time: the field is disabled under the progress
// overlay until the answer came. The screen follows nothing: statuses changed elsewhere show at
// the next search. Answers reach it on the main thread and hold it weakly. Main thread only.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseViewController.h"
#include "people/QVSearchStrip.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVBtn;
class QVUser;
class UITableView;
class UITextField;

class AddFriendViewController : public QVBaseViewController,
                                public UITableViewDataSource,
                                public UITableViewDelegate,
                                public UITextFieldDelegate,
                                public EmptyDataSetSource,
                                public EmptyDataSetDelegate {
public:
    static constexpr double kSearchStripHeight = 50;
    static constexpr double kImportRowHeight = 58;
    static constexpr std::size_t kSearchMaxLength = 20;

    void viewDidLoad() override;

    // The search button and the return key.
    void searchAction();
    void sendSearchCommandToServer();
    void reloadTableView();
    void importAction();
    void inviteAction(int row);
    void openHomePage(const std::shared_ptr<QVUser>& user);

    // The table.
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // The field.
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    bool textFieldShouldClear(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidChange(UITextField* textField);

    // The empty list.
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    double verticalOffsetForEmptyDataSet(UIScrollView* scrollView) override;
    double spaceHeightForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldDisplay(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

    // For tests and the outline.
    const std::vector<std::shared_ptr<QVUser>>& resultArray() const { return resultArray_; }
    bool needShowEmptyDataSet() const { return needShowEmptyDataSet_; }
    UITextField* searchTextField() const { return searchTextField_.get(); }
    QVBtn* searchBtn() const { return searchBtn_.get(); }
    UIView* importView() const { return importView_.get(); }
    UITableView* tableView() const { return tableView_.get(); }

private:
    std::weak_ptr<AddFriendViewController> weakSelf();
    void setupNav();
    void setupSearchView();
    void setupTableView();
    void setupImportView();
    void clearResults();
    void searchFinished(const std::optional<std::vector<std::shared_ptr<QVUser>>>& found);
    void setSearching(bool searching);

    std::vector<std::shared_ptr<QVUser>> resultArray_;
    bool needShowEmptyDataSet_ = false;
    QVSearchStrip::ButtonParts searchStrip_;
    std::shared_ptr<UIView> searchView_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<QVBtn> searchBtn_;
    std::shared_ptr<UIView> importView_;
    std::shared_ptr<UITableView> tableView_;
};

}  // namespace quelto
