// The strips above the input bar: the reply strip's parts, its close button emptying the host
// before the host's owner hears of it, a host of an unknown type, and who keeps whom alive.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "feed/QVAccessoryView.h"
#include "feed/QVReplayAccessoryView.h"
#include "services/CrashReporter.h"
#include "support/TestWorld.h"
#include "ui/TouchScreen.h"
#include "ui/UILabel.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

// How many releases of views of the class named `kind` were logged.
std::size_t releasesLogged(std::string_view kind) {
    const std::string said = std::string(kind) + " dealloc";
    const auto lines = CrashReporter::sharedInstance().recentLines();
    return static_cast<std::size_t>(std::count_if(
        lines.begin(), lines.end(), [&](const std::string& line) { return line.find(said) != std::string::npos; }));
}

class AccessoryViewsTest : public testing::WorldTest {
protected:
    AccessoryViewsTest() { window->makeKeyAndVisible(); }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(CGRectMake(0, 0, 320, 568));
};

TEST_F(AccessoryViewsTest, TheReplyStripIsAGreenLabelUnderACloseButton) {
    const auto host = QVAccessoryView::make(CGRectMake(0, 0, 320, 30), QVAccessoryView::kReplyAccessory);
    const auto* strip = dynamic_cast<QVReplayAccessoryView*>(host->getAccessoryView().get());
    ASSERT_TRUE(strip);
    EXPECT_EQ(strip->superview(), host.get());
    EXPECT_EQ(strip->frame(), CGRectMake(0, 0, 320, 30));
    EXPECT_EQ(strip->backgroundColor(), QVColors::kAppGreen);
    // The label spans the strip, so a long reply text reaches under the button.
    EXPECT_EQ(strip->textLable()->frame(), CGRectMake(0, 0, 320, 30));
    EXPECT_EQ(strip->textLable()->font().pointSize(), 10);
    EXPECT_EQ(strip->closeButton()->frame(), CGRectMake(295, 5, 20, 20));
    EXPECT_EQ(strip->closeButton()->currentImage()->name(), "del_icon_default.png");

    const auto other = QVAccessoryView::make(CGRectMake(0, 0, 320, 30), 1);
    EXPECT_FALSE(other->getAccessoryView());
    EXPECT_TRUE(other->subviews().empty());
}

TEST_F(AccessoryViewsTest, ClosingEmptiesTheHostBeforeItsOwnerHears) {
    const auto host = QVAccessoryView::make(CGRectMake(0, 538, 320, 30), QVAccessoryView::kReplyAccessory);
    window->addSubview(host);
    const std::weak_ptr<QVBaseAccessoryView> strip = host->getAccessoryView();
    const std::size_t releasedBefore = releasesLogged("QVReplayAccessoryView");
    int told = 0;
    host->setSubViewRemovedHandle([&] {
        ++told;
        EXPECT_FALSE(host->getAccessoryView());
        EXPECT_TRUE(host->subviews().empty());
    });
    TouchScreen::current().tap(CGPointMake(305, 553));
    EXPECT_EQ(told, 1);
    world.loop().pump();
    EXPECT_TRUE(strip.expired());
    EXPECT_EQ(releasesLogged("QVReplayAccessoryView"), releasedBefore + 1) << "the strip says what it was";

    // A strip closed again after its host let it go: the host has nothing left to close, and
    // its owner hears nothing more.
    const auto second = QVAccessoryView::make(CGRectMake(0, 538, 320, 30), QVAccessoryView::kReplyAccessory);
    const auto held = std::dynamic_pointer_cast<QVReplayAccessoryView>(second->getAccessoryView());
    ASSERT_TRUE(held);
    int secondTold = 0;
    second->setSubViewRemovedHandle([&] { ++secondTold; });
    held->closeAction();
    held->closeAction();
    EXPECT_EQ(secondTold, 1);
    EXPECT_FALSE(second->getAccessoryView());

    // A strip without a host asks nobody.
    QVReplayAccessoryView orphan(CGRectMake(0, 0, 320, 30));
    orphan.closeAction();
    EXPECT_FALSE(orphan.subViewRemovedHandle());
}

// The strip holds its host weakly: a host its owner lets go goes, strip and all.
TEST_F(AccessoryViewsTest, AHostLetGoIsNotKeptAliveByItsStrip) {
    auto host = QVAccessoryView::make(CGRectMake(0, 0, 320, 30), QVAccessoryView::kReplyAccessory);
    const std::weak_ptr<QVAccessoryView> weakHost = host;
    const std::weak_ptr<QVBaseAccessoryView> strip = host->getAccessoryView();
    host.reset();
    world.loop().pump();
    EXPECT_TRUE(weakHost.expired());
    EXPECT_TRUE(strip.expired());
}

}  // namespace
}  // namespace quelto
