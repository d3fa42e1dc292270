// The activity page's comment preview in each of its states and the shows strip that steps
// through the posts made inside the activity.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "activities/ActivityPageFixture.h"
#include "comments/QVComment.h"
#include "feed/QVCommentCellCard.h"
#include "foundation/Timer.h"
#include "services/Reachability.h"
#include "ui/CycleLabel.h"
#include "ui/UILabel.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using Section = ActivityDetailViewController::Section;
using LoadState = ActivityDetailViewController::LoadState;
using testing::ActivityPageTest;
using testing::FakeResponse;

using ActivityCommentsAndShowsTest = ActivityPageTest;

// `comments` is how many comments the first page carries and `total` is the count sent along with
// it. The last case sets them apart, 5 against 12, so the header is seen to follow the total and
// not the length of the list.
struct PreviewCase {
    int comments;
    int total;
    std::size_t cards;
    bool seeMore;
};

TEST_F(ActivityCommentsAndShowsTest, ThePreviewShowsThreeCommentsAndSeeMoreAfterThem) {
    for (const PreviewCase& c : {PreviewCase{0, 0, 0, false}, PreviewCase{3, 3, 3, false}, PreviewCase{5, 12, 3, true}}) {
        SCOPED_TRACE(c.comments);
        routeActivity(activityJson(), commentPage(c.comments, c.total));
        const auto page = open(post(activityJson()));
        EXPECT_EQ(page->activityCommentCountLable()->text(), "CHAT_NEW_COMMENT (" + std::to_string(c.total) + ")");
        UIView* preview = page->sectionView(Section::CommentPreview);
        const auto cards = preview->findViewsOfType<QVCommentCellCard>();
        EXPECT_EQ(cards.size(), c.cards);
        EXPECT_EQ(page->activitySeeMoreView() != nullptr, c.seeMore);
        // The expected height is built from parts: 100 for the empty notice alone, otherwise the
        // sum of the cards at the preview's width, plus 50 when the see-more row is there. With
        // five comments that is three card heights and 50.
        double height = c.comments == 0 ? 100 : 0;
        for (const QVCommentCellCard* card : cards) {
            height += QVCommentCellCard::computeCommentAtomHeight(*card->atom(), preview->frame().size.width);
        }
        EXPECT_DOUBLE_EQ(preview->frame().size.height, height + (c.seeMore ? 50 : 0));
        if (c.comments == 0) {
            const auto labels = preview->findViewsOfType<UILabel>();
            ASSERT_EQ(labels.size(), 1u);
            EXPECT_EQ(labels.front()->text(), "PUBLIC_ATOM_COMMENT_NO_COMMENT");
        }
        // Each case opens a page of its own, so this one leaves the stack before the next is
        // routed and pushed.
        screens.stack->popViewControllerAnimated(false);
    }
}

// A failed load keeps the comments held before and their height, under the button that tries
// again; the loading area shows while a load runs.
TEST_F(ActivityCommentsAndShowsTest, AFailedLoadKeepsTheEarlierCommentsUnderATryAgainButton) {
    routeActivity(activityJson(), commentPage(2));
    const auto page = open(post(activityJson()));
    // Taken while two comments are loaded and no see-more row shows; this is the height the failed
    // load has to leave unchanged.
    const double height = page->sectionView(Section::CommentPreview)->frame().size.height;
    server.route("GET", commentsPath(), FakeResponse::json(envelope(500), 500));
    page->refreshComment();
    // Nothing has run the loop since the refresh began, so the load is still under way and the
    // sections are checked in that state. Running the loop before these checks could let the
    // answer in and end it.
    page->updateUI();
    EXPECT_TRUE(page->isSectionShown(Section::CommentLoading));
    EXPECT_FALSE(page->isSectionShown(Section::CommentPreview));
    ASSERT_TRUE(world.runUntil([&] { return page->refreshState() == LoadState::Failed; }));
    EXPECT_EQ(page->commentsArray().size(), 2u);
    UIView* preview = page->sectionView(Section::CommentPreview);
    EXPECT_DOUBLE_EQ(preview->frame().size.height, height);
    const auto buttons = preview->findViewsOfType<QVBtn>();
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons.front()->titleForState(UIControlStateNormal), "PUBLIC_ATOM_GET_COMMENT_FAIL");

    // The good answer is routed before the tap, because the tap starts the load. Four comments are
    // more than the three shown, so the see-more view proves that the new list took the place of
    // the two held.
    server.route("GET", commentsPath(), FakeResponse::json(commentPage(4)));
    buttons.front()->tap();
    ASSERT_TRUE(world.runUntil([&] { return page->refreshState() == LoadState::Loaded; }));
    EXPECT_TRUE(page->activitySeeMoreView());
}

// Without a network the preview fails at once, and the strip keeps what it showed.
TEST_F(ActivityCommentsAndShowsTest, WithoutANetworkThePreviewOffersToTryAgain) {
    routeActivity(activityJson(), commentPage(1));
    const auto page = open(post(activityJson()));
    // The network goes only after the page has opened, since opening it needs answers from the
    // server.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    page->refreshComment();
    page->refreshActivityShow();
    // Both states are read before the loop is pumped: the failure is set within the refresh call
    // itself. The toasts are checked only after the pump, one for each of the two refreshes.
    EXPECT_EQ(page->refreshState(), LoadState::Failed);
    EXPECT_EQ(page->refreshShowState(), LoadState::Failed);
    world.loop().pump();
    EXPECT_EQ(toasts(), std::vector<std::string>(2, "ALERT_NO_NETWORK"));
    EXPECT_EQ(page->sectionView(Section::CommentPreview)->findViewsOfType<QVBtn>().size(), 1u);
}

// `line` is the text expected in the strip and also names the case in a failure's trace.
struct ShowLineCase {
    nlohmann::json show;
    std::string line;
};

// Words win over media: the first case shows its text although it has a picture. Without words the
// line depends on the file's type, "0" giving the image line and "2" the audio line. The last case
// has both a title and a text, and the title is shown.
TEST_F(ActivityCommentsAndShowsTest, AShowsLineSaysWhatTheShowHolds) {
    const nlohmann::json picture = {{"id", 1}, {"type", "0"}, {"url", "/p.jpg"}};
    const nlohmann::json voice = {{"id", 2}, {"type", "2"}, {"url", "/v.amr"}};
    const std::vector<ShowLineCase> cases = {
        {{{"type", 2}, {"text_content", "断桥的清晨"}, {"media_files", nlohmann::json::array({picture})}}, "断桥的清晨"},
        {{{"type", 2}, {"media_files", nlohmann::json::array({picture})}}, "HOME_PAGE_VIEW_ACTIVITY_IMAGE_SHOW"},
        {{{"type", 2}, {"media_files", nlohmann::json::array({voice})}}, "HOME_PAGE_VIEW_ACTIVITY_AUDIO_SHOW"},
        {{{"type", 3}, {"title", "哪天出发？"}, {"text_content", "投票"}}, "哪天出发？"},
    };
    for (const ShowLineCase& c : cases) {
        SCOPED_TRACE(c.line);
        nlohmann::json show = c.show;
        // The cases are const and carry no id, so it is added to a copy.
        show["id"] = 900;
        routeActivity(activityJson(), commentPage(0), showsPage(nlohmann::json::array({show})));
        const auto page = open(post(activityJson()));
        EXPECT_EQ(page->activityShowLable()->text(), c.line);
        screens.stack->popViewControllerAnimated(false);
    }
}

// A step every 2.5 s, the count never reset: with three shows the first line is the second show.
TEST_F(ActivityCommentsAndShowsTest, TheStripStepsThroughTheShowsAndGoesOnAfterAReload) {
    nlohmann::json shows = nlohmann::json::array();
    for (int n = 0; n < 3; ++n) {
        shows.push_back({{"id", 900 + n}, {"type", 2}, {"text_content", "秀 " + std::to_string(n)}});
    }
    routeActivity(activityJson(), commentPage(0), showsPage(shows));
    const auto page = open(post(activityJson()));
    // The count is raised before the line is chosen, and the line is the count modulo the number
    // of shows: 1 gives show 1, 2 gives show 2, and 3 gives show 0 again.
    EXPECT_EQ(page->activityShowLable()->text(), "秀 1");
    world.clock().advance(2500ms);
    EXPECT_EQ(page->activityShowLable()->text(), "秀 2");
    world.clock().advance(2500ms);
    EXPECT_EQ(page->activityShowLable()->text(), "秀 0");
    EXPECT_EQ(page->curShowIndex(), 3);

    // A load under way takes no second one; its answer starts the steps afresh from the count.
    server.route("GET", showsPath(), FakeResponse::json(showsPage(nlohmann::json::array({shows[0]}))));
    page->refreshActivityShow();
    page->refreshActivityShow();
    ASSERT_TRUE(world.runUntil([&] { return page->refreshShowState() == LoadState::Loaded; }));
    // One request came from opening the page and one from the first refresh; a third would mean
    // that the second refresh was sent too.
    EXPECT_EQ(requestsTo("GET", showsPath()).size(), 2u);
    EXPECT_EQ(page->activityShowLable()->text(), "秀 0");
    // The count goes on from 3 to 4 across the reload. With a single show left, 4 modulo 1 is 0,
    // so the line is show 0.
    EXPECT_EQ(page->curShowIndex(), 4);
}

// Opened by its id alone, the page makes its strip only once the activity came: shows that came
// first show their line as the strip is made, not a step later.
TEST_F(ActivityCommentsAndShowsTest, ShowsThatCameBeforeTheStripShowTheirLineAtOnce) {
    nlohmann::json shows = nlohmann::json::array();
    for (int n = 0; n < 2; ++n) {
        shows.push_back({{"id", 900 + n}, {"type", 2}, {"text_content", "秀 " + std::to_string(n)}});
    }
    routeActivity(activityJson(), commentPage(0), showsPage(shows));
    // The activity's answer is held back so that the shows arrive while there is no strip to put
    // them in.
    FakeResponse held = FakeResponse::json(envelope(200, activityJson()));
    held.held = true;
    server.route("GET", activityPath(), held);
    auto page = std::make_shared<ActivityDetailViewController>();
    auto known = std::make_shared<QVPublishAtom>();
    known->id = kActivityID;
    page->setAtom(known);
    screens.stack->pushViewController(page, false);
    // The release lets go only what the server holds already, so the activity's request first.
    const auto activityAsked = [&] {
        // Both iterators have to come from one container, so the result is kept in a variable
        // rather than asked for twice.
        const auto asked = server.requests();
        return std::any_of(asked.begin(), asked.end(),
                           [](const auto& request) { return request.method == "GET" && request.path == activityPath(); });
    };
    ASSERT_TRUE(world.runUntil([&] { return page->refreshShowState() == LoadState::Loaded && activityAsked(); }));
    server.release();
    // The label is null until the strip is made, so waiting for it also guards the read below.
    ASSERT_TRUE(world.runUntil([&] { return settled(*page) && page->activityShowLable(); }));
    world.loop().pump();
    // With two shows, a count of 1 gives show 1. A further step would give 2 modulo 2, show 0, so
    // this line also tells that just one step was taken.
    EXPECT_EQ(page->activityShowLable()->text(), "秀 1");
}

TEST_F(ActivityCommentsAndShowsTest, WithoutShowsTheStripStaysEmpty) {
    const auto page = openActivity(activityJson());
    EXPECT_TRUE(page->isSectionShown(Section::Shows));
    // Ten seconds are four steps of 2.5 s. With no shows none of them raises the count, while the
    // section itself stays on the page.
    world.clock().advance(10s);
    EXPECT_EQ(page->activityShowLable()->text(), "");
    EXPECT_EQ(page->curShowIndex(), 0);
}

}  // namespace
}  // namespace quelto
