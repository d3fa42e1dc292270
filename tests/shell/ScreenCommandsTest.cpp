#include <gtest/gtest.h>

#include "support/AppHarness.h"

namespace quelto {
namespace {

using testing::AppHarness;

// The app as the run command shows it, driven by the run command's own commands.
TEST(ScreenCommandsTest, FirstLaunchTurnsTheIntroductionPagesToTheLoginScreen) {
    AppHarness harness;
    harness.launch();
    EXPECT_EQ(harness.screenOutline(), "[screen] GLOBAL_APP_NAME\n  pages \"1 of 4\"\n[end]\n");

    // The sign-up button waits on the last of the four pages.
    harness.command("tap SETTING_SIGN_UP_NOW");
    EXPECT_NE(harness.terminalOutput().find("! "), std::string::npos) << "not on the first page";
    for (int page = 1; page < 4; ++page) {
        harness.command("swipe left");
    }
    EXPECT_EQ(harness.screenOutline(),
              "[screen] GLOBAL_APP_NAME\n  button \"SETTING_SIGN_UP_NOW\"\n  pages \"4 of 4\"\n[end]\n");

    harness.command("tap SETTING_SIGN_UP_NOW");
    EXPECT_EQ(harness.screenOutline().rfind("[screen] LOGIN_BUTTON\n", 0), 0u)
        << harness.screenOutline();
}

}  // namespace
}  // namespace quelto
