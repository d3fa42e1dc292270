/*
 * Keeps a text field and a table of places in step: each change of the text and each accepted
 * position starts a search whose answer replaces the rows. The trimmed text decides between
 * reverse geocoding of the last position and a keyword search. A reverse-geocoding answer also
 * stores the city, which steers later keyword searches. Answers and positions arrive through weak
 * references, so they do nothing once the screen is gone. Tapping a row stores the place, puts its
 * name in the field and leaves through the same saveAction as the Save button.
 */
#include "editors/ChooseAddressViewController.h"

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "editors/ChooseAddressCell.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/QVUser.h"
#include "publishing/QVLocationManager.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kAddressBackground = UIColor::fromRGB(242, 242, 242);
constexpr double kAddressInset = 6;
constexpr double kAddressFieldHeight = 36;
constexpr double kAddressIconSide = 18;
constexpr double kEmptyImageSide = 80;

// What was asked of the map service, for the log only.
void logPlaceRequestSent(bool sent, const char* success, const char* failure) { debugLog(sent ? success : failure); }

}  // namespace

// Covers a screen destroyed without having disappeared; after viewWillDisappear this finds no
// token and does nothing.
ChooseAddressViewController::~ChooseAddressViewController() { stopLocating(); }

void ChooseAddressViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    if (const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user()) {
        // The profile's location serves as the city until a reverse-geocoding answer replaces it.
        // Without a user or a location it stays empty, and keyword searches go around the position
        // instead.
        curCity_ = me->location.value_or("");
    }
    view()->setBackgroundColor(kAddressBackground);
    setupNav();
    setupSearchView();
    setupTableView();
    // Must come last: without permission it reloads the table at once, and a position that arrives
    // reads the search field, so both views have to exist.
    locationMyPosition();
}

void ChooseAddressViewController::viewWillDisappear(bool animated) {
    QVViewController::viewWillDisappear(animated);
    searcher_.reset();
    stopLocating();
}

void ChooseAddressViewController::setupNav() {
    UINavigationBar* bar = insertTitleBarWithBackButton(NSLocalizedString("MAP_SEARCH_TITLE"));
    insertBarTextButton(bar, NSLocalizedString("GLOBAL_SAVE"), [this] { saveAction(); });
}

void ChooseAddressViewController::setupSearchView() {
    const double width = view()->frame().size.width;
    searchView_ = QVUtils::insertView(CGRectMake(0, kTitleBarHeight, width, kSearchBarHeight), view());
    searchView_->setBackgroundColor(kAddressBackground);
    // Centred in the bar: (50 - 36) / 2 leaves 7 above and below, and the width is the screen's
    // less 6 on each side.
    searchTextField_ = QVUtils::insertTextField(
        CGRectMake(kAddressInset, (kSearchBarHeight - kAddressFieldHeight) / 2, width - 2 * kAddressInset,
                   kAddressFieldHeight),
        originString_, "", searchView_.get());
    // It shows no hint: it goes by what it is for.
    searchTextField_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_SEARCH_PLACE"));
    searchTextField_->setBorderStyle(UITextBorderStyle::None);
    searchTextField_->setBackgroundColor(UIColor::whiteColor());
    searchTextField_->setReturnKeyType(UIReturnKeyType::Done);
    searchTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    // The icon sits in a square as high as the field, which gives it a margin of (36 - 18) / 2 = 9
    // on every side.
    auto icon = std::make_shared<UIView>(CGRectMake(0, 0, kAddressFieldHeight, kAddressFieldHeight));
    QVUtils::insertImgView(CGRectMake((kAddressFieldHeight - kAddressIconSide) / 2,
                                      (kAddressFieldHeight - kAddressIconSide) / 2, kAddressIconSide, kAddressIconSide),
                           UIImage::imageNamed("search_icon"), icon.get());
    searchTextField_->setLeftView(icon);
    searchTextField_->setDelegate(this);
    searchTextField_->addTarget(this, [this](UIControl*) { textFieldDidChange(); }, UIControlEventEditingChanged);
    searchTextField_->becomeFirstResponder();
}

void ChooseAddressViewController::setupTableView() {
    const CGSize size = view()->frame().size;
    const double top = kTitleBarHeight + kSearchBarHeight;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, top, size.width, size.height - top), UITableViewStyle::Plain, view());
    tableView_->setBackgroundColor(kAddressBackground);
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setTableFooterView(std::make_shared<UIView>());
    tableView_->setDelegate(this);
    tableView_->setDataSource(this);
    EmptyDataSetView::attach(tableView_.get(), this, this);
}

// --- Where the person is ---

void ChooseAddressViewController::locationMyPosition() {
    const QVLocationManager& location = QVLocationManager::sharedInstance();
    if (location.haveLocationPermission() && location.haveLocationPermissionInAPP()) {
        // The returned token is kept because stopLocating needs it to end the updates. The
        // callback holds the screen weakly, so running updates don't keep a closed screen alive.
        // shared_from_this needs the screen to be owned by a shared_ptr already.
        locService_ = LocationService::sharedInstance().startUpdatingLocation(
            {.desiredAccuracyMeters = 10, .distanceFilterMeters = 100},
            [weak = std::weak_ptr<UIViewController>(shared_from_this())](const LocationService::Coordinate& at) {
                if (const auto self = std::static_pointer_cast<ChooseAddressViewController>(weak.lock())) {
                    self->didUpdateLocation(at);
                }
            });
        return;
    }
    // Set before the reload, since emptyDataSetShouldDisplay returns this flag. It is set nowhere
    // else, so with permission a search that finds nothing shows an empty list without a text.
    needShowEmptyTip_ = true;
    // If the first permission is there, reaching this point means the in-app one is missing, so
    // the two texts tell the two cases apart.
    needShowEmptyString_ = NSLocalizedString(location.haveLocationPermission() ? "SETTING_AUTO_LOCATION_FAIL_DESCRIPTION"
                                                                               : "SETTING_AUTO_LOCATION_DISABLE");
    tableView_->reloadData();
    view()->endEditing(true);
}

// Only a move of two degrees north or south counts: the first fix always does, from (0, 0).
void ChooseAddressViewController::didUpdateLocation(const LocationService::Coordinate& location) {
    // The distance is taken from the last accepted position, not the last reported one, so small
    // moves add up. After 30.0 is accepted, 31.5 is dropped and 32.0 passes.
    if (std::abs(location.latitude - curLocation_.latitude) < kMinLatitudeMove) {
        return;
    }
    curLocation_ = location;
    search();
}

void ChooseAddressViewController::stopLocating() {
    // Clearing the token makes a second call harmless, which matters because both
    // viewWillDisappear and the destructor call this.
    if (locService_) {
        LocationService::sharedInstance().stopUpdatingLocation(*locService_);
        locService_.reset();
    }
}

// --- Searching ---

void ChooseAddressViewController::search() {
    // Text made only of white space counts as empty here and brings the nearby places.
    const std::string keyword = QVUtils::trimmedWhiteSpace(searchTextField_->text());
    if (keyword.empty()) {
        searchNearbyPlaces();
    } else {
        searchPlaces(keyword);
    }
}

// Wraps a member function as a callback that holds the screen weakly. The lock also keeps the
// screen alive while the member function runs.
template <class Answer>
std::function<void(const Answer&)> ChooseAddressViewController::onScreen(
    void (ChooseAddressViewController::*whenAnswered)(const Answer&)) {
    return [weak = std::weak_ptr<UIViewController>(shared_from_this()), whenAnswered](const Answer& answer) {
        if (const auto self = std::static_pointer_cast<ChooseAddressViewController>(weak.lock())) {
            ((*self).*whenAnswered)(answer);
        }
    };
}

// The places around the last position, and the city there.
void ChooseAddressViewController::searchNearbyPlaces() {
    searcher_ = PlaceSearch::sharedInstance().reverseGeocode(curLocation_,
                                                             onScreen(&ChooseAddressViewController::nearbyFound));
    logPlaceRequestSent(searcher_ != nullptr, "反geo检索发送成功", "反geo检索发送失败");
}

// The first page of places holding `keyword`: in the city when one is known, else around.
void ChooseAddressViewController::searchPlaces(const std::string& keyword) {
    PlaceSearch& places = PlaceSearch::sharedInstance();
    auto answered = onScreen(&ChooseAddressViewController::placesFound);
    // Asks for page 0 with up to 20 places. Just one branch runs, so moving the callback in both
    // is fine.
    searcher_ = curCity_.empty() ? places.searchNearby(curLocation_, keyword, 0, kPageCapacity, std::move(answered))
                                 : places.searchInCity(curCity_, keyword, 0, kPageCapacity, std::move(answered));
    logPlaceRequestSent(searcher_ != nullptr, "周边检索发送成功", "周边检索发送失败");
}

void ChooseAddressViewController::nearbyFound(const PlaceSearch::ReverseAnswer& answer) {
    if (answer.error != PlaceSearch::Error::None) {
        // An error clears the rows but keeps the known city, so keyword searches go on using it.
        showPlaces({});
        return;
    }
    // Replaces the city taken from the profile, so later keyword searches follow the position and
    // no longer the profile.
    curCity_ = answer.city;
    showPlaces(answer.nearby);
}

void ChooseAddressViewController::placesFound(const PlaceSearch::SearchAnswer& answer) {
    if (answer.error != PlaceSearch::Error::None) {
        debugLog(answer.error == PlaceSearch::Error::AmbiguousKeyword ? "起始点有歧义" : "抱歉，未找到结果");
        showPlaces({});
        return;
    }
    showPlaces(answer.places);
}

void ChooseAddressViewController::showPlaces(std::vector<Place> places) {
    // The rows are read from places_, so the table has to reload whenever the vector is replaced.
    places_ = std::move(places);
    tableView_->reloadData();
}

// --- The field ---

void ChooseAddressViewController::textFieldDidChange() {
    // The limit is applied first, so the search below uses the text as it was cut.
    QVUtils::limitTextFieldRemoveSpaces(static_cast<std::int32_t>(kMaxLength), searchTextField_.get());
    if (!searchTextField_->text().empty()) {
        search();
        return;
    }
    // An emptied field starts a new list, so the table goes back to its top before the nearby
    // places arrive.
    tableView_->setContentOffset(CGPointMake(0, 0));
    searchNearbyPlaces();
}

bool ChooseAddressViewController::textFieldShouldReturn(UITextField* textField) {
    textField->resignFirstResponder();
    return true;
}

void ChooseAddressViewController::scrollViewWillBeginDragging(UIScrollView* /*scrollView*/) {
    view()->endEditing(true);
}

// A place's coordinate goes back only while the field still shows its name.
void ChooseAddressViewController::saveAction() {
    const std::string text = QVUtils::trimmedWhiteSpace(searchTextField_->text());
    if (text.empty()) {
        QVUtils::shakeX(searchTextField_.get());
        return;
    }
    if (addressHandle_) {
        // Picking "Park" and then typing "Park gate" hands back the new text with false and zeros.
        // Typing "Park" again restores the coordinate, because the picked place is not forgotten.
        if (selectPoi_ && selectPoi_->name == text) {
            addressHandle_(text, true, selectPoi_->pt.latitude, selectPoi_->pt.longitude);
        } else {
            addressHandle_(text, false, 0, 0);
        }
    }
    view()->endEditing(true);
    // Without a navigation controller the handler has still run, but nothing is popped.
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

// --- The list ---

std::size_t ChooseAddressViewController::tableViewNumberOfRowsInSection(UITableView* /*tableView*/,
                                                                        std::size_t /*section*/) {
    return places_.size();
}

std::shared_ptr<UITableViewCell> ChooseAddressViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                             NSIndexPath indexPath) {
    // The cast gives null both when no cell is waiting for reuse and when it has another type; a
    // new cell is made in either case.
    auto cell =
        std::dynamic_pointer_cast<ChooseAddressCell>(tableView->dequeueReusableCellWithIdentifier(ChooseAddressCell::kIdentifier));
    if (!cell) {
        cell = std::make_shared<ChooseAddressCell>();
    }
    if (indexPath.row < places_.size()) {
        cell->setPlace(places_[indexPath.row]);
    }
    return cell;
}

std::optional<double> ChooseAddressViewController::tableViewHeightForRowAtIndexPath(UITableView* /*tableView*/,
                                                                                    NSIndexPath /*indexPath*/) {
    return ChooseAddressCell::kRowHeight;
}

void ChooseAddressViewController::tableViewDidSelectRowAtIndexPath(UITableView* /*tableView*/, NSIndexPath indexPath) {
    // A row beyond the current places is ignored, so a tap can't read past the end of the vector.
    if (indexPath.row >= places_.size()) {
        return;
    }
    // The place is copied, so it outlasts the next replacement of places_. It and the field's text
    // must both be set before saveAction, which compares them to decide whether the coordinate
    // goes along.
    selectPoi_ = places_[indexPath.row];
    searchTextField_->setText(selectPoi_->name);
    view()->endEditing(true);
    saveAction();
}

// --- The reason the list is empty ---

std::shared_ptr<UIImage> ChooseAddressViewController::imageForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return QVUtils::resizeImage(UIImage::imageNamed("nocontain_img"), CGSizeMake(kEmptyImageSide, kEmptyImageSide));
}

std::optional<NSAttributedString> ChooseAddressViewController::titleForEmptyDataSet(UIScrollView* /*scrollView*/) {
    // The text is the one locationMyPosition chose when location could not be used.
    return QVBaseTableViewController<Place>::emptyListTitle(needShowEmptyString_);
}

std::optional<UIColor> ChooseAddressViewController::backgroundColorForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return kAddressBackground;
}

}  // namespace quelto
