/*
 * Checks what reaches the disk and what survives there. UserDefaults holds its values in memory
 * until synchronize writes them to the file, so the tests open a second object on the same path to
 * see what was really saved. FileManager is tested for replacing a file whole or leaving it alone,
 * and AppHome for choosing the root folder, making the folders under it and telling whether a path
 * lies inside. The tests work in temporary folders and leave real preferences untouched.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "foundation/AppHome.h"
#include "foundation/FileManager.h"
#include "foundation/UserDefaults.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

TEST(UserDefaultsTest, ValuesSurviveSynchronizeAndReopen) {
    testing::TempDir dir;
    const auto file = dir.path() / "prefs.json";
    {
        // The inner scope ends this object before the file is opened again, so the values below
        // can only come from the disk.
        UserDefaults defaults(file);
        defaults.setBool("current_login_state", true);
        defaults.setString("current_user", "c2VjcmV0");
        defaults.setStringArray("ignore_versions", {"1.2.0", "1.3.0"});
        defaults.setString("removed", "x");
        defaults.removeObjectForKey("removed");
        ASSERT_TRUE(defaults.synchronize());
    }
    UserDefaults reopened(file);
    EXPECT_TRUE(reopened.boolForKey("current_login_state"));
    EXPECT_EQ(reopened.stringForKey("current_user"), "c2VjcmV0");
    EXPECT_EQ(reopened.stringArrayForKey("ignore_versions"),
              (std::vector<std::string>{"1.2.0", "1.3.0"}));
    EXPECT_EQ(reopened.stringForKey("removed"), std::nullopt);
    EXPECT_TRUE(reopened.objectForKey("missing").is_null());
    EXPECT_FALSE(reopened.boolForKey("missing"));
}

TEST(UserDefaultsTest, UnsynchronizedChangesAreNotWritten) {
    testing::TempDir dir;
    const auto file = dir.path() / "prefs.json";
    {
        UserDefaults defaults(file);
        // The value has to be true: a missing key reads as false, so a false that was wrongly
        // saved would go unnoticed.
        defaults.setBool("need_show_introduce_page", true);
    }
    EXPECT_FALSE(UserDefaults(file).boolForKey("need_show_introduce_page"));
}

TEST(UserDefaultsTest, ACrashBeforeTheRenameLeavesTheOldFileIntact) {
    testing::TempDir dir;
    const auto file = dir.path() / "prefs.json";
    {
        UserDefaults defaults(file);
        defaults.setString("getui_device_id", "old");
        ASSERT_TRUE(defaults.synchronize());
    }
    // What a write cut short leaves behind: a half-written temporary file beside the real one.
    std::ofstream(file.string() + ".tmp-999-0") << "{\"getui_device_id\": \"ne";

    UserDefaults reopened(file);
    EXPECT_EQ(reopened.stringForKey("getui_device_id"), "old");
}

// The id of a process that has ended.
pid_t endedProcess() {
    // The child leaves through _exit, which skips the exit handlers and buffered output it
    // inherited from the test. The wait then reaps it; until that happens the id would still
    // belong to a zombie and look like a live process.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

TEST(UserDefaultsTest, TheNextSaveRemovesTemporaryFilesOfKilledWritersOnly) {
    testing::TempDir dir;
    const auto file = dir.path() / "prefs.json";
    // A temporary file is named after its target, the writer's process id and a number. Only the
    // first of these three may go: the parent process is still running while the test runs, and
    // the last belongs to other.json, which this save has no business with even though its writer
    // has ended.
    const std::string killed = file.string() + ".tmp-" + std::to_string(endedProcess()) + "-0";
    const std::string running = file.string() + ".tmp-" + std::to_string(::getppid()) + "-3";
    const std::string otherFile = (dir.path() / "other.json").string() + ".tmp-" +
                                  std::to_string(endedProcess()) + "-0";
    for (const std::string& temporary : {killed, running, otherFile}) {
        std::ofstream(temporary) << "{\"getui_device_id\": \"ne";
    }
    UserDefaults defaults(file);
    defaults.setString("getui_device_id", "new");
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_FALSE(std::filesystem::exists(killed));
    EXPECT_TRUE(std::filesystem::exists(running));
    EXPECT_TRUE(std::filesystem::exists(otherFile));
}

TEST(UserDefaultsTest, ACorruptFileStartsEmpty) {
    testing::TempDir dir;
    const auto file = dir.path() / "prefs.json";
    std::ofstream(file) << "not json";
    UserDefaults defaults(file);
    EXPECT_TRUE(defaults.objectForKey("anything").is_null());
    defaults.setBool("fresh", true);
    // The unreadable text does not block later saves; the new content takes its place.
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(UserDefaults(file).boolForKey("fresh"));
}

TEST(FileManagerTest, AtomicWriteThatCannotRenameKeepsTheOldFile) {
    testing::TempDir dir;
    const auto file = dir.path() / "data.json";
    ASSERT_TRUE(FileManager::writeAtomically(file, "old"));
    // A folder in the way makes the rename fail.
    const auto blocked = dir.path() / "blocked";
    std::filesystem::create_directories(blocked / "inside");
    EXPECT_FALSE(FileManager::writeAtomically(blocked, "new"));
    EXPECT_EQ(FileManager::readFile(file), "old");
    // The temporary file would lie beside its target, so this folder is searched. Neither the
    // write that worked nor the one that failed may leave one.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << "left behind " << entry.path();
    }
}

TEST(AppHomeTest, MakesThePlatformFoldersAndChoosesTheRoot) {
    testing::TempDir dir;
    AppHome home(dir.path() / "home");
    EXPECT_TRUE(std::filesystem::is_directory(home.documents()));
    EXPECT_TRUE(std::filesystem::is_directory(home.preferences()));
    EXPECT_TRUE(std::filesystem::is_directory(home.tmp()));

    // The order of choice is the folder passed in, then QUELTO_HOME, then a folder under HOME.
    EXPECT_EQ(AppHome::chooseRoot(std::filesystem::path("/chosen")), "/chosen");
    ::setenv("QUELTO_HOME", "/from-env", 1);
    EXPECT_EQ(AppHome::chooseRoot(std::nullopt), "/from-env");
    ::unsetenv("QUELTO_HOME");
    ::setenv("HOME", "/home/user", 1);
    EXPECT_EQ(AppHome::chooseRoot(std::nullopt), "/home/user/.local/share/quelto");
}

// A home named from the folder the app starts in (`--home second`) is a whole path from then
// on, so the files made in it pass the check every path from data takes.
TEST(AppHomeTest, ARelativeHomeIsTakenFromTheFolderTheAppStartsIn) {
    testing::TempDir dir;
    const std::filesystem::path startedIn = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const std::filesystem::path chosen = AppHome::chooseRoot(std::filesystem::path("second"));
    const AppHome home(std::filesystem::path("./second"));
    // The working folder belongs to the whole process, so it is put back. Doing it before the
    // checks also shows that both paths were made whole when they were taken, not when they are
    // used.
    std::filesystem::current_path(startedIn);

    // The temporary folder may be reached through a symbolic link while the working folder is
    // reported without links, hence the canonical form.
    const std::filesystem::path expected = std::filesystem::canonical(dir.path()) / "second";
    EXPECT_EQ(chosen, expected);
    EXPECT_EQ(home.root(), expected);
    EXPECT_TRUE(std::filesystem::is_directory(expected / "Documents"));
    EXPECT_TRUE(home.contains(home.documents() / "Camera_Cache" / "a.jpg"));
    EXPECT_TRUE(home.contains(home.tmp() / "upload.jpg"));
}

TEST(AppHomeTest, ContainsOnlyWhatResolvesInsideTheHome) {
    testing::TempDir dir;
    AppHome home(dir.path() / "home");
    std::filesystem::create_symlink(dir.path(), home.documents() / "way-out");
    // Paths are judged after ".." and links are resolved: Documents/../tmp/b stays inside, while
    // way-out leads to the folder that holds the home. The files need not exist. The home itself
    // does not count as inside, a relative path is refused, and home-other shows that sharing the
    // leading text "home" is not enough.
    const struct {
        std::filesystem::path path;
        bool inside;
    } cases[] = {
        {home.documents() / "Camera_Cache" / "a.jpg", true},
        {home.documents() / ".." / "tmp" / "b", true},
        {home.documents() / ".." / ".." / "elsewhere", false},
        {home.documents() / "way-out" / "secret", false},
        {home.root(), false},
        {"Documents/a.jpg", false},
        {"/etc/passwd", false},
        {dir.path() / "home-other" / "x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(home.contains(c.path), c.inside) << c.path;
    }
}

}  // namespace
}  // namespace quelto
