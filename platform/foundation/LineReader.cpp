/*
 * Runs a thread that waits on the input and on a private wake pipe at once, gathers bytes into
 * lines and posts each to the run loop. Posted closures hold the handler weakly, so dropping the
 * one strong reference in the destructor silences whatever is still queued. A byte in the pipe
 * ends the thread.
 */
#include "foundation/LineReader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace quelto {

LineReader::LineReader(int fd, RunLoop::Poster loop, Handler handler)
    : handler_(std::make_shared<Handler>(std::move(handler))) {
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC) != 0) {
        throw std::system_error(errno, std::generic_category(), "line reader: pipe");
    }
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    // The thread keeps its own weak copy: the destructor resets handler_ while it may run.
    thread_ = std::thread([this, fd, loop = std::move(loop), handler = std::weak_ptr<Handler>(handler_)] {
        read(fd, loop, handler);
    });
}

LineReader::~LineReader() {
    // The handler goes first, so queued lines find nothing to call. The pipe is closed only after
    // the join, since the thread polls it until then.
    handler_.reset();
    const char stop = 0;
    while (::write(wakeWrite_, &stop, 1) < 0 && errno == EINTR) {
    }
    thread_.join();
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

void LineReader::hand(const RunLoop::Poster& loop, const std::weak_ptr<Handler>& handler,
                      std::optional<std::string> line) {
    loop.post([weak = handler, line = std::move(line)]() mutable {
        // The lock keeps the handler alive for the whole call, even if the call destroys the
        // reader.
        if (const auto handler = weak.lock()) {
            (*handler)(std::move(line));
        }
    });
}

void LineReader::read(int fd, const RunLoop::Poster& loop, const std::weak_ptr<Handler>& handler) const {
    std::string line;
    bool cut = false;
    char buffer[1024];
    for (;;) {
        pollfd watched[2] = {{fd, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            break;
        }
        // Checked before the input, so a stop wins over waiting text and no end is reported.
        if (watched[1].revents != 0) {
            return;
        }
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        for (ssize_t i = 0; i < count; ++i) {
            if (buffer[i] == '\n') {
                if (!line.empty() && line.back() == '\r') {
                    line.pop_back();
                }
                hand(loop, handler, std::exchange(line, {}));
                cut = false;
            } else if (line.size() < kMaxLine && !cut) {
                line += buffer[i];
            } else {
                cut = true;
            }
        }
    }
    // Text after the last line end still counts as a line and comes before the end marker.
    if (!line.empty()) {
        hand(loop, handler, std::move(line));
    }
    hand(loop, handler, std::nullopt);
}

}  // namespace quelto
