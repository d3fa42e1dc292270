// The post-type chooser: its three sets of buttons, the opening animation, what its buttons
// report, and the screens that present it (the main screen's plus button, an activity's page).

#include <gtest/gtest.h>

#include <numbers>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "editors/EditorTestWorld.h"
#include "editors/PostBlogViewController.h"
#include "editors/PostVoteViewController.h"
#include "editors/PostChooseViewController.h"
#include "editors/QVPostEditors.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/UIApplication.h"
#include "foundation/LocalizedStringTable.h"
#include "support/Screenshots.h"
#include "ui/CAAnimation.h"
#include "ui/LayerSpringAnimation.h"
#include "ui/SpringAnimation.h"
#include "ui/TouchScreen.h"
#include "ui/UIImage.h"
#include "ui/UIViewAnimator.h"

namespace quelto {
namespace {

using Chooser = PostChooseViewController;

// Checks the chooser in two ways: built directly, where its layout and animations are read while
// the clock stands still, and presented over `root`, where a choice also closes it. The kinds its
// handle reports are collected in `chosen`, in the order of the taps. The activity test goes one
// step further and follows a choice into the editor it pushes, checking that the new post hangs on
// the activity. Button positions in kindButtons() run from left to right, and the tests pick their
// buttons by that index.
class PostChooserTest : public testing::EditorTestWorld {
protected:
    // Presented from `root`, the chooser is found on the navigation stack that holds it. The
    // result is null when nothing was presented or when the screen is of another kind, so callers
    // assert it first.
    std::shared_ptr<Chooser> presentChooser(std::uint64_t set) {
        std::shared_ptr<Chooser> shown;
        Chooser::present(*root, set, [this](std::int64_t kind) { chosen.push_back(kind); });
        pump();
        shown = std::dynamic_pointer_cast<Chooser>(stack->presentedViewController()
                                                       ? stack->presentedViewController()->shared_from_this()
                                                       : nullptr);
        return shown;
    }
    std::vector<std::int64_t> chosen;
};

TEST_F(PostChooserTest, EachSetShowsItsButtonsInItsRowAndReportsTheirKinds) {
    struct Button {
        std::int64_t kind;
        const char* title;
        const char* image;
        const char* pressed;
        double x;
        // The duration of the button's opacity animation in seconds.
        double fade;
    };
    // The gap is the width left over, shared out between and beside the buttons of 100. Three give
    // (375 - 300) / 4 = 18.75, so they start at 18.75, 137.5 and 256.25. Two give (375 - 200) / 3
    // = 58.33, and the second starts at 2 * 58.33 + 100 = 216.67. The last case is a set that has
    // no buttons; its row height is never compared.
    struct Case {
        std::uint64_t set;
        double rowY;
        std::vector<Button> buttons;
    };
    // 375 by 667: a gap of 18.75 between three buttons, 58.33 between two.
    const Case cases[] = {
        {Chooser::kMainSet,
         437,
         {{16, "PUBLIC_MENU_ACTIVITY", "activity_btn_default", "activity_btn_press", 18.75, 1.1},
          {32, "PUBLIC_MENU_VOTE", "vote_btn_default", "vote_btn_press", 137.5, 0.8},
          {1, "PUBLIC_MENU_BLOG", "log_btn_default", "log_btn_press", 256.25, 0.2}}},
        {Chooser::kActivityAuthorSet,
         467,
         {{1, "PUBLIC_MENU_BLOG", "log_btn_default", "log_btn_press", 18.75, 0.2},
          {32, "PUBLIC_MENU_VOTE", "vote_btn_default", "vote_btn_press", 137.5, 0.5},
          {64, "PUBLIC_MENU_NOTICE", "notice_btn_default", "notice_btn_press", 256.25, 0.8}}},
        {Chooser::kActivityMemberSet,
         467,
         {{1, "PUBLIC_MENU_BLOG", "log_btn_default", "log_btn_press", 175.0 / 3, 0.2},
          {32, "PUBLIC_MENU_VOTE", "vote_btn_default", "vote_btn_press", 175.0 / 3 * 2 + 100, 0.5}}},
        {3, 0, {}},
    };
    // Completions wait for the test's clock, which does not move inside the loop, so the
    // animations are still on their layers when they are read.
    UIViewAnimator::current().setCompletionTiming(UIViewAnimator::CompletionTiming::OnClock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        chosen.clear();
        auto chooser = std::make_shared<Chooser>();
        // The set and the handle are given before the view is first asked for, so the first layout
        // already has the right buttons.
        chooser->setChooseType(c.set);
        chooser->setChooseHandle([this](std::int64_t kind) { chosen.push_back(kind); });
        chooser->view()->layoutIfNeeded();
        EXPECT_EQ(chooser->sloganView()->image()->name(), "POST_SLOGAN") << "the picture the string table names";
        EXPECT_EQ(chooser->sloganView()->frame(), CGRectMake(40, 70, 295, 140));
        EXPECT_EQ(chooser->closeButton()->frame(), CGRectMake(329, 20, 46, 46));
        ASSERT_EQ(chooser->kindButtons().size(), c.buttons.size());
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            QVBtn& button = *chooser->kindButtons()[i];
            const Button& expected = c.buttons[i];
            // The gap of two buttons is a third of 175, which has no exact binary value, hence the
            // tolerance.
            EXPECT_NEAR(button.frame().origin.x, expected.x, 1e-9);
            EXPECT_EQ(button.frame().origin.y, c.rowY);
            EXPECT_EQ(button.frame().size, CGSizeMake(100, 100));
            EXPECT_EQ(button.currentTitle(), expected.title);
            EXPECT_EQ(button.imageForState(UIControlStateNormal)->name(), expected.image);
            EXPECT_EQ(button.imageForState(UIControlStateHighlighted)->name(), expected.pressed);
            EXPECT_EQ(button.alpha(), 0) << "hidden until the animation";
        }
        chooser->showAnimation();
        const auto spin = std::dynamic_pointer_cast<LayerSpringAnimation>(chooser->closeButton()->layer().animationForKey("spin"));
        ASSERT_TRUE(spin);
        // Two full turns, in radians.
        EXPECT_DOUBLE_EQ(spin->toValue, 4 * std::numbers::pi);
        EXPECT_EQ(spin->springBounciness, 6);
        EXPECT_EQ(spin->springSpeed, 2);
        for (std::size_t i = 0; i < c.buttons.size(); ++i) {
            QVBtn& button = *chooser->kindButtons()[i];
            const auto fade = std::dynamic_pointer_cast<CABasicAnimation>(button.layer().animationForKey("opacityAnimation"));
            ASSERT_TRUE(fade);
            // The order of the fades differs by set: in the main set the rightmost button is done
            // first, in the activity sets the leftmost.
            EXPECT_EQ(fade->duration, c.buttons[i].fade);
            // The view's own alpha is already the final 1 while the animation still runs on the
            // layer; otherwise the button would vanish again once the animation is removed.
            EXPECT_EQ(button.alpha(), 1);
            EXPECT_TRUE(button.layer().animationForKey("scaleupAnimation"));
        }
        // A button reports its kind each time it is tapped; the overlay itself stays.
        for (const auto& button : chooser->kindButtons()) {
            button->tap();
        }
        // The first button is tapped a second time to show that a choice does not use it up. The
        // set without buttons has no front to tap.
        if (!chooser->kindButtons().empty()) {
            chooser->kindButtons().front()->tap();
        }
        std::vector<std::int64_t> expected;
        for (const Button& button : c.buttons) {
            expected.push_back(button.kind);
        }
        // For the main set the taps add up to 16, 32, 1 and 16 again.
        if (!expected.empty()) {
            expected.push_back(expected.front());
        }
        EXPECT_EQ(chosen, expected);
    }
    // Runs out the completions that the loop left waiting on the clock.
    world.clock().advance(std::chrono::seconds(5));
}

TEST_F(PostChooserTest, TheScaleSpringGrowsThenShrinksBack) {
    UIViewAnimator::current().setCompletionTiming(UIViewAnimator::CompletionTiming::OnClock);
    auto chooser = std::make_shared<Chooser>();
    chooser->view()->layoutIfNeeded();
    chooser->showAnimation();
    // No set was chosen here, so the test relies on the chooser's default set having at least one
    // button.
    QVBtn& button = *chooser->kindButtons().front();
    const auto up = std::dynamic_pointer_cast<LayerSpringAnimation>(button.layer().animationForKey("scaleupAnimation"));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->fromValue, 1.0);
    EXPECT_EQ(up->toValue, 1.2);
    EXPECT_EQ(up->springSpeed, 18);
    // The settling time is worked out from the bounciness the animation really carries, so a
    // change to that value needs no new number here.
    const double settle = SpringAnimation::settleSeconds(up->springBounciness, 18);
    // Half as long again as the growing takes: late enough for its completion to have run, yet
    // early enough to find the shrinking still under way.
    world.clock().advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(settle * 1.5)));
    EXPECT_FALSE(button.layer().animationForKey("scaleupAnimation"));
    // The shrinking is started by the completion of the growing, under a key of its own, and
    // begins at the scale where the growing ended.
    const auto down = std::dynamic_pointer_cast<LayerSpringAnimation>(button.layer().animationForKey("scaleDownAnimation"));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->fromValue, 1.2);
    EXPECT_EQ(down->toValue, 1.0);
    world.clock().advance(std::chrono::seconds(2));
}

TEST_F(PostChooserTest, PresentedItOpensOverTheScreenAndClosesOnAChoiceOrTheCloseButton) {
    auto chooser = presentChooser(Chooser::kMainSet);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->modalPresentationStyle, UIModalPresentationStyle::OverCurrentContext);
    // The test has not called showAnimation(); presenting the chooser is what starts it.
    EXPECT_TRUE(chooser->kindButtons().front()->layer().animationForKey("opacityAnimation")) << "animated on arrival";
    EXPECT_EQ(UIApplication::sharedApplication().statusBarStyle(), UIStatusBarStyle::Default);
    // A tap beside the buttons does nothing.
    TouchScreen::current().tap(CGPointMake(187, 300));
    // A tap that did close the chooser would have had a second to show its effect.
    world.clock().advance(std::chrono::seconds(1));
    EXPECT_EQ(stack->presentedViewController(), chooser.get());
    // No pump between the two taps, so the second one lands while the chooser is still on its way
    // out. Index 2 is the blog and index 0 the activity, and only the blog may be reported. A
    // chooser that was not presented reports each tap instead.
    chooser->kindButtons()[2]->tap();
    chooser->kindButtons()[0]->tap();  // while it closes: one choice only
    pump();
    EXPECT_EQ(chosen, (std::vector<std::int64_t>{Chooser::kKindBlog}));
    EXPECT_FALSE(stack->presentedViewController());
    EXPECT_EQ(UIApplication::sharedApplication().statusBarStyle(), UIStatusBarStyle::LightContent);

    chooser = presentChooser(Chooser::kMainSet);
    chooser->closeButton()->tap();
    pump();
    EXPECT_FALSE(stack->presentedViewController());
    // The one entry is still the blog from the first round.
    EXPECT_EQ(chosen.size(), 1u) << "closing chooses nothing";
}

TEST_F(PostChooserTest, InsideAnActivityItsAuthorWritesNoticesAndAMemberPostsInsideIt) {
    testing::setSignedInUser(testing::kEditorTestUser);
    // The author's id equals that of the signed-in user, which makes this the author's view of the
    // activity.
    auto activity = fromJsonText<QVPublishAtom>(R"({"id": 7002, "type": 4, "author": {"id": 42}})");
    QVPostEditors::openActivityChooser(*root, activity);
    pump();
    auto* chooser = dynamic_cast<Chooser*>(stack->presentedViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->chooseType(), Chooser::kActivityAuthorSet);
    // In the author's set index 2 is the notice.
    chooser->kindButtons()[2]->tap();
    pump();
    auto* notice = dynamic_cast<PostBlogViewController*>(top());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->postType(), PostBlogViewController::kActivityNotice);
    // Pointers are compared: the post refers to the very activity that was opened, not to a copy.
    EXPECT_EQ(notice->atomForPublish()->parent, activity);
    // The editor has to leave the stack, so that top() in the next round cannot be the one from
    // this round.
    stack->popViewControllerAnimated(false);
    pump();

    // The same activity now belongs to user 7 while 42 is signed in, so the next chooser offers
    // the member's set, which has no notice.
    activity->author->id = 7;
    QVPostEditors::openActivityChooser(*root, activity);
    pump();
    chooser = dynamic_cast<Chooser*>(stack->presentedViewController());
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->chooseType(), Chooser::kActivityMemberSet);
    // In the member's set index 1 is the vote and index 0 the blog.
    chooser->kindButtons()[1]->tap();
    pump();
    auto* vote = dynamic_cast<PostVoteViewController*>(top());
    ASSERT_TRUE(vote);
    EXPECT_EQ(vote->postType(), PostVoteViewController::kPostInActivity);
    EXPECT_EQ(vote->atomForPublish()->parent, activity);
    // A vote inside an activity has this switch.
    EXPECT_TRUE(vote->voteJoinedVisableSwitch());
    stack->popViewControllerAnimated(false);
    pump();
    QVPostEditors::openActivityChooser(*root, activity);
    pump();
    dynamic_cast<Chooser*>(stack->presentedViewController())->kindButtons()[0]->tap();
    pump();
    auto* blog = dynamic_cast<PostBlogViewController*>(top());
    ASSERT_TRUE(blog);
    EXPECT_EQ(blog->postType(), PostBlogViewController::kPostInActivity);
}

TEST_F(PostChooserTest, Draws) {
    // The other tests compare titles with their keys, so the real strings are turned on for the
    // picture only.
    LocalizedStringTable::current().setShowsKeys(false);  // drawn in Chinese
    auto chooser = presentChooser(Chooser::kMainSet);
    ASSERT_TRUE(chooser);
    EXPECT_EQ(chooser->kindButtons().size(), 3u);
    testing::saveScreenshot(*window, "main");
}

}  // namespace
}  // namespace quelto
