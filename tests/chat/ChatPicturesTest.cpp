// The chat screen's pictures as a person meets them: album photos picked several at a time and
// sent in the order picked, and a picture tapped open in the image browser, where a peer's
// address is only ever loaded from the web.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "ChatTesting.h"
#include "chat/ConversationViewController.h"
#include "chat/QVChatCardCell.h"
#include "chat/QVChatImageView.h"
#include "chat/QVImageChatCard.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "media/PBPhotoBrowser.h"
#include "media/PBZoomingScrollView.h"
#include "media/QVMediaFile.h"
#include "services/ALAssetsLibrary.h"
#include "support/TestPictures.h"
#include "ui/ActionSheet.h"
#include "ui/AssetsPickerController.h"
#include "ui/AssetsPickerPageViewController.h"
#include "ui/ImageCodec.h"
#include "ui/TouchScreen.h"
#include "ui/UIButton.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UITableView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::kMe;
using testing::kPeer;
using testing::wireTime;

class ChatPicturesTest : public testing::ChatTest {
protected:
    ChatPicturesTest() {
        window->setRootViewController(navigation);
        window->makeKeyAndVisible();
        chats.setMessageTaskInserter([this](const auto& message, const auto&) { sent.push_back(message); });
    }

    std::shared_ptr<ConversationViewController> open(const std::shared_ptr<QVConversation>& conversation) {
        auto screen = std::make_shared<ConversationViewController>();
        screen->setConversation(conversation);
        navigation->pushViewController(screen, false);
        settleAll();
        // Its rows, taken by the chat queue and measured on the global queue.
        EXPECT_TRUE(world.runUntil([&] { return !screen->isTakingRows(); }));
        settleAll();
        return screen;
    }

    void settleAll() {
        for (int round = 0; round < 4; ++round) {
            settle();
            world.clock().advance(100ms);
        }
    }

    // A finger's tap in the middle of `view`.
    void tapOn(const UIView& view) {
        const CGSize size = view.bounds().size;
        TouchScreen::current().tap(view.convertPointToView(CGPointMake(size.width / 2, size.height / 2), nullptr));
        world.clock().advance(500ms);
        settleAll();
    }

    UIButton* rowTitled(UIView& root, const std::string& title) {
        for (UIButton* button : root.findViewsOfType<UIButton>()) {
            if (button->titleForState(UIControlStateNormal) == title) {
                return button;
            }
        }
        ADD_FAILURE() << "no row " << title;
        return nullptr;
    }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
    std::shared_ptr<UINavigationController> navigation =
        std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
    std::vector<std::shared_ptr<QVMessage>> sent;
};

// Picking in the album: nine photos tick, a tenth does not, and the nine go out as library
// pictures in the order they were picked.
TEST_F(ChatPicturesTest, TheAlbumSendsUpToNinePickedPhotosInThePickedOrder) {
    std::vector<std::string> names;
    for (int i = 0; i < 11; ++i) {
        names.push_back("p" + std::to_string(i) + ".jpg");
        testing::writeFile(ALAssetsLibrary::albumFolder() / names.back(), testing::flatJPEG(8, 8));
    }
    const auto screen = open(ConversationViewController::chatWithUser(kPeer));
    tapOn(*screen->inputView()->inputBarView()->plusBtn());
    ActionSheet* sheet = window->findViewOfType<ActionSheet>();
    ASSERT_NE(sheet, nullptr);
    sheet->tapButtonAtIndexPath(NSIndexPath{0, 0});  // GLOBAL_ALBUM
    settleAll();
    auto* picker = dynamic_cast<AssetsPickerController*>(screen->presentedViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->navigationBar().barTintColor(), UIColor::fromRGB(46, 183, 144));

    const std::vector<std::size_t> picked = {3, 1, 7, 0, 2, 10, 5, 6, 8};
    auto* pickerPage = dynamic_cast<AssetsPickerPageViewController*>(picker->topViewController());
    ASSERT_NE(pickerPage, nullptr);
    UIView& page = *pickerPage->view();
    for (std::size_t index : picked) {
        tapOn(*rowTitled(page, names[index]));
    }
    UIButton* tenth = rowTitled(page, names[4]);
    tapOn(*tenth);
    EXPECT_FALSE(tenth->isSelected()) << "nine are ticked already";
    // A tick taken off frees a place, which the tenth then takes.
    tapOn(*rowTitled(page, names[8]));
    tapOn(*tenth);
    EXPECT_TRUE(tenth->isSelected());
    tapOn(*pickerPage->doneRow());
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    std::vector<std::string> expected;
    for (std::size_t index : {3, 1, 7, 0, 2, 10, 5, 6, 4}) {
        expected.push_back(*ALAssetsLibrary::assetURLForFileName(names[index]));
    }
    std::vector<std::string> sentPictures;
    for (const auto& message : sent) {
        EXPECT_EQ(message->content_type, QVMessage::kPictureContent);
        const auto picture = message->getImage();
        ASSERT_TRUE(picture && picture->asset) << "a library picture";
        sentPictures.push_back(picture->assetURL.value_or(""));
    }
    EXPECT_EQ(sentPictures, expected);
}

TEST_F(ChatPicturesTest, CancellingTheAlbumSendsNothing) {
    testing::writeFile(ALAssetsLibrary::albumFolder() / "a.jpg", testing::flatJPEG(8, 8));
    const auto screen = open(ConversationViewController::chatWithUser(kPeer));
    tapOn(*screen->inputView()->inputBarView()->plusBtn());
    window->findViewOfType<ActionSheet>()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    settleAll();
    auto* picker = dynamic_cast<AssetsPickerController*>(screen->presentedViewController());
    ASSERT_NE(picker, nullptr);
    UIView& page = *picker->topViewController()->view();
    tapOn(*rowTitled(page, "a.jpg"));
    tapOn(*rowTitled(page, "IMAGE_PICKER_CANCEL"));
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(sent.empty());
}

// A peer's message whose picture address names a photo of this phone (a file of the app, its
// file address or an album item) opens in the browser as a picture that failed: nothing of the
// phone is shown. A picture this phone sent shows from its own file.
TEST_F(ChatPicturesTest, APeersPictureAddressNamingAPhotoOfThisPhoneShowsNothing) {
    const auto home = AppContext::current().home().documents() / "private.png";
    testing::writeFile(home, ImageCodec::encodePNG(testing::redBlueBitmap(40, 30)));
    testing::writeFile(ALAssetsLibrary::albumFolder() / "mine.png", ImageCodec::encodePNG(testing::redBlueBitmap(40, 30)));
    const std::string album = *ALAssetsLibrary::assetURLForFileName("mine.png");
    const struct {
        const char* what;
        std::string url;
    } addresses[] = {
        {"a file of the app", home.string()},
        {"its file address", "file://" + home.string()},
        {"an album item", album},
    };
    int second = 0;
    for (const auto& address : addresses) {
        nlohmann::json json = testing::receivedJson(std::string("peer-") + address.what, wireTime(10, 0, second++),
                                                    kPeer, kMe, QVConversation::kSingleChat,
                                                    QVMessage::kPictureContent);
        json["media_files"] = nlohmann::json::array({{{"type", "0"}, {"url", address.url}, {"image_width", 40}, {"image_height", 30}}});
        chats.receiveMessage(json);
    }
    const auto conversation = ConversationViewController::chatWithUser(kPeer);
    auto own = QVMessage::generateOutImageFromLocalFileMessage(home.string(), kPeer, QVConversation::kSingleChat);
    chats.sendMessage(own, conversation);
    const auto screen = open(conversation);

    const auto messages = chats.onChatQueue([&] { return conversation->messages; });
    for (const auto& message : messages) {
        if (message->content_type != QVMessage::kPictureContent) {
            continue;
        }
        const bool mine = message->incoming == false;
        SCOPED_TRACE(message->msg_id.value_or(""));
        const auto index = screen->rows().indexOf(*message);
        ASSERT_TRUE(index);
        const NSIndexPath path = NSIndexPath::indexPathForRow(*index, 0);
        screen->tableView()->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Middle, false);
        auto* cell = dynamic_cast<QVChatCardCell*>(screen->tableView()->cellForRowAtIndexPath(path));
        ASSERT_NE(cell, nullptr);
        tapOn(*static_cast<QVImageChatCard*>(cell->cardView())->imageView());
        auto* stack = dynamic_cast<UINavigationController*>(screen->presentedViewController());
        ASSERT_NE(stack, nullptr) << "the browser opened";
        auto* browser = dynamic_cast<PBPhotoBrowser*>(stack->topViewController());
        ASSERT_NE(browser, nullptr);
        PBZoomingScrollView* page = browser->pageDisplayingPhotoAtIndex(browser->currentIndex());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(world.runUntil([&] { return page->photoImageView()->image() || page->loadingError(); }));
        EXPECT_EQ(page->photoImageView()->image() != nullptr, mine);
        EXPECT_EQ(page->loadingError() != nullptr, !mine);
        browser->doneButtonPressed();
        settleAll();
    }
}

}  // namespace
}  // namespace quelto
