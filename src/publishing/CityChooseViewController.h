#pragma once
// The cities of one province, under the province's name; a tap hands the city to the
// delegate and goes back. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "publishing/ProvincesAndCities.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class CityChooseDelegate;
class UITableView;

class CityChooseViewController : public QVViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    // Held weakly: the list tells nobody once the province chooser has gone.
    void setDelegate(std::weak_ptr<CityChooseDelegate> delegate) { delegate_ = std::move(delegate); }
    // The province whose cities are listed.
    void setDataDic(ProvincesAndCities::Province dataDic) { dataDic_ = std::move(dataDic); }
    const ProvincesAndCities::Province& dataDic() const { return dataDic_; }
    UITableView* selectTableView() const { return selectTableView_.get(); }

    void viewDidLoad() override;

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // The name of the city of row `row` (rows from 1), or none.
    std::optional<std::string> cityAtRow(std::size_t row) const;

private:
    std::weak_ptr<CityChooseDelegate> delegate_;
    ProvincesAndCities::Province dataDic_;
    std::shared_ptr<UITableView> selectTableView_;
};

}  // namespace quelto
