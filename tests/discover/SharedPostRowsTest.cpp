// A list's row and the page its post opens hold the post cache's one instance of the post: a like
// and a comment made on the page show in the row when the user comes back, after any number of
// pulls, on every list that opens the post's page, also when the page's refresh, asked for
// before them, answers after them. So too while a long page is being merged, where a post
// deleted before the page's turn reached it stays gone, and while a long page is read and its
// rows measured, which holds back no other answer; the page, asked for before the like and the
// comment, takes everything of the post but them.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "DiscoverListFixture.h"
#include "activities/ActivityHistoryViewController.h"
#include "chat/QVInputBarView.h"
#include "chat/QVInputView.h"
#include "comments/QVComment.h"
#include "discover/ActivityShowViewController.h"
#include "discover/DiscoverItemViewController.h"
#include "discover/FindPersonalShowViewController.h"
#include "discover/FindShowViewController.h"
#include "discover/FindVoteViewController.h"
#include "feed/QVCellCard.h"
#include "feed/QVUserCard.h"
#include "publishing/QVPublishAtomManger.h"
#include "support/AnswerPause.h"
#include "support/DatabaseQueueHold.h"
#include "ui/ActionSheet.h"
#include "ui/GrowingTextView.h"
#include "ui/UIButton.h"
#include "ui/UITextView.h"

namespace quelto {
namespace shared_post_rows_tests {

using testing::FakeResponse;
using PostList = QVBaseTableViewController<QVPublishAtom>;

constexpr std::int64_t kActivityID = 900;
// What the service says of every post, however often it is liked or commented here.
constexpr std::int32_t kLikes = 3;
constexpr std::int32_t kComments = 5;
// The text of a post as its own page's refresh answers it.
constexpr const char* kRefreshedText = "山顶见";

nlohmann::json countedPost(std::int64_t id, std::int32_t type, std::int64_t authorID = 7) {
    nlohmann::json post = testing::discoverPostJson(id, type, authorID);
    post["like_count"] = kLikes;
    post["comment_count"] = kComments;
    post["has_me"] = false;
    return post;
}

std::string envelope(const nlohmann::json& data = nullptr) {
    nlohmann::json answer = {{"meta", {{"code", 200}}}};
    if (!data.is_null()) {
        answer["data"] = data;
    }
    return answer.dump();
}

std::string postPath(std::int64_t id) {
    return "/publish/" + std::to_string(id) + "/";
}

// A count button's title: its icon, then " <count> ".
std::string countText(const UIButton& button) {
    const auto title = button.attributedTitleForState(UIControlStateNormal);
    return title ? title->string() : "";
}

// The show list whose next page is read, and then its rows measured, only once the test lets
// each go.
class HeldShowList : public FindShowViewController {
public:
    void holdNextPage(const std::shared_ptr<testing::AnswerPause>& reading,
                      std::shared_ptr<testing::AnswerPause> measuring) {
        // The list's own queue waits at the pause: the page's answer, handed over to it, waits
        // there unread.
        pageQueue()->async([reading] { reading->arriveAndWait(); });
        heldPage_ = std::move(measuring);
    }

    // The page's answer has come and waits on the list's queue to be read (once the queue is
    // held at the pause, which then no longer waits there itself).
    bool pageWaitsToBeRead() { return pageQueue()->waitingTasks() > 0; }

protected:
    std::function<void(QVPublishAtom&)> rowMeasure() const override {
        std::function<void(QVPublishAtom&)> measure = FindShowViewController::rowMeasure();
        std::shared_ptr<testing::AnswerPause> pause = std::exchange(heldPage_, nullptr);
        if (!measure || !pause) {
            return measure;
        }
        return [measure, pause](QVPublishAtom& atom) {
            pause->arriveAndWait();
            measure(atom);
        };
    }

private:
    mutable std::shared_ptr<testing::AnswerPause> heldPage_;
};

// Opens the pause when the test ends, also a failed one: nothing stays held.
struct OpenedAtTheEnd {
    ~OpenedAtTheEnd() { pause->open(); }
    std::shared_ptr<testing::AnswerPause> pause = std::make_shared<testing::AnswerPause>();
};

class SharedPostRowsTest : public testing::DiscoverListTest {
protected:
    // How the post's page refresh answers: at once with the post as the lists have it, or, held
    // until the test lets it go, with the post's text changed to kRefreshedText.
    enum class Refresh { AsListed, HeldAndChanged };

    // The service's answers about the post: the post itself, no comments, a like and a comment
    // taken.
    void routePostPage(const nlohmann::json& post, Refresh refresh = Refresh::AsListed) {
        const std::int64_t id = post.at("id");
        nlohmann::json refreshed = post;
        FakeResponse answer = FakeResponse::json(envelope(post));
        if (refresh == Refresh::HeldAndChanged) {
            refreshed["text_content"] = kRefreshedText;
            answer = FakeResponse::json(envelope(refreshed));
            answer.held = true;
        }
        server.route("GET", postPath(id), std::move(answer));
        server.route("GET", postPath(id) + "comment/",
                     FakeResponse::json(testing::discoverPageAnswer({}, "", 0)));
        server.route("POST", postPath(id) + "like/", FakeResponse::json(envelope()));
        server.route("POST", postPath(id) + "comment/",
                     FakeResponse::json(envelope({{"id", 9000 + id},
                                                  {"author", {{"id", testing::kSignedInID}}},
                                                  {"text", "好看"},
                                                  {"object_id", id}})));
    }

    template <class List>
    std::shared_ptr<List> openList(std::shared_ptr<List> list) {
        shown.stack->pushViewController(list, false);
        EXPECT_TRUE(world.runUntil([&] { return list->getTableView() != nullptr; }));
        waitForPull(*list);
        return list;
    }

    void waitForPull(PostList& list) {
        ASSERT_TRUE(world.runUntil([&] {
            return !list.pullToRefreshView()->isAnimating() && !list.loadMoreView()->isAnimating();
        }));
    }

    void pull(PostList& list) {
        list.pullToRefreshView()->triggerRefresh();
        waitForPull(list);
    }

    // A tap on the row, and the page it opens once the page shows the post's shared instance
    // and its comments.
    std::shared_ptr<DiscoverItemViewController> openRow(PostList& list, std::size_t row) {
        UITableView* table = list.getTableView();
        const NSIndexPath path = NSIndexPath::indexPathForRow(row, 0);
        table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Top, false);
        EXPECT_TRUE(table->tapRowAtIndexPath(path));
        auto page = std::dynamic_pointer_cast<DiscoverItemViewController>(
            shown.stack->topViewController()->shared_from_this());
        if (!page) {
            ADD_FAILURE() << "no post page opened";
            return nullptr;
        }
        EXPECT_TRUE(world.runUntil([&] {
            const auto post = page->getPublishAtom();
            return !page->pullToRefreshView()->isAnimating() &&
                   QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(post->id) ==
                       post;
        }));
        return page;
    }

    // The like button of the post on its page, once the service took the like and the page
    // shows it.
    void like(DiscoverItemViewController& page) {
        // The page makes its header again as the post changes: the card is looked up each time.
        const auto likeButton = [&page]() -> UIButton* {
            auto* card = page.getTableView()->findViewOfType<QVUserCard>();
            return card ? card->likeBtn().get() : nullptr;
        };
        ASSERT_TRUE(likeButton());
        ASSERT_TRUE(likeButton()->tap());
        ASSERT_TRUE(world.runUntil([&] {
            UIButton* button = likeButton();
            return page.getPublishAtom()->has_me.get() == true && button && button->isEnabled() &&
                   button->isSelected() &&
                   countText(*button).ends_with(" " + std::to_string(kLikes + 1) + " ");
        }));
    }

    // The like, then a comment from the bar; each once the service took it.
    void likeAndComment(DiscoverItemViewController& page) {
        like(page);
        if (!::testing::Test::HasFatalFailure()) {
            comment(page);
        }
    }

    // A comment from the bar, once the service took it and the page lists it.
    void comment(DiscoverItemViewController& page) {
        QVInputBarView& bar = *page.inputView()->inputBarView();
        bar.textBtnAction();
        bar.inputTextView()->internalTextView()->insertText("好看");
        bar.sendBtn()->tap();
        ASSERT_GT(page.atomArray->count(), 0u);
        const auto sent = page.atomArray->objectAtIndex(0);
        ASSERT_EQ(sent->text, "好看");
        // The service's id replaces the temporary one once it took the comment.
        ASSERT_TRUE(world.runUntil([&] { return sent->id > 0; }));
    }

    // The entry with that text in the page's "more" menu.
    static void chooseInMenu(DiscoverItemViewController& page, const std::string& text) {
        ActionSheet* menu = page.moreMenu();
        ASSERT_TRUE(menu);
        const auto& buttons = menu->sections().at(0)->buttons();
        for (std::size_t index = 0; index < buttons.size(); ++index) {
            if (buttons[index]->titleForState(UIControlStateNormal) == text) {
                menu->tapButtonAtIndexPath(NSIndexPath{0, index});
                return;
            }
        }
        ADD_FAILURE() << text << " is not in the menu";
    }

    void back() {
        shown.stack->popViewControllerAnimated(false);
        world.loop().pump();
    }

    // The row that shows the post.
    static std::optional<std::size_t> rowOf(PostList& list, std::int64_t id) {
        const auto listed = list.atomArray->allObjects();
        const auto found = std::ranges::find_if(listed, [id](const auto& post) { return post->id == id; });
        return found == listed.end() ? std::nullopt
                                     : std::optional<std::size_t>(static_cast<std::size_t>(found - listed.begin()));
    }

    // How many times the list's pages were asked for.
    std::size_t pagesAsked() const {
        const auto asked = server.requests();
        return static_cast<std::size_t>(std::ranges::count_if(asked, [](const testing::RecordedRequest& request) {
            return request.method == "GET" && request.path == "/publish/";
        }));
    }

    // Lets the held refresh of the page's post go, and waits until the page shows its answer.
    void answerTheRefresh(DiscoverItemViewController& page) {
        const std::string path = postPath(page.getPublishAtom()->id);
        // Let go only once it is held: a request that reaches the service later waits for the
        // next release.
        ASSERT_TRUE(world.runUntil([&] {
            const auto asked = server.requests();
            return std::ranges::any_of(asked, [&](const testing::RecordedRequest& request) {
                return request.method == "GET" && request.path == path;
            });
        }));
        server.release();
        ASSERT_TRUE(world.runUntil(
            [&] { return page.getPublishAtom()->text_content == kRefreshedText; }));
    }

    // The row's post is the cache's instance, liked by the user and with the comments the
    // service said and `ownComments` more; a feed row's header shows it so.
    void expectRowShowsTheLikeAndTheComment(PostList& list, std::size_t row,
                                            std::int32_t ownComments = 1) {
        const auto post = list.atomArray->objectAtIndex(row);
        ASSERT_TRUE(post);
        EXPECT_EQ(QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(post->id),
                  post);
        EXPECT_EQ(post->has_me.get(), true);
        EXPECT_EQ(post->like_count.get(), kLikes + 1);
        EXPECT_EQ(post->comment_count.get(), kComments + ownComments);
        UITableView* table = list.getTableView();
        const NSIndexPath path = NSIndexPath::indexPathForRow(row, 0);
        table->scrollToRowAtIndexPath(path, UITableViewScrollPosition::Top, false);
        auto* cell = dynamic_cast<QVCellCard*>(table->cellForRowAtIndexPath(path));
        if (!cell) {
            return;  // a summary row shows no counts
        }
        const std::string likes = " " + std::to_string(kLikes + 1) + " ";
        const std::string comments = " " + std::to_string(kComments + ownComments) + " ";
        EXPECT_TRUE(world.runUntil([&] {
            const QVUserCard& card = *cell->userCard();
            return card.likeBtn()->isSelected() && countText(*card.likeBtn()).ends_with(likes) &&
                   countText(*card.commentBtn()).ends_with(comments);
        })) << countText(*cell->userCard()->likeBtn())
            << " | " << countText(*cell->userCard()->commentBtn());
    }
};

TEST_F(SharedPostRowsTest, TheLikeAndTheCommentMadeOnAPostsPageShowInItsRowAfterEveryPull) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<PostList>()> make;
        const char* path;
        std::int32_t type;
    };
    const Case cases[] = {
        {"all shows", [] { return testing::everybody<FindShowViewController>(); }, "/publish/",
         QVPublishAtom::kTypeBlog},
        {"all votes", [] { return testing::everybody<FindVoteViewController>(); }, "/publish/",
         QVPublishAtom::kTypeVote},
        {"another's shows",
         [] { return testing::personal<FindPersonalShowViewController>(testing::kOtherUserID); },
         "/publish/", QVPublishAtom::kTypeBlog},
        {"the posts of an activity",
         [] {
             auto list = std::make_shared<ActivityShowViewController>();
             auto activity = std::make_shared<QVPublishAtom>();
             activity->id = kActivityID;
             activity->type = QVPublishAtom::kTypeActivity;
             list->setAtom(activity);
             return list;
         },
         "/activity/900/related/", QVPublishAtom::kTypeBlog},
        {"the activity history", [] { return std::make_shared<ActivityHistoryViewController>(); },
         "/activity/user/", QVPublishAtom::kTypeActivity},
    };
    std::int64_t firstID = 100;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<nlohmann::json> posts;
        for (std::int64_t id = firstID; id < firstID + 8; ++id) {
            posts.push_back(countedPost(id, test.type));
            routePostPage(posts.back(), Refresh::HeldAndChanged);
        }
        firstID += 100;
        server.route("GET", test.path,
                     FakeResponse::json(testing::discoverPageAnswer(posts, "", 8)));
        const auto list = openList(test.make());
        for (int pulls = 1; pulls <= 3; ++pulls) {
            SCOPED_TRACE(std::to_string(pulls) + " pulls");
            if (pulls > 1) {
                pull(*list);
            }
            const std::size_t row = static_cast<std::size_t>(pulls);
            const auto page = openRow(*list, row);
            ASSERT_TRUE(page);
            EXPECT_EQ(page->getPublishAtom(), list->atomArray->objectAtIndex(row));
            // The page's refresh went out as it opened; it answers after the like and the
            // comment, with the post as the service had it before them.
            likeAndComment(*page);
            answerTheRefresh(*page);
            back();
            expectRowShowsTheLikeAndTheComment(*list, row);
            EXPECT_EQ(list->atomArray->objectAtIndex(row)->text_content, kRefreshedText);
        }
        back();
    }
}

// The second pull brings a page of 15,000 posts; the test acts once the list shows it, before
// any of the page's stored copies is read, so before any of its rows is put.
TEST_F(SharedPostRowsTest, WhileALongPageIsMergedARowFollowsItsPostsPageAndADeletedPostStaysGone) {
    constexpr std::int64_t kLongPage = 15000;
    const std::int64_t mine = kLongPage;  // the user's own post, deleted from its page
    std::vector<nlohmann::json> posts;
    for (std::int64_t id = 1; id <= kLongPage; ++id) {
        posts.push_back(
            countedPost(id, QVPublishAtom::kTypeBlog, id == mine ? testing::kSignedInID : 7));
    }
    routePostPage(posts.front());
    routePostPage(posts[4999]);
    routePostPage(posts.back());
    server.route("DELETE", postPath(mine), FakeResponse::json(envelope()));
    server.route(
        "GET", "/publish/",
        FakeResponse::json(testing::discoverPageAnswer({posts.begin(), posts.begin() + 8}, "", 8)));
    const auto list = openList(testing::everybody<FindShowViewController>());

    server.route("GET", "/publish/",
                 FakeResponse::json(testing::discoverPageAnswer(posts, "", kLongPage)));
    QVDBManager& db = QVDBManager::sharedInstance();
    testing::DatabaseQueueHold hold(db);
    pull(*list);
    ASSERT_EQ(list->getTableView()->numberOfRowsInSection(0), static_cast<std::size_t>(kLongPage));

    // A post the first page listed, and one new with the long page.
    for (const std::size_t row : {std::size_t{0}, std::size_t{4999}}) {
        SCOPED_TRACE(row);
        const auto page = openRow(*list, row);
        ASSERT_TRUE(page);
        likeAndComment(*page);
        back();
        expectRowShowsTheLikeAndTheComment(*list, row);
    }

    const auto page = openRow(*list, kLongPage - 1);
    ASSERT_TRUE(page);
    page->navRightBtn()->tap();
    chooseInMenu(*page, "PUBLIC_DELETE_BLOG");
    ASSERT_TRUE(world.runUntil([&] { return shown.stack->topViewController() == list.get(); }));
    EXPECT_EQ(list->atomArray->count(), static_cast<std::size_t>(kLongPage - 1));

    hold.letGo();
    const auto last = list->atomArray->objectAtIndex(kLongPage - 2);
    ASSERT_TRUE(world.runUntil([&] { return db.isPublishAtomExist(last->id); }));
    stored(testing::DatabaseQueueHold::kKey);  // behind the page's rows on the database's queue
    world.loop().pump();

    EXPECT_FALSE(QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(mine));
    EXPECT_FALSE(db.isPublishAtomExist(mine));
    EXPECT_EQ(list->atomArray->count(), static_cast<std::size_t>(kLongPage - 1));
    for (const std::size_t row : {std::size_t{0}, std::size_t{4999}}) {
        SCOPED_TRACE(row);
        expectRowShowsTheLikeAndTheComment(*list, row);
        const auto row0 = db.getPublish(list->atomArray->objectAtIndex(row)->id);
        ASSERT_TRUE(row0);
        EXPECT_EQ(row0->like_count.get(), kLikes + 1);
        EXPECT_EQ(row0->comment_count.get(), kComments + 1);
    }
}

// The user deletes their post while a pull is on its way: the page, asked for before the delete
// and answered after it, still lists the post, and so does the next pull, asked for after it from
// a service that has not caught up. The user saw the post go and expects it to stay gone: it is in
// neither memory, the post table, the list nor the list stored, after either page.
TEST_F(SharedPostRowsTest, APostDeletedWhileAPageIsOnItsWayStaysGoneFromItAndFromTheNext) {
    constexpr std::int64_t kMine = 3;
    std::vector<nlohmann::json> posts;
    for (std::int64_t id = 1; id <= 8; ++id) {
        posts.push_back(countedPost(id, QVPublishAtom::kTypeBlog, id == kMine ? testing::kSignedInID : 7));
    }
    // Each page ends with a post of its own, whose row is written with the page's rows.
    const auto pageEndingWith = [&](std::int64_t last) {
        std::vector<nlohmann::json> page = posts;
        page.push_back(countedPost(last, QVPublishAtom::kTypeBlog));
        return FakeResponse::json(testing::discoverPageAnswer(page, "", static_cast<std::int64_t>(page.size())));
    };
    routePostPage(posts[kMine - 1]);
    server.route("DELETE", postPath(kMine), FakeResponse::json(envelope()));
    server.route("GET", "/publish/", FakeResponse::json(testing::discoverPageAnswer(posts, "", 8)));
    const auto list = openList(testing::everybody<FindShowViewController>());
    QVDBManager& db = QVDBManager::sharedInstance();
    // The first page's rows are written, the post's among them.
    ASSERT_TRUE(world.runUntil([&] { return db.isPublishAtomExist(kMine); }));

    const auto expectGone = [&](std::int64_t lastOfThePage) {
        ASSERT_TRUE(world.runUntil([&] {
            const auto stored = this->stored("FIND_PAGE_SHOW_KEY");
            return db.isPublishAtomExist(lastOfThePage) && stored && stored->data &&
                   std::ranges::any_of(*stored->data, [&](const auto& post) { return post->id == lastOfThePage; });
        }));
        EXPECT_FALSE(QVPublishAtomManger::sharedInstance().getPublishAtomInMemoryCache(kMine));
        EXPECT_FALSE(db.isPublishAtomExist(kMine));
        EXPECT_FALSE(rowOf(*list, kMine));
        EXPECT_EQ(list->getTableView()->numberOfRowsInSection(0), 8u);
        const auto stored = this->stored("FIND_PAGE_SHOW_KEY");
        EXPECT_TRUE(std::ranges::none_of(*stored->data, [&](const auto& post) { return post->id == kMine; }));
    };

    {
        SCOPED_TRACE("a page asked for before the delete");
        FakeResponse held = pageEndingWith(100);
        held.held = true;
        server.route("GET", "/publish/", std::move(held));
        const std::size_t asked = pagesAsked();
        list->pullToRefreshView()->triggerRefresh();
        ASSERT_TRUE(world.runUntil([&] { return pagesAsked() > asked; }));
        const std::optional<std::size_t> row = rowOf(*list, kMine);
        ASSERT_TRUE(row);
        const auto page = openRow(*list, *row);
        ASSERT_TRUE(page);
        page->navRightBtn()->tap();
        chooseInMenu(*page, "PUBLIC_DELETE_BLOG");
        ASSERT_TRUE(world.runUntil([&] { return shown.stack->topViewController() == list.get(); }));
        ASSERT_FALSE(rowOf(*list, kMine));
        server.release();
        waitForPull(*list);
        expectGone(100);
    }
    {
        SCOPED_TRACE("a page asked for after the delete");
        server.route("GET", "/publish/", pageEndingWith(101));
        pull(*list);
        expectGone(101);
    }
}

// The first page lists the post; the pull brings 15,000 posts, the post among them with a text the
// service changed. The list reads the page on its own queue, held here until the test lets it go,
// then measures its rows there, held again. Meanwhile the like on the post's page, and then a
// comment, asked for after the page, show as soon as their answers came: they wait behind neither
// the reading nor the measuring. Once the list takes the page, the post takes the page's text and
// keeps the like and the comment, which the page, asked for before them, did not know of.
TEST_F(SharedPostRowsTest, ALikeShowsWhileALongPageIsReadOrMeasuredAndThePageTakenAfterItKeepsIt) {
    constexpr std::int64_t kLongPage = 15000;
    std::vector<nlohmann::json> posts;
    for (std::int64_t id = 1; id <= kLongPage; ++id) {
        posts.push_back(countedPost(id, QVPublishAtom::kTypeBlog));
    }
    routePostPage(posts.front());
    server.route(
        "GET", "/publish/",
        FakeResponse::json(testing::discoverPageAnswer({posts.begin(), posts.begin() + 8}, "", 8)));
    const auto list = openList(std::make_shared<HeldShowList>());
    const auto page = openRow(*list, 0);
    ASSERT_TRUE(page);

    posts.front()["text_content"] = kRefreshedText;
    server.route("GET", "/publish/",
                 FakeResponse::json(testing::discoverPageAnswer(posts, "", kLongPage)));
    OpenedAtTheEnd reading;
    OpenedAtTheEnd measuring;
    list->holdNextPage(reading.pause, measuring.pause);
    list->pullToRefreshView()->triggerRefresh();
    ASSERT_TRUE(world.runUntil([&] { return reading.pause->reached() && list->pageWaitsToBeRead(); }));

    like(*page);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(list->atomArray->count(), 8u) << "the long page is still to be read";

    reading.pause->open();
    ASSERT_TRUE(world.runUntil([&] { return measuring.pause->reached(); }));
    comment(*page);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(list->atomArray->count(), 8u) << "the long page is still being measured";

    measuring.pause->open();
    waitForPull(*list);
    ASSERT_EQ(list->atomArray->count(), static_cast<std::size_t>(kLongPage));
    EXPECT_EQ(list->atomArray->objectAtIndex(0), page->getPublishAtom());
    EXPECT_EQ(page->getPublishAtom()->text_content, kRefreshedText);
    back();
    expectRowShowsTheLikeAndTheComment(*list, 0);
}

}  // namespace shared_post_rows_tests
}  // namespace quelto
