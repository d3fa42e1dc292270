/*
 * Checks the loading overlay of views and screens, the gradient and subview clean-up of the base
 * view, and how cells restart their observations. The overlay tests show it, search the view tree
 * for its shimmering label, then hide it and check that the tree is clear again. The cell tests
 * register callbacks on observable models, change the models and look at which callbacks still
 * hear them. A cell must be set up before its observation controller is used, and a new setup
 * drops what was registered before.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBaseViewController.h"
#include "BaseUI-Kit/QVCollectionViewCell.h"
#include "BaseUI-Kit/QVTableViewCell.h"
#include "core/QVUtils.h"
#include "foundation/Observable.h"
#include "support/TestWorld.h"
#include "ui/CAGradientLayer.h"
#include "ui/ShimmeringView.h"
#include "ui/UIViewAnimator.h"

namespace quelto {
namespace {

using testing::WorldTest;

class BaseViewsTest : public WorldTest {};

TEST_F(BaseViewsTest, TheOverlayCoversTheScreenWithAShimmeringLabelExactlyOverTheControl) {
    auto view = std::make_shared<QVBaseView>(CGRectMake(0, 0, 320, 200));
    EXPECT_EQ(view->viewWidth, 320);
    EXPECT_EQ(view->viewHeight, 200);
    EXPECT_TRUE(view->enable());
    view->changeProgressCornerRadius(6);  // no overlay yet: nothing to change
    EXPECT_EQ(view->getLoadingLable(), nullptr);

    // The button lies in the same view that will hold the overlay, and the overlay starts at (0,
    // 0), so equal frame numbers mean the label sits exactly over the button.
    auto button = QVUtils::insertView(CGRectMake(20, 120, 280, 44), view.get());
    bool animated = false;
    // The animator is reached through a shared accessor, so the test compares counts from before
    // and after and does not expect a fixed total.
    const std::size_t animationsBefore = UIViewAnimator::current().animationCount();
    std::shared_ptr<QVBaseView> overlay = view->showProgressView(
        "LOGIN_ALERT_LOGINING", UIFont::systemFontOfSize(16), button.get(), [&] { animated = true; });

    ASSERT_EQ(overlay, view->progressView());
    EXPECT_EQ(overlay->superview(), view.get());
    const CGSize screen = QVUtils::screenSize();
    // The overlay takes the size of the screen, not the 320 by 200 of the view that holds it.
    EXPECT_EQ(overlay->frame(), CGRectMake(0, 0, screen.width, screen.height));
    auto* shimmering = overlay->findViewOfType<ShimmeringView>();
    ASSERT_NE(shimmering, nullptr);
    EXPECT_EQ(shimmering->frame(), button->frame());
    EXPECT_TRUE(shimmering->isShimmering());
    std::shared_ptr<UILabel> label = view->getLoadingLable();
    ASSERT_TRUE(label);
    EXPECT_EQ(shimmering->contentView(), label);
    // The label lives inside the shimmering view, so it takes the button's size but starts at (0,
    // 0).
    EXPECT_EQ(label->frame(), CGRectMake(0, 0, 280, 44));
    EXPECT_EQ(label->text(), "LOGIN_ALERT_LOGINING");
    EXPECT_EQ(label->textAlignment(), NSTextAlignment::Center);
    EXPECT_EQ(label->textColor(), UIColor::whiteColor());
    EXPECT_EQ(label->backgroundColor(), UIColor::fromRGB(237, 132, 136));
    EXPECT_TRUE(animated);
    EXPECT_EQ(UIViewAnimator::current().animationCount(), animationsBefore + 1);
    // The expected value is a float widened to double; a plain double 0.3 is a slightly different
    // number and would fail this exact comparison.
    EXPECT_EQ(UIViewAnimator::current().lastDuration(), static_cast<double>(0.3f));

    view->changeProgressCornerRadius(6);
    EXPECT_EQ(label->layer().cornerRadius, 6);
    // A corner radius alone does not cut the content, so clipping has to be on as well.
    EXPECT_TRUE(label->clipsToBounds());

    // Reset so that the flag can only come from the hide callback.
    animated = false;
    view->hideProgressView([&] { animated = true; });
    EXPECT_EQ(view->progressView(), nullptr);
    // The local reference keeps the overlay alive, so its detachment can still be checked once the
    // view has let go of it.
    EXPECT_EQ(overlay->superview(), nullptr);
    EXPECT_EQ(view->getLoadingLable(), label);  // the label stays after hiding
    EXPECT_TRUE(animated);
    animated = false;
    view->hideProgressView([&] { animated = true; });  // without an overlay the callback still runs
    EXPECT_TRUE(animated);
}

TEST_F(BaseViewsTest, TheScreensOverlayGoesOverItsViewInTheScreensColour) {
    auto screen = std::make_shared<QVBaseViewController>();
    auto button = QVUtils::insertView(CGRectMake(20, 300, 280, 44), screen->view());
    screen->showProgressView("LOGIN_ALERT_LOGINING", UIFont::systemFontOfSize(16), button.get(), {});
    ASSERT_TRUE(screen->baseProgressView());
    EXPECT_EQ(screen->baseProgressView()->superview(), screen->view());
    auto* label = screen->baseProgressView()->findViewOfType<ShimmeringView>()->contentView().get();
    // This colour differs from the one the view test expects, so the two ways of showing the
    // overlay must keep their own.
    EXPECT_EQ(label->backgroundColor(), UIColor::fromRGB(241, 122, 93));
    screen->hideProgressView({});
    EXPECT_EQ(screen->baseProgressView(), nullptr);
    EXPECT_EQ(screen->view()->findViewOfType<ShimmeringView>(), nullptr);
}

TEST_F(BaseViewsTest, ASecondOverlayReplacesTheFirstSoOneHideClearsTheScreen) {
    auto view = std::make_shared<QVBaseView>(CGRectMake(0, 0, 320, 200));
    auto screen = std::make_shared<QVBaseViewController>();
    const UIFont font = UIFont::systemFontOfSize(16);
    // The two function members let the same steps run on a view and on a screen.
    struct Case {
        const char* name;
        UIView* host;
        std::function<void(const std::string&)> show;
        std::function<void()> hide;
    };
    // No control is passed here, so the overlay has to cope with a null one as well as with empty
    // callbacks.
    const Case cases[] = {
        {"view", view.get(), [&](const std::string& text) { view->showProgressView(text, font, nullptr, {}); },
         [&] { view->hideProgressView({}); }},
        {"screen", screen->view(), [&](const std::string& text) { screen->showProgressView(text, font, nullptr, {}); },
         [&] { screen->hideProgressView({}); }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        test.show("FIRST");
        test.show("SECOND");
        // The search covers the host's whole tree, so a first overlay that had only been covered
        // would be counted and give 2.
        const auto shown = test.host->findViewsOfType<ShimmeringView>();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(std::dynamic_pointer_cast<UILabel>(shown.front()->contentView())->text(), "SECOND");
        test.hide();
        EXPECT_TRUE(test.host->findViewsOfType<ShimmeringView>().empty());
    }
}

TEST_F(BaseViewsTest, TheGradientGoesUnderEverythingAndCleaningRemovesEverySubview) {
    auto view = std::make_shared<QVBaseView>(CGRectMake(0, 0, 100, 60));
    // With a layer already present, the first place proves that the gradient was put underneath;
    // in an empty list an appended layer would come first too.
    view->layer().addSublayer(CALayer::layer());
    QVUtils::insertLabel(CGRectMake(0, 0, 10, 10), "A", view.get());
    QVUtils::insertLabel(CGRectMake(0, 0, 10, 10), "B", view.get());
    view->insertGradientLayer();
    auto* gradient = dynamic_cast<CAGradientLayer*>(view->layer().sublayers().front().get());
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->frame, CGRectMake(0, 0, 100, 60));
    // Runs from clear to black at 0.6 opacity, again a float widened to double to match exactly.
    EXPECT_EQ(gradient->colors,
              (std::vector<UIColor>{UIColor::clearColor(), UIColor::colorWithRed(0, 0, 0, static_cast<double>(0.6f))}));
    view->cleanSubView();
    EXPECT_TRUE(view->subviews().empty());
}

// A template because both cell classes offer the same calls; it runs setup, observe, setup again
// and clean-up on whichever cell it gets.
template <class Cell>
void checkCellRestartsItsObservations(Cell& cell) {
    Observable<int> previousModel;
    Observable<int> newModel;
    std::vector<int> seen;
    cell.base_setupKVO();
    // Registering must not report the current value, or the list would hold more than the single 2
    // expected below.
    cell.kvoController()->template observe<int>(previousModel, [&](const int& value) { seen.push_back(value); });
    cell.base_setupKVO();  // given a new model
    cell.kvoController()->template observe<int>(newModel, [&](const int& value) { seen.push_back(value); });
    // Nobody may hear this one: the second setup has dropped the observation of the earlier model.
    previousModel.set(1);
    newModel.set(2);
    EXPECT_EQ(seen, std::vector<int>{2});
    // After the clean-up there is no controller, so a cell has to be set up again before it can
    // observe.
    cell.base_cleanKVO();
    EXPECT_EQ(cell.kvoController(), nullptr);
    newModel.set(3);
    EXPECT_EQ(seen, std::vector<int>{2});
}

TEST_F(BaseViewsTest, ACellObservesOnlyWhatItRegisteredAfterItsLastSetup) {
    QVTableViewCell tableCell;
    checkCellRestartsItsObservations(tableCell);
    QVCollectionViewCell collectionCell;
    checkCellRestartsItsObservations(collectionCell);
}

TEST_F(BaseViewsTest, ADestroyedTableCellStopsItsObservationsFirst) {
    // The model and the counter outlive the cell, so a callback left registered would still run
    // and raise the count.
    Observable<int> model;
    int heard = 0;
    {
        auto cell = std::make_shared<QVTableViewCell>();
        cell->base_setupKVO();
        cell->kvoController()->observe<int>(model, [&](const int&) { ++heard; });
    }
    model.set(1);
    EXPECT_EQ(heard, 0);
}

}  // namespace
}  // namespace quelto
