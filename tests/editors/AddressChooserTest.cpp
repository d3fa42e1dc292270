// The address chooser over the map stand-in: the places near the person, searching in their
// city or around them, picking a place for the activity editor, the answers that come late,
// and the list without the use of location.

#include <gtest/gtest.h>

#include "core/GlobalData.h"
#include "core/QVGuideManager.h"
#include "editors/ChooseAddressViewController.h"
#include "editors/EditorTestWorld.h"
#include "editors/PostActivityViewController.h"
#include "editors/QVPostEditors.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/LocationService.h"
#include "services/MapService.h"
#include "services/PlaceSearch.h"
#include "support/Screenshots.h"
#include "ui/EmptyDataSetView.h"
#include "ui/TouchScreen.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"
#include "ui/UITextField.h"

namespace quelto {
namespace {

// Latitude first, then longitude. The last steps of the test without a city are measured from this
// latitude: 32.5 lies about 1.27 degrees north of it, 39.9 about 8.67.
constexpr LocationService::Coordinate kPeoplesSquare{31.2304, 121.4737};

// Tests drive the chooser from outside: open the editor, tap its address row, type or tap, then
// read the list through rows() or the address back in the editor. Location, place search and the
// signed-in user are shared instances, so a test sets them before it opens the screen that will
// ask them.
class AddressChooserTest : public testing::EditorTestWorld {
protected:
    // Runs before each test body, so a chooser opened afterwards finds a position and a city in
    // the user's profile. A test that needs either one missing takes it away again before opening
    // the editor.
    AddressChooserTest() {
        MapService::sharedInstance().start("test-key");
        device().setDevicePosition(kPeoplesSquare);
        GlobalData::sharedInstance().user()->location = "上海";
        QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kPublishActivity, true);  // seen
    }

    static LocationService& device() { return LocationService::sharedInstance(); }

    // The pump lets the push finish before the back of the stack is read. If another kind of
    // screen were there, the cast would give null.
    std::shared_ptr<PostActivityViewController> openEditor() {
        QVPostEditors::pushActivityEditor(*stack, nullptr);
        pump();
        return std::dynamic_pointer_cast<PostActivityViewController>(stack->viewControllers().back());
    }
    // The chooser opened from the editor's address row, as a person opens it.
    std::shared_ptr<ChooseAddressViewController> openChooser(PostActivityViewController& editor) {
        // Goes through a touch on the row, so the row's own wiring is tested as well. If the tap
        // opens nothing, the cast below gives null, which is what the first test asserts against.
        tapOn(*editor.addressRow().view);
        return std::dynamic_pointer_cast<ChooseAddressViewController>(stack->viewControllers().back());
    }
    // Taps the middle of the view. The null target turns the point into window coordinates, which
    // is where the touch is made; the pump then lets whatever the tap started settle.
    void tapOn(const UIView& view) {
        const CGRect bounds = view.bounds();
        TouchScreen::current().tap(
            view.convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), nullptr));
        pump();
    }
    // The text is set in code, so the change handler is called by hand to start the search. The
    // pump brings in the answer unless the test is holding answers back.
    void type(ChooseAddressViewController& chooser, const std::string& text) {
        chooser.searchTextField()->setText(text);
        chooser.textFieldDidChange();
        pump();
    }
    // Reads the chooser's places and not its drawn cells, so what is compared is the order of the
    // places themselves.
    static std::vector<std::string> rows(const ChooseAddressViewController& chooser) {
        std::vector<std::string> names;
        for (const Place& place : chooser.places()) {
            names.push_back(place.name);
        }
        return names;
    }
};

TEST_F(AddressChooserTest, PickingANearbyPlaceHandsBackItsNameAndCoordinate) {
    auto editor = openEditor();
    // A starting coordinate far from the device's position. The coordinate checked at the end can
    // then only come from the picked place and not be left over from here.
    editor->setAddress("香山公园", true, 39.99, 116.19);
    auto chooser = openChooser(*editor);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->searchTextField()->text(), "香山公园");
    EXPECT_TRUE(rows(*chooser).empty()) << "the first fix searches the field's text in 上海: nothing";

    // Clearing the field lists the places around, scrolled to the top.
    type(*chooser, "");
    // An assertion that stops the test, because front() on an empty list below would be undefined.
    ASSERT_EQ(rows(*chooser).size(), PlaceSearch::kReverseNearbyCount);
    EXPECT_EQ(rows(*chooser).front(), "黄浦区");
    // The profile says 上海 without the last character, so this longer name was taken from the
    // answer for the position and not copied from the profile.
    EXPECT_EQ(chooser->currentCity(), "上海市");
    EXPECT_EQ(chooser->tableView()->contentOffset().y, 0);
    UITableViewCell* first = chooser->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0});
    ASSERT_TRUE(first);
    EXPECT_EQ(first->detailTextLabel()->text(), "上海市黄浦区");

    tapOn(*first);
    // Tapping a row is enough: the chooser leaves the stack by itself, without its save action.
    EXPECT_EQ(stack->topViewController(), editor.get());
    EXPECT_EQ(editor->addressText(), "黄浦区");
    // The expected values are float literals widened to double. A plain double 31.222771 differs
    // from the widened float in its last digits, and the exact comparison would fail.
    EXPECT_EQ(editor->atomForPublish()->loc_latitude, static_cast<double>(31.222771f));
    EXPECT_EQ(editor->atomForPublish()->loc_longitude, static_cast<double>(121.490317f));
}

TEST_F(AddressChooserTest, TypingSearchesTheCityAndOnlyTheNewestAnswerShows) {
    auto editor = openEditor();
    auto chooser = openChooser(*editor);
    ASSERT_EQ(rows(*chooser).front(), "黄浦区") << "an empty field lists the places around";

    type(*chooser, "徐汇");
    EXPECT_EQ(rows(*chooser), std::vector<std::string>{"徐汇区"});

    // Two answers on their way: the older one never replaces the newer.
    PlaceSearch::sharedInstance().holdAnswers(true);
    // Both searches are asked before either is answered. After the release the 宝山 answer arrives
    // for a text that is no longer in the field, and must not show.
    type(*chooser, "宝山");
    type(*chooser, "静安");
    PlaceSearch::sharedInstance().releaseAnswers();
    pump();
    EXPECT_EQ(rows(*chooser), std::vector<std::string>{"静安区"});

    // A name typed by hand that is not the picked place's goes back without a coordinate.
    type(*chooser, "静安寺门口");
    chooser->saveAction();
    pump();
    EXPECT_EQ(editor->addressText(), "静安寺门口");
    EXPECT_FALSE(editor->atomForPublish()->loc_latitude);
}

TEST_F(AddressChooserTest, WithoutACityItSearchesAroundUntilTheGeocoderNamesOne) {
    // Undoes the constructor's city. This has to come before the editor opens, so that the chooser
    // starts with neither a city nor a fix.
    GlobalData::sharedInstance().user()->location = "";
    device().holdAnswers(true);  // no fix yet
    auto editor = openEditor();
    auto chooser = openChooser(*editor);
    type(*chooser, "宝山");
    EXPECT_TRUE(rows(*chooser).empty()) << "around (0, 0): nothing";

    // Nothing is typed again here: the arriving fix alone repeats the search for the 宝山 still in
    // the field, this time around a real position.
    device().releaseAnswers();
    pump();
    EXPECT_EQ(rows(*chooser), std::vector<std::string>{"宝山区"}) << "around the fix";
    // Searching around a point names no city. It is known only after the field is cleared below
    // and the places around are listed.
    EXPECT_TRUE(chooser->currentCity().empty());
    type(*chooser, "");
    EXPECT_EQ(chooser->currentCity(), "上海市");

    // A move of less than two degrees north or south is no new position.
    const std::size_t asked = PlaceSearch::sharedInstance().requestCount();
    device().setDevicePosition(LocationService::Coordinate{32.5, 120});
    pump();
    EXPECT_EQ(PlaceSearch::sharedInstance().requestCount(), asked);
    // About 8.67 degrees north of the first fix, past the two-degree limit. The field is still
    // empty, so the places around are listed again and the city follows.
    device().setDevicePosition(LocationService::Coordinate{39.9, 116.4});
    pump();
    EXPECT_EQ(chooser->currentCity(), "北京市");
}

TEST_F(AddressChooserTest, WithoutTheUseOfLocationTheListSaysWhyAndATypedAddressSaves) {
    // The two reasons are kept apart: in the first case the permission is given but the service is
    // off, in the second the service is on and the permission denied.
    struct Case {
        bool servicesOn;
        LocationService::AuthorizationStatus status;
        const char* why;
    };
    const Case cases[] = {
        {false, LocationService::AuthorizationStatus::AuthorizedWhenInUse, "SETTING_AUTO_LOCATION_DISABLE"},
        {true, LocationService::AuthorizationStatus::Denied, "SETTING_AUTO_LOCATION_FAIL_DESCRIPTION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // Both settings are written in each round, so the second case does not inherit the
        // switched-off service of the first.
        device().setLocationServicesEnabled(c.servicesOn);
        device().setAuthorizationStatus(c.status);
        auto editor = openEditor();
        auto chooser = openChooser(*editor);
        EXPECT_EQ(device().runningUpdates(), 0u);
        // The table must hold exactly one empty-list view, and it must be visible, before its
        // title is compared. The title is a string key here because keys are shown until a test
        // turns that off.
        auto empty = chooser->tableView()->findViewsOfType<EmptyDataSetView>();
        ASSERT_EQ(empty.size(), 1u);
        EXPECT_FALSE(empty[0]->isHidden());
        EXPECT_TRUE(chooser->titleForEmptyDataSet(chooser->tableView()));
        EXPECT_EQ(chooser->titleForEmptyDataSet(chooser->tableView())->string(), c.why);

        type(*chooser, "人民广场");
        chooser->saveAction();
        pump();
        EXPECT_EQ(editor->addressText(), "人民广场");
        // Back to the root, so the next case opens a new editor and chooser under its own
        // settings.
        stack->popToRootViewControllerAnimated(false);
        pump();
    }
}

// A screen kept alive after it left: its location updates stopped and the answer on its way
// never reaches its list.
TEST_F(AddressChooserTest, LeavingStopsLocatingAndDropsTheAnswerOnItsWay) {
    auto editor = openEditor();
    // Held before the chooser opens, so the search started by its first fix is still unanswered
    // when the person leaves.
    PlaceSearch::sharedInstance().holdAnswers(true);
    auto chooser = openChooser(*editor);
    // One running update before leaving is what gives the zero after it a meaning. The test's own
    // pointer keeps the chooser alive past the cancel, so its list can still be read when the
    // answer is let go.
    ASSERT_EQ(device().runningUpdates(), 1u);
    chooser->cancelAction();
    pump();
    EXPECT_EQ(stack->topViewController(), editor.get());
    EXPECT_EQ(device().runningUpdates(), 0u);
    PlaceSearch::sharedInstance().releaseAnswers();
    pump();
    EXPECT_TRUE(rows(*chooser).empty());
}

TEST_F(AddressChooserTest, Draws) {
    LocalizedStringTable::current().setShowsKeys(false);  // drawn in Chinese
    auto editor = openEditor();
    auto chooser = openChooser(*editor);
    // Stops here if no place arrived, since a picture of an empty list would say nothing about the
    // rows.
    ASSERT_FALSE(rows(*chooser).empty());
    const testing::Drawing drawing = testing::saveScreenshot(*window, "nearby");
    EXPECT_TRUE(drawing.showsText("选择地点"));
    EXPECT_TRUE(drawing.showsText("黄浦区"));
    EXPECT_TRUE(drawing.showsText("上海市黄浦区"));
    // A line from side to side between the first two rows.
    const CGRect first = drawing.frameOf(*chooser->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    // The strip is as wide as the screen and 1.5 points high, from one point above the first row's
    // lower edge to half a point below it. A line that stops short of the sides gives too few gray
    // pixels.
    EXPECT_GT(drawing.pixelsNear(UIColor::lightGrayColor(), CGRectMake(0, CGRectGetMaxY(first) - 1, 375, 1.5), 20), 600);
}

}  // namespace
}  // namespace quelto
