#pragma once
// The address of an activity being written: a search field over a list of places, those near
// the person (by the map service's reverse geocoder) while the field is empty, those holding
// the text in the person's city (or around them) once it has text. Picking a place hands back
// its name and coordinate; Save hands back the typed text (at most 40 units, counted trimmed)
// without one; an empty field shakes. The back button hands nothing back. Without the use of
// location the list shows why, and a typed address still saves. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "services/PlaceSearch.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVBtn;
class UITableView;
class UITextField;

class ChooseAddressViewController : public QVViewController,
                                    public UITextFieldDelegate,
                                    public UITableViewDataSource,
                                    public UITableViewDelegate,
                                    public EmptyDataSetSource,
                                    public EmptyDataSetDelegate {
public:
    static constexpr std::size_t kMaxLength = 40;
    static constexpr double kSearchBarHeight = 50;
    static constexpr std::int32_t kPageCapacity = 20;
    // A new position is taken only this far north or south of the last.
    static constexpr double kMinLatitudeMove = 2;
    using AddressHandle =
        std::function<void(const std::string& text, bool hasCoordinate, double latitude, double longitude)>;

    ~ChooseAddressViewController() override;

    void setOriginString(std::string text) { originString_ = std::move(text); }
    void setAddressHandle(AddressHandle handle) { addressHandle_ = std::move(handle); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    void saveAction();
    void textFieldDidChange();
    bool textFieldShouldReturn(UITextField* textField) override;

    UITextField* searchTextField() const { return searchTextField_.get(); }
    UITableView* tableView() const { return tableView_.get(); }
    const std::vector<Place>& places() const { return places_; }
    const std::string& currentCity() const { return curCity_; }

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldDisplay(UIScrollView* /*scrollView*/) override { return needShowEmptyTip_; }
    bool emptyDataSetShouldAllowTouch(UIScrollView* /*scrollView*/) override { return true; }
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

private:
    void setupNav();
    void setupSearchView();
    void setupTableView();

    void locationMyPosition();
    void didUpdateLocation(const LocationService::Coordinate& location);
    void stopLocating();
    void search();
    void searchNearbyPlaces();
    void searchPlaces(const std::string& keyword);
    void showPlaces(std::vector<Place> places);
    // Runs `whenAnswered` with this screen while it is still there.
    template <class Answer>
    std::function<void(const Answer&)> onScreen(void (ChooseAddressViewController::*whenAnswered)(const Answer&));
    void placesFound(const PlaceSearch::SearchAnswer& answer);
    void nearbyFound(const PlaceSearch::ReverseAnswer& answer);

    std::string originString_;
    AddressHandle addressHandle_;
    std::vector<Place> places_;
    LocationService::Coordinate curLocation_;
    std::string curCity_;
    std::optional<Place> selectPoi_;
    bool needShowEmptyTip_ = false;
    std::string needShowEmptyString_;
    std::shared_ptr<UIView> searchView_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<UITableView> tableView_;
    std::optional<std::int64_t> locService_;
    // The request whose answer the list waits for; a newer request of either kind replaces it.
    std::shared_ptr<PlaceRequest> searcher_;
};

}  // namespace quelto
