// The face-to-face group: typing the four digits (a leading zero kept, no fifth, deleting), the
// code sent once the fourth is typed, a refused code kept for another try, and the members'
// grid that grows as the group's member count is set, with the button into the group's chat.

#include <gtest/gtest.h>

#include "BaseUI-Kit/KeyView.h"
#include "GroupScreensFixture.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "foundation/NotificationCenter.h"
#include "groups/F2FNumPadView.h"
#include "groups/F2FViewController.h"
#include "shell/ViewController.h"
#include "ui/UIButton.h"
#include "ui/UICollectionView.h"
#include "ui/UILabel.h"
#include "ui/UIScreen.h"

namespace quelto {
namespace face_to_face_tests {

using testing::answer;
using testing::FakeResponse;
using json = nlohmann::json;

constexpr std::int64_t kF2FGroup = 3000000077;

class FaceToFaceGroupTest : public testing::GroupScreensTest {
protected:
    F2FViewController& open() { return push(std::make_shared<F2FViewController>()); }

    void type(F2FViewController& screen, std::initializer_list<int> keys) {
        for (const int key : keys) {
            screen.numPadView()->keyWithTag(key)->tap();
        }
        settle();
    }

    std::vector<std::string> sentCodes() const {
        std::vector<std::string> codes;
        for (const auto& request : server.requests()) {
            if (request.path == F2FViewController::kApplyPath) {
                codes.push_back(json::parse(request.body).value("code", ""));
            }
        }
        return codes;
    }

    static std::string f2fAnswer() {
        return R"({"group":{"id":3000000077,"group_name":"面对面群0427","member_count":1},)"
               R"("member":{"id":800,"group":3000000077,"group_role":0,"status":0,"member":{"id":1,"nickname":"我"}}})";
    }

    static std::string memberPage(int members) {
        json list = json::array();
        for (int index = 0; index < members; ++index) {
            list.push_back({{"id", 800 + index},
                            {"group", kF2FGroup},
                            {"group_role", index == 0 ? 0 : 2},
                            {"status", 0},
                            {"member", {{"id", 1 + index}, {"nickname", index == 0 ? "我" : "阿明"}}}});
        }
        return json{{"meta", {{"code", 200}}}, {"count", members}, {"data", list}}.dump();
    }
};

// A leading zero stays, a fifth digit and a delete with nothing typed do nothing, a refused
// code keeps its digits and a changed last digit is sent at once.
TEST_F(FaceToFaceGroupTest, TheFourthDigitSendsTheCode) {
    server.route("POST", F2FViewController::kApplyPath, answer("null", 400, 400));
    F2FViewController& screen = open();
    type(screen, {F2FNumPadView::kDeleteTag});
    EXPECT_TRUE(screen.keysArray().empty());
    type(screen, {0, 4, 2});
    EXPECT_EQ(screen.keyViewAt(2)->keyValue(), 2);
    EXPECT_EQ(screen.keyViewAt(3)->keyValue(), KeyView::kEmptyKey);
    type(screen, {7});
    ASSERT_TRUE(world.runUntil([&] { return !UIAlertView::visibleAlerts().empty() || !toasts().empty(); }));
    settle();
    EXPECT_EQ(sentCodes(), std::vector<std::string>{"0427"});
    type(screen, {9});
    EXPECT_EQ(screen.keysArray(), (std::vector<int>{0, 4, 2, 7})) << "no fifth digit";

    type(screen, {F2FNumPadView::kDeleteTag});
    EXPECT_EQ(screen.keyViewAt(3)->keyValue(), KeyView::kEmptyKey);
    type(screen, {8});
    ASSERT_TRUE(world.runUntil([&] { return sentCodes().size() == 2; }));
    EXPECT_EQ(sentCodes().back(), "0428");
    EXPECT_EQ(screen.collectView(), nullptr) << "still typing";
}

// While a code is out, a fourth digit typed again sends nothing; once its answer came, the
// retyped code goes.
TEST_F(FaceToFaceGroupTest, AFourthDigitRetypedWhileTheCodeIsOutWaitsForItsAnswer) {
    FakeResponse held = answer("null", 400, 400);
    held.held = true;
    server.route("POST", F2FViewController::kApplyPath, held);
    F2FViewController& screen = open();
    type(screen, {0, 4, 2, 7});
    ASSERT_TRUE(world.runUntil([&] { return sentCodes().size() == 1; }));
    type(screen, {F2FNumPadView::kDeleteTag, 8});
    EXPECT_EQ(screen.keysArray(), (std::vector<int>{0, 4, 2, 8}));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return screen.progressView() == nullptr; }));
    settle();
    EXPECT_EQ(sentCodes(), std::vector<std::string>{"0427"});

    server.route("POST", F2FViewController::kApplyPath, answer("null", 400, 400));
    type(screen, {F2FNumPadView::kDeleteTag, 9});
    ASSERT_TRUE(world.runUntil([&] { return sentCodes().size() == 2; }));
    EXPECT_EQ(sentCodes().back(), "0429");
}

// The answer's group joins the cache with the user in it; the grid shows the cached members at
// once and everyone the first page brings, then whoever a later change adds; the button opens
// the group's chat, the same one each time.
TEST_F(FaceToFaceGroupTest, TheGridGrowsAsPeopleJoin) {
    server.route("POST", F2FViewController::kApplyPath, answer(f2fAnswer()));
    server.route("GET", "/group/3000000077/member", FakeResponse::json(memberPage(2)));
    F2FViewController& screen = open();
    type(screen, {1, 2, 3, 4});
    ASSERT_TRUE(world.runUntil([&] { return screen.collectView() != nullptr; }));
    ASSERT_NE(manager.getChatGroupByID(kF2FGroup), nullptr);
    EXPECT_TRUE(screen.numPadView()->isHidden());
    EXPECT_EQ(screen.descriptionLable()->text(), "FRIEND_JOIN_FRIEND_TIP");
    ASSERT_TRUE(world.runUntil([&] { return screen.shownMembers().size() == 2; }));
    EXPECT_EQ(server.requests().back().query, "page_size=16");

    auto joined = member(900, 77);
    joined->user->nickname = "小李";
    manager.insertMembers({joined}, manager.getChatGroupByID(kF2FGroup));
    ASSERT_TRUE(world.runUntil([&] { return screen.collectView()->numberOfItemsInSection(0) == 3; }));

    QVChatsManager::sharedInstance().setMessageTaskInserter([](const auto&, const auto&) {});
    std::vector<std::shared_ptr<QVConversation>> opened;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        ViewController::kConversationMessage, [&](const Notification& note) {
            if (const auto* conversation = note.objectAs<std::shared_ptr<QVConversation>>()) {
                opened.push_back(*conversation);
            }
        });
    screen.joinButton()->tap();
    screen.joinButton()->tap();
    settle();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], opened[1]);
    EXPECT_EQ(QVChatsManager::sharedInstance().onChatQueue([&] { return opened[0]->toUserOrGroup; }), kF2FGroup);
}

// The boxes stand 32 pt apart on a 320 pt screen and the grid's items are 62.5 x 72.5, four a
// row; the gap is 38 on a phone at least 667 pt high, else 18.
TEST_F(FaceToFaceGroupTest, TheLayoutFollowsTheScreen) {
    EXPECT_EQ(F2FViewController::gapFor(true, 667), 38);
    EXPECT_EQ(F2FViewController::gapFor(true, 568), 18);
    EXPECT_EQ(F2FViewController::gapFor(false, 1024), 18);

    const CGRect screenBounds = UIScreen::mainScreen().bounds();
    UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 320, 568));
    testing::ScreenStack small{std::make_shared<UIViewController>()};
    auto screen = std::make_shared<F2FViewController>();
    small.stack->pushViewController(screen, false);
    settle();
    EXPECT_EQ(screen->keyViewAt(1)->frame().origin.x - (screen->keyViewAt(0)->frame().origin.x + 40), 32);
    EXPECT_EQ(screen->keyViewAt(0)->frame().origin.x, 32);
    server.route("POST", F2FViewController::kApplyPath, answer(f2fAnswer()));
    server.route("GET", "/group/3000000077/member", FakeResponse::json(memberPage(1)));
    type(*screen, {0, 0, 0, 0});
    ASSERT_TRUE(world.runUntil([&] { return screen->collectView() != nullptr; }));
    const auto size = screen->collectionViewLayoutSizeForItemAtIndexPath(screen->collectView(), nullptr, {0, 0});
    ASSERT_TRUE(size);
    EXPECT_EQ(size->width, 62.5);
    EXPECT_EQ(size->height, 72.5);
    UIScreen::mainScreen().setBounds(screenBounds);
}

}  // namespace face_to_face_tests
}  // namespace quelto
