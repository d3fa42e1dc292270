/*
 * Checks the form of a logged line, its path to the crash reporter and the shortening of function
 * names.
 */
#include <gtest/gtest.h>

#include "foundation/Log.h"
#include "services/CrashReporter.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using LogTest = testing::WorldTest;

// A plain function gives the line a known name; within TEST_F the enclosing function would be
// gtest's TestBody.
void logFromHere() { debugLog("Friends DB load begin"); }

TEST_F(LogTest, LinesCarryFunctionAndLineAndGoToTheCrashReporter) {
    logFromHere();
    const auto lines = CrashReporter::sharedInstance().recentLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("logFromHere line ")) << lines.back();
    EXPECT_TRUE(lines.back().ends_with(" $ Friends DB load begin")) << lines.back();
}

TEST_F(LogTest, PartsAreValuesNeverFormats) {
    // The percent signs have to come out unchanged, as text.
    debugLog("count ", 3, " text ", std::string("%s%n%d"));
    EXPECT_TRUE(world.logContains("$ count 3 text %s%n%d"));
}

TEST(ShortFunctionNameTest, KeepsClassAndMethod) {
    EXPECT_EQ(shortFunctionName("void quelto::GlobalData::restore(int)"), "GlobalData::restore");
    EXPECT_EQ(shortFunctionName("int main()"), "main");
    // The return type also contains `quelto::X`, so the name has to be taken from the part before
    // the parameter list.
    EXPECT_EQ(shortFunctionName("static quelto::X& quelto::X::shared()"), "X::shared");
}

}  // namespace
}  // namespace quelto
