/*
 * Feeds a LineReader through a pipe and checks what its handler receives on the world's loop. The
 * reader takes its input on a thread of its own and posts to the loop, so nothing is handed over
 * until a test runs or pumps that loop.
 */
#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include <optional>
#include <string>
#include <vector>

#include "foundation/LineReader.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using testing::WorldTest;

class LineReaderTest : public WorldTest {
protected:
    LineReaderTest() { EXPECT_EQ(::pipe(ends), 0); }
    ~LineReaderTest() override {
        ::close(ends[0]);
        // -1 marks a write end the test has already closed; closing the number twice could hit an
        // unrelated descriptor.
        if (ends[1] >= 0) {
            ::close(ends[1]);
        }
    }

    void write(const std::string& text) const { EXPECT_EQ(::write(ends[1], text.data(), text.size()), ssize_t(text.size())); }

    int ends[2] = {-1, -1};
};

TEST_F(LineReaderTest, HandsEachLineToTheLoopThenTheEndOnce) {
    std::vector<std::string> lines;
    int finished = 0;
    LineReader reader(ends[0], world.loop().poster(), [&](std::optional<std::string> line) {
        ASSERT_TRUE(world.loop().isCurrent());
        if (line) {
            lines.push_back(*line);
        } else {
            ++finished;
        }
    });
    write("tap 登录\r\n\n");
    // The overlong line is cut to kMaxLine and its last 100 characters are dropped, not handed on
    // as another line. "quit" has no newline, so the end of input has to complete it.
    write(std::string(LineReader::kMaxLine + 100, 'x') + "\nwait 1\nquit");
    ::close(ends[1]);
    ends[1] = -1;
    ASSERT_TRUE(world.runUntil([&] { return finished == 1; }));
    // Gives a wrongly repeated end the chance to be counted.
    world.loop().pump();
    EXPECT_EQ(lines, (std::vector<std::string>{"tap 登录", "", std::string(LineReader::kMaxLine, 'x'), "wait 1", "quit"}));
    EXPECT_EQ(finished, 1);
}

TEST_F(LineReaderTest, StopsWhileWaitingForInputAndDropsWhatItPostedWhenGone) {
    int handed = 0;
    {
        LineReader reader(ends[0], world.loop().poster(), [&](std::optional<std::string>) { ++handed; });
        write("one\n");
        // Once the pipe is drained the reader has the line; it has posted it by the time its
        // thread is joined, so the line sits in the loop's inbox and must not reach a gone handler.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int unread = 1;
        while (unread > 0 && std::chrono::steady_clock::now() < deadline) {
            ASSERT_EQ(::ioctl(ends[0], FIONREAD, &unread), 0);
            std::this_thread::yield();
        }
        ASSERT_EQ(unread, 0);
    }
    world.loop().pump();
    EXPECT_EQ(handed, 0);
}

}  // namespace
}  // namespace quelto
