// A post shared into a chat through the whole app: the post's share sheet, its in-app target,
// the share-to-chat chooser, a new chat of two friends made through the contact picker (a
// group chat made by the sample service), and the chat screen of that group, which the main
// screen opens with the post waiting to be shared.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "app/SampleServiceFixture.h"
#include "certificate/LocalCertificate.h"
#include "chat/ConversationViewController.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "chat/ShareToViewController.h"
#include "core/AppSettings.h"
#include "discover/DiscoverItemViewController.h"
#include "feed/QVPostNavigation.h"
#include "feed/SharePublishView.h"
#include "people/ChooseContactsViewController.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtom.h"
#include "sample-service/SampleGroups.h"
#include "sample-service/SampleService.h"
#include "support/AppHarness.h"
#include "support/TempDir.h"
#include "ui/UIButton.h"
#include "ui/UINavigationController.h"
#include "ui/UITableView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

using testing::kSampleUser;
using testing::kSampleToken;
constexpr std::int64_t kSamplePost = 8116;

class ShareToChatRoadTest : public ::testing::Test {
protected:
    // The service address, its certificate file and the saved sign-in are all in place before the
    // test calls launch, so the app starts as the sample user and talks to the local service from
    // its first request.
    ShareToChatRoadTest() {
        AppSettings& settings = AppSettings::sharedInstance();
        settings.apiBaseURL = service.baseURL();
        settings.extraCAFile = certificate.certificateFile();
        harness.saveSignIn(kSampleUser, kSampleToken);
    }

    // Looks the stack up afresh on each call, since the steps of the test change it; the raw
    // pointer does not own the screen.
    UIViewController* top() { return harness.app().nav()->topViewController(); }

    // Members are built in this order and destroyed in reverse: the certificate needs the folder's
    // path, and the service needs the certificate, so neither may move above what it uses.
    testing::AppHarness harness;  // first: its world is the current one
    testing::TempDir folder;
    LocalCertificate certificate{folder.path()};
    SampleService service{QUELTO_SAMPLE_DATA, certificate};
};

TEST_F(ShareToChatRoadTest, APostGoesThroughTheChooserAndANewGroupChatIntoThatChatsScreen) {
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    // The picker's rows are tapped by position further down, so the friends must have arrived
    // before it opens.
    ASSERT_TRUE(harness.runUntil([] { return QVContactsManager::sharedInstance().getSortFriends()->size() == 3; }));

    // Only the id is filled in here. The pointer is kept, because the end of the test looks for
    // this very object in the conversation.
    auto post = std::make_shared<QVPublishAtom>();
    post->id = kSamplePost;
    QVPostNavigation::pushPostDetail(harness.app().nav().get(), post, {});
    auto* page = dynamic_cast<DiscoverItemViewController*>(top());
    ASSERT_NE(page, nullptr);
    page->shareAction();
    SharePublishView* sheet = nullptr;
    // The condition also assigns the sheet, so once the wait succeeds the pointer is set and not
    // null.
    ASSERT_TRUE(harness.runUntil([&] { return (sheet = page->view()->findViewOfType<SharePublishView>()) != nullptr; }));
    sheet->targetButton(SharePublishView::Target::InApp)->tap();
    harness.world().loop().pump();

    auto* chooser = dynamic_cast<ShareToViewController*>(top());
    ASSERT_NE(chooser, nullptr);
    // A cast to a reference throws std::bad_cast if the row's first recognizer is of another type,
    // so a mismatch fails the test here.
    dynamic_cast<UITapGestureRecognizer&>(*chooser->newChatRow()->gestureRecognizers().front()).tap();
    harness.world().loop().pump();
    auto* picker = dynamic_cast<ChooseContactsViewController*>(top());
    ASSERT_NE(picker, nullptr);
    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});  // 阿杰
    picker->getTableView()->tapRowAtIndexPath(NSIndexPath{1, 0});  // 王芳
    picker->doneButton()->tap();

    // The group is made by the service, so this waits for the chat screen, where one pump of the
    // loop was enough for the earlier steps.
    ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<ConversationViewController*>(top()) != nullptr; }));
    const auto conversation = dynamic_cast<ConversationViewController*>(top())->conversation();
    QVChatsManager& chats = QVChatsManager::sharedInstance();
    EXPECT_EQ(chats.onChatQueue([&] { return conversation->type; }), QVConversation::kGroupChat);
    EXPECT_EQ(chats.onChatQueue([&] { return conversation->toUserOrGroup; }), SampleGroups::kFirstGroupID);
    EXPECT_EQ(chats.getConversationTitle(*conversation), "阿杰,王芳");
    // Shared pointers compare by address, so an equal copy of the post would fail here.
    EXPECT_EQ(chats.onChatQueue([&] { return conversation->forwardPublishAtom; }), post);
    // The chat and the one screen under it make 2; with the post, chooser and picker still between
    // them it would be 5.
    EXPECT_EQ(harness.app().nav()->viewControllers().size(), 2u) << "the post, chooser and picker went";
}

}  // namespace
}  // namespace quelto
