#include <gtest/gtest.h>

#include <string>

#include "support/TestWorld.h"
#include "ui/UIButton.h"
#include "ui/UIScrollView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using testing::WorldTest;

class TouchesTest : public WorldTest {
protected:
    // A window with a scrolled list holding a button, a hidden view, a view that takes no
    // touches, a transparent one, and a child sticking out of its parent.
    TouchesTest() {
        window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
        window->makeKeyAndVisible();
        list = add(window.get(), "list", CGRectMake(0, 100, 320, 300), std::make_shared<UIScrollView>());
        list->setContentSize(CGSizeMake(320, 1000));
        list->setContentOffset(CGPointMake(0, 50));
        button = add(list.get(), "button", CGRectMake(10, 60, 100, 40), std::make_shared<UIButton>());
        add(list.get(), "hidden", CGRectMake(200, 60, 100, 40))->setHidden(true);
        add(list.get(), "untouchable", CGRectMake(200, 110, 100, 40))->setUserInteractionEnabled(false);
        add(list.get(), "clear", CGRectMake(200, 160, 100, 40))->setAlpha(0.005);
        auto box = add(window.get(), "box", CGRectMake(0, 450, 100, 50));
        add(box.get(), "outside", CGRectMake(150, 0, 50, 50));
        add(box.get(), "inner", CGRectMake(10, 10, 20, 20));
    }

    template <class T = UIView>
    std::shared_ptr<T> add(UIView* parent, const std::string& name, CGRect frame,
                           std::shared_ptr<T> view = std::make_shared<T>()) {
        view->setFrame(frame);
        view->setName(name);
        parent->addSubview(view);
        return view;
    }

    std::string hitName(CGPoint point) const {
        const UIView* hit = window->hitTest(point);
        return hit ? hit->name() : "";
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIScrollView> list;
    std::shared_ptr<UIButton> button;
};

TEST_F(TouchesTest, HitTestingFindsTheDeepestViewThatTakesTouches) {
    window->setName("window");
    struct Case {
        CGPoint point;
        const char* hit;
    };
    const Case cases[] = {
        {{20, 115}, "button"},       // the list is scrolled by 50: the button sits at 110 in the window
        {{20, 165}, "list"},         // where the button would be without the offset
        {{250, 120}, "list"},        // a hidden view is skipped
        {{250, 170}, "list"},        // so is one that takes no touches
        {{250, 220}, "list"},        // and one almost transparent
        {{15, 465}, "inner"},
        {{175, 470}, "window"},      // a child outside its parent's bounds is out of reach
        {{400, 10}, ""},             // outside the window
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hitName(c.point), c.hit) << c.point.x << "," << c.point.y;
    }
    list->setUserInteractionEnabled(false);
    EXPECT_EQ(hitName(CGPointMake(20, 115)), "window");
}

TEST_F(TouchesTest, PointsAndRectsConvertBetweenViewsThroughOffsets) {
    const UIView* inner = window->findViewByName("inner");
    EXPECT_EQ(button->convertPointToView(CGPointMake(5, 5), nullptr), CGPointMake(15, 115));
    EXPECT_EQ(button->convertPointToView(CGPointMake(5, 5), inner), CGPointMake(5, -345));
    EXPECT_EQ(inner->convertPointFromView(CGPointMake(15, 115), nullptr), CGPointMake(5, -345));
    EXPECT_EQ(list->convertRectFromView(CGRectMake(15, 115, 8, 9), window.get()), CGRectMake(15, 65, 8, 9));
    EXPECT_EQ(button->convertRectToView(CGRectMake(0, 0, 100, 40), list.get()), button->frame());
}

}  // namespace
}  // namespace quelto
