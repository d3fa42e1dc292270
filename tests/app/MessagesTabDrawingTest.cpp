// The Messages tab and a chat's settings with the sample service's friends and their waiting
// messages, drawn as a person sees them (written when QUELTO_SCREENSHOTS names a folder).

#include <gtest/gtest.h>

#include <memory>

#include "BaseUI-Kit/ScreenStack.h"
#include "app/SampleServiceFixture.h"
#include "chat/ChatsViewController.h"
#include "chat/ConversationCell.h"
#include "chat/MRemindViewController.h"
#include "chat/QVConversation.h"
#include "chat/QVChatsManager.h"
#include "chat/ShareToMessageView.h"
#include "chat/SingleChatViewController.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIButton.h"
#include "ui/UITextField.h"
#include "comments/LikeCommentManager.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "support/Screenshots.h"
#include "ui/UILabel.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"

namespace quelto {
namespace {

// Follows one conversation through the Messages tab, its settings, the share popup and the
// reminder settings, drawing each on the way. The fixture signs in with friends and drains their
// waiting messages, which leaves the three conversations the test counts on. The steps depend on
// their order: the tab is drawn unmuted first, the chat is then muted in its settings, and the
// same tab is drawn again to show the change. The conversation object taken from the first row is
// kept and used up to the popup.
class MessagesTabDrawingTest : public testing::SampleServiceTest {
protected:
    MessagesTabDrawingTest() {
        signInWithFriendsForDrawing(*screens.stack);
        drainWaitingMessages();
        // A fatal GoogleTest assertion returns from its function with an expression, which a
        // constructor does not allow, so this check is non-fatal and the test body still runs
        // after a failure.
        EXPECT_EQ(QVChatsManager::sharedInstance().getConversations().size(), 3u);
    }

    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(MessagesTabDrawingTest, TheMessagesTabAndAChatsSettings) {
    auto main = screens.stack->topViewController();
    auto tab = std::make_shared<ChatsViewController>();
    tab->view()->setFrame(main->view()->bounds());
    tab->setParent(screens.stack->viewControllers().front());
    main->view()->addSubview(tab->viewHolder());
    tab->setupView();
    LikeCommentManager::sharedInstance().unReadCommentsCount.set(1);
    QVChatsManager::sharedInstance().pusherStatus.set(2);
    // Looks the cell up afresh at each call, since the table may change between calls. A missing
    // cell or one of another type comes out of the cast as null, so waiting code tests the pointer
    // before using it.
    const auto row = [&](std::size_t index) {
        return dynamic_cast<ConversationCell*>(tab->tableView()->cellForRowAtIndexPath(NSIndexPath{0, index}));
    };
    // Row 2 is the last of the three, and its name may be filled in later than the row itself, so
    // the wait asks for a cell and for a name that is not empty.
    ASSERT_TRUE(world.runUntil([&] { return row(2) && !row(2)->nicknameLable()->text().empty(); }));
    EXPECT_EQ(row(0)->nicknameLable()->text(), "阿杰");
    EXPECT_EQ(row(0)->messageLable()->attributedText()->string(), "记得带水和防晒");
    EXPECT_EQ(row(2)->nicknameLable()->text(), "王芳");
    screens.window->layoutIfNeeded();
    const auto drawnTab = testing::saveScreenshot(*screens.window, "tab");
    // The labels were checked above; this checks that the same texts really reach the drawing.
    for (const char* text : {"阿杰", "记得带水和防晒", "王芳"}) {
        EXPECT_TRUE(drawnTab.showsText(text));
    }
    // The starting state: no mute icon yet, so the icon found after the switch is tapped is the
    // result of that tap.
    EXPECT_FALSE(drawnTab.shows(*row(0)->noDisturbImageView()));

    // Kept as the chat's identity, because a row number may stop pointing to this chat once the
    // list is reordered.
    const std::shared_ptr<QVConversation> muted = row(0)->conversationAtom();
    // The muted chat's own row, wherever the list has it.
    const auto mutedRow = [&]() -> ConversationCell* {
        // Three is the number of conversations checked in the fixture. Rows are compared by
        // pointer, so only the very same conversation object matches, not one with equal contents.
        for (std::size_t index = 0; index < 3; ++index) {
            if (row(index) && row(index)->conversationAtom() == muted) {
                return row(index);
            }
        }
        return nullptr;
    };
    SingleChatViewController::open(screens.stack.get(), muted);
    auto* settings = dynamic_cast<SingleChatViewController*>(screens.stack->topViewController());
    ASSERT_NE(settings, nullptr);
    world.loop().pump();
    settings->noDisturbSwitch()->tap();
    // Waits for the whole effect of the tap: the progress view is gone, the chat's row can be
    // found, and its icon is no longer hidden. The tab has to follow the change while the settings
    // screen is on top of it.
    ASSERT_TRUE(world.runUntil([&] { return !settings->progressView() && mutedRow() && !mutedRow()->noDisturbImageView()->isHidden(); }));
    screens.window->layoutIfNeeded();
    const auto drawnSettings = testing::saveScreenshot(*screens.window, "chat-settings-muted");
    EXPECT_TRUE(drawnSettings.showsText("消息免打扰"));
    EXPECT_TRUE(drawnSettings.shows(*settings->noDisturbSwitch()));

    screens.stack->popViewControllerAnimated(false);
    world.loop().pump();
    screens.window->layoutIfNeeded();
    // The lookup can return null, and the next line dereferences its result, so a missing row has
    // to stop the test here.
    ASSERT_NE(mutedRow(), nullptr);
    EXPECT_TRUE(testing::saveScreenshot(*screens.window, "tab-with-a-muted-chat").shows(*mutedRow()->noDisturbImageView()));

    // The popup that shares a post into the chat, with a message typed.
    auto post = std::make_shared<QVPublishAtom>();
    post->id = 8101;
    post->type = 4;
    post->title = "周六西湖环湖徒步";
    post->text_content = "早上八点断桥集合，全程约十公里，记得带水。";
    // Set before the popup is made, because the popup is handed only the conversation and a view
    // to appear in; the post whose title is looked for in the drawing reaches it through this
    // field.
    muted->forwardPublishAtom = post;
    auto popup = ShareToMessageView::showWaitingShare(muted, main->view());
    ASSERT_NE(popup, nullptr);
    popup->messageTextField()->insertText("一起去吧！");
    world.loop().pump();
    screens.window->layoutIfNeeded();
    const auto drawnPopup = testing::saveScreenshot(*screens.window, "share-popup");
    EXPECT_TRUE(drawnPopup.showsText("一起去吧！"));
    EXPECT_TRUE(drawnPopup.showsText("周六西湖环湖徒步"));
    popup->cancelButton()->tap();

    screens.stack->pushViewController(std::make_shared<MRemindViewController>(), false);
    world.loop().pump();
    screens.window->layoutIfNeeded();
    EXPECT_TRUE(testing::saveScreenshot(*screens.window, "message-reminders").showsText("勿扰模式"));
}

}  // namespace
}  // namespace quelto
