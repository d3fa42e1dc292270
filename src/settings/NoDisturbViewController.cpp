/*
 * Fills a table from the signed-in user's no-disturb settings and sends switch changes to the
 * people manager. initDataArray decides which rows exist, and the cell method draws each by its
 * index. A flip of the switch runs switchClick, which sends the stored window in UTC; the answer
 * reaches switchSaved, which turns the switch back or updates the user and reloads the table. A
 * window picked in the chooser comes back through TimeChooseStr and is passed to this page's own
 * delegate.
 */
#include "settings/NoDisturbViewController.h"

#include <chrono>

#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NSCalendar.h"
#include "people/QVContactsManager.h"
#include "people/QVNoDisturbPeriod.h"
#include "people/QVUser.h"
#include "settings/SettingNavigationBar.h"
#include "settings/TimeChooseViewController.h"
#include "ui/UILabel.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"

namespace quelto {

namespace {

constexpr int kMinutesPerDay = 24 * 60;
constexpr UIColor kCellLineColor = UIColor::fromRGB(223, 223, 223);

// The device's offset from UTC in minutes, in the days the server's times of day are read in
// (the people manager reads "T15:00:00" as a time on 1 January 1970).
int deviceOffsetMinutes(int localMinutes) {
    using namespace std::chrono;
    // The local time is first taken as if it were UTC, on 2 January 1970, and the calendar shows
    // what the device's clock reads then. Starting on the 2nd keeps a shift to the day before or
    // after inside the month, so `day - 2` is -1, 0 or 1. At UTC+8, 23:00 is 1380 minutes and
    // shows as 07:00 on the 3rd: 1440 + 420 - 1380 = 480. At UTC-5, 01:00 shows as 20:00 on the
    // 1st: -1440 + 1200 - 60 = -300.
    const Date guess = Date{} + days(1) + minutes(localMinutes);
    const NSDateComponents local = NSCalendar::components(guess);
    const int shownMinutes = (local.day - 2) * kMinutesPerDay + local.hour * 60 + local.minute;
    return shownMinutes - localMinutes;
}

void addCellLines(UITableViewCell& cell, double width, double height) {
    for (const double y : {0.0, height - 1}) {
        auto line = std::make_shared<UIView>(CGRectMake(0, y, width, 1));
        line->setBackgroundColor(kCellLineColor);
        cell.contentView()->addSubview(line);
    }
}

}  // namespace

std::optional<std::pair<int, int>> NoDisturbViewController::timeOfDay(const std::string& text) {
    const auto time = QVNoDisturbPeriod::readTimeOfDay(text);
    if (!time) {
        return std::nullopt;
    }
    return std::pair{time->hour, time->minute};
}

// Splits at the first dash: "23:00-8:00" gives "23:00" and "8:00". A text without a dash becomes
// the start, with an empty end.
std::pair<std::string, std::string> NoDisturbViewController::windowEnds(const std::string& window) {
    const std::size_t dash = window.find('-');
    if (dash == std::string::npos) {
        return {window, ""};
    }
    return {window.substr(0, dash), window.substr(dash + 1)};
}

std::optional<std::string> NoDisturbViewController::getIOS8601DateString(const std::string& localTime) {
    const std::optional<std::pair<int, int>> time = timeOfDay(localTime);
    if (!time) {
        return std::nullopt;
    }
    const int local = time->first * 60 + time->second;
    // The remainder of a negative number is negative in C++, so a day is added and the remainder
    // taken again to land in 0 to 1439. At UTC+8, 7:00 gives 420 - 480 = -60, then 1380, written
    // "23:0". At UTC-5, 23:00 gives 1380 + 300 = 1680, then 240, written "4:0".
    const int utc = ((local - deviceOffsetMinutes(local)) % kMinutesPerDay + kMinutesPerDay) % kMinutesPerDay;
    return std::to_string(utc / 60) + ":" + std::to_string(utc % 60);
}

void NoDisturbViewController::setupUI() {
    insertSettingNavigationBar(NSLocalizedString("SETTING_NOTIFICATION_NODISTURB"));
    const CGSize size = view()->frame().size;
    selectTableView_ = std::make_shared<UITableView>(
        CGRectMake(0, SettingNavigationBar::kBarHeight, size.width, size.height - SettingNavigationBar::kBarHeight),
        UITableViewStyle::Grouped);
    selectTableView_->setBackgroundColor(kPageColor);
    selectTableView_->setDataSource(this);
    selectTableView_->setDelegate(this);
    view()->addSubview(selectTableView_);
    initDataArray();
    selectTableView_->reloadData();
}

// The row count follows the user's stored state, not the switch on screen, and an unset state
// counts as off. The window row is added last, so it has index 2 whenever it exists; the cell and
// selection methods rely on these positions.
void NoDisturbViewController::initDataArray() {
    disturbList_ = {NSLocalizedString("SETTING_NOTIFICATION_NODISTURB_OPEN"),
                    NSLocalizedString("SETTING_NOTIFICATION_NODISTURB_DESCRIPTION")};
    if (GlobalData::sharedInstance().user()->noDisturbState.value_or(false)) {
        disturbList_.push_back(NSLocalizedString("SETTING_NOTIFICATION_NODISTURB_CUSTOM"));
    }
}

std::size_t NoDisturbViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return disturbList_.size();
}

std::shared_ptr<UITableViewCell> NoDisturbViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                        NSIndexPath indexPath) {
    // A new cell is made on each call and none is reused. Building row 0 therefore also replaces
    // switch_, and building the window row replaces windowCell_, so both members point at the
    // latest ones.
    auto cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, "default");
    const double width = tableView->frame().size.width;
    cell->setFrame(CGRectMake(0, 0, width, tableView->rowHeight));
    cell->selectionStyle = UITableViewCellSelectionStyle::None;
    cell->textLabel()->setText(disturbList_.at(indexPath.row));
    const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
    if (indexPath.row == 0) {
        switch_ = std::make_shared<UISwitch>();
        switch_->setTag(kSwitchTag);
        switch_->setOnTintColor(kAccentColor);
        switch_->setOn(user->noDisturbState.value_or(false));
        switch_->addTarget(this, &NoDisturbViewController::switchClick, UIControlEventValueChanged);
        const CGSize toggle = switch_->frame().size;
        // The switch ends 15 points from the right edge and is centred by height: in a row of 44,
        // a switch 31 high starts at 6.5.
        switch_->setFrame(CGRectMake(width - toggle.width - 15, (tableView->rowHeight - toggle.height) / 2,
                                     toggle.width, toggle.height));
        cell->contentView()->addSubview(switch_);
        addCellLines(*cell, width, tableView->rowHeight);
    } else if (indexPath.row == 1) {
        cell->textLabel()->setFont(UIFont::systemFontOfSize(13));
        cell->textLabel()->setNumberOfLines(3);
        cell->textLabel()->setTextColor(UIColor::colorWithWhite(0.5, 1));
        cell->setBackgroundColor(UIColor::clearColor());
        cell->setUserInteractionEnabled(false);
    } else {
        cell->accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
        cell->detailTextLabel()->setText(user->noDisturbDateStr.value_or(""));
        addCellLines(*cell, width, tableView->rowHeight);
        // Kept so that TimeChooseStr can change the shown window without a table reload.
        windowCell_ = cell;
    }
    return cell;
}

void NoDisturbViewController::tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath) {
    if (indexPath.row != 2) {
        return;
    }
    auto chooser = std::make_shared<TimeChooseViewController>();
    chooser->delegate = std::static_pointer_cast<NoDisturbViewController>(shared_from_this());
    pushScreen(std::move(chooser));
}

// The request carries the new state together with both ends of the stored window; an end that is
// not a time of day goes as an empty text. The wanted state is captured as `on`, so the answer is
// applied to what was sent, wherever the switch stands by then.
void NoDisturbViewController::switchClick(UISwitch* toggle) {
    const auto [start, end] = windowEnds(GlobalData::sharedInstance().user()->noDisturbDateStr.value_or(""));
    const bool on = toggle->isOn();
    showWaittingView();
    QVContactsManager::sharedInstance().updateUserSettingDisturbMode(
        on, getIOS8601DateString(start).value_or(""), getIOS8601DateString(end).value_or(""),
        [weak = weak_from_this(), on](bool success) {
            if (const auto self = std::static_pointer_cast<NoDisturbViewController>(weak.lock())) {
                self->switchSaved(on, success);
            }
        });
}

void NoDisturbViewController::switchSaved(bool on, bool success) {
    hideWaittingView();
    if (!success) {
        QVUtils::showAlert(NSLocalizedString("SETTING_DISTURB_FAILED"), "");
        // The switch shows what is stored, not what was refused.
        if (switch_) {
            switch_->setOn(GlobalData::sharedInstance().user()->noDisturbState.value_or(false));
        }
        return;
    }
    // The user is changed before initDataArray runs, because that method reads the state from the
    // user to decide whether the window row exists.
    QVContactsManager::changeSignedInUser([on](QVUser& user) { user.noDisturbState = on; });
    initDataArray();
    // Switching off removes the window row, so its old cell must not go on receiving texts. The
    // reset comes before the reload, which may build a new cell and store it here.
    windowCell_.reset();
    selectTableView_->reloadData();
}

// Writes the chosen window straight into its row, if that row has been built, and tells the
// listener, if it is still alive. The 2 is the row's index in the table.
void NoDisturbViewController::TimeChooseStr(const std::string& text) {
    if (windowCell_) {
        windowCell_->detailTextLabel()->setText(text);
    }
    if (const auto listener = delegate.lock()) {
        listener->noDistrubDidSelect(text, 2);
    }
}

}  // namespace quelto
