/*
 * Checks the form, parsing and uniqueness of generated UUIDs. Freshly made ones are matched
 * against a pattern and collected in a set, text is read back in upper and lower case and in
 * damaged forms, and a forked child sends its UUID through a pipe to be compared with the parent's
 * next one.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <regex>
#include <set>
#include <string>

#include "foundation/NSUUID.h"

namespace quelto {
namespace {

TEST(NSUUIDTest, NewUUIDsAreUpperCaseVersion4AndDistinct) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string text = NSUUID().UUIDString();
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    // A set drops duplicates, so 200 entries after 200 rounds means no two were equal.
    EXPECT_EQ(seen.size(), 200u);
}

TEST(NSUUIDTest, ReadsOnlyTheTextForm) {
    const NSUUID uuid;
    const std::string text = uuid.UUIDString();
    EXPECT_EQ(NSUUID::fromString(text), uuid);
    // Hexadecimal letters are the only characters this changes, so equality here shows that
    // reading ignores case.
    std::string lower = text;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(NSUUID::fromString(lower), uuid);
    // In turn: empty, one character short, one too long, the right length but starting with
    // characters that are not hexadecimal, the first hyphen (index 8) replaced by a digit, and a
    // letter past F.
    for (const std::string& bad : {std::string(""), text.substr(1), text + "0", "../" + text.substr(3),
                                  std::string(text).replace(8, 1, "0"), std::string(text).replace(0, 1, "G")}) {
        EXPECT_EQ(NSUUID::fromString(bad), std::nullopt) << bad;
    }
}

// A forked child draws random bytes of its own: it never makes the UUIDs its parent makes next.
TEST(NSUUIDTest, AForkedChildMakesOtherUUIDsThanItsParent) {
    NSUUID drawn;  // the parent holds bytes for its next UUIDs
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string text = NSUUID().UUIDString();
        // The text is far smaller than a pipe's buffer, so the write does not wait for the parent
        // to read. The child then leaves through _exit, so it never runs the rest of the test
        // program.
        const bool written = ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    const std::string parents = NSUUID().UUIDString();
    std::string childs(64, '\0');
    const ssize_t read = ::read(pipe[0], childs.data(), childs.size());
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // A failed read gives -1 and becomes length 0, which the size comparison then catches.
    childs.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    EXPECT_EQ(childs.size(), parents.size());
    EXPECT_NE(childs, parents);
}

}  // namespace
}  // namespace quelto
