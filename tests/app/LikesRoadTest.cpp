// A like's road through the whole app: the sample service likes a post of its user, the app
// hears it through its push client (live or in the drain after registering), the like flag
// goes up, the new-likes list shows the like, and the flag goes down again.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/SampleNoticesData.h"
#include "app/SampleServiceFixture.h"
#include "certificate/LocalCertificate.h"
#include "chat/QVChatsManager.h"
#include "comments/LikeCommentManager.h"
#include "comments/NewLikeCell.h"
#include "comments/NewLikeViewController.h"
#include "core/AppSettings.h"
#include "people/QVUser.h"
#include "publishing/QVLike.h"
#include "publishing/QVPublishAtom.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "sample-service/SampleService.h"
#include "services/CrashReporter.h"
#include "services/PushClient.h"
#include "support/AppHarness.h"
#include "ui/PullToRefreshView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

using testing::kSampleUser;
using testing::kSampleToken;

// The app signed in as the sample user, against the sample service and its broker, with the
// real push client. The service's first new like comes at once, the next not for a long time.
class LikesRoadTest : public ::testing::Test {
protected:
    LikesRoadTest() {
        AppSettings& settings = AppSettings::sharedInstance();
        settings.apiBaseURL = service.baseURL();
        settings.extraCAFile = certificate.certificateFile();
        settings.pushBroker = PushBroker{broker.host(), broker.port(), broker.caFile()};
        PushService::sharedInstance().setFactory({});
        harness.saveSignIn(kSampleUser, kSampleToken);
    }

    static std::string appLog() {
        std::string lines;
        for (const std::string& line : CrashReporter::sharedInstance().recentLines()) {
            lines += line + "\n";
        }
        return lines;
    }

    testing::AppHarness harness;  // first: its world is the current one
    testing::SampleNoticesData data{0ms, 10min};
    testing::TempDir folder;
    LocalCertificate certificate{folder.path()};
    const PushCredentials pushCredentials = AppSettings::sharedInstance().serviceKeys.pushTest;
    LocalPushBroker broker{certificate, {pushCredentials.appID, pushCredentials.appSecret}};
    PushPublisher publisher{broker};
    SampleService service{data.dataFile(), certificate, nullptr, &publisher};
};

TEST_F(LikesRoadTest, ALikeFromTheServiceRaisesTheFlagShowsInTheListAndTheFlagGoesDown) {
    harness.launch();
    ASSERT_TRUE(harness.runUntilStarted());
    LikeCommentManager& notices = LikeCommentManager::sharedInstance();
    // A client whose connection failed on a busy machine is replaced when the push watch's
    // time comes, which the manual clock brings.
    bool clientRunning = false;
    const auto flagRaised = [&] {
        const bool running = QVChatsManager::sharedInstance().pusherStatus.get() != 0;
        if (clientRunning && !running) {
            harness.world().clock().advance(QVChatsManager::kPushWatchInterval);
        }
        clientRunning = running;
        return notices.unReadLikesCount.get() == 1;
    };
    ASSERT_TRUE(harness.world().runUntil(flagRaised)) << appLog();
    EXPECT_EQ(notices.unReadCommentsCount.get(), 0);
    EXPECT_TRUE(notices.getLikes().empty()) << "the event raises the flag only";

    auto list = std::make_shared<NewLikeViewController>();
    harness.app().nav()->pushViewController(list, false);
    ASSERT_TRUE(harness.world().runUntil([&] { return !list->pullToRefreshView()->isAnimating(); }));
    EXPECT_EQ(notices.unReadLikesCount.get(), 0);
    auto* top = dynamic_cast<NewLikeCell*>(list->getTableView()->cellForRowAtIndexPath(NSIndexPath{0, 0}));
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->atom()->like->id, 7000000001);
    EXPECT_EQ(top->atom()->like->author->nickname, "陈杰");
    EXPECT_EQ(top->atom()->object->id, 8116);
    const std::string screen = harness.screenOutline();
    EXPECT_NE(screen.find("CHAT_NEW_LIKE"), std::string::npos) << screen;
    // The liker (by the alias the user gave the friend once the friends are read), then the
    // liked post's summary.
    EXPECT_NE(screen.find(" | CHAT_LIKE_YOU | 林小雨 | 小区楼下的桂花开了"), std::string::npos) << screen;
    const std::string liker = top->nicknameLable()->attributedText()->string();
    EXPECT_TRUE(liker == "陈杰" || liker == "阿杰") << liker;
}

}  // namespace
}  // namespace quelto
