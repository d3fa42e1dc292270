#pragma once
// The search of official accounts on the server: the user types a keyword and taps search (or
// the return key), the server names the accounts that match, and a tap on one opens its home
// page, where it can be followed. One search runs at a time: the progress overlay covers the
// screen until the answer came. The screen keeps nothing and follows nothing. Answers reach
// it on the main thread and hold it weakly. Main thread only.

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

class QVUser;

class AddOfficialAccountsViewController : public QVBaseViewController,
                                          public UITableViewDataSource,
                                          public UITableViewDelegate,
                                          public UITextFieldDelegate,
                                          public EmptyDataSetSource,
                                          public EmptyDataSetDelegate {
public:
    static constexpr double kSearchStripHeight = 50;
    static constexpr std::size_t kSearchMaxLength = 20;
    static constexpr std::int64_t kPageSize = 10000;

    void viewDidLoad() override;

    // The search button and the return key.
    void searchAction();
    void sendSearchCommandToServer();
    void clearTableView();
    void reloadTableView();

    // The table.
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // The field.
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    bool textFieldShouldClear(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidChange(UITextField* textField);

    // The empty list: blank until a search ended, then "no result".
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

    // For tests and the outline.
    const std::vector<std::shared_ptr<QVUser>>& resultArray() const { return resultArray_; }
    bool needShowEmptyDataSet() const { return needShowEmptyDataSet_; }
    UITextField* searchTextField() const { return searchStrip_.field.get(); }
    QVBtn* searchBtn() const { return searchStrip_.button.get(); }
    UITableView* tableView() const { return tableView_.get(); }

private:
    std::weak_ptr<AddOfficialAccountsViewController> weakSelf();
    void searchFinished(const std::optional<std::vector<std::shared_ptr<QVUser>>>& found);
    void setBackgrounds();

    std::vector<std::shared_ptr<QVUser>> resultArray_;
    bool needShowEmptyDataSet_ = false;
    QVSearchStrip::ButtonParts searchStrip_;
    std::shared_ptr<UITableView> tableView_;
};

}  // namespace quelto
