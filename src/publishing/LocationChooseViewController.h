#pragma once
// The province chooser of the profile's city: the automatic-location switch, the city the
// location manager finds, and the provinces of the "ProvincesAndCities.plist" resource, each
// opening its city list. Whatever city is current when the chooser goes out of sight (popped,
// or covered by the city list) is handed to its delegate. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "publishing/CityChooseDelegate.h"
#include "publishing/QVLocationManager.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class LocationChooseDelegate;
class UISwitch;
class UITableView;

class LocationChooseViewController : public QVViewController,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate,
                                     public CityChooseDelegate {
public:
    static constexpr std::size_t kSwitchRow = 0;
    static constexpr std::size_t kLocatedRow = 1;
    static constexpr std::size_t kHeadingRow = 2;
    static constexpr std::size_t kFirstProvinceRow = 3;
    static constexpr double kRowHeight = 46;

    // Held weakly: the chooser tells nobody once its opener has gone.
    void setDelegate(std::weak_ptr<LocationChooseDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::optional<std::string>& city() const { return city_; }
    const std::vector<ProvincesAndCities::Province>& areaArray() const { return areaArray_; }
    // The texts of the located-city row and of the heading row (one or two).
    const std::string& locatedText() const { return locatedText_; }
    const std::vector<std::string>& headingTexts() const { return headingTexts_; }
    UITableView* selectTableView() const { return selectTableView_.get(); }
    UISwitch* autoLocationSwitch() const { return autoLocationSwitch_.get(); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

    // The rows from a location record.
    void initData(const QVLocationManager::LocationRecord& record);

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    void cityChooseSelect(const std::string& city, const ProvincesAndCities::Province& areaDic) override;

    // The provinces' heading, bold 18 pt dark grey at x 12, 46 pt high at `top` of `cell`.
    static void insertHeadingLabel(UITableViewCell& cell, double top, const std::string& text);

private:
    void locate();
    void switchChanged();
    std::shared_ptr<UITableViewCell> headingCell(UITableView* tableView);

    std::weak_ptr<LocationChooseDelegate> delegate_;
    std::optional<std::string> city_;
    std::vector<ProvincesAndCities::Province> areaArray_;
    std::string locatedText_;
    std::vector<std::string> headingTexts_;
    std::shared_ptr<UITableView> selectTableView_;
    std::shared_ptr<UISwitch> autoLocationSwitch_;
};

}  // namespace quelto
