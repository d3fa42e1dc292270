/*
 * Lists the gender names in a grouped table and leaves the choice itself to the delegate. The
 * table asks back for rows through the data source methods, and each cell asks the delegate
 * whether its name is the current one. A tap passes the name and the row number on, then closes
 * the screen. The chooser keeps no selection of its own.
 */
#include "account/GenderViewController.h"

#include "account/GenderSelectDelegate.h"
#include "account/SettingsPage.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"

namespace quelto {

GenderViewController::GenderViewController()
    : genderList_{NSLocalizedString("PERSONAL_GENDER_MALE"), NSLocalizedString("PERSONAL_GENDER_FEMALE"),
                  NSLocalizedString("PERSONAL_GENDER_SECRECY")} {}

void GenderViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    SettingsPage::setUpPage(*this, "PERSONAL_GENDER");
    const CGSize size = view()->frame().size;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, SettingsPage::kBarHeight, size.width,
                                                  size.height - SettingsPage::kBarHeight),
                                       UITableViewStyle::Grouped, view());
    // The data source has to be set before reloadData, which asks it for the rows.
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->reloadData();
}

std::size_t GenderViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return genderList_.size();
}

std::shared_ptr<UITableViewCell> GenderViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                      NSIndexPath indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier("gender");
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "gender");
    }
    const std::string& gender = genderList_[indexPath.row];
    cell->textLabel()->setText(gender);
    const auto delegate = delegate_.lock();
    // The mark is set both ways because a reused cell still carries the one from its former row.
    // Without a delegate no row is checked.
    cell->accessoryType = delegate && delegate->genderShouldSelec(gender) ? UITableViewCellAccessoryType::Checkmark
                                                                          : UITableViewCellAccessoryType::None;
    return cell;
}

void GenderViewController::tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath) {
    if (const auto delegate = delegate_.lock()) {
        delegate->genderDidSelect(genderList_[indexPath.row], static_cast<std::int64_t>(indexPath.row));
    }
    // Runs even when the delegate has gone, so a tap closes the screen either way.
    cancelAction();
}

}  // namespace quelto
