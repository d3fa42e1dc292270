// The reason sheet of a report, a cancellation and a quit: its texts, limits and checks, the
// request and what a success changes, its failures, its place while typing, and its close.

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "activities/ActivityPageFixture.h"
#include "activities/ReasonViewController.h"
#include "foundation/JsonText.h"
#include "foundation/UTF16.h"
#include "foundation/NotificationCenter.h"
#include "ui/ProgressHUD.h"
#include "ui/TouchScreen.h"
#include "ui/UIDevice.h"
#include "ui/UILabel.h"
#include "ui/UIPasteboard.h"
#include "ui/UIScreen.h"
#include "ui/UITextView.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::ActivityPageTest;
using testing::FakeResponse;

// Takes the reason sheet through its life: opened over a plain screen by openSheet, filled by
// type, sent by send, then closed or kept. Each test routes the fake server's answer first and
// afterwards compares the request, the activity object, the labels and the toasts. Time is the
// fixture's clock, so closing and toasts move on only when a test advances it and pumps the loop.
// The opener's handle adds to `dismissed`, the count by which the tests tell a sheet that closed
// from one that stayed.
class ReasonSheetTest : public ActivityPageTest {
protected:
    // A sheet of `kind` over a plain screen, about `activity`.
    std::shared_ptr<ReasonViewController> openSheet(std::uint64_t kind, std::shared_ptr<QVPublishAtom> activity) {
        // The sheet takes its size from the host's bounds. Kind, activity and handle are set and
        // the sheet is in the view tree before setupUI runs.
        UIView* host = screens.stack->topViewController()->view();
        auto sheet = std::make_shared<ReasonViewController>(host->bounds());
        sheet->setResonType(kind);
        sheet->setAtom(std::move(activity));
        sheet->setDismissHandle([this] { ++dismissed; });
        host->addSubview(sheet);
        sheet->setupUI();
        world.loop().pump();
        return sheet;
    }

    // Focus comes first, as for a person typing. insertText returns false when the sheet refuses
    // the text, so a reason over the limit fails here.
    void type(ReasonViewController& sheet, const std::string& text) {
        sheet.descriptionView()->becomeFirstResponder();
        EXPECT_TRUE(sheet.descriptionView()->insertText(text));
    }

    // OK, then the answer.
    void send(ReasonViewController& sheet) {
        // Noted before the tap, so that only a request made by this tap ends the wait. The
        // indicator has to be gone too, which means the answer has been dealt with. A failed
        // ASSERT leaves only this helper, not the test that called it.
        const std::size_t before = server.requestCount();
        sheet.OKBtn()->tap();
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() > before && !sheet.waitingIndicator(); }));
        world.loop().pump();
    }

    // Starts at 0 for each test; the test that loops over the kinds sets it back itself.
    int dismissed = 0;
};

// What one kind of sheet shows, where it sends and how it ends. `limit` counts UTF-16 units;
// `titleAfter` is the title after a success, and `line` is a text that has to be among the visible
// labels then.
struct KindCase {
    std::uint64_t kind;
    std::string path;
    std::string title;
    std::string tip;
    std::size_t limit;
    std::string titleAfter;
    std::string line;
};

// Each kind: its texts, the reason sent as typed to its path, the change to the activity, the
// outcome, and the close 1.5 s later with one call of the opener's handle.
TEST_F(ReasonSheetTest, EachKindSendsItsReasonAndChangesTheActivity) {
    // A quit allows 36 units against 240 for the other two. A cancellation shares the report's
    // title after success and differs in its line, while for a report both are the same key.
    const std::vector<KindCase> cases = {
        {ReasonViewController::kReport, "/publish/" + id() + "/report/", "REPORT_TITLE", "REPORT_DES_TIP", 240,
         "REPORT_SUCCEED_TITLE", "REPORT_SUCCEED_TITLE"},
        {ReasonViewController::kCancel, "/activity/" + id() + "/cancel/", "CANCEL_ACTIVITY_TITLE",
         "CANCEL_ACTIVITY_DES_TIP", 240, "REPORT_SUCCEED_TITLE", "CANCEL_ACTIVITY_SUCCEED_TITLE"},
        {ReasonViewController::kQuit, "/activity/" + id() + "/quit/", "UNENROLL_ACTIVITY_TITLE",
         "UNENROLL_ACTIVITY_DES_TIP", 36, "QUIT_SUCCEED_TITLE", "UNENROLL_ACTIVITY_SUCCEED_TITLE"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.title);
        dismissed = 0;
        server.route("POST", c.path, FakeResponse::json(envelope(200, "ok")));
        // A new activity for each kind, as a success changes the object: joined, status 0 and 12
        // people to begin with.
        auto activity = post(activityJson({{"joined", true}}));
        const auto sheet = openSheet(c.kind, activity);
        EXPECT_EQ(sheet->titleLable()->text(), c.title);
        EXPECT_EQ(sheet->placeHolderLable()->text(), c.tip);
        EXPECT_EQ(ReasonViewController::maxLength(c.kind), c.limit);
        EXPECT_EQ(sheet->containView()->frame().origin.y, ReasonViewController::kPanelTop);
        // Spaces at both ends and a line feed inside: the body has to carry them untrimmed.
        type(*sheet, " 天气\n不好 ");
        EXPECT_TRUE(sheet->placeHolderLable()->isHidden());
        send(*sheet);
        const auto sent = requestsTo("POST", c.path);
        ASSERT_EQ(sent.size(), 1u);
        // Parsed before comparing, so escapes and spacing in the JSON do not matter, but a second
        // key beside the comment would fail.
        EXPECT_EQ(parseJsonText(sent.front().body), (nlohmann::json{{"comment", " 天气\n不好 "}}));
        // Only a cancellation moves the status, from 0 to 3.
        EXPECT_EQ(activity->status.get(), c.kind == ReasonViewController::kCancel ? 3 : 0);
        EXPECT_EQ(activity->joined.get(), c.kind != ReasonViewController::kQuit);
        // A quit clears `joined` and takes one off the count, 12 to 11; a report and a
        // cancellation leave both alone.
        EXPECT_EQ(activity->joined_count.get(), c.kind == ReasonViewController::kQuit ? 11 : 12);
        EXPECT_EQ(sheet->titleLable()->text(), c.titleAfter);
        EXPECT_TRUE(sheet->descriptionView()->isHidden());
        EXPECT_TRUE(sheet->OKBtn()->isHidden());
        // Collects only labels that are visible and not empty, since hidden ones may still hold
        // text.
        std::vector<std::string> lines;
        for (UILabel* label : sheet->containView()->findViewsOfType<UILabel>()) {
            if (!label->isHidden() && !label->text().empty()) {
                lines.push_back(label->text());
            }
        }
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end());
        world.clock().advance(1400ms);
        // 1.4 s after the success the handle has not yet run. The further 5 s go well past the 1.5
        // s, so a second call would show as 2.
        EXPECT_EQ(dismissed, 0);
        world.clock().advance(5s);
        world.loop().pump();
        EXPECT_EQ(dismissed, 1);
        sheet->removeFromSuperview();
        // Time goes on with the sheet removed, before the next kind sets `dismissed` back to 0.
        world.clock().advance(3s);
    }
}

// An answer with the toasts it should raise; `succeeds` says whether the sheet goes on to its
// outcome or stays open for another try.
struct FailureCase {
    std::uint64_t kind;
    FakeResponse answer;
    std::vector<std::string> toasts;
    bool succeeds;
};

// A refusal keeps the sheet and its text; a report of a post that has gone counts as made.
TEST_F(ReasonSheetTest, ARefusalKeepsTheSheetForAnotherTry) {
    // Refusals come in three shapes: a failing HTTP status, a failing code in the envelope alone,
    // and a body with no `meta`. The same 404 is a success for a report and a failure for a
    // cancellation.
    const std::vector<FailureCase> cases = {
        {ReasonViewController::kReport, FakeResponse::json(envelope(404), 404), {}, true},
        {ReasonViewController::kReport, FakeResponse::json(envelope(500), 500), {"REPORT_FAILE"}, false},
        {ReasonViewController::kCancel, FakeResponse::json(envelope(2010006)), {"PUBLIC_ACTIVITY_DETAIL_CANCEL_FAILE"}, false},
        {ReasonViewController::kCancel, FakeResponse::json(envelope(404), 404), {"PUBLIC_ACTIVITY_DETAIL_CANCEL_FAILE"}, false},
        {ReasonViewController::kQuit, FakeResponse::json(R"({"data": "no meta"})"), {"PUBLIC_ACTIVITY_CANCEL_ENROLL_FAIL"}, false},
    };
    // Indexed by the kind's number, so the order has to stay report, cancel, quit. The % gives way
    // to the activity's id.
    const char* paths[] = {"/publish/%/report/", "/activity/%/cancel/", "/activity/%/quit/"};
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.answer.body);
        std::string path = paths[c.kind];
        path.replace(path.find('%'), 1, id());
        server.route("POST", path, c.answer);
        // Paths come back in later cases and the server keeps earlier requests. The second report
        // starts from 1 and ends at 3, and the second cancellation goes from 2 to 4.
        const std::size_t sentBefore = requestsTo("POST", path).size();
        auto activity = post(activityJson({{"joined", true}}));
        const auto sheet = openSheet(c.kind, activity);
        type(*sheet, "理由");
        send(*sheet);
        EXPECT_EQ(toasts(), c.toasts);
        EXPECT_EQ(sheet->descriptionView()->isHidden(), c.succeeds);
        // The typed text is kept in both outcomes, also where the area is hidden after a success.
        EXPECT_EQ(sheet->descriptionView()->text(), "理由");
        // The activity is untouched in every case here, including the report that counts as made.
        EXPECT_EQ(activity->joined.get(), true);
        EXPECT_EQ(activity->status.get(), 0);
        if (!c.succeeds) {
            send(*sheet);  // OK again sends again
            EXPECT_EQ(requestsTo("POST", path).size(), sentBefore + 2);
        }
        sheet->removeFromSuperview();
        // Lets this round's toasts run out, as the next round compares the whole list of them.
        world.clock().advance(10s);
        world.loop().pump();
    }
}

TEST_F(ReasonSheetTest, AnExpiredSignInShowsTheFailureThenBroadcasts) {
    server.route("POST", "/publish/" + id() + "/report/", FakeResponse::json(envelope(401), 401));
    std::vector<std::string> seen;
    // Copies the toasts at the moment of the broadcast. If the message came before the toast, or
    // never came, `seen` would be empty and the check below would fail.
    const ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        NetWorkCore::kTokenExpireMessage, [&](const Notification&) { seen = toasts(); });
    const auto sheet = openSheet(ReasonViewController::kReport, post(activityJson()));
    type(*sheet, "广告");
    send(*sheet);
    EXPECT_EQ(seen, std::vector<std::string>{"REPORT_FAILE"});
}

// Exactly the limit is taken, one more unit is refused and a paste past it is refused whole.
TEST_F(ReasonSheetTest, TheReasonStaysWithinItsLimit) {
    for (const std::uint64_t kind : {ReasonViewController::kReport, ReasonViewController::kQuit}) {
        SCOPED_TRACE(kind);
        // Dereferenced without a test, so the loop may only name kinds that have a limit.
        const std::size_t limit = *ReasonViewController::maxLength(kind);
        const auto sheet = openSheet(kind, post(activityJson()));
        UITextView* area = sheet->descriptionView();
        area->becomeFirstResponder();
        // For a quit: 35 letters leave room for one unit. Pasting "bb" would make 37 and is
        // refused whole, not cut to one letter; the Chinese character then makes 36, and one more
        // letter is refused.
        EXPECT_TRUE(area->insertText(std::string(limit - 1, 'a')));
        UIPasteboard::generalPasteboard().setString("bb");
        EXPECT_FALSE(area->paste());
        EXPECT_TRUE(area->insertText("好"));
        EXPECT_FALSE(area->insertText("a"));
        // Counted in UTF-16 units and not bytes: the character is one unit but three bytes in
        // UTF-8, so for a quit the string is 38 bytes long at a length of 36.
        EXPECT_EQ(UTF16::length(area->text()), limit);
        // Deleting is always taken, also at the limit.
        EXPECT_TRUE(area->deleteBackward());
        EXPECT_EQ(UTF16::length(area->text()), limit - 1);
        sheet->removeFromSuperview();
    }
}

// Spaces, tabs and line feeds alone shake the area and send nothing; a quit once the activity
// has started (or without a start time) is refused without a request.
TEST_F(ReasonSheetTest, ABlankReasonOrAStartedActivitySendsNothing) {
    const auto blank = openSheet(ReasonViewController::kReport, post(activityJson()));
    type(*blank, " \t\n  \n\t");
    // Tapped directly and not through send, which waits for a request that must not come here.
    blank->OKBtn()->tap();
    world.loop().pump();
    // The shake is seen by its animation on the layer; the area also keeps the focus, so typing
    // can go on.
    EXPECT_TRUE(blank->descriptionView()->layer().animationForKey("position"));
    EXPECT_TRUE(blank->descriptionView()->isFirstResponder());
    EXPECT_EQ(server.requestCount(), 0u);
    blank->removeFromSuperview();

    // A start at this very moment already counts as started, the same as one an hour ago.
    const nlohmann::json starts[] = {{{"start_time", IOS8601::toIOS8601String(AppContext::current().clock().now())}},
                                     {{"start_time", wireTime(-1h)}},
                                     {{"start_time", nullptr}}};
    for (const nlohmann::json& start : starts) {
        SCOPED_TRACE(start.dump());
        nlohmann::json activity = activityJson({{"joined", true}});
        activity.update(start);
        // update would leave the key in place with a null value; erasing it gives an activity with
        // no start time at all.
        if (start["start_time"].is_null()) {
            activity.erase("start_time");
        }
        const auto sheet = openSheet(ReasonViewController::kQuit, post(activity));
        type(*sheet, "有事");
        sheet->OKBtn()->tap();
        world.loop().pump();
        EXPECT_EQ(toasts(), std::vector<std::string>{"PUBLIC_ACTIVITY_CANNOT_CANCEL_WHEN_START"});
        EXPECT_FALSE(sheet->descriptionView()->isHidden());
        sheet->removeFromSuperview();
        // The toast has to be gone before the next start is tried, as the list must again hold
        // exactly one.
        world.clock().advance(3s);
        world.loop().pump();
    }
    // Covers the whole test, the blank report and the three refused quits together.
    EXPECT_EQ(server.requestCount(), 0u);
}

// A screen size and device idiom, with the panel's expected top while the keyboard is up.
struct PlacementCase {
    CGSize screen;
    UIUserInterfaceIdiom idiom;
    double top;
};

// On phones the top grows with the height: 20 at 480, 80 at 568, 120 from 667 on. The pad is the
// tallest of all and still gets 20, so height alone does not decide.
TEST_F(ReasonSheetTest, ThePanelMakesRoomForTheKeyboardByScreen) {
    const std::vector<PlacementCase> cases = {
        {CGSizeMake(320, 480), UIUserInterfaceIdiom::Phone, 20},
        {CGSizeMake(320, 568), UIUserInterfaceIdiom::Phone, 80},
        {CGSizeMake(375, 667), UIUserInterfaceIdiom::Phone, 120},
        {CGSizeMake(414, 736), UIUserInterfaceIdiom::Phone, 120},
        {CGSizeMake(768, 1024), UIUserInterfaceIdiom::Pad, 20},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.screen.height);
        // Size and idiom are set before the sheet is opened and focused, so both are in force when
        // the panel moves.
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, c.screen.width, c.screen.height));
        UIDevice::currentDevice().setUserInterfaceIdiom(c.idiom);
        const auto sheet = openSheet(ReasonViewController::kReport, post(activityJson()));
        sheet->descriptionView()->becomeFirstResponder();
        EXPECT_EQ(sheet->containView()->frame().origin.y, c.top);
        sheet->descriptionView()->resignFirstResponder();
        // Losing the focus puts the panel back at its resting top, the same on every screen.
        EXPECT_EQ(sheet->containView()->frame().origin.y, ReasonViewController::kPanelTop);
        sheet->removeFromSuperview();
    }
}

// A tap on the dimmed backdrop leaves the sheet as it is; Cancel closes it.
TEST_F(ReasonSheetTest, OnlyCancelClosesTheSheet) {
    const auto sheet = openSheet(ReasonViewController::kCancel, post(activityJson()));
    TouchScreen::current().tap(CGPointMake(20, 40));
    // A second goes by before the check, so that a close begun by the tap would have time to show.
    world.clock().advance(1s);
    world.loop().pump();
    EXPECT_EQ(dismissed, 0);
    EXPECT_EQ(sheet->containView()->frame().origin.y, ReasonViewController::kPanelTop);
    sheet->cancelBtn()->tap();
    world.clock().advance(2s);
    world.loop().pump();
    EXPECT_EQ(dismissed, 1);
    // The panel's top is at the sheet's full height, which is just below its lower edge and out of
    // sight.
    EXPECT_EQ(sheet->containView()->frame().origin.y, sheet->frame().size.height);
}

}  // namespace
}  // namespace quelto
