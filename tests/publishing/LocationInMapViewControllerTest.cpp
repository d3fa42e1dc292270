// The map of a post's address: centred on its coordinate with one purple pin titled with the
// address, whatever coordinate the post carries, and drawn.

#include <gtest/gtest.h>

#include <cmath>

#include "core/JsonMapper.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/LocationInMapViewController.h"
#include "publishing/QVPublishAtom.h"
#include "support/Screenshots.h"
#include "support/TestWorld.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIViewController.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

class LocationInMapViewControllerTest : public testing::WorldTest {
protected:
    // The screen size is set first because the window takes its frame from it. The plain root
    // controller stays under the maps, so popping to the root takes them all off the stack.
    LocationInMapViewControllerTest() {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        stack = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        stack->setNavigationBarHidden(true, false);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
    }

    // Pushes onto whatever the stack already shows and drains the loop before returning, so the
    // caller reads a finished layout. A second call without a pop covers the earlier map.
    std::shared_ptr<LocationInMapViewController> show(const std::string& post) {
        auto map = std::make_shared<LocationInMapViewController>();
        map->setAtom(fromJsonText<QVPublishAtom>(post));
        stack->pushViewController(map, false);
        pump();
        return map;
    }
    // Work may queue more work, so the loop runs until a pass reports 0. Layout comes last, so
    // that frames reflect what that work changed.
    void pump() {
        while (world.loop().pump() > 0) {
        }
        window->layoutIfNeeded();
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> stack;
};

TEST_F(LocationInMapViewControllerTest, CentresOnThePostWithOnePinTitledWithItsAddress) {
    struct Case {
        const char* post;
        double latitude;
        double longitude;
    };
    // The expected 31.2304f is a float widened to double, because the exact comparison below needs
    // the value as rounded to single precision; the double 31.2304 differs in its later digits. A
    // post without coordinates expects 0, 0 and still its pin.
    const Case cases[] = {
        {R"({"id": 1, "address": "人民广场", "loc_latitude": 31.2304, "loc_longitude": 121.4737})", 31.2304f, 121.4737f},
        {R"({"id": 2, "address": "零点", "loc_latitude": 0, "loc_longitude": 0})", 0, 0},
        {R"({"id": 3, "address": "没有坐标"})", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.post);
        auto map = show(c.post);
        MapView* view = map->mapView();
        ASSERT_TRUE(view);
        EXPECT_EQ(view->region().center.latitude, c.latitude);
        EXPECT_EQ(view->region().center.longitude, c.longitude);
        // The smaller delta alone is held to 0.01, which leaves the other free to be larger on a
        // view that is not square.
        EXPECT_DOUBLE_EQ(std::min(view->region().span.latitudeDelta, view->region().span.longitudeDelta), 0.01);
        ASSERT_EQ(view->annotationViews().size(), 1u);
        const PinAnnotationView& pin = *view->annotationViews()[0];
        EXPECT_EQ(view->annotations()[0].title, fromJsonText<QVPublishAtom>(c.post)->address);
        EXPECT_EQ(pin.reuseIdentifier(), "myAnnotation");
        EXPECT_EQ(pin.pinColor(), PinAnnotationView::PinColor::Purple);
        EXPECT_TRUE(pin.animatesDrop());
        // The pin stands on the middle of the map.
        const CGPoint foot = pin.convertPointToView(pin.anchor(), view);
        EXPECT_NEAR(foot.x, view->bounds().size.width / 2, 0.5);
        EXPECT_NEAR(foot.y, view->bounds().size.height / 2, 0.5);
        // Without this pop the next case would be pushed over this map instead of over the bare
        // root.
        stack->popToRootViewControllerAnimated(false);
        pump();
    }
    // Checked after the loop, so it shows that the line was logged at some point, not once per
    // case.
    EXPECT_TRUE(world.logContains("Load finish"));
}

TEST_F(LocationInMapViewControllerTest, ACoordinateOutOfRangeShowsNoPinAndLeavingLetsGoOfTheMap) {
    // Latitude 1000 lies outside -90 to 90 while longitude 121 is valid, so one bad half is enough
    // to leave out the pin.
    auto map = show(R"({"id": 4, "address": "远方", "loc_latitude": 1000, "loc_longitude": 121})");
    ASSERT_TRUE(map->mapView());
    EXPECT_TRUE(map->mapView()->annotations().empty());

    auto again = show(R"({"id": 5, "address": "人民广场", "loc_latitude": 31.2, "loc_longitude": 121.4})");
    // `map` still owns the covered controller, so its view is gone while the controller itself
    // lives on.
    EXPECT_FALSE(map->mapView()) << "the covered map let go of its view";
    ASSERT_TRUE(again->mapView());
    EXPECT_EQ(again->mapView()->delegate(), again.get());

    // Back to it and covered once more, the map of the post shows again with its one pin.
    stack->pushViewController(std::make_shared<UIViewController>(), false);
    pump();
    stack->popViewControllerAnimated(false);
    pump();
    ASSERT_TRUE(again->mapView());
    EXPECT_EQ(again->mapView()->delegate(), again.get());
    // Finding a single MapView shows that coming back leaves no earlier one beside it.
    EXPECT_EQ(again->view()->findViewsOfType<MapView>().size(), 1u);
    EXPECT_EQ(again->mapView()->annotations().size(), 1u);
    EXPECT_EQ(again->mapView()->annotationViews().size(), 1u);
    EXPECT_FLOAT_EQ(again->mapView()->region().center.latitude, 31.2f);
}

TEST_F(LocationInMapViewControllerTest, Draws) {
    LocalizedStringTable::current().setShowsKeys(false);  // drawn in Chinese
    auto map = show(R"({"id": 1, "address": "人民广场", "loc_latitude": 31.2304, "loc_longitude": 121.4737})");
    const testing::Drawing drawing = testing::saveScreenshot(*window, "pin");
    EXPECT_TRUE(drawing.showsText("位置"));
    EXPECT_TRUE(drawing.showsText("人民广场"));
    const PinAnnotationView& pin = *map->mapView()->annotationViews()[0];
    // The count is taken within the pin's own frame, so purple drawn elsewhere on the screen
    // cannot satisfy it.
    EXPECT_GT(drawing.pixelsNear(UIColor::fromRGB(142, 68, 173), drawing.frameOf(pin)), 20) << "a purple pin";
}

}  // namespace
}  // namespace quelto
