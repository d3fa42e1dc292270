#pragma once
// Reads lines of text from a file descriptor (a terminal, a pipe) on its own thread, so the
// run loop never waits for a person to type. Each line, without its line end, is handed to
// the handler on the run loop's thread; at the end of the input (or a read error) the handler
// gets none, once. A line longer than kMaxLine bytes is cut there and the rest of it dropped.
// Destroying the reader stops its thread; lines posted but not yet handled are dropped.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "foundation/RunLoop.h"

namespace quelto {

class LineReader {
public:
    static constexpr std::size_t kMaxLine = 4096;
    using Handler = std::function<void(std::optional<std::string> line)>;

    // Starts reading `fd` (which stays the caller's) for the loop behind `loop`.
    LineReader(int fd, RunLoop::Poster loop, Handler handler);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

private:
    void read(int fd, const RunLoop::Poster& loop, const std::weak_ptr<Handler>& handler) const;
    static void hand(const RunLoop::Poster& loop, const std::weak_ptr<Handler>& handler,
                     std::optional<std::string> line);

    std::shared_ptr<Handler> handler_;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::thread thread_;
};

}  // namespace quelto
