#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/SampleNoticesData.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TerminalProblems.h"
#include "support/TestWorld.h"
#include "ui/Bitmap.h"
#include "ui/ImageCodec.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

// Commands that leave the introduction pages for the login screen. Each step waits for what the
// screen shows once the step is done (an answer, another screen, a list laid out), however long
// a busy machine takes; a tap under a waiting spinner or a toast waits for it to go. What shows
// only on the service is checked in its log, the app kept running until the log has it.
const std::string kToTheLoginScreen =
    "wait for [screen] Quelto\nswipe left\nswipe left\nswipe left\ntap 立即体验\nwait for 请输入手机号\n";
// The main screen comes before the post-login step ends, which shows the home tab again (a tab
// tapped before then is left): with the step's end the home tab shows its areas.
const std::string kLogInToTheMainScreen = "tap 请输入手机号\ntype 13800138000\ntap 请输入密码\ntype quelto2026\n"
                                          "tap 登录\nwait for [screen] 首页\n";
const std::string kSignedInHome = "wait for 即将开始的活动\n";
const std::string kLogIn = kLogInToTheMainScreen + kSignedInHome;
using testing::ChildProcess;
using testing::problemsThen;
using testing::TempDir;

// The program ended by itself, with success.
::testing::AssertionResult endedWell(const ChildProcess::Run& run);

// The built app against the sample service, as scripts/run starts them: the service makes its
// certificate and names its address, the app's settings point to both.
class RunProgramTest : public ::testing::Test {
protected:
    // With a push broker the service runs one beside it, as scripts/run starts it. With
    // `firstNoticeAfter` it reads a copy of its data whose first new like or comment comes then,
    // with `firstAlertAfter` one whose first new application to the user's activities does.
    // With `newerVersion` the version check answers it.
    explicit RunProgramTest(bool withPushBroker = false,
                            std::optional<std::chrono::milliseconds> firstNoticeAfter = std::nullopt,
                            std::optional<std::chrono::milliseconds> firstAlertAfter = std::nullopt,
                            const nlohmann::json& newerVersion = nullptr)
        : noticesData(dataCopy(firstNoticeAfter, firstAlertAfter, newerVersion)),
          service(serviceCommand(withPushBroker), serviceFolder.path() / "service.log") {
        const std::filesystem::path address = serviceFolder.path() / "address";
        const auto deadline = std::chrono::steady_clock::now() + testing::TestWorld::kPatience;
        while (!std::filesystem::exists(address) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);  // polls for the service's start, bounded above
        }
        const std::string url = FileManager::readFile(address).value_or("");
        baseURL = url.substr(0, url.find('\n'));

        nlohmann::json settings = parseJsonText(
            FileManager::readFile(std::filesystem::path(QUELTO_SOURCE_DIR) / "resources/settings.sample.json")
                .value_or(""));
        settings["api_base_url"] = baseURL;
        settings["extra_ca_file"] = (serviceFolder.path() / "certificate.pem").string();
        settings["preferences_pass_phrase"] = "RUNPROGRAMTESTPHRASE";
        settings["api_is_sample_service"] = true;
        // The service answers within a phone's 15 s, but not on a machine running many tests.
        settings["request_timeout_seconds"] = 120;
        if (withPushBroker) {
            const std::string pushPort = FileManager::readFile(serviceFolder.path() / "push_port").value_or("0");
            settings["push_broker"] = {{"host", "127.0.0.1"},
                                       {"port", std::stoi(pushPort)},
                                       {"ca_file", (serviceFolder.path() / "certificate.pem").string()}};
        }
        writeSettings(settings);
    }

    // A copy of the data set, where a test needs one other than the data set itself.
    static std::unique_ptr<testing::SampleNoticesData> dataCopy(std::optional<std::chrono::milliseconds> firstNoticeAfter,
                                                                std::optional<std::chrono::milliseconds> firstAlertAfter,
                                                                const nlohmann::json& newerVersion) {
        if (!firstNoticeAfter && !firstAlertAfter && newerVersion.is_null()) {
            return nullptr;
        }
        auto copy = std::make_unique<testing::SampleNoticesData>(firstNoticeAfter.value_or(0ms),
                                                                 firstNoticeAfter ? 10min : 0min, firstAlertAfter);
        if (!newerVersion.is_null()) {
            nlohmann::json data = parseJsonText(FileManager::readFile(copy->dataFile()).value_or(""));
            data["version"] = newerVersion;
            FileManager::writeAtomically(copy->dataFile(), jsonText(data));
        }
        return copy;
    }

    // The album folder with lake.jpg and hills.jpg.
    void putTwoPicturesInTheAlbum() {
        const std::filesystem::path album = home.path() / "PhotoLibrary";
        std::filesystem::create_directories(album);
        const std::filesystem::path pictures = std::filesystem::path(QUELTO_SOURCE_DIR) / "resources/images";
        std::filesystem::copy_file(pictures / "activity_default_image_1@2x.jpg", album / "lake.jpg");
        std::filesystem::copy_file(pictures / "activity_default_image_2@2x.jpg", album / "hills.jpg");
    }

    void writeSettings(const nlohmann::json& settings) {
        std::ofstream(home.path() / "settings.json") << jsonText(settings, 2);
    }

    // With `until`, the app runs on after the commands (which then end without quit) until it
    // holds: the end of the input quits.
    ChildProcess::Run runApp(const std::string& input, std::vector<std::string> arguments = {},
                             const std::function<bool()>& until = {}) {
        return runAppIn(home.path(), input, std::move(arguments), until);
    }

    // The same for an app of another home (a second phone), which has this one's settings.
    ChildProcess::Run runAppIn(const std::filesystem::path& appHome, const std::string& input,
                               std::vector<std::string> arguments = {}, const std::function<bool()>& until = {}) {
        if (!std::filesystem::exists(appHome / "settings.json")) {
            std::filesystem::copy_file(home.path() / "settings.json", appHome / "settings.json");
        }
        arguments.insert(arguments.begin(), {QUELTO_APP_PROGRAM, "--home", appHome.string()});
        // Generous: a busy machine may run the app many times slower than an idle one.
        return ChildProcess::run(arguments, input, 600s, until);
    }

    std::string serviceLog() const {
        return FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
    }

    // How many reads of the service's queue the app has ended, in all its runs.
    std::size_t drainsEnded() const {
        const std::string log =
            FileManager::readFile(home.path() / "Library" / "Logs" / "quelto.log").value_or("");
        std::size_t count = 0;
        for (std::size_t at = log.find("offline messages read"); at != std::string::npos;
             at = log.find("offline messages read", at + 1)) {
            ++count;
        }
        return count;
    }

    // Runs the app until it has read the service's queue after its start (or the tests' patience
    // ran out): whether it read it and then ended well.
    ::testing::AssertionResult runUntilTheQueueIsRead(const std::string& input, ChildProcess::Run& run) {
        const std::size_t drainsBefore = drainsEnded();
        const auto deadline = std::chrono::steady_clock::now() + testing::TestWorld::kPatience;
        run = runApp(input, {}, [this, drainsBefore, deadline] {
            return drainsEnded() > drainsBefore || std::chrono::steady_clock::now() > deadline;
        });
        if (drainsEnded() == drainsBefore) {
            return ::testing::AssertionFailure() << "the queue was not read\n" << problemsThen(run.output);
        }
        return endedWell(run);
    }

    // A failure seen only on a busy machine is read from what the app and the service logged.
    void TearDown() override {
        if (!HasFailure()) {
            return;
        }
        const std::string appLog =
            FileManager::readFile(home.path() / "Library" / "Logs" / "quelto.log").value_or("");
        constexpr std::size_t kTail = 60'000;
        std::cout << "the app's log" << (appLog.size() > kTail ? ", its end" : "") << ":\n"
                  << appLog.substr(appLog.size() - std::min(appLog.size(), kTail)) << "\nthe service's log:\n"
                  << serviceLog() << "\n";
    }

    // Whether the service answered a request matching each of `requests`, or the tests'
    // patience ran out: for a step whose only effect is on the service, as `wait for` waits on the
    // screen. The patience counts from the service's last answer, not from the start of the run:
    // a busy machine may take longer than it for the steps before.
    std::function<bool()> untilTheServiceAnswered(std::vector<std::string> requests) const {
        struct Progress {
            std::size_t logged = 0;
            std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
        };
        return [this, requests = std::move(requests), progress = std::make_shared<Progress>()] {
            const std::string log = serviceLog();
            const auto now = std::chrono::steady_clock::now();
            if (log.size() != progress->logged) {
                *progress = {log.size(), now};
            }
            return now - progress->since > testing::TestWorld::kPatience ||
                   std::all_of(requests.begin(), requests.end(), [&log](const std::string& request) {
                       return std::regex_search(log, std::regex(request));
                   });
        };
    }

    TempDir serviceFolder;
    TempDir home;
    const std::unique_ptr<testing::SampleNoticesData> noticesData;
    // Given the app's push credentials, the service starts its push broker.
    std::vector<std::string> serviceCommand(bool withPushBroker) const {
        std::vector<std::string> command = {QUELTO_SAMPLE_SERVICE_PROGRAM, "--folder", serviceFolder.path().string()};
        if (noticesData) {
            command.insert(command.end(), {"--data", noticesData->dataFile().string()});
        }
        if (withPushBroker) {
            command.insert(command.end(),
                           {"--app-settings", std::string(QUELTO_SOURCE_DIR) + "/resources/settings.sample.json"});
        }
        return command;
    }

    ChildProcess service;
    std::string baseURL;
};

// Where the last of `fragments` stands in `output` when each stands after the one before; npos
// otherwise.
std::size_t findInOrder(const std::string& output, std::initializer_list<std::string_view> fragments) {
    std::size_t position = 0;
    for (const std::string_view fragment : fragments) {
        position = output.find(fragment, position);
        if (position == std::string::npos) {
            break;
        }
    }
    return position;
}

// The program ended by itself, with success.
::testing::AssertionResult endedWell(const ChildProcess::Run& run) {
    if (run.timedOut || run.exitCode != 0) {
        return ::testing::AssertionFailure() << (run.timedOut ? "timed out" : "exit code " + std::to_string(run.exitCode))
                                             << "\n" << problemsThen(run.output);
    }
    return ::testing::AssertionSuccess();
}

// One outline: the screen line, its items, the end line.
const std::regex kOutline(R"(\[screen\][^\n]*\n(  [^\n]*\n|\[alert\][^\n]*\n)*\[end\]\n)");

std::size_t outlines(const std::string& output) {
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(output.begin(), output.end(), kOutline), std::sregex_iterator()));
}

// The length a hold of two seconds gave its clip where `before` comes before it: 2", or more
// where a busy machine lifted the finger late (a clip counts each second it began). 2" when
// none shows, for the failure message.
std::string heldClip(const std::string& output, const std::string& before) {
    for (std::size_t at = output.find(before); at != std::string::npos; at = output.find(before, at + 1)) {
        const std::size_t digits = at + before.size();
        std::size_t end = digits;
        while (end < output.size() && output[end] >= '0' && output[end] <= '9' && end - digits < 3) {
            ++end;
        }
        if (end > digits && output.compare(end, 2, "\\\"") == 0 && std::stoi(output.substr(digits, end - digits)) >= 2) {
            return output.substr(digits, end + 2 - digits);
        }
    }
    return "2\\\"";
}

TEST_F(RunProgramTest, FirstLaunchGoesThroughTheIntroductionToTheLoginScreenAndQuits) {
    ASSERT_EQ(baseURL.rfind("https://127.0.0.1:", 0), 0u) << baseURL;
    const std::filesystem::path picture = home.path() / "screen.png";
    const ChildProcess::Run run = runApp("wait for [screen] Quelto\nswipe left\nswipe left\nswipe left\nshow\n"
                                         "tap 立即体验\nwait for [screen] 登录\nshow\nhelp\ndraw " +
                                         picture.string() + "\nfly\nquit\nshow\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_EQ(out.rfind("Quelto started; home folder ", 0), 0u) << problemsThen(out);
    // The introduction's last page carries the sign-up button; it leaves the login screen.
    const std::size_t lastPage = out.find("[screen] Quelto\n  button \"立即体验\"\n  pages \"4 of 4\"\n[end]\n");
    ASSERT_NE(lastPage, std::string::npos) << problemsThen(out);
    EXPECT_NE(out.find("[screen] 登录\n", lastPage), std::string::npos) << problemsThen(out);
    EXPECT_GE(outlines(out), 3u) << problemsThen(out);
    EXPECT_NE(out.find("  tap <text>"), std::string::npos) << problemsThen(out);
    EXPECT_NE(out.find("drew the screen to \"" + picture.string() + "\"\n"), std::string::npos) << problemsThen(out);
    // Nothing runs after quit.
    const std::string unknown = "! unknown command \"fly\"; type help for the commands\n";
    const std::size_t unknownAt = out.find(unknown);
    ASSERT_NE(unknownAt, std::string::npos) << problemsThen(out);
    EXPECT_EQ(out.substr(unknownAt + unknown.size()), "Quelto stopped.\n") << problemsThen(out);
    EXPECT_EQ(FileManager::readFile(picture).value_or("").substr(0, 4), "\x89PNG");
}

// The first road by hand: the login screen's fields, the sample account, the main screen; the
// next start goes straight to the main screen.
TEST_F(RunProgramTest, APhoneLoginReachesTheMainScreenAndTheNextStartStaysSignedIn) {
    const ChildProcess::Run first = runApp(kToTheLoginScreen + kLogIn + "show\nquit\n");
    ASSERT_TRUE(endedWell(first));
    const std::size_t mainScreen = findInOrder(first.output, {"field \"••••••••••\"", "[screen] 首页\n"});
    ASSERT_NE(mainScreen, std::string::npos) << problemsThen(first.output);
    EXPECT_EQ(first.output.find("[screen] 登录\n", mainScreen), std::string::npos) << problemsThen(first.output);

    const ChildProcess::Run second = runApp(kSignedInHome + "show\nquit\n");
    ASSERT_TRUE(endedWell(second));
    EXPECT_NE(second.output.find("[screen] 首页\n"), std::string::npos) << problemsThen(second.output);
    EXPECT_EQ(second.output.find("[screen] 登录\n"), std::string::npos) << problemsThen(second.output);
}

// A password changed by hand on the screen its launch route opens; on a phone that has
// forgotten the sign-in, the new password logs in and the old one no longer does.
TEST_F(RunProgramTest, AChangedPasswordLogsInNextTime) {
    ASSERT_TRUE(endedWell(runApp(kToTheLoginScreen + kLogIn + "quit\n")));
    const ChildProcess::Run change = runApp("wait for [screen] 修改密码\n"
                                            "tap 请输入原密码\ntype quelto2026\ntap 请输入新密码\ntype newpass9\n"
                                            "tap 完成\nwait for 密码修改成功\nwait for [screen] 首页\nquit\n",
                                            {"--open", "tavrino://get/me?id=password"});
    ASSERT_TRUE(endedWell(change));
    EXPECT_NE(findInOrder(change.output, {"[screen] 修改密码\n  label \"修改密码\"", "[screen] 首页\n",
                                          "toast \"密码修改成功\""}),
              std::string::npos)
        << problemsThen(change.output);
    EXPECT_EQ(change.output.find("newpass9"), std::string::npos) << problemsThen(change.output);

    // The failure's toast lies over the login button: the second tap waits for it to go.
    std::filesystem::remove_all(home.path() / "Library" / "Preferences");
    const ChildProcess::Run again =
        runApp(kToTheLoginScreen + "tap 请输入手机号\ntype 13800138000\ntap 请输入密码\ntype quelto2026\n"
                                   "tap 登录\nwait for 登录失败\n"
                                   "tap 请输入密码\ndelete 10\ntype newpass9\ntap 登录\nwait for [screen] 首页\nquit\n");
    ASSERT_TRUE(endedWell(again));
    EXPECT_NE(findInOrder(again.output, {"登录失败，请检查手机号和密码", "[screen] 首页\n"}), std::string::npos)
        << problemsThen(again.output);
}

// The home tab after the login: the sample areas, and the banner moving on to its second item
// by itself.
TEST_F(RunProgramTest, TheHomeTabShowsTheSampleAreasAndTheBannerPagesByItself) {
    const ChildProcess::Run run = runApp(kToTheLoginScreen + kLogIn +
                                         "wait for 即将开始的活动\nshow\nwait for 冬季户外装备指南\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 首页\n", "西湖环湖徒步", "01", "04", "即将开始的活动",
                                "人像摄影互拍", "好友参加的活动"}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_NE(findInOrder(out, {"即将开始的活动", "[end]", "冬季户外装备指南", "02"}), std::string::npos) << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
}

// A forgotten password by hand: the sample code, a new password, and the login with it.
TEST_F(RunProgramTest, APasswordResetLetsTheNewPasswordLogIn) {
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + "tap 忘记密码？\nwait for [screen] 找回密码\n"
        "tap 请输入注册时使用的手机号\ntype 13800138000\ntap 下一步\nwait for 请输入验证码\n"
        "tap 请输入验证码\ntype 123456\ntap 下一步\nwait for 请再次输入密码\n"
        "tap 请输入6到20位密码\ntype newpass9\ntap 请再次输入密码\ntype newpass9\ntap 完成\n"
        "wait for [screen] 登录\nwait for 13800138000\n"
        "tap 登录\nwait for [screen] 首页\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    EXPECT_NE(findInOrder(run.output, {"field \"••••••••\"", "[screen] 登录\n", "[screen] 首页\n"}),
              std::string::npos)
        << problemsThen(run.output);
}

// A sign-up by hand: a new number, the sample code, a nickname and a password, then the main
// screen.
TEST_F(RunProgramTest, ASignUpReachesTheMainScreen) {
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + "tap 立即注册\nwait for [screen] 注册\n"
        "tap 请输入手机号\ntype 13900139000\ntap 获取验证码\nwait for 秒\n"
        "tap 请输入验证码\ntype 123456\ntap 下一步\nwait for 请输入昵称\n"
        "tap 请输入昵称\ntype 阿明\ntap 请输入6到20位密码\ntype newpass9\ntap 完成注册\n"
        "wait for [screen] 首页\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::size_t mainScreen = findInOrder(run.output, {"[screen] 完善资料\n", "[screen] 首页\n"});
    ASSERT_NE(mainScreen, std::string::npos) << problemsThen(run.output);
    EXPECT_EQ(run.output.find("[screen] 登录\n", mainScreen), std::string::npos) << problemsThen(run.output);
    EXPECT_EQ(run.output.find("newpass9"), std::string::npos) << problemsThen(run.output);
}

// A new user follows the first three recommended accounts offered after the sign-up, then finds
// another account by the server's search and follows it on its page: the followed accounts show
// all four. The Me tab's one-time guide is tapped away first; the search field is named by its
// placeholder, which the screen's title shares.
TEST_F(RunProgramTest, ASignUpFollowsRecommendedAccountsAndASearchedOne) {
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + "tap 立即注册\nwait for [screen] 注册\n"
        "tap 请输入手机号\ntype 13900139001\ntap 获取验证码\nwait for 秒\n"
        "tap 请输入验证码\ntype 123456\ntap 下一步\nwait for 请输入昵称\n"
        "tap 请输入昵称\ntype 小白\ntap 请输入6到20位密码\ntype newpass9\ntap 完成注册\n"
        "wait for [screen] 推荐关注\nwait for 城市读书会\nshow\ntap 完成\n"
        "wait for [screen] 首页\ntap 我\nwait for 个人主页使用提示\ntap 个人主页使用提示\n"
        "tap 关注\nwait for [screen] 公众号\nwait for Quelto 小助手\nshow\n"
        "tap icon_add_default\nwait for [screen] 搜索公众号\n"
        "tap 搜索公众号\ntype cycling\ntap 搜索\nwait for City Cycling\ntap City Cycling\n"
        "wait for 环湖骑行路线推荐\nwait for TA的动态\ntap 关注\nwait for 已关注\n"
        "back\nwait for [screen] 搜索公众号\nback\nwait for [screen] 公众号\n"
        "wait for City Cycling\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 推荐关注\n", "row \"Quelto 小助手",
                                "[screen] 公众号\n", "row \"城市户外 | ›\"",
                                "row \"城市读书会 | ›\"", "row \"Quelto 小助手 | ›\"",
                                "[screen] 公众号\n", "row \"城市户外 | ›\"",
                                "row \"城市读书会 | ›\"", "row \"City Cycling | ›\"", "row \"Quelto 小助手 | ›\""}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
}

// The discover tab by hand: each list of the sample service, the votes scrolled to their third
// page, a vote shared to WeChat (the stand-in records it), and back each time. The swipes run
// at once, before the next page's answer can come: the list stops at the first page's end.
TEST_F(RunProgramTest, TheDiscoverListsPageScrollAndShare) {
    const std::string scroll = "swipe up\nswipe up\nswipe up\n";
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + "tap 发现\nwait for found_show\n"
        "tap 投票\nwait for 周末活动去哪儿？\n" + scroll + scroll + scroll +
        "wait for 年底聚会定在哪天？\nshow\ntap share_green\ntap at 343 402\nwait for 微信好友\ntap 微信好友\n"
        "shares\nback\nwait for [screen] 发现\ntap 活动\nwait for 西湖环湖徒步\nshow\nback\nwait for [screen] 发现\n"
        "tap 秀场\nwait for 今天的晚霞太美了\nshow\nback\nwait for [screen] 发现\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    // The last sample vote stands on the third page.
    EXPECT_NE(findInOrder(out, {"[screen] 投票\n", "年底聚会定在哪天？",
                                "share to WeChat chat: title \"快来参与投票：",
                                "[screen] 活动\n", "[screen] 秀场\n"}),
              std::string::npos)
        << problemsThen(out);
    // Each vote row has its share button: the tap says where they are, and one is tapped there.
    EXPECT_NE(out.find("! \"share_green\" could be any of: button \"分享\" at 343 160, button \"分享\" at 343 402;"),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("! ", out.find("could be any of") + 1), std::string::npos) << problemsThen(out);
    // Back on the discover tab at the end.
    EXPECT_NE(out.rfind("[screen] 发现\n"), std::string::npos);
    EXPECT_GT(out.rfind("[screen] 发现\n"), out.rfind("[screen] 秀场\n")) << problemsThen(out);
}

// A post's comments by hand: a show opens its detail page, a written comment and a voice comment
// held for two seconds join its list at once and the show's row counts them; once the service
// has answered both, the page opened again in the next run shows them from the service.
TEST_F(RunProgramTest, APostTakesAWrittenAndASpokenComment) {
    // The comment count, a mark that takes no touches, shown in the row before the text.
    const std::string show = " | 今天的晚霞太美了，下班路上停下来看了好久。\"";
    const std::string toTheShows = "tap 发现\nwait for found_show\ntap 秀场\nwait for 今天的晚霞太美了\n";
    const std::string commentTaken = "POST /publish/\\d+/comment/ 200";
    // The voice comment is sent after its clip is uploaded: the app runs on until both are taken.
    const ChildProcess::Run sent = runApp(
        kToTheLoginScreen + kLogIn + toTheShows + "tap 今天的晚霞太美了\nwait for 这个颜色太梦幻了\n"
        "tap 文字输入\nwait for 发送\ntype 我也想去看晚霞\ntap 发送\nwait for 林小雨: | 我也想去看晚霞\n"
        "tap 语音输入\nwait for 按住说话\nhold 按住说话 2\nwait for | 4" + show + "\n"
        "back\nwait for [screen] 秀场\nwait for | 4" + show + "\nshow\n",
        {}, untilTheServiceAnswered({commentTaken + "[\\s\\S]*" + commentTaken}));
    ASSERT_TRUE(endedWell(sent));
    const std::string clip = heldClip(sent.output, "林小雨: | ");
    EXPECT_NE(findInOrder(sent.output, {"[screen] 秀场\n", "| 2" + show, "[screen] 详情\n", "这个颜色太梦幻了",
                                        "林小雨: | 我也想去看晚霞", "松开结束", "林小雨: | " + clip,
                                        "[screen] 秀场\n", "| 4" + show}),
              std::string::npos)
        << problemsThen(sent.output);

    const ChildProcess::Run reopened = runApp(kSignedInHome + toTheShows + "tap 今天的晚霞太美了\nwait for 林小雨: | " +
                                              clip + "\nshow\nquit\n");
    ASSERT_TRUE(endedWell(reopened));
    EXPECT_NE(findInOrder(reopened.output, {"[screen] 详情\n", "| 4" + show, "林小雨: | " + clip,
                                            "林小雨: | 我也想去看晚霞", "这个颜色太梦幻了"}),
              std::string::npos)
        << problemsThen(reopened.output);
    EXPECT_EQ(sent.output.find("! "), std::string::npos) << problemsThen(sent.output);
    EXPECT_EQ(reopened.output.find("! "), std::string::npos) << problemsThen(reopened.output);
}

// The friends by hand: found by initials, given an alias (which the list and the chat show), a
// stranger found by phone number and asked, and the request waiting for the sample user approved.
TEST_F(RunProgramTest, AFriendIsFoundRenamedAndAStrangerAskedWhileARequestIsApproved) {
    // The Me tab's one-time guide is tapped away first. The search field is named by its
    // placeholder, which the screen's title shares. The accepted request leaves the list when the
    // service took it; the friends list then counts four.
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + "tap 我\nwait for 个人主页使用提示\ntap 个人主页使用提示\ntap 好友\n" +
        "wait for 3位好友\n" +
        "tap 搜索\nwait for [screen] 搜索好友\ntap 搜索好友\ntype zw\nwait for 张伟\n" +
        "tap 张伟\nwait for 发消息\ntap ellipsis\nwait for 删除好友\ntap 备注名\nwait for 请输入备注名\n" +
        "tap 请输入备注名\ntype 大伟\ntap 完成\nwait for 删除好友\nback\nwait for [screen] 张伟\n" +
        "tap 发消息\nwait for [screen] 大伟\nwait for 大伟\nshow\nback\nwait for 收到的赞\ntap 我\ntap 好友\n" +
        "wait for [screen] 好友\ntap icon_add_default\nwait for [screen] 加为好友\n" +
        "tap 请输入对方的手机号\ntype 13900139006\ntap 搜索\nwait for 添加\ntap 添加\nwait for 好友验证\n" +
        "tap 保存\nwait for 等待验证\nback\nwait for [screen] 好友\ntap 新的朋友\nwait for 接受\ntap 接受\n" +
        "back\nwait for 4位好友\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 搜索好友\n", "row \"张伟\"",
                                "[screen] 设置备注名\n", "label \"大伟\"",
                                "[screen] 大伟\n", "label \"大伟\"\n",
                                "[screen] 加为好友\n", "row \"刘洋\"", "button \"等待验证\"",
                                "[screen] 新的朋友\n", "row \"赵敏 | ", "[screen] 好友\n",
                                "4位好友", "row \"大伟\"", "row \"赵敏\""}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
}

// Two friends picked from the Messages tab's plus button make a group chat that takes a message;
// then an address book of ten contacts, kept as a vCard file in the app's home, finds the people
// the service knows, and one of them is asked from the import list. The message's spinner goes
// once the service took it.
TEST_F(RunProgramTest, PickedFriendsMakeAGroupChatAndTheAddressBookFindsAPersonToAsk) {
    std::string book;
    for (const auto& [name, number] : std::vector<std::pair<std::string, std::string>>{
             {"刘洋", "+86 139-0013-9006"}, {"王芳", "139 0013 9003"}, {"孙丽", "13900139007"},
             {"陈杰", "+8613900139002"}, {"李雷", "13911112222"}, {"韩梅梅", "13922223333"},
             {"Tom Smith", "+1 415 555 0100"}, {"张三", "021-5555-6666"}, {"老王", "12345"},
             {"自己", "13800138000"}}) {
        book += "BEGIN:VCARD\nVERSION:3.0\nFN:" + name + "\nTEL;TYPE=CELL:" + number + "\nEND:VCARD\n";
    }
    std::ofstream(home.path() / "AddressBook.vcf") << book;
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + "tap 消息\nwait for 发起聊天\ntap 发起聊天\n" +
        "wait for [screen] 选择联系人\nwait for 阿杰\ntap 阿杰\ntap 王芳\ntap 完成\n" +
        "wait for [screen] 阿杰,王芳\nwait for 阿杰,王芳\ntap 输入消息\ntype 周六一起爬山吧\ntap 发送\n" +
        "wait for 周六一起爬山吧\nwait while waiting\nback\nwait for 收到的赞\ntap 我\nwait for 个人主页使用提示\n" +
        "tap 个人主页使用提示\ntap 好友\nwait for 3位好友\ntap icon_add_default\nwait for [screen] 加为好友\n" +
        "tap 添加手机通讯录好友\nwait for 刘洋\ntap 添加\nwait for 好友验证\ntap 保存\n" +
        "wait for [screen] 通讯录好友\nwait for 等待验证\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 选择联系人\n", "[screen] 阿杰,王芳\n",
                                "label \"阿杰,王芳\"", "row \"周六一起爬山吧\"", "[screen] 通讯录好友\n",
                                "row \"陈杰 | Quelto: 阿杰\"", "row \"刘洋 | Quelto: 刘洋\"\n    button \"等待验证\"",
                                "row \"孙丽 | Quelto: 孙丽\"", "row \"王芳 | Quelto: 王芳\""}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
    const std::string requests = FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
    EXPECT_NE(findInOrder(requests, {"POST /group/ 200", "POST /message/ 200", "POST /friend/import/ 200",
                                     "POST /friend/ 200"}),
              std::string::npos)
        << requests;
    EXPECT_EQ(out.find("13911112222"), std::string::npos) << "numbers stay out of what the app prints";
}

// The Messages tab after the login: the sample friends' waiting messages, drained once the push
// client registered, each chat under its friend's name with its newest message.
class RunProgramWithPushTest : public RunProgramTest {
protected:
    RunProgramWithPushTest() : RunProgramTest(true) {}
};

// Signing in on another phone signs the first one out, as the service does: the first app,
// signed in and registered for pushes, is told by a push as the second signs in to the same
// account, and shows the login screen with the notice; its token is refused from then on (the
// logout's own request gets 401). The first runs until the service had that request, the second
// signs in once the first registered.
TEST_F(RunProgramWithPushTest, ASignInOnAnotherAppSignsTheFirstOut) {
    ChildProcess::Run first;
    std::atomic<bool> firstEnded{false};
    std::thread firstApp([&] {
        first = runApp(kToTheLoginScreen + kLogIn, {}, untilTheServiceAnswered({"POST /account/logout/ 401"}));
        firstEnded = true;
    });
    // Read as text: the first app's condition reads the log with a regular expression meanwhile,
    // and the library's expressions share the locale's lazily filled tables.
    while (!firstEnded && serviceLog().find("POST /setting/push/ 200") == std::string::npos) {
        std::this_thread::sleep_for(20ms);  // polls the service's log, bounded by the first app's run
    }
    const TempDir otherHome;
    const ChildProcess::Run second = runAppIn(otherHome.path(), kToTheLoginScreen + kLogIn + "show\nquit\n");
    firstApp.join();
    ASSERT_TRUE(endedWell(second));
    ASSERT_TRUE(endedWell(first));
    EXPECT_NE(findInOrder(first.output, {"[screen] 首页\n", "[screen] 登录\n",
                                         "[alert] \"下线通知 | 你的账号已在其他设备上登录"}),
              std::string::npos)
        << problemsThen(first.output);
    EXPECT_NE(findInOrder(second.output, {"[screen] 首页\n", "即将开始的活动"}), std::string::npos)
        << problemsThen(second.output);
    EXPECT_EQ(second.output.find("下线通知"), std::string::npos) << problemsThen(second.output);
    EXPECT_NE(serviceLog().find("POST /account/logout/ 401"), std::string::npos) << serviceLog();
}

TEST_F(RunProgramWithPushTest, TheMessagesTabShowsTheSampleFriendsMessages) {
    const ChildProcess::Run run = runApp(kToTheLoginScreen + kLogIn +
                                         "tap 消息\nwait for 记得带水和防晒\nwait for 上周的照片我发群里了\n"
                                         // A row names its friend once the friend list is in.
                                         "wait for 阿杰\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 消息\n", "收到的赞", "评论", "活动消息", "阿杰", "记得带水和防晒"}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_NE(out.find("上周的照片我发群里了，快去看看"), std::string::npos) << problemsThen(out);
}

// A friend's chat by hand: a text is answered in text, a voice message in voice, a draft left in
// the field is named on the chat's row and waits in the field when the chat opens again, and the
// voice answer plays when tapped (its clip is fetched).
TEST_F(RunProgramWithPushTest, AFriendsChatAnswersTextAndVoiceAndKeepsADraft) {
    // The field has no name of its own: it goes by its kind. The answer's row is waited for whole
    // (`row "6\""`): a busy machine may let go of the button late enough for a held clip whose
    // length holds a 6. The played clip shows only on the service, so it is tapped last and the
    // app runs, the chat open, until the service gave it: leaving the chat stops its voice, and
    // a download not yet answered with it.
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + "tap 消息\nwait for 阿杰\ntap 阿杰\nwait for [screen] 阿杰\n" +
        "wait for 记得带水和防晒\ntap 输入消息\ntype 周六见\ntap 发送\nwait for 收到！\n" +
        "tap 语音输入\nwait for 按住说话\nhold 按住说话 8\nwait for row \"6\\\"\"\n" +
        "tap 文字输入\ntap 输入消息\ntype 回头见\nback\nwait for [草稿]\nshow\n" +
        "tap 阿杰\nwait for [screen] 阿杰\nwait for 回头见\nwait for row \"6\\\"\"\nshow\ntap \"6\\\"\"\n",
        {}, untilTheServiceAnswered({"GET /media/voice-6s.amr 200"}));
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"row \"周六见\"", "row \"收到！\"", "row \"" + heldClip(out, "row \"") + "\"", "row \"6\\\"\"",
                                "row \"阿杰 | [草稿]回头见", "[screen] 阿杰\n", "field \"回头见\""}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("icon_failed"), std::string::npos) << problemsThen(out);
    const std::string requests = FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
    EXPECT_NE(requests.find("GET /media/voice-6s.amr 200"), std::string::npos) << requests << "\n" << out;
}

// What the user removed stays removed: a friend's answer that came live, whose chat was then
// cleared, and another friend's, whose chat was swiped away, do not come back at the next start,
// although the service's queue still holds both and its drain hands them out again. A third start
// lists what the second stored.
TEST_F(RunProgramWithPushTest, AChatClearedOrSwipedAwayStaysSoAfterARestart) {
    const ChildProcess::Run first = runApp(
        kToTheLoginScreen + kLogIn + "tap 消息\nwait for 阿杰\ntap 阿杰\nwait for [screen] 阿杰\n" +
        "wait for 记得带水和防晒\ntap 输入消息\ntype 周六见\ntap 发送\nwait for 收到！\n" +
        "tap tab_icon_user_white\nwait for 清空聊天记录\ntap 清空聊天记录\nwait for 确定清空聊天记录吗\ntap 确定\n" +
        "wait while waiting\nback\nwait for [screen] 阿杰\nwait while 收到！\nback\nwait for 收到的赞\n" +
        "tap 上周的照片我发群里了\nwait for [screen] 王芳\ntap 输入消息\ntype 好的\ntap 发送\nwait for 好呀，回头细聊。\n" +
        "back\nwait for 收到的赞\nswipe left 好呀，回头细聊。\ntap 删除\nwait for 确定删除该聊天吗\ntap 确定\n" +
        "wait while 好呀，回头细聊。\nshow\nquit\n");
    ASSERT_TRUE(endedWell(first));
    // The swipe shows the row's delete button by what it does; the question it asks is an alert.
    EXPECT_NE(findInOrder(first.output, {"button \"删除\" picture \"msg_delete\"\n", "[alert] \"确定删除该聊天吗？\"\n",
                                         "  button \"确定\"\n"}),
              std::string::npos)
        << problemsThen(first.output);
    ChildProcess::Run second;
    ASSERT_TRUE(runUntilTheQueueIsRead("tap 消息\nwait for 这周六走九溪\n", second));
    const ChildProcess::Run third = runApp("tap 消息\nwait for 这周六走九溪\nshow\nquit\n");
    ASSERT_TRUE(endedWell(third));
    for (const ChildProcess::Run* run : std::initializer_list<const ChildProcess::Run*>{&second, &third}) {
        for (const char* answer : {"收到！", "好呀，回头细聊。"}) {
            EXPECT_EQ(run->output.find(answer), std::string::npos) << answer << "\n" << problemsThen(run->output);
        }
    }
    EXPECT_EQ(third.output.find("row \"阿杰"), std::string::npos) << problemsThen(third.output);
}

// A like of the sample user's post that came before the sign-in shows first in the list the
// new-likes row opens. It comes as the service starts: one due later could come after the list
// was asked for on a fast machine.
class RunProgramWithALikeTest : public RunProgramTest {
protected:
    RunProgramWithALikeTest() : RunProgramTest(true, 0s) {}
};

TEST_F(RunProgramWithALikeTest, TheNewLikesRowOpensTheLikeThatCame) {
    const ChildProcess::Run run = runApp(kToTheLoginScreen + kLogIn +
                                         "tap 消息\nwait for 阿杰\ntap 收到的赞\nwait for [screen] 收到的赞\n"
                                         "wait for 小区楼下的桂花开了\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    const std::size_t list = out.rfind("[screen] 收到的赞\n");
    ASSERT_NE(list, std::string::npos) << problemsThen(out);
    const std::size_t firstRow = out.find("  row \"", list);
    ASSERT_NE(firstRow, std::string::npos) << problemsThen(out);
    const std::string row = out.substr(firstRow, out.find('\n', firstRow) - firstRow);
    EXPECT_NE(row.find("赞了你 | 林小雨 | 小区楼下的桂花开了"), std::string::npos)
        << problemsThen(out) << FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
}

// An application to the sample user's activity that comes while the app runs lights the
// activity alerts row's point; the alerts list shows it first and the user approves it there
// (its button, 待审核, is the first of several: tapped where it stands). The lit point is read
// out with its row's name: the picture is drawn once it shows.
class RunProgramWithAnAlertTest : public RunProgramTest {
protected:
    RunProgramWithAnAlertTest() : RunProgramTest(true, std::nullopt, 1s) {}
};

TEST_F(RunProgramWithAnAlertTest, AnArrivingApplicationLightsTheAlertsRowAndIsApproved) {
    const std::filesystem::path messages = home.path() / "messages.png";
    const ChildProcess::Run run = runApp(kToTheLoginScreen + kLogIn + "tap 消息\nwait for 记得带水和防晒\n" +
                                         "wait for row \"活动消息\" new\ndraw " + messages.string() +
                                         "\ntap 活动消息\nwait for 请问需要自带相机吗？\ntap at 337 96\n" +
                                         "wait for \"请问需要自带相机吗？\\\"\\n    button \\\"已加入\"\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 活动消息\n", "请问需要自带相机吗？", "button \"已加入\"",
                                "[end]"}),
              std::string::npos)
        << problemsThen(out);
    const std::string requests = FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
    EXPECT_NE(requests.find("PUT /activity/alert/"), std::string::npos) << requests;

    // The point of the activity alerts' row, the third of the tab's top rows, at its right end.
    const std::optional<std::vector<std::uint8_t>> data = ImageCodec::readFile(messages);
    ASSERT_TRUE(data);
    std::optional<Bitmap> picture = ImageCodec::decode(*data);
    ASSERT_TRUE(picture);
    const int scale = picture->width() / 375;
    const std::uint8_t* point = picture->pixel(365 * scale, (64 + 2 * 60 + 30) * scale);
    EXPECT_EQ((std::vector<int>{point[0], point[1], point[2]}), (std::vector<int>{241, 122, 93}));
}

// A like and an application that came while the app ran, seen in their lists there, light
// nothing again at the next start, although the service's queue still holds them and its drain
// brings them back.
class RunProgramWithArrivalsTest : public RunProgramTest {
protected:
    RunProgramWithArrivalsTest() : RunProgramTest(true, 20s, 20s) {}
};

TEST_F(RunProgramWithArrivalsTest, WhatWasSeenLightsNothingAgainAfterARestart) {
    const ChildProcess::Run first = runApp(
        kToTheLoginScreen + kLogIn +
        "tap 消息\nwait for 阿杰\nwait for row \"收到的赞\" new\nwait for row \"活动消息\" new\n"
        "tap 收到的赞\nwait for 小区楼下的桂花开了\nback\nwait for 阿杰\n"
        "tap 活动消息\nwait for 请问需要自带相机吗？\nback\nwait for 阿杰\nquit\n");
    ASSERT_TRUE(endedWell(first));
    ChildProcess::Run second;
    ASSERT_TRUE(runUntilTheQueueIsRead("tap 消息\nwait for 阿杰\n", second));
    const std::size_t tab = second.output.find("阿杰");
    ASSERT_NE(tab, std::string::npos) << problemsThen(second.output);
    for (const char* lit : {"row \"收到的赞\" new", "row \"评论\" new", "row \"活动消息\" new"}) {
        EXPECT_EQ(second.output.find(lit), std::string::npos) << lit << "\n" << problemsThen(second.output);
    }
}

// Signing out by hand: the next start opens the settings menu by its address, the logout is
// confirmed, the login screen keeps the phone number, and the next sign-in shows the same own
// page on the Me tab.
TEST_F(RunProgramTest, SigningOutKeepsThePhoneNumberAndTheNextSignInShowsTheSameOwnPage) {
    const std::string meTab = "tap 我\nwait for 喜欢徒步和摄影\nshow\n";
    const ChildProcess::Run first = runApp(kToTheLoginScreen + kLogIn + meTab + "quit\n");
    ASSERT_TRUE(endedWell(first));

    const ChildProcess::Run run = runApp(
        "wait for [screen] 设置\ntap 退出登录\nwait for 确定退出当前账号吗\n"
        "tap 退出登录\nwait for [screen] 登录\nwait for 13800138000\nshow\n"
        "tap 请输入密码\ntype quelto2026\ntap 登录\nwait for [screen] 首页\n" + kSignedInHome + meTab + "quit\n",
        {"--open", "tavrino://get/me?id=settings"});
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 设置\n", "退出登录", "确定退出当前账号吗", "[screen] 登录\n",
                                "field \"13800138000\"", "[screen] 首页\n", "林小雨", "上海", "喜欢徒步和摄影"}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
    for (const std::string_view shown : {"林小雨", "喜欢徒步和摄影", "我的动态"}) {
        EXPECT_NE(first.output.find(shown), std::string::npos) << shown;
    }
}

// The Me tab by hand: the own page with the sample profile and its entries, the one-time guide
// tapped away, the own shows and back.
// A chat muted from its settings is still muted when they open again: the service kept it.
TEST_F(RunProgramWithPushTest, AChatMutedFromItsSettingsStaysMuted) {
    // The switch is named by the label on its left, and tapped by it before the label. It turns
    // at once; the title's mark shows once the app took the service's yes. Its spinner is no such
    // sign: it goes by itself after 20 s, and a busy machine may take the answer later.
    const std::string openSettings = "tap 阿杰\nwait for tab_icon_user_white\ntap tab_icon_user_white\nwait for 消息免打扰\n";
    const ChildProcess::Run run = runApp(kToTheLoginScreen + kLogIn + "tap 消息\nwait for 阿杰\n" + openSettings +
                                         "tap 消息免打扰\nwait for switch \"消息免打扰\" on\nwait for picture \"已免打扰\"\n" +
                                         "back\nwait for [screen] 阿杰\nback\nwait for 收到的赞\n" +
                                         openSettings + "show\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    const std::size_t reopened = out.rfind("[screen] 聊天详情\n");
    ASSERT_NE(reopened, std::string::npos) << problemsThen(out);
    EXPECT_NE(out.find("switch \"消息免打扰\" on", reopened), std::string::npos) << problemsThen(out);
    EXPECT_EQ(out.find("设置失败"), std::string::npos) << problemsThen(out);
}

// Groups by hand: the owner's group opened from the list by its avatar, muted, its description
// changed and an application approved from its thread; then a group's card in a chat opened as
// a visitor, who joins it.
TEST_F(RunProgramWithPushTest, AnOwnerRunsAGroupAndAVisitorJoinsOneFromItsCard) {
    // The avatar has no text of its own: it is tapped where it stands (the avatar of 周末徒步队,
    // the last of four groups in sections C, D, S, Z). The Me tab's one-time guide is tapped away
    // first. The switch, named by its label, turns at once: the next tap waits for its spinner.
    // The approved application leaves the list once the service took it.
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + "tap 我\nwait for 喜欢徒步和摄影\nwait for 个人主页使用提示\n" +
        "tap 个人主页使用提示\ntap 群聊\nwait for 周末徒步队\ntap at 26 429\n" +
        "wait for 编辑群资料\ntap 勿扰模式\nwait for switch \"勿扰模式\" on\n" +
        "tap 编辑群资料\nwait for 完成\ntap 每周六早上出发\ntype 装备自备。\ntap 完成\nwait for [screen] 群资料\n" +
        "wait for 装备自备。\ntap 入群申请\nwait for 刘洋\ntap 刘洋\nwait for 林小雨:好的，我看看\ntap 同意\n" +
        "wait for [screen] 入群申请\nwait while 刘洋\nback\nback\nback\ntap 消息\nwait for 阿杰\ntap 阿杰\nwait for 城市夜跑团\ntap 城市夜跑团\n" +
        "wait for 申请加入\ntap 申请加入\nwait for [screen] 阿杰\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 群聊\n", "[screen] 群资料\n",
                                "[screen] 编辑群资料\n", "装备自备。",
                                "[screen] 入群申请\n", "[screen] 入群申请\n",
                                "[screen] 群资料\n", "城市夜跑团", "申请加入",
                                "[screen] 阿杰\n"}),
              std::string::npos)
        << problemsThen(out);
    const std::string requests = FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
    for (const char* sent : {"PATCH /group/3001/member/9001/ 200", "PATCH /group/3001/ 200",
                             "POST /group/3001/approve/ 200", "GET /group/3004/ 200", "POST /group/3004/apply/ 200"}) {
        EXPECT_NE(requests.find(sent), std::string::npos) << sent << "\n" << requests;
    }
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
}

// A face-to-face group made by four digits, opened from its chat: its owner adds two friends,
// makes one an administrator and removes the other.
TEST_F(RunProgramWithPushTest, AFaceToFaceGroupsOwnerAddsFriendsMakesAnAdministratorAndRemovesOne) {
    // The administrator's button, 设置, is the first of two: tapped where it stands.
    const std::string menu = "tap ellipsis\nwait for 设置管理员\n";
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + "tap 消息\nwait for 阿杰\ntap 发起聊天\nwait for 面对面建群\n" +
        "tap 面对面建群\nwait for [screen] 面对面建群\ntap 2\ntap 5\ntap 8\ntap 0\nwait for 进入该群\n" +
        "tap 进入该群\nwait for tab_icon_groups\ntap tab_icon_groups\n" +
        "wait for 群成员\ntap 群成员\nwait for [screen] 群成员\nwait for 群主 | 林小雨\n" + menu +
        "tap 添加成员\nwait for [screen] 添加成员\nwait for 张伟\ntap 张伟\ntap 王芳\ntap 完成\n" +
        "wait for [screen] 群成员\nwait for 王芳\n" + menu + "tap 设置管理员\n" +
        "wait for [screen] 群成员\nwait for 张伟\ntap at 330 170\nwait for 取消\nback\n" +
        "wait for [screen] 群成员\n" + menu + "tap 删除成员\nwait for [screen] 删除成员\n" +
        "wait for 张伟\ntap 张伟\ntap 完成\nwait for [screen] 群成员\nwait for 群成员(2)\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 面对面建群\n", "button \"群资料\" picture \"tab_icon_groups\"",
                                "[screen] 群成员", "[screen] 添加成员\n",
                                "[screen] 群成员", "[screen] 删除成员\n",
                                "[screen] 群成员", "王芳"}),
              std::string::npos)
        << problemsThen(out);
    const std::size_t last = out.rfind("[screen] 群成员");
    EXPECT_EQ(out.find("张伟", last), std::string::npos) << problemsThen(out);
    const std::string requests = FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
    for (const char* sent : {R"(POST /group/facetoface/apply/ 200)", R"(POST /group/\d+/member/ 200)",
                             R"(PATCH /group/\d+/member/\d+/ 200)", R"(POST /group/\d+/member/remove/ 200)"}) {
        EXPECT_TRUE(std::regex_search(requests, std::regex(sent))) << sent << "\n" << requests;
    }
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
}

TEST_F(RunProgramTest, TheMeTabShowsTheOwnPageAndOpensTheOwnShows) {
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + "tap 我\nwait for 喜欢徒步和摄影\nwait for 个人主页使用提示\nshow\n"
        "tap 我的动态\ntap 个人主页使用提示\ntap 我的动态\nwait for [screen] 我的动态\n"
        "wait for 早上六点的外滩\nshow\n"
        "back\nwait for [screen] 林小雨\nwait for 我的动态\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    // The first-time guide lies over the page: it is listed, and a tap under it says so.
    EXPECT_NE(findInOrder(out, {"[screen] 林小雨\n", "林小雨", "上海", "喜欢徒步和摄影", "好友", "我的动态",
                                "二维码名片", "picture \"个人主页使用提示\"",
                                "! \"我的动态\" is under picture \"个人主页使用提示\"; tap that first",
                                "[screen] 我的动态\n", "早上六点的外滩",
                                "[screen] 林小雨\n", "我的动态"}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("! ", out.find("tap that first")), std::string::npos) << problemsThen(out);
}

// A blog by hand: the plus button's chooser, a text, two album pictures and a held clip, sent and
// found at the top of the shows; then a text left in a new editor is kept as a draft and
// reopens from the draft box.
TEST_F(RunProgramTest, ABlogIsWrittenAndSentAndADraftReopens) {
    putTwoPicturesInTheAlbum();
    const std::string openBlogEditor = "tap 发布\nwait for 发布动态\ntap 发布动态\n"
                                       "wait for 这一刻的想法…\ntap 这一刻的想法…\n";
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + openBlogEditor + "type 周末去西湖边走了走\n" +
        // The grid's add cell, a picture without a name.
        "tap at 43 236\nwait for 从相册选择\ntap 从相册选择\nwait for 完成 (0)\ntap lake.jpg\ntap hills.jpg\n"
        "tap 完成 (2)\nwait for 还可以添加7张图片\nhold 按住说话 2\nwait for icon_remove_user_normal\nshow\ntap 发布\n"
        // The list's note goes once the service took the post.
        "wait for [screen] 秀场\nwait for 周末去西湖边走了走\nwait while 动态发布中\nshow\n"
        "back\nwait for [screen] 首页\n" +
        openBlogEditor + "type 还没写完的游记\nback\nwait for 是否保存到草稿箱\ntap 确定\nwait for [screen] 首页\n"
        "tap 我\nwait for 喜欢徒步和摄影\nwait for 个人主页使用提示\ntap 个人主页使用提示\ntap 草稿箱\n"
        "wait for [screen] 草稿箱\nwait for 还没写完的游记\ntap 还没写完的游记\n"
        "wait for [screen] 发布动态\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    const std::string clip = heldClip(out, "label \"");
    EXPECT_NE(findInOrder(out, {"[screen] 发布\n", "button \"发布动态\"", "[screen] 发布动态\n",
                                "field \"周末去西湖边走了走\"", "还可以添加7张图片", "label \"" + clip + "\"",
                                "[screen] 秀场\n", "  row \"林小雨 | ", "周末去西湖边走了走 | " + clip + "\"",
                                "pages \"1 of 2\"", "[alert] \"是否保存到草稿箱？\"",
                                "[screen] 草稿箱\n", "row \"[动态]还没写完的游记",
                                "[screen] 发布动态\n", "field \"还没写完的游记\""}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
    EXPECT_EQ(out.find("动态发布失败"), std::string::npos) << problemsThen(out);
    // By the time the draft reopened, the service had taken the pictures, the clip and the post.
    const std::string requests = FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
    EXPECT_NE(findInOrder(requests, {"POST /file/upload/ 200", "PUT /upload/", "POST /publish/ 200"}), std::string::npos)
        << requests;
}

// An activity by hand: the plus button's chooser, a name, a description, a typed address and a
// people limit on their pages, sent with the dates the editor offers; the activities list
// opens with it and its own page shows it, from the service.
TEST_F(RunProgramTest, AnActivityIsWrittenAndSentAndItsPageOpens) {
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + "tap 发布\nwait for 发起活动\ntap 发起活动\n" +
        // The first-time guide goes with a tap.
        "wait for 高级设置使用提示\ntap 高级设置使用提示\n" +
        "tap 活动名称\ntype 周末湖边野餐\ntap 介绍一下活动内容吧\ntype 带上零食和垫子，一起去湖边晒太阳。\n" +
        "tap 选择活动地点\nwait for [screen] 选择地点\ntype 西湖断桥边草坪\ntap 保存\n" +
        "wait for [screen] 发起活动\ntap 高级设置\nwait for 报名截止\nswipe up\nwait for 人数上限\ntap 人数上限\n" +
        "wait for [screen] 人数上限\ntype 20\ntap 保存\nwait for [screen] 发起活动\n" +
        "show\ntap 发布\nwait for 活动发布成功\ntap activity_share_guide_close\nwait for [screen] 活动\n" +
        "wait for 周末湖边野餐\ntap 周末湖边野餐\nwait for [screen] 周末湖边野餐\nwait for 已报名 1/20\n" +
        "show\n",
        // The page shows the activity it was opened with at once: the app runs until its refresh was answered.
        {}, untilTheServiceAnswered({R"(POST /activity/ 200[\s\S]*GET /publish/\d+/ 200)"}));
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 发起活动\n", "field \"周末湖边野餐\"",
                                "label \"西湖断桥边草坪\"", "[screen] 人数上限\n", "field \"\" named \"人数上限\" focused",
                                "label \"人数上限\"\n  label \"20\"",
                                "[screen] 活动\n", "[alert] \"活动发布成功\"\n",
                                "row \"已报名 1 | 周末湖边野餐 | ", "西湖断桥边草坪\"",
                                "[screen] 周末湖边野餐\n", "label \"周末湖边野餐\"", "已报名 1/20"}),
              std::string::npos)
        << problemsThen(out);
    // The popup is an alert over the list, which keeps its own name.
    EXPECT_EQ(out.find("[screen] 活动发布成功"), std::string::npos) << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
    // The page was read from the service, after the service took the activity.
    const std::string requests = FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
    const std::size_t sent = requests.find("POST /activity/ 200");
    ASSERT_NE(sent, std::string::npos) << requests;
    EXPECT_TRUE(std::regex_search(requests.substr(sent), std::regex(R"(GET /publish/\d+/ 200)"))) << requests;
}

// A picture vote by hand: a title, the picture switch, two album pictures with captions and a
// description on its own page; sent, it leads the votes list, where a tap on a picture and the
// vote button vote on it.
TEST_F(RunProgramTest, APictureVoteIsWrittenSentAndVotedOn) {
    putTwoPicturesInTheAlbum();
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + "tap 发布\nwait for 发起投票\ntap 发起投票\n" +
        "wait for [screen] 发起投票\ntap 投票主题\ntype 周末去哪里拍照\ntap 图片投票\ntap 添加选项\n" +
        "wait for 从相册选择\ntap 从相册选择\nwait for 完成 (0)\ntap lake.jpg\ntap hills.jpg\ntap 完成 (2)\n" +
        "wait for [screen] 发起投票\nwait for 图片2的说明\n" +
        // The captions beside the two pictures, named for the screen reader.
        "tap 图片1的说明\ntype 湖边\ntap 图片2的说明\ntype 山上\n" +
        "tap 投票说明\nwait for [screen] 投票说明\ntap 补充说明\ntype 选一个风景好的地方\nback\n" +
        "wait for [screen] 发起投票\nshow\ntap 发布\nwait for [screen] 投票\n" +
        "wait for 周末去哪里拍照\ntap 山上\ntap 投票\nwait for 投票成功\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 发起投票\n", "field \"周末去哪里拍照\"",
                                "switch \"图片投票\" on", "field \"选一个风景好的地方\"", "field \"湖边\"", "field \"山上\"",
                                "[screen] 投票\n",
                                "row \"林小雨 | ", "周末去哪里拍照 | 选一个风景好的地方 | 湖边 | 0 | 山上 | 1\"",
                                "toast \"投票成功\""}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
    const std::string requests = FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
    EXPECT_NE(findInOrder(requests, {"POST /file/upload/ 200", "PUT /upload/", "PUT /upload/", "POST /vote/ 200"}),
              std::string::npos)
        << requests;
    EXPECT_TRUE(std::regex_search(requests, std::regex(R"(POST /vote/\d+/vote/ 200)"))) << requests;

    // The next start shows the vote's pictures as the service keeps them. A picture shows no text
    // to wait for: the app runs until the service gave them.
    const ChildProcess::Run again = runApp("wait for 即将开始的活动\ntap 发现\nwait for found_show\ntap 投票\n"
                                           "wait for 周末去哪里拍照\nswipe down\n",
                                           {}, untilTheServiceAnswered({R"(GET /upload/[^ ]+ 200)"}));
    ASSERT_TRUE(endedWell(again));
    EXPECT_TRUE(std::regex_search(FileManager::readFile(serviceFolder.path() / "service.log").value_or(""),
                                  std::regex(R"(GET /upload/[^ ]+ 200)")))
        << FileManager::readFile(serviceFolder.path() / "service.log").value_or("");
}

// Opened by another app with a post's address: the post's page opens once the login is done.
TEST_F(RunProgramTest, AnAddressGivenAtStartOpensItsPostAfterTheLogin) {
    const ChildProcess::Run run =
        runApp(kToTheLoginScreen + kLogInToTheMainScreen + "wait for [screen] 详情\nwait for 这个颜色太梦幻了\nshow\nquit\n",
               {"--open", "tavrino://get/publish?id=3000000001"});
    ASSERT_TRUE(endedWell(run));
    EXPECT_NE(findInOrder(run.output, {"[screen] 登录\n", "[screen] 详情\n",
                                       "今天的晚霞太美了", "这个颜色太梦幻了"}),
              std::string::npos)
        << problemsThen(run.output);
    EXPECT_EQ(run.output.find("! "), std::string::npos) << problemsThen(run.output);
}

// A post's link by hand: the post's page, its link tapped, the page of the sample service in the
// in-app browser with its title and text, a link inside it, and back to the post.
TEST_F(RunProgramTest, APostsLinkOpensItsPageInTheInAppBrowser) {
    const std::string page = baseURL + "/pages/winter-hiking.html";
    const std::filesystem::path picture = home.path() / "browser.png";
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogInToTheMainScreen + "wait for [screen] 详情\nwait for 冬季徒步小贴士\n"
            "wait for 鞋子最好防水\ntap winter-hiking\nwait for [screen] 冬季徒步指南\nwait for 分层穿衣\n"
            // The page's picture, named by its alt text, moves what comes after it when it comes.
            "wait for 雪后的山路\nshow\ndraw " + picture.string() + "\nswipe up\nwait for 上海周边的冬季徒步路线\n"
            "tap 上海周边的冬季徒步路线\nwait for 佘山环线\nshow\n"
            "back\nwait for [screen] 详情\nquit\n",
        {"--open", "tavrino://get/publish?id=8104"});
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 详情\n", "link \"" + page + "\"",
                                "[screen] 冬季徒步指南\n", "冬季徒步指南", "下午四点前",
                                "link \"上海周边的冬季徒步路线\"", "[screen] 上海周边的冬季徒步路线\n",
                                "佘山环线", "[screen] 详情\n"}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("这段脚本不会运行"), std::string::npos) << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
    EXPECT_EQ(FileManager::readFile(picture).value_or("").substr(0, 4), "\x89PNG");
}

// A friend's chat opened by its address: it shows under the friend's name, and a held voice
// note goes out into it.
TEST_F(RunProgramTest, AFriendsChatOpensByItsAddressAndTakesAVoiceNote) {
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogInToTheMainScreen +
            "wait for [screen] 阿杰\nwait for 阿杰\n"
            "tap 语音输入\nwait for 按住说话\nhold 按住说话 2\n"
            // The clip's row: its length ends with a second mark.
            "wait for \\\"\"\nshow\nquit\n",
        {"--open", "tavrino://get/chat?id=10002"});
    ASSERT_TRUE(endedWell(run));
    EXPECT_NE(findInOrder(run.output, {"[screen] 登录\n", "[screen] 阿杰\n", "阿杰",
                                       "松开结束", "row \"" + heldClip(run.output, "row \"")}),
              std::string::npos)
        << problemsThen(run.output);
    EXPECT_EQ(run.output.find("! "), std::string::npos) << problemsThen(run.output);
}

// A post's pictures full screen by hand: the post opens by its address, a tap on its first
// picture shows it full screen, a swipe turns to the second, a double tap zooms it, and the
// share button saves it into the album folder, where it decodes as a picture.
TEST_F(RunProgramTest, APostsPictureOpensFullScreenTurnsZoomsAndIsSaved) {
    const std::filesystem::path whole = home.path() / "whole.png";
    const std::filesystem::path zoomed = home.path() / "zoomed.png";
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogInToTheMainScreen + "wait for [screen] 详情\nwait for 挑了九张\n" +
            "wait for 九宫格排得好有感觉\n" +
            // The middle of the post's first picture, a picture without a name; each photo's
            // loading ring goes when the photo shows.
            "tap at 187 250\nwait for [screen] 1 / 9\nwait while 正在加载照片\nswipe left\nwait for 2 / 9\n" +
            "wait while 正在加载照片\ndraw " + whole.string() + "\ndouble tap at 187 333\ndraw " + zoomed.string() + "\n" +
            // The bars go by themselves a few seconds after the last touch, sooner or later after
            // the steps before on a busy machine: they are let go and brought back with a tap.
            "wait while UIBarButtonItemAction\ntap at 187 333\nwait for UIBarButtonItemAction\n" +
            "tap UIBarButtonItemAction\nwait for 保存到相册\ntap 保存到相册\nwait for 已保存到相册\nquit\n",
        {"--open", "tavrino://get/publish?id=8102"});
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 详情\n", "[screen] 1 / 9\n",
                                "[screen] 2 / 9\n", "button \"保存到相册\"", "toast \"已保存到相册\""}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
    EXPECT_NE(FileManager::readFile(whole), FileManager::readFile(zoomed)) << "the double tap zooms the picture";
    std::vector<std::filesystem::path> saved;
    for (const auto& entry : std::filesystem::directory_iterator(home.path() / "PhotoLibrary")) {
        saved.push_back(entry.path());
    }
    ASSERT_EQ(saved.size(), 1u);
    const std::optional<std::vector<std::uint8_t>> data = ImageCodec::readFile(saved[0]);
    ASSERT_TRUE(data);
    const std::optional<Bitmap> picture = ImageCodec::decode(*data);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->width(), 0);
}

// An activity's page has loaded when its more button is back in place of its loading ring.
const std::string kActivityLoaded = "wait for activity_detail_more\n";

// An activity by hand: opened from the discover list (its guide closed with a tap), enrolled in
// (the member count goes up and the popup offers to invite), a comment written from its comment
// header, and the user quits with a reason, after which the enrol button is back.
TEST_F(RunProgramTest, AnActivityIsEnrolledInCommentedOnAndQuitWithAReason) {
    const ChildProcess::Run run = runApp(
        kToTheLoginScreen + kLogIn + "tap 发现\nwait for found_show\ntap 活动\nwait for 西湖环湖徒步\n" +
        "tap 西湖环湖徒步\nwait for 活动秀场使用提示\n" + kActivityLoaded +
        "tap 活动秀场使用提示\ntap 我要报名\nwait for 报名成功\ntap activity_share_guide_close\n" +
        "wait for 已报名 13/30\n" + kActivityLoaded + "swipe up\nswipe up\nwait for 评论 (5)\ntap 评论\n" +
        "wait for 断桥那边早上停车方便吗\nwait for 报名了！需要带野餐垫吗？\n" +
        "tap 文字输入\nwait for 发送\ntype 我也报名了，周末见\ntap 发送\nwait for 林小雨: | 我也报名了\n" +
        "back\nwait for 评论 (6)\n" + kActivityLoaded + "tap activity_detail_more\nwait for 取消报名\ntap 取消报名\n" +
        "wait for 退出活动\ntap 请填写退出活动的原因\ntype 临时有事\ntap 确定\nwait for 你已退出该活动\n" +
        "wait for 我要报名\nshow\nquit\n");
    ASSERT_TRUE(endedWell(run));
    const std::string& out = run.output;
    EXPECT_NE(findInOrder(out, {"[screen] 西湖环湖徒步\n", "[alert] \"报名成功\"\n",
                                "row \"已报名 13/30\"", "[screen] 评论\n",
                                "林小雨: | 我也报名了，周末见", "label \"评论 (6)\"", "label \"退出活动\"",
                                "你已退出该活动，欢迎下次参加", "row \"1位好友参加\"", "button \"我要报名\""}),
              std::string::npos)
        << problemsThen(out);
    EXPECT_EQ(out.find("[screen] 报名成功"), std::string::npos) << problemsThen(out);
    EXPECT_EQ(out.find("! "), std::string::npos) << problemsThen(out);
}

// The organiser of an activity under way starts a check-in round with a code; then, as a member
// of another, the user types its round's code and the round's counts and card change.
// The activity the link opens may cover the home tab before its areas show.
TEST_F(RunProgramTest, AnOrganiserStartsARoundAndAMemberChecksInByCode) {
    const ChildProcess::Run organiser = runApp(
        kToTheLoginScreen + kLogInToTheMainScreen + "wait for 街头摄影实拍：武康路\nwait for 活动秀场使用提示\n" + kActivityLoaded +
            "tap 活动秀场使用提示\ntap 签到\n" +
            "wait for 开场签到\ntap 发起\nwait for 签到码\ntap 选填\ntype 集合拍照\n" +
            "tap 请设置4位数字\ntype 0315\ntap 发起\nwait for 已签到: 1\nshow\nquit\n",
        {"--open", "tavrino://get/publish?id=7026"});
    ASSERT_TRUE(endedWell(organiser));
    EXPECT_NE(findInOrder(organiser.output, {"[screen] 活动签到\n", "开场签到",
                                             "[screen] 发起签到\n",
                                             "[screen] 签到详情\n", "label \"集合拍照\"",
                                             "已签到: 1", "未签到: 5", "label \"0315\""}),
              std::string::npos)
        << problemsThen(organiser.output);
    EXPECT_EQ(organiser.output.find("! "), std::string::npos) << problemsThen(organiser.output);

    const ChildProcess::Run member = runApp(
        "wait for 滨江绿道骑行\n" + kActivityLoaded + "tap 签到\nwait for 出发集合\ntap 出发集合\n"
        "wait for 已签到: 4\ntap 签到\nwait for 请输入组织者公布\n"
        "tap 2\ntap 4\ntap 6\ntap 8\nwait for 已签到: 5\nback\nwait for [screen] 活动签到\n"
        "wait for 已签到 | 进行中\nshow\nquit\n",
        {"--open", "tavrino://get/publish?id=7024"});
    ASSERT_TRUE(endedWell(member));
    EXPECT_NE(findInOrder(member.output, {"[screen] 签到详情\n", "已签到: 4", "未签到: 5",
                                          "[screen] 输入签到码\n",
                                          "[screen] 签到详情\n", "已签到: 5", "未签到: 4",
                                          "[screen] 活动签到\n", "row \"出发集合 | ",
                                          "已签到 | 进行中\""}),
              std::string::npos)
        << problemsThen(member.output);
    EXPECT_EQ(member.output.find("! "), std::string::npos) << problemsThen(member.output);
}

// Another service signs in only the OAuth client it gave out: without one the app does not
// start, and names the file and the settings to fill in.
TEST_F(RunProgramTest, AgainstAnotherServiceTheAppNeedsAnOAuthClientToStart) {
    const std::filesystem::path file = home.path() / "settings.json";
    nlohmann::json settings = parseJsonText(FileManager::readFile(file).value_or(""));
    settings["api_is_sample_service"] = false;
    writeSettings(settings);
    const ChildProcess::Run refused = runApp("");
    EXPECT_EQ(refused.exitCode, 1) << problemsThen(refused.output);
    EXPECT_EQ(refused.output.rfind("Quelto cannot start: " + file.string() +
                                       " lacks the settings \"oauth_client_id\" and \"oauth_client_secret\"",
                                   0),
              0u)
        << problemsThen(refused.output);

    settings["oauth_client_id"] = "run-program-client";
    settings["oauth_client_secret"] = "RUNPROGRAMCLIENTSECRET";
    writeSettings(settings);
    const ChildProcess::Run signedIn = runApp(kToTheLoginScreen + kLogIn + "show\nquit\n");
    ASSERT_TRUE(endedWell(signedIn));
    EXPECT_NE(findInOrder(signedIn.output, {"[screen] 登录\n", "[screen] 首页\n"}), std::string::npos)
        << problemsThen(signedIn.output);
    // The secret goes to the service only.
    const std::string log = FileManager::readFile(home.path() / "Library/Logs/quelto.log").value_or("");
    EXPECT_NE(log.find("app started"), std::string::npos);
    for (const std::string& text : {signedIn.output, log}) {
        EXPECT_EQ(text.find("RUNPROGRAMCLIENTSECRET"), std::string::npos) << text;
    }
}

// A version the service forces, with its install link, with the push client running.
class RunProgramWithANewerVersionTest : public RunProgramTest {
protected:
    static constexpr const char* kInstallLink = "https://downloads.quelto.example/install.plist";

    RunProgramWithANewerVersionTest()
        : RunProgramTest(true, std::nullopt, std::nullopt,
                         {{"version", "9.9.9"}, {"force_update", true}, {"plist_path", kInstallLink}}) {}
};

// The prompt's "update now" opens the install link, which the terminal prints, and ends the app
// as quit does, while its input is still open: the main loop stops, the workers are closed, and
// the process ends with status 0, nothing of it destroyed while a worker still uses it.
TEST_F(RunProgramWithANewerVersionTest, UpdateNowOpensTheLinkAndEndsTheAppAsQuitDoes) {
    const ChildProcess::Run run =
        runApp(kToTheLoginScreen + kLogIn + "wait for 立即更新\nshow\ntap 立即更新\n", {}, [] { return false; });
    ASSERT_TRUE(endedWell(run));
    EXPECT_NE(findInOrder(run.output, {"[alert] \"版本更新 (9.9.9)", "[open] " + std::string(kInstallLink) + "\n",
                                       "Quelto stopped.\n"}),
              std::string::npos)
        << problemsThen(run.output);
}

TEST_F(RunProgramTest, TheEndOfTheInputQuitsAsWell) {
    const ChildProcess::Run run = runApp("");
    ASSERT_TRUE(endedWell(run));
    EXPECT_GE(outlines(run.output), 1u) << problemsThen(run.output);
    EXPECT_EQ(run.output.substr(run.output.size() - std::string("Quelto stopped.\n").size()), "Quelto stopped.\n");
    EXPECT_EQ(service.stop(), 0);
}

}  // namespace
}  // namespace quelto
