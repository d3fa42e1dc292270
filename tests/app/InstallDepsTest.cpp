// scripts/install-deps, as scripts/run calls it at every start: a check that found every package
// is not repeated while the package database has not changed since.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "foundation/FileManager.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

TEST(InstallDepsTest, AQuietCheckThatFoundEverythingIsNotRepeated) {
    testing::TempDir folder;
    // A package database that has every package, and counts how often it is asked.
    const auto bin = folder.path() / "bin";
    const auto asked = folder.path() / "asked";
    std::filesystem::create_directories(bin);
    ASSERT_TRUE(FileManager::writeAtomically(bin / "dpkg-query", "#!/bin/sh\necho asked >>'" + asked.string() +
                                                                     "'\nshift 2\nfor package; do\n"
                                                                     "  echo \"$package install ok installed\"\n"
                                                                     "done\n"));
    std::filesystem::permissions(bin / "dpkg-query", std::filesystem::perms::owner_all);
    const auto check = [&] {
        return testing::ChildProcess::run({"/usr/bin/env", "PATH=" + bin.string() + ":/usr/bin:/bin",
                                           "XDG_CACHE_HOME=" + (folder.path() / "cache").string(), "bash",
                                           std::string(QUELTO_SOURCE_DIR) + "/scripts/install-deps", "--quiet"},
                                          "", testing::TestWorld::kPatience);
    };
    for (int run = 0; run < 3; ++run) {
        const testing::ChildProcess::Run done = check();
        EXPECT_EQ(done.exitCode, 0) << done.output;
        EXPECT_EQ(done.output, "");
    }
    EXPECT_EQ(FileManager::readFile(asked), "asked\n");
}

}  // namespace
}  // namespace quelto
