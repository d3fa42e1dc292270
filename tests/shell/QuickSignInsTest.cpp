// Quick logouts and sign-ins in one process, as someone trying two accounts on one phone does:
// the same user again, another user, a logout at once after a sign-in, the Me tab's profile
// answer held across a logout and the next sign-in, a swipe in from the left edge over the Me
// tab. After each sign-in the Me tab, which lives through every logout, shows the user signed
// in: the name, the signature, the city and the avatar, and their own entries.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "account/AccountScreensFixture.h"
#include "core/QVFileCache.h"
#include "profile/FriendsHomePageViewController.h"
#include "settings/SettingViewController.h"
#include "support/CaseName.h"
#include "ui/UILabel.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {
namespace {

struct Person {
    std::int64_t id;
    const char* phone;
    const char* nickname;
    const char* signature;
    const char* city;
    const char* avatar;
};

const Person kLin{1001, "13800000001", "林小雨", "周末去爬山", "杭州", "avatar/1001.jpg"};
const Person kZhao{1002, "13800000002", "赵敏", "读书会见", "苏州", "avatar/1002.jpg"};

struct Step {
    enum Kind {
        // Through the login screen, until the start-up has ended; then the Me tab.
        SignIn,
        // As SignIn, with the Me tab's first profile fetch held until Release.
        SignInWithTheMeTabsFetchHeld,
        // Through the login screen, and out again through the settings as soon as the sign-in
        // has begun, before its start-up ends.
        SignInAndOutAtOnce,
        // Through the Me tab's settings.
        LogOut,
        // The run command's "back" on the main screen: a swipe in from the left edge, which
        // lands on the Me tab once its guide has gone.
        SwipeBack,
        // The answers held so far go.
        Release,
    };
    Kind kind;
    const Person* person = nullptr;
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

class QuickSignInsTest : public AccountScreensTest, public ::testing::WithParamInterface<Sequence> {
protected:
    static std::string profileOf(const Person& person) {
        return nlohmann::json{{"meta", {{"code", 200}}},
                              {"data",
                               {{"id", person.id},
                                {"nickname", person.nickname},
                                {"description", person.signature},
                                {"location", person.city},
                                {"icon_url", person.avatar},
                                {"phone_account", person.phone},
                                {"password_init", true}}}}
            .dump();
    }

    ViewController& main() { return harness.mainScreen(); }
    FriendsHomePageViewController* meTab() { return main().meViewController(); }

    void run(const Step& step) {
        switch (step.kind) {
            case Step::SignIn:
                signIn(*step.person, false);
                break;
            case Step::SignInWithTheMeTabsFetchHeld:
                signIn(*step.person, true);
                break;
            case Step::SignInAndOutAtOnce:
                logInThroughTheLoginScreen(*step.person);
                logOut();
                break;
            case Step::LogOut:
                logOut();
                break;
            case Step::SwipeBack:
                ASSERT_TRUE(main().checkPersonalCenterVisable());
                ASSERT_EQ(meTab()->guideView(), nullptr);
                harness.command("back");
                break;
            case Step::Release:
                harness.server().release();
                ASSERT_TRUE(harness.runUntil([&] {
                    return harness.world().logContains("GET /account/user/profile/ dropped");
                }));
                break;
        }
    }

    void logInThroughTheLoginScreen(const Person& person) {
        harness.server().route("GET", "/account/user/profile/", FakeResponse::json(profileOf(person)));
        auto* login = dynamic_cast<AccountViewController*>(harness.topScreen());
        ASSERT_NE(login, nullptr) << "no login screen";
        logIn(*login, person.phone, kPassword);
        ASSERT_TRUE(harness.runUntil([] { return GlobalData::sharedInstance().logined.get(); }));
        ASSERT_EQ(GlobalData::sharedInstance().user()->id, person.id);
    }

    void signIn(const Person& person, bool holdTheMeTabsFetch) {
        const std::size_t asked = requestsTo("/account/user/profile/").size();
        logInThroughTheLoginScreen(person);
        ASSERT_TRUE(harness.runUntilStarted());
        // The login screen's profile and the start-up's.
        ASSERT_TRUE(harness.runUntil([&] { return requestsTo("/account/user/profile/").size() == asked + 2; }));
        const bool firstShow = meTab() == nullptr;
        if (holdTheMeTabsFetch) {
            ASSERT_TRUE(firstShow) << "the Me tab fetches its profile on its first show only";
            FakeResponse held = FakeResponse::json(profileOf(person));
            held.held = true;
            harness.server().route("GET", "/account/user/profile/", held);
        }
        main().tabItem(ViewController::kSetTabTag)->tap();
        ASSERT_NE(meTab(), nullptr);
        if (firstShow) {
            ASSERT_TRUE(harness.runUntil([&] { return requestsTo("/account/user/profile/").size() == asked + 3; }));
        }
        // The one-time guide over the tab goes at the first tap, as anyone taps it away.
        if (UIView* guide = meTab()->guideView()) {
            static_cast<UITapGestureRecognizer&>(*guide->gestureRecognizers().front()).tap();
        }
        expectTheMeTabShows(person);
    }

    void logOut() {
        main().tabItem(ViewController::kSetTabTag)->tap();
        ASSERT_NE(meTab(), nullptr);
        ASSERT_NE(meTab()->selfConfigureBtn(), nullptr) << "no settings on the Me tab";
        meTab()->selfConfigureBtn()->tap();
        ASSERT_NE(dynamic_cast<SettingViewController*>(harness.topScreen()), nullptr);
        harness.command("tap SETTING_LOGIN_OUT");
        harness.command("tap SETTING_LOGIN_OUT_SHEET_YES");
        ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<AccountViewController*>(harness.topScreen()); }))
            << harness.terminalOutput();
        ASSERT_FALSE(GlobalData::sharedInstance().logined.get());
    }

    void expectTheMeTabShows(const Person& person) {
        FriendsHomePageViewController* me = meTab();
        ASSERT_NE(me, nullptr);
        harness.world().loop().pump();
        EXPECT_EQ(me->user()->id, person.id);
        EXPECT_TRUE(me->nicknameLable()->text().starts_with(person.nickname)) << me->nicknameLable()->text();
        EXPECT_EQ(me->descriptionLable()->text(), person.signature);
        ASSERT_NE(me->cityNameLable(), nullptr);
        EXPECT_NE(me->cityNameLable()->text().find(person.city), std::string::npos) << me->cityNameLable()->text();
        EXPECT_EQ(me->avatarView()->getAvatarImageView()->imageURL(),
                  QVFileCache::sharedInstance().getThumbnailURLForAvtar(std::string(person.avatar)));
        // The own page: its settings, and the entries only the user has, which open.
        EXPECT_NE(me->selfConfigureBtn(), nullptr);
        EXPECT_EQ(me->relation(), HomePageRelation::Kind::Own);
        const std::size_t pushed = harness.app().nav()->viewControllers().size();
        me->openQRCard();
        EXPECT_EQ(harness.app().nav()->viewControllers().size(), pushed + 1) << "the QR card did not open";
        harness.app().nav()->popToRootViewControllerAnimated(false);
        harness.world().loop().pump();
    }
};

TEST_P(QuickSignInsTest, TheMeTabShowsWhoeverSignedInLast) {
    harness.server().route("POST", "/account/login/", FakeResponse::json(kToken));
    harness.server().route("POST", "/account/logout/", FakeResponse::json(R"({"meta": {"code": 200}})"));
    launchToLoginScreen();
    const Person* last = nullptr;
    for (const Step& step : GetParam().steps) {
        run(step);
        if (HasFatalFailure()) {
            return;
        }
        if (step.kind == Step::SignIn || step.kind == Step::SignInWithTheMeTabsFetchHeld) {
            last = step.person;
        }
    }
    ASSERT_NE(last, nullptr);
    ASSERT_TRUE(GlobalData::sharedInstance().logined.get());
    main().tabItem(ViewController::kSetTabTag)->tap();
    expectTheMeTabShows(*last);
}

const Sequence kSequences[] = {
    {"the same user again", {{Step::SignIn, &kLin}, {Step::LogOut}, {Step::SignIn, &kLin}}},
    {"another user", {{Step::SignIn, &kLin}, {Step::LogOut}, {Step::SignIn, &kZhao}}},
    {"another user after a swipe back over the Me tab",
     {{Step::SignIn, &kLin}, {Step::SwipeBack}, {Step::LogOut}, {Step::SignIn, &kZhao}}},
    {"a sign-in left at once, then the first user again",
     {{Step::SignIn, &kLin}, {Step::LogOut}, {Step::SignInAndOutAtOnce, &kZhao}, {Step::SignIn, &kLin}}},
    {"the Me tab's profile held over another user's sign-in",
     {{Step::SignInWithTheMeTabsFetchHeld, &kLin}, {Step::LogOut}, {Step::SignIn, &kZhao}, {Step::Release}}},
    {"five sign-ins in a row, with swipes and a held answer",
     {{Step::SignInWithTheMeTabsFetchHeld, &kLin},
      {Step::SwipeBack},
      {Step::LogOut},
      {Step::SignIn, &kLin},
      {Step::LogOut},
      {Step::SignIn, &kZhao},
      {Step::SwipeBack},
      {Step::LogOut},
      {Step::SignInAndOutAtOnce, &kLin},
      {Step::SignIn, &kLin},
      {Step::LogOut},
      {Step::SignIn, &kZhao},
      {Step::Release}}},
};

INSTANTIATE_TEST_SUITE_P(Sequences, QuickSignInsTest, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return testing::caseName(info.param.name); });

}  // namespace
}  // namespace quelto
