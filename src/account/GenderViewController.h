#pragma once
// The gender chooser of the profile editor: male, female and secret in this order (the index is
// the gender code), the current one checked; a tap tells the delegate and goes back. Main
// thread only.

#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class GenderSelectDelegate;
class UITableView;

class GenderViewController : public QVViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    GenderViewController();

    // Held weakly: the chooser tells nobody once its opener has gone.
    void setDelegate(std::weak_ptr<GenderSelectDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::string>& genderList() const { return genderList_; }
    UITableView* tableView() const { return tableView_.get(); }

    void viewDidLoad() override;

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    std::vector<std::string> genderList_;
    std::weak_ptr<GenderSelectDelegate> delegate_;
    std::shared_ptr<UITableView> tableView_;
};

}  // namespace quelto
