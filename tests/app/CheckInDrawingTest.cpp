// The check-in screens drawn as a person sees them (written when QUELTO_SCREENSHOTS names a
// folder), with the sample service's rounds: the rounds list of an activity under way, an open
// round's page as a member sees it, the code keypad, and the organiser's QR card of a round,
// whose code ZBar reads back.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/ScreenStack.h"
#include "activities/ActivityCheckInDetailViewController.h"
#include "activities/ActivityCheckInViewController.h"
#include "activities/CheckInViewController.h"
#include "app/SampleServiceFixture.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"
#include "services/BarcodeDecoder.h"
#include "services/WebImageManager.h"
#include "settings/QRCodeViewController.h"
#include "support/Screenshots.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

class CheckInDrawingTest : public testing::SampleServiceTest {
protected:
    CheckInDrawingTest() {
        signInWithFriendsForDrawing(*screens.stack);
        WebImageManager::sharedInstance().imageDownloader().setExtraCAFile(certificate.certificateFile());
    }

    // The rounds list of 滨江绿道骑行, under way, organised by another.
    std::shared_ptr<ActivityCheckInViewController> openRounds() {
        const auto activity = get<QVPublishAtomResponse>("/publish/7024/");
        EXPECT_TRUE(activity && activity->data);
        auto list = std::make_shared<ActivityCheckInViewController>();
        list->setAtom(activity ? activity->data : nullptr);
        screens.stack->pushViewController(list, false);
        EXPECT_TRUE(world.runUntil([&] { return list->atomArray->count() == 2; }));
        world.runUntil([&] { return !list->pullToRefreshView()->isAnimating(); });
        return list;
    }

    void draw(const std::string& name) {
        screens.window->layoutIfNeeded();
        world.loop().pump();
        testing::saveScreenshot(*screens.window, name);
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(CheckInDrawingTest, TheRoundsListTheRoundPageAndTheKeypad) {
    const auto list = openRounds();
    EXPECT_FALSE(list->lanuchCheckBtn()) << "not the organiser";
    draw("rounds");

    list->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    auto* page = dynamic_cast<ActivityCheckInDetailViewController*>(screens.stack->topViewController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(world.runUntil([&] { return !page->pullToRefreshView()->isAnimating(); }));
    world.loop().pump();
    ASSERT_TRUE(page->checkInBtn() && !page->checkInBtn()->isHidden());
    EXPECT_FALSE(page->qrBtn()) << "the code is the organiser's";
    EXPECT_NE(page->checkNumTitle()->attributedText()->string().find("4"), std::string::npos);
    draw("round");

    page->checkInBtn()->tap();
    auto* keypad = dynamic_cast<CheckInViewController*>(screens.stack->topViewController());
    ASSERT_TRUE(keypad);
    for (const int digit : {2, 4}) {
        keypad->keyWithTag(digit)->tap();
    }
    draw("keypad");
}

// The organiser's card of a round: its code, read back by ZBar, is the round's share URL with
// its id and code.
TEST_F(CheckInDrawingTest, TheOrganisersQRCardOfARound) {
    auto round = std::make_shared<QVActivityCheckIn>();
    round->id = 3000002601;
    round->code = "0826";
    round->reason = "开场签到";
    QRCodeViewController::push(screens.stack.get(), round);
    auto* card = dynamic_cast<QRCodeViewController*>(screens.stack->topViewController());
    ASSERT_TRUE(card);
    ASSERT_TRUE(world.runUntil([&] { return card->qrImageView() != nullptr; }));
    const std::shared_ptr<UIImage> code = card->qrImageView()->image();
    ASSERT_TRUE(code);
    const auto found = BarcodeDecoder::decode(code->uprightBitmap());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].format, BarcodeFormat::QRCode);
    EXPECT_EQ(found[0].text, card->qrURL());
    EXPECT_NE(found[0].text.find("/checkin.html?id="), std::string::npos);
    EXPECT_TRUE(found[0].text.ends_with("&cid=3000002601&code=0826")) << found[0].text;
    EXPECT_EQ(card->titleLable()->text(), "开场签到");
    draw("qr-card");
}

}  // namespace
}  // namespace quelto
