/*
 * Runs a table of three fixed rows followed by the provinces, drawn from city_, locatedText_ and
 * headingTexts_. Two sources feed that state: the location manager's answer, asked for by locate,
 * and the city tapped in the pushed list. Both pass through initData and are followed by a reload.
 * Choosing a city only stores it; the delegate hears of it in viewWillDisappear.
 */
#include "publishing/LocationChooseViewController.h"

#include "account/SettingsPage.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "publishing/CityChooseViewController.h"
#include "publishing/LocationChooseDelegate.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"

namespace quelto {

namespace {

constexpr double kHeadingLeft = 12;
// The labels a reused heading row takes away before its next use.
constexpr std::int64_t kHeadingLabelTag = 1001;
constexpr std::int64_t kDescriptionLabelTag = 1002;
constexpr const char* kSwitchIdentifier = "switch";
constexpr const char* kLocatedIdentifier = "located";
constexpr const char* kProvinceHeadingIdentifier = "heading";
constexpr const char* kProvinceIdentifier = "default";

// A user without the setting counts as not closed, so the switch starts on.
bool autoLocationClosed() { return GlobalData::sharedInstance().user()->autoLocationClose.value_or(false); }

void removeTaggedLabels(UITableViewCell& cell) {
    for (const std::int64_t tag : {kHeadingLabelTag, kDescriptionLabelTag}) {
        // Taking a label out of its parent is what ends the loop: the next lookup finds another
        // label with the tag, or null.
        while (UIView* label = cell.contentView()->viewWithTag(tag)) {
            label->removeFromSuperview();
        }
    }
}

}  // namespace

// The label runs from the left margin to the cell's right edge, so a cell 320 wide gets a label of
// 308. The tag is what lets removeTaggedLabels find it when the chooser's heading row is reused.
void LocationChooseViewController::insertHeadingLabel(UITableViewCell& cell, double top, const std::string& text) {
    auto label = QVUtils::insertLabel(CGRectMake(kHeadingLeft, top, cell.frame().size.width - kHeadingLeft, kRowHeight),
                                      text, cell.contentView());
    label->setFont(UIFont::boldSystemFontOfSize(18));
    label->setTextColor(UIColor::colorWithRed(0.56, 0.56, 0.58, 1));
    label->setTextAlignment(NSTextAlignment::Left);
    label->setTag(kHeadingLabelTag);
}

void LocationChooseViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    areaArray_ = ProvincesAndCities::load();
    locatedText_ = NSLocalizedString("SETTING_AUTO_LOCATING");
    headingTexts_ = {NSLocalizedString("SETTING_AUTO_LOCATION_ALLCITY")};
    SettingsPage::setUpPage(*this, "SETTING_AUTO_LOCATION_AREA");
    const CGSize size = view()->frame().size;
    selectTableView_ = QVUtils::insertTBView(
        CGRectMake(0, SettingsPage::kBarHeight, size.width, size.height - SettingsPage::kBarHeight), view());
    selectTableView_->setDataSource(this);
    selectTableView_->setDelegate(this);
    // The switch belongs to the screen and not to a cell, so its position outlives reloads. It is
    // set before the target is added, so the starting value cannot run switchChanged. The stored
    // flag means closed, hence the negation.
    autoLocationSwitch_ = std::make_shared<UISwitch>();
    autoLocationSwitch_->setOnTintColor(UIColor::fromRGB(241, 122, 93));
    autoLocationSwitch_->setOn(!autoLocationClosed());
    autoLocationSwitch_->addTarget(this, &LocationChooseViewController::switchChanged, UIControlEventValueChanged);
    selectTableView_->reloadData();
    // Comes last because the answer's handler reloads selectTableView_, which must exist by then.
    locate();
}

void LocationChooseViewController::viewWillDisappear(bool animated) {
    QVViewController::viewWillDisappear(animated);
    // With no city found or picked so far, the delegate is not called at all.
    if (!city_) {
        return;
    }
    if (const auto delegate = delegate_.lock()) {
        delegate->locationDidSelect(*city_);
    }
}

// Runs on load and again after each turn of the switch. The handler holds the screen weakly, so a
// search under way does not keep it alive, and an answer that comes after it has gone is dropped.
// shared_from_this needs the screen to be owned by a shared_ptr.
void LocationChooseViewController::locate() {
    showWaittingView();
    QVLocationManager::sharedInstance().getLocationCompletionHandler(
        [weak = std::weak_ptr<LocationChooseViewController>(
             std::static_pointer_cast<LocationChooseViewController>(shared_from_this()))](
            const QVLocationManager::LocationRecord& record) {
            if (auto self = weak.lock()) {
                self->hideWaittingView();
                self->initData(record);
                self->selectTableView_->reloadData();
            }
        });
}

void LocationChooseViewController::initData(const QVLocationManager::LocationRecord& record) {
    const std::string allCities = NSLocalizedString("SETTING_AUTO_LOCATION_ALLCITY");
    // A failed search changes the texts but leaves city_ as it was, so a city found or picked
    // earlier is still the one handed to the delegate.
    if (record.status != QVLocationManager::kFound) {
        locatedText_ = NSLocalizedString("SETTING_AUTO_LOCATION_FAIL");
        headingTexts_ = {NSLocalizedString("SETTING_AUTO_LOCATION_FAIL_DESCRIPTION"), allCities};
        return;
    }
    city_ = record.msg;
    locatedText_ = record.msg;
    // The number of texts decides the layout: two put a description above the heading, one leaves
    // the heading alone. headingCell and the row height both go by that number, so the heading
    // must stay the last entry.
    headingTexts_ = autoLocationClosed()
                        ? std::vector<std::string>{NSLocalizedString("SETTING_AUTO_LOCATION_DESCRIPTION"), allCities}
                        : std::vector<std::string>{allCities};
}

void LocationChooseViewController::switchChanged() {
    // Stores the opposite of the switch: on gives closed = false. The change is asked for before
    // locate, because initData chooses the heading texts by this flag when the answer comes.
    QVContactsManager::changeSignedInUser(
        [closed = !autoLocationSwitch_->isOn()](QVUser& user) { user.autoLocationClose = closed; });
    locate();
}

void LocationChooseViewController::cityChooseSelect(const std::string& city, const ProvincesAndCities::Province&) {
    // Dressing the picked city as a found record sends it down the same path as a located one, so
    // it replaces city_ and the located row's text together.
    initData({QVLocationManager::kFound, city});
    selectTableView_->reloadData();
}

std::size_t LocationChooseViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return kFirstProvinceRow + areaArray_.size();
}

std::optional<double> LocationChooseViewController::tableViewHeightForRowAtIndexPath(UITableView*,
                                                                                     NSIndexPath indexPath) {
    // Two texts need 92 points, one needs 46; this must agree with the top that headingCell gives
    // the heading label.
    return indexPath.row == kHeadingRow && headingTexts_.size() > 1 ? 2 * kRowHeight : kRowHeight;
}

std::shared_ptr<UITableViewCell> LocationChooseViewController::headingCell(UITableView* tableView) {
    auto cell = tableView->dequeueReusableCellWithIdentifier(kProvinceHeadingIdentifier);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, kProvinceHeadingIdentifier);
    }
    // The row may change between one and two labels from one reload to the next, so old labels are
    // taken away and new ones built each time. Without this, a reused cell would show old and new
    // texts over each other.
    removeTaggedLabels(*cell);
    double top = 0;
    if (headingTexts_.size() > 1) {
        auto description = QVUtils::insertLabel(
            CGRectMake(kHeadingLeft, 0, tableView->frame().size.width - 2 * kHeadingLeft, kRowHeight),
            headingTexts_.front(), cell->contentView());
        description->setFont(UIFont::boldSystemFontOfSize(12));
        description->setTextColor(UIColor::colorWithRed(0.78, 0.78, 0.80, 1));
        description->setNumberOfLines(2);
        description->setTag(kDescriptionLabelTag);
        top = kRowHeight;
    }
    // With a single text, front and back are the same entry and the heading sits at the top; with
    // two, it sits below the description at 46.
    insertHeadingLabel(*cell, top, headingTexts_.back());
    return cell;
}

std::shared_ptr<UITableViewCell> LocationChooseViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                             NSIndexPath indexPath) {
    if (indexPath.row == kHeadingRow) {
        auto cell = headingCell(tableView);
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
        return cell;
    }
    // Separate identifiers keep the switch, the located row's icon and the disclosure arrow from
    // turning up in a row of another kind after reuse.
    const char* identifier = indexPath.row == kSwitchRow    ? kSwitchIdentifier
                             : indexPath.row == kLocatedRow ? kLocatedIdentifier
                                                            : kProvinceIdentifier;
    auto cell = tableView->dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Value1, identifier);
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
    }
    if (indexPath.row == kSwitchRow) {
        cell->textLabel()->setText(NSLocalizedString("SETTING_AUTO_LOCATION"));
        CGRect frame = autoLocationSwitch_->frame();
        // Keeps 15 points free on the right and centres the switch in height: a 51 by 31 switch in
        // a table 320 wide lands at x 254, y 7.5.
        frame.origin = CGPointMake(tableView->frame().size.width - frame.size.width - 15,
                                   (kRowHeight - frame.size.height) / 2);
        autoLocationSwitch_->setFrame(frame);
        cell->contentView()->addSubview(autoLocationSwitch_);
    } else if (indexPath.row == kLocatedRow) {
        cell->imageView()->setImage(UIImage::imageNamed("activity_id_icon"));
        cell->textLabel()->setText(locatedText_);
    } else {
        cell->textLabel()->setText(areaArray_[indexPath.row - kFirstProvinceRow].state);
        cell->accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
    }
    return cell;
}

void LocationChooseViewController::tableViewDidSelectRowAtIndexPath(UITableView*, NSIndexPath indexPath) {
    // Rows 0 to 2 do nothing when tapped. With two provinces, rows 3 and 4 open a list and row 5
    // is refused.
    if (indexPath.row < kFirstProvinceRow || indexPath.row - kFirstProvinceRow >= areaArray_.size()) {
        return;
    }
    auto cities = std::make_shared<CityChooseViewController>();
    // The list gets its own copy of the province, and gets it before the push, so the data is
    // there when its view loads.
    cities->setDataDic(areaArray_[indexPath.row - kFirstProvinceRow]);
    cities->setDelegate(std::static_pointer_cast<LocationChooseViewController>(shared_from_this()));
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(cities), true);
    }
}

}  // namespace quelto
