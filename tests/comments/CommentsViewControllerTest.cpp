// The comment list of a post against the fake server: its first page on appearing and the
// placeholder of a post without comments, a comment sent from it, a drag that closes the
// keyboard, and deleting an own comment with the broadcast the activity page hears.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BaseUI-Kit/ScreenStack.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "comments/CommentsViewController.h"
#include "comments/QVComment.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "ui/ActionSheet.h"
#include "ui/EmptyDataSetView.h"
#include "ui/GrowingTextView.h"
#include "ui/LoadMoreView.h"
#include "ui/PullToRefreshView.h"
#include "ui/ToastView.h"
#include "ui/UIKeyboard.h"
#include "ui/UILabel.h"
#include "ui/UITextView.h"

namespace quelto {
namespace comments_screen_tests {

using namespace std::chrono_literals;
using testing::FakeResponse;

// The signed-in user. comment() gives this author a nickname of its own, and the row deleted in
// the last test is one of theirs.
constexpr std::int64_t kMe = 10001;
constexpr std::int64_t kPostID = 4'294'967'303;  // past 32 bits
// Spells out kPostID in decimal. The id is 2^32 + 7, so one cut to 32 bits would ask under
// /publish/7/comment/ and miss this path.
const std::string kCommentsPath = "/publish/4294967303/comment/";

nlohmann::json comment(std::int64_t id, std::int64_t author, const std::string& text) {
    return {{"id", id},
            {"author", {{"id", author}, {"nickname", author == kMe ? "林小雨" : "王芳"}}},
            {"text", text},
            {"create_time", "2026-03-01T08:00:00"}};
}

// `count` is passed apart from the array, so it need not match it; no page names a next one.
std::string page(const nlohmann::json& comments, std::int64_t count) {
    return nlohmann::json{{"meta", {{"code", 200}}}, {"count", count}, {"page", {{"total_page", 1}}}, {"data", comments}}
        .dump();
}

class CommentsViewControllerTest : public testing::RestTest {
protected:
    // The post starts with 2 comments, whatever the first page says. The 3 expected after sending
    // is therefore 2 + 1, although that test's page reports a count of 1.
    CommentsViewControllerTest() {
        testing::signInWithDatabase(kMe);
        atom->id = kPostID;
        atom->type = QVPublishAtom::kTypeActivity;
        atom->comment_count.set(2);
        screen->setAtom(atom);
    }

    // Pushes the list, which asks for its first page as it appears.
    void show(const std::string& firstPage) {
        // Routed before the push, because appearing starts the request.
        server.route("GET", kCommentsPath, FakeResponse::json(firstPage));
        screens.stack->pushViewController(screen, true);
        // Waits for both: the request count alone is met before the answer has been handled. A
        // failed ASSERT here leaves show(), not the test that called it.
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1 && !screen->pullToRefreshView()->isAnimating(); }));
    }

    std::vector<std::string> toasts() const {
        std::vector<std::string> messages;
        for (ToastView* toast : screens.stack->view()->findViewsOfType<ToastView>()) {
            messages.push_back(toast->message());
        }
        return messages;
    }

    // These members are built before the constructor body signs in, and destroyed in reverse, so
    // the stack goes while the screen and the post are still held.
    std::shared_ptr<QVPublishAtom> atom = std::make_shared<QVPublishAtom>();
    std::shared_ptr<CommentsViewController> screen = std::make_shared<CommentsViewController>();
    testing::ScreenStack screens{std::make_shared<UIViewController>()};
};

TEST_F(CommentsViewControllerTest, APostWithoutCommentsShowsThePlaceholderOverAListEndingAboveTheBar) {
    show(page(nlohmann::json::array(), 0));
    EXPECT_EQ(server.requests().front().query, "page_size=8");
    EmptyDataSetView& placeholder = *screen->emptyDataSetView();
    EXPECT_FALSE(placeholder.isHidden());
    EXPECT_EQ(placeholder.titleLabel()->text(), "CHAT_NO_COMMENTS");
    EXPECT_EQ(placeholder.descriptionLabel()->text(), "CHAT_NO_COMMENTS_DETAIL");
    EXPECT_EQ(placeholder.imageView()->image()->size(), CGSizeMake(200, 150));
    EXPECT_FALSE(screen->loadMoreView()->isEnabled());

    // The bar fills the bottom 46 points and the table ends at the same y, so the bar covers no
    // row.
    const double height = screen->view()->frame().size.height;
    EXPECT_EQ(screen->inputView()->frame(), CGRectMake(0, height - 46, screen->view()->frame().size.width, 46));
    EXPECT_EQ(CGRectGetMaxY(screen->getTableView()->frame()), height - 46);
}

TEST_F(CommentsViewControllerTest, ASentCommentTopsTheListAndADragOfTheListClosesTheKeyboard) {
    show(page(nlohmann::json::array({comment(1, 10003, "一起去")}), 1));
    // The answer carries an id and no text, so the text in the list has to be the typed one.
    server.route("POST", kCommentsPath, FakeResponse::json(R"({"meta":{"code":200},"data":{"id":77}})"));
    QVInputBarView& bar = *screen->inputView()->inputBarView();
    bar.textBtnAction();
    bar.inputTextView()->internalTextView()->insertText("算我一个");
    bar.sendBtn()->tap();
    // Nothing waits for the server between the tap and these checks: the comment stands at index 0
    // and is counted before its answer. Its id becomes 77 later, once the answer is in.
    ASSERT_EQ(screen->atomArray->count(), 2u);
    EXPECT_EQ(screen->atomArray->objectAtIndex(0)->text, "算我一个");
    EXPECT_EQ(atom->comment_count.get(), 3);

    bar.textBtnAction();
    // Without a visible keyboard first, the check after the drag would prove nothing.
    ASSERT_TRUE(UIKeyboard::current().isVisible());
    screen->getTableView()->dragTo(CGPointMake(0, 10));
    EXPECT_FALSE(UIKeyboard::current().isVisible());
    ASSERT_TRUE(world.runUntil([&] { return screen->atomArray->objectAtIndex(0)->id == 77; }));
}

TEST_F(CommentsViewControllerTest, DeletingAnOwnCommentTellsTheActivityPageAndARefusalKeepsTheRow) {
    show(page({comment(6'000'000'001, kMe, "我的"), comment(2, 10003, "别人的")}, 2));
    std::vector<std::int64_t> deleted;
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        CommentsViewController::kCommentDeleteNotification, [&](const Notification& notification) {
            // A payload of another type is recorded as 0, so it fails the comparison of ids below
            // instead of being dereferenced.
            const auto* gone = notification.objectAs<std::shared_ptr<QVComment>>();
            deleted.push_back(gone ? (*gone)->id : 0);
        });
    const std::string path = kCommentsPath + "6000000001/";
    // Taps the first row and the first button of its sheet. The sheet is looked up after the tap
    // that brings it up, and a failed ASSERT leaves just the lambda.
    const auto confirm = [&] {
        screen->getTableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
        ASSERT_TRUE(screen->deleteCommentSheet());
        screen->deleteCommentSheet()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    };

    // The refusal comes first: it leaves the row in place, so the second confirm() can delete the
    // same comment.
    server.route("DELETE", path, FakeResponse::json(R"({"meta":{"code":500}})", 500));
    confirm();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_DELETE_COMMENT_FAILED"});
    EXPECT_EQ(screen->atomArray->count(), 2u);
    EXPECT_TRUE(deleted.empty());

    server.route("DELETE", path, FakeResponse::json(R"({"meta":{"code":200}})"));
    confirm();
    ASSERT_TRUE(world.runUntil([&] { return screen->atomArray->count() == 1; }));
    // One id from two attempts, so the refused one was not broadcast.
    EXPECT_EQ(deleted, std::vector<std::int64_t>{6'000'000'001});
    EXPECT_EQ(screen->atomArray->objectAtIndex(0)->id, 2);
    EXPECT_EQ(atom->comment_count.get(), 1) << "the count follows the comments";
}

}  // namespace comments_screen_tests
}  // namespace quelto
