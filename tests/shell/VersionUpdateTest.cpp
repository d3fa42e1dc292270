/*
 * Drives the app's version check against a fake server and looks at what follows: the red point,
 * the prompt's title and buttons, the links opened and the exit status. A test first sets the body
 * answered on the update route, then either signs in and launches, so the check runs during
 * start-up, or calls the check itself; one test shows prompts straight from parsed records. The
 * current prompt and the global data are reached through static accessors, so state set before the
 * launch is what start-up finds, and state left by one step is visible to the next.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "BaseUI-Kit/QVRedPointBtn.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/QVVersion.h"
#include "core/VersionUpdate.h"
#include "services/UIApplication.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "support/CaseName.h"
#include "ui/UIAlertView.h"

namespace quelto {
namespace {

using testing::AppHarness;
using testing::FakeResponse;

std::string versionAnswer(const std::string& data) {
    // The data goes in as raw JSON text, not as a quoted string, so callers pass a whole object:
    // {"version": "9.9.9"} becomes the value of "data" beside a meta code of 200.
    return R"({"meta": {"code": 200}, "data": )" + data + "}";
}

class VersionUpdateTest : public ::testing::Test {
protected:
    AppHarness harness;

    // The newest version's record, with its install link on the API's own host.
    std::string version(const std::string& extra = "") {
        // The base URL starts with the plain http scheme; dropping those seven characters leaves
        // the host and port, to which the https scheme is added below.
        const std::string host = harness.server().baseURL().substr(std::string("http://").size());
        // The extra text lands right after the link's closing quote and before the final brace, so
        // it has to begin with a comma, as in , "force_update": true.
        return R"({"version": "9.9.9", "description": "notes", "plist_path": "https://)" + host +
               R"(/install.plist")" + extra + "}";
    }

    // Takes the place of the harness's default answer on this route, so it has to be called before
    // the launch or check that should see it.
    void answer(const std::string& body) {
        harness.server().route("POST", "/setting/version/update/", FakeResponse::json(body));
    }

    // Signs in and waits for the check that ends the post-login step.
    void startSignedIn() {
        harness.saveSignIn(42, "token-1");
        harness.launch();
        ASSERT_TRUE(harness.runUntilStarted());
        // An unset flag counts as not yet answered. The wait ends only once the flag is true, so
        // this helper suits answers that carry a newer version.
        ASSERT_TRUE(harness.runUntil([] { return GlobalData::sharedInstance().needShowUpdateRedPoint.get().value_or(false); }));
        // Runs what is still queued on the loop, so the tests look at the screen after the check's
        // follow-up work.
        harness.world().loop().pump();
    }

    std::optional<std::pair<bool, std::shared_ptr<QVVersion>>> check() {
        std::optional<std::pair<bool, std::shared_ptr<QVVersion>>> result;
        // The outer optional tells "no answer yet" from "answered, nothing found": it stays empty
        // until the callback runs, then holds the flag and the version.
        VersionUpdate::checkVersion([&](bool found, std::shared_ptr<QVVersion> found_version) {
            result.emplace(found, std::move(found_version));
        });
        // The wait's own result is not used; if the callback never came, the caller sees an empty
        // optional and asserts on that.
        harness.runUntil([&] { return result.has_value(); });
        return result;
    }
};

TEST_F(VersionUpdateTest, ANewerVersionShowsTheRedPointAndThePrompt) {
    answer(versionAnswer(version()));
    startSignedIn();

    ViewController& main = harness.mainScreen();
    EXPECT_NE(main.tabItem(ViewController::kSetTabTag)->redPointImageView(), nullptr);
    const auto prompt = VersionUpdate::currentPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->title(), "SETTING_VERSION_UPDATE (9.9.9)");
    EXPECT_EQ(prompt->message(), "notes");
    ASSERT_EQ(prompt->numberOfButtons(), 2u);
    EXPECT_EQ(prompt->buttonTitleAtIndex(0), "GLOBAL_NO_SHOW_UPDATE");
    EXPECT_EQ(prompt->buttonTitleAtIndex(1), "GLOBAL_UPDATE_NOW");

    // Declined: remembered and saved.
    prompt->tapButtonAtIndex(0);
    EXPECT_EQ(VersionUpdate::currentPrompt(), nullptr);
    // Emptying the list in memory first means that the 9.9.9 read back can only come from the
    // saved preferences.
    GlobalData::sharedInstance().setIgnoreVersions({});
    GlobalData::sharedInstance().readCurrentUserInformation();
    EXPECT_EQ(GlobalData::sharedInstance().ignoreVersions(), std::vector<std::string>{"9.9.9"});
}

TEST_F(VersionUpdateTest, AnIgnoredVersionSetsTheRedPointWithoutAPrompt) {
    answer(versionAnswer(version()));
    QVVersion ignored;
    ignored.version = "9.9.9";
    // Inserted before the sign-in is saved and the app launched, so the start-up check already
    // finds 9.9.9 on the ignore list.
    GlobalData::sharedInstance().insertVersionToIgnore(ignored);
    startSignedIn();
    EXPECT_EQ(VersionUpdate::currentPrompt(), nullptr);
    // The main screen still holds the version found, although no prompt was shown for it.
    EXPECT_NE(harness.mainScreen().curVersion(), nullptr);
}

// A restored launch prompts for a newer version, forced or not, with a link or without: "update
// now" opens the link when there is one and ends the app either way.
struct RestoredLaunchCase {
    const char* name;
    std::string data;  // the version's record; "{link}" is the install link on the API's host
    // The expected titles in index order; "update now" comes last in each case, which the test
    // relies on when it taps.
    std::vector<std::string> buttons;
    bool opensLink;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const RestoredLaunchCase& c, std::ostream* out) { *out << c.name; }

// Takes only the parameter interface beside the fixture, since the fixture already derives from
// ::testing::Test and a second such base would be ambiguous.
class VersionUpdateOnARestoredLaunchTest : public VersionUpdateTest,
                                           public ::testing::WithParamInterface<RestoredLaunchCase> {};

TEST_P(VersionUpdateOnARestoredLaunchTest, ThePromptShowsAndUpdateNowEndsTheApp) {
    std::string data = GetParam().data;
    const std::string link = "https://" + harness.server().baseURL().substr(std::string("http://").size()) +
                             "/install.plist";
    // The table of cases is built before any fake server exists, so the link's host is filled in
    // here. Records without the placeholder pass through unchanged.
    if (const std::size_t at = data.find("{link}"); at != std::string::npos) {
        data.replace(at, std::string("{link}").size(), link);
    }
    answer(versionAnswer(data));
    startSignedIn();
    const auto prompt = VersionUpdate::currentPrompt();
    ASSERT_NE(prompt, nullptr);
    EXPECT_TRUE(prompt->isVisible());
    EXPECT_EQ(prompt->title(), "SETTING_VERSION_UPDATE (9.9.9)");
    std::vector<std::string> titles;
    for (std::size_t i = 0; i < prompt->numberOfButtons(); ++i) {
        titles.push_back(prompt->buttonTitleAtIndex(i));
    }
    ASSERT_EQ(titles, GetParam().buttons);

    // The last button is "update now" in both layouts: index 1 when declining is offered, index 0
    // when the update is forced.
    prompt->tapButtonAtIndex(titles.size() - 1);
    EXPECT_EQ(UIApplication::sharedApplication().openedURLs(),
              GetParam().opensLink ? std::vector<std::string>{link} : std::vector<std::string>{});
    // The harness's terminator records the status instead of ending the process, so the test can
    // go on and check it.
    EXPECT_EQ(harness.exitStatus(), 0);
    EXPECT_EQ(VersionUpdate::currentPrompt(), nullptr);
}

const RestoredLaunchCase kRestoredLaunches[] = {
    {"a link", R"({"version": "9.9.9", "plist_path": "{link}"})", {"GLOBAL_NO_SHOW_UPDATE", "GLOBAL_UPDATE_NOW"}, true},
    {"forced with a link", R"({"version": "9.9.9", "force_update": true, "plist_path": "{link}"})",
     {"GLOBAL_UPDATE_NOW"}, true},
    {"forced without a link", R"({"version": "9.9.9", "force_update": true})", {"GLOBAL_UPDATE_NOW"}, false},
    {"without a link", R"({"version": "9.9.9"})", {"GLOBAL_NO_SHOW_UPDATE", "GLOBAL_UPDATE_NOW"}, false},
};

// The case names contain spaces, which GoogleTest does not accept in a test name, so they go
// through caseName first.
INSTANTIATE_TEST_SUITE_P(Versions, VersionUpdateOnARestoredLaunchTest, ::testing::ValuesIn(kRestoredLaunches),
                         [](const auto& info) { return testing::caseName(info.param.name); });

// "Do not remind me" unless forced, and always "update now", which opens the link only when it
// is https, on any host.
TEST_F(VersionUpdateTest, ThePromptsButtonsFollowForceAndOnlyAnHttpsLinkIsOpened) {
    struct Case {
        std::string data;
        std::vector<std::string> buttons;
        // The link installURL should give for the record; nullopt where the link is missing or its
        // scheme is not https.
        std::optional<std::string> opened;
    };
    const std::string host = harness.server().baseURL().substr(std::string("http://").size());
    const std::vector<std::string> both = {"GLOBAL_NO_SHOW_UPDATE", "GLOBAL_UPDATE_NOW"};
    const std::vector<std::string> forced = {"GLOBAL_UPDATE_NOW"};
    const std::vector<Case> cases = {
        {version(R"(, "force_update": true)"), forced, "https://" + host + "/install.plist"},
        {R"({"version": "9.9.9"})", both, std::nullopt},
        {R"({"version": "9.9.9", "plist_path": "http://)" + host + R"(/i.plist"})", both, std::nullopt},
        {R"({"version": "9.9.9", "plist_path": "https://downloads.example/i.plist"})", both,
         "https://downloads.example/i.plist"},
        {R"({"version": "9.9.9", "force_update": true, "plist_path": "https://downloads.example/i.plist"})", forced,
         "https://downloads.example/i.plist"},
        {R"({"version": "9.9.9", "force_update": true, "plist_path": "itms://x"})", forced, std::nullopt},
        {R"({"version": "9.9.9", "force_update": true})", forced, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data);
        const auto version = fromJsonText<QVVersion>(c.data);
        ASSERT_NE(version, nullptr);
        // Shows the prompt from the record alone: this test neither launches the app nor asks the
        // server.
        VersionUpdate::showUpdateDialog(*version, {}, {});
        const auto prompt = VersionUpdate::currentPrompt();
        std::vector<std::string> titles;
        for (std::size_t i = 0; i < prompt->numberOfButtons(); ++i) {
            titles.push_back(prompt->buttonTitleAtIndex(i));
        }
        EXPECT_EQ(titles, c.buttons);
        // Asks for the link without tapping the button, so no URL is opened and the app is not
        // ended between cases.
        EXPECT_EQ(VersionUpdate::installURL(*version), c.opened);
    }
    // One prompt at a time.
    EXPECT_EQ(UIAlertView::visibleAlerts().size(), 1u);
}

TEST_F(VersionUpdateTest, AnswersWithoutAVersionFindNothing) {
    harness.launch();
    // Three ways to carry no usable version: no data at all, a record without a version, and a
    // complete record under a meta code of 500, which must be ignored.
    for (const std::string& body :
         {std::string(R"({"meta": {"code": 200}})"), versionAnswer(R"({"description": "no version"})"),
          std::string(R"({"meta": {"code": 500}, "data": {"version": "9.9.9"}})")}) {
        SCOPED_TRACE(body);
        answer(body);
        const auto result = check();
        ASSERT_TRUE(result.has_value());
        EXPECT_FALSE(result->first);
        EXPECT_EQ(result->second, nullptr);
        // The flag must stay unset, not merely false. It is global and not reset between rounds,
        // so a value set by one body would also fail the later ones.
        EXPECT_FALSE(GlobalData::sharedInstance().needShowUpdateRedPoint.get().has_value());
    }
}

}  // namespace
}  // namespace quelto
