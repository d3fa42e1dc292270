/*
 * Fills a table whose row 0 carries the province's name and whose later rows carry its cities.
 * Drawing and tapping both go through cityAtRow, which keeps the shift of one between rows and
 * cities in one place. The province has to be set before the view loads, since the table is filled
 * in viewDidLoad and setDataDic does not reload it.
 */
#include "publishing/CityChooseViewController.h"

#include "account/SettingsPage.h"
#include "core/QVUtils.h"
#include "publishing/CityChooseDelegate.h"
#include "publishing/LocationChooseViewController.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"

namespace quelto {

namespace {

constexpr const char* kCityHeadingIdentifier = "heading";
constexpr const char* kCityRowIdentifier = "default";

}  // namespace

void CityChooseViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    SettingsPage::setUpPage(*this, "SETTING_AUTO_LOCATION_AREA");
    const CGSize size = view()->frame().size;
    selectTableView_ = QVUtils::insertTBView(
        CGRectMake(0, SettingsPage::kBarHeight, size.width, size.height - SettingsPage::kBarHeight), view());
    selectTableView_->setDataSource(this);
    selectTableView_->setDelegate(this);
    selectTableView_->reloadData();
}

std::size_t CityChooseViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return 1 + dataDic_.cities.size();
}

// With three cities, row 1 gives cities[0] and row 3 gives cities[2], while rows 0 and 4 give
// none.
std::optional<std::string> CityChooseViewController::cityAtRow(std::size_t row) const {
    if (row == 0 || row > dataDic_.cities.size()) {
        return std::nullopt;
    }
    return dataDic_.cities[row - 1];
}

std::shared_ptr<UITableViewCell> CityChooseViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                          NSIndexPath indexPath) {
    const bool heading = indexPath.row == 0;
    // The heading label is added only when a cell is made, so headings need their own identifier;
    // otherwise a recycled heading could come back as a city row with the label still on it.
    const char* identifier = heading ? kCityHeadingIdentifier : kCityRowIdentifier;
    auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, identifier);
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
        if (heading) {
            LocationChooseViewController::insertHeadingLabel(*cell, 0, dataDic_.state);
        }
    }
    if (!heading) {
        cell->textLabel()->setText(cityAtRow(indexPath.row).value_or(""));
    }
    return cell;
}

void CityChooseViewController::tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath) {
    const std::optional<std::string> city = cityAtRow(indexPath.row);
    if (!city) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->cityChooseSelect(*city, dataDic_);
    }
    // Goes back even when the delegate has gone.
    cancelAction();
}

}  // namespace quelto
