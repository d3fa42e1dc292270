#include "support/ConnectionRelay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace quelto::testing {

namespace {

// What one direction holds at most while its peer does not read.
constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr int kBacklog = 64;
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

void require(bool ok, const std::string& what) {
    if (!ok) {
        throw std::runtime_error("connection relay: " + what);
    }
}

// Closes a socket so that its peer sees a reset rather than an orderly end.
void reset(int socket) {
    const linger abrupt{1, 0};
    ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
    ::close(socket);
}

bool wouldBlock() { return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR; }

}  // namespace

// An accepted connection and its own connection to the target.
struct ConnectionRelay::Link {
    // Where the n-th TLS record of application data of a stream ends, found from the records'
    // headers (type, version, length) as the stream's bytes pass.
    class ApplicationRecords {
    public:
        explicit ApplicationRecords(std::size_t counted) : left_(counted) {
            if (left_ == 0) {
                end_ = 0;
            }
        }

        void take(std::string_view bytes) {
            for (std::size_t i = 0; i < bytes.size() && !end_;) {
                if (bodyLeft_ > 0) {
                    const std::size_t skipped = std::min(bodyLeft_, bytes.size() - i);
                    bodyLeft_ -= skipped;
                    offset_ += skipped;
                    i += skipped;
                    continue;
                }
                header_[headerRead_++] = static_cast<unsigned char>(bytes[i++]);
                ++offset_;
                if (headerRead_ == header_.size()) {
                    headerRead_ = 0;
                    bodyLeft_ = static_cast<std::size_t>(header_[3]) << 8 | header_[4];
                    if (header_[0] == kApplicationData && --left_ == 0) {
                        end_ = offset_ + bodyLeft_;
                    }
                }
            }
        }
        // The stream offset just after the n-th, once its header has passed.
        std::optional<std::uint64_t> end() const { return end_; }

    private:
        static constexpr unsigned char kApplicationData = 23;

        std::size_t left_;
        std::array<unsigned char, 5> header_{};
        std::size_t headerRead_ = 0;
        std::size_t bodyLeft_ = 0;
        std::uint64_t offset_ = 0;
        std::optional<std::uint64_t> end_;
    };

    // The bytes one side sent that wait for the other. It takes more only once it has room at its
    // end, so what it holds stays within its size.
    class Buffer {
    public:
        bool hasRoom() const { return end_ < bytes_.size(); }
        bool isEmpty() const { return begin_ == end_; }
        std::size_t size() const { return end_ - begin_; }
        // The last `count` bytes read.
        std::string_view newest(std::size_t count) const { return {bytes_.data() + end_ - count, count}; }

        // recv's result: 0 at the end of the stream, negative on a failure (errno).
        ssize_t readFrom(int socket) {
            const ssize_t read = ::recv(socket, bytes_.data() + end_, bytes_.size() - end_, 0);
            if (read > 0) {
                end_ += static_cast<std::size_t>(read);
            }
            return read;
        }

        // Writes at most `most` of its bytes.
        ssize_t writeTo(int socket, std::size_t most) {
            const ssize_t written = ::send(socket, bytes_.data() + begin_, std::min(most, end_ - begin_), MSG_NOSIGNAL);
            if (written > 0) {
                begin_ += static_cast<std::size_t>(written);
                if (begin_ == end_) {
                    begin_ = end_ = 0;
                }
            }
            return written;
        }

    private:
        std::vector<char> bytes_ = std::vector<char>(kBufferBytes);
        std::size_t begin_ = 0;
        std::size_t end_ = 0;
    };

    // One way of a link: from a socket, through the buffer, to the other.
    struct Direction {
        Direction(int from, int to) : from(from), to(to) {}

        int from;
        int to;
        Buffer buffer;
        bool ended = false;     // `from` closed its sending side
        bool passedOn = false;  // and `to` was told, after the last byte
        // On a held direction: the records it passes on. What comes after them is held.
        std::optional<ApplicationRecords> passedRecords;
        std::uint64_t written = 0;
        // On the way to a throttled client: what it may write now.
        std::size_t allowance = kNoLimit;

        // What is not held: everything it holds, on a held direction up to the end of the last
        // record passed on.
        std::size_t unheld() const {
            const std::optional<std::uint64_t> limit = passedRecords ? passedRecords->end() : std::nullopt;
            return limit ? static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), *limit - written))
                         : buffer.size();
        }
        std::size_t held() const { return buffer.size() - unheld(); }
        // What may be written now: what is not held, within the throttle's allowance.
        std::size_t passable() const { return std::min(unheld(), allowance); }

        bool wantsToRead() const { return !ended && buffer.hasRoom(); }
        bool wantsToWrite() const { return passable() > 0; }

        // Moves what the sockets' readiness allows; false on a failure of either side.
        bool move(short fromEvents, short toEvents) {
            if (wantsToRead() && (fromEvents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t read = buffer.readFrom(from);
                if (read == 0) {
                    ended = true;
                } else if (read < 0 && !wouldBlock()) {
                    return false;
                } else if (read > 0 && passedRecords) {
                    passedRecords->take(buffer.newest(static_cast<std::size_t>(read)));
                }
            }
            if (wantsToWrite() && (toEvents & (POLLOUT | POLLHUP | POLLERR))) {
                const ssize_t sent = buffer.writeTo(to, passable());
                if (sent < 0 && !wouldBlock()) {
                    return false;
                }
                written += static_cast<std::uint64_t>(std::max<ssize_t>(sent, 0));
            }
            if (ended && buffer.isEmpty() && !passedOn) {
                ::shutdown(to, SHUT_WR);
                passedOn = true;
            }
            return true;
        }
    };

    Link(int client, int server, std::optional<std::size_t> holdAfter) : up{client, server}, down{server, client} {
        if (holdAfter) {
            up.passedRecords.emplace(*holdAfter);
        }
    }
    ~Link() {
        if (!isReset()) {
            ::close(up.from);
            ::close(up.to);
        }
    }

    void resetBoth() {
        reset(up.from);
        reset(up.to);
        up.from = up.to = -1;
    }
    bool isReset() const { return up.from < 0; }
    // Both sides closed their sending side and heard the other's close.
    bool isDone() const { return up.passedOn && down.passedOn; }

    static short eventsOf(const Direction& reading, const Direction& writing) {
        return static_cast<short>((reading.wantsToRead() ? POLLIN : 0) | (writing.wantsToWrite() ? POLLOUT : 0));
    }

    // The poll entries of the client's socket and the target's, asking only what they can do
    // (a socket asked nothing is left out, so a closed one cannot wake the poll again and again).
    std::pair<pollfd, pollfd> watched() const {
        const short client = eventsOf(up, down);
        const short server = eventsOf(down, up);
        return {{client ? up.from : -1, client, 0}, {server ? up.to : -1, server, 0}};
    }

    bool move(const pollfd& client, const pollfd& server) {
        return up.move(client.revents, server.revents) && down.move(server.revents, client.revents);
    }

    Direction up;
    Direction down;
};

// Lets bytes pass at a rate: what may pass grows with the time since it was last counted, up to
// a tenth of a second's worth, so what waited does not pass all at once.
class ConnectionRelay::Throttle {
public:
    explicit Throttle(std::size_t bytesPerSecond) : perSecond_(static_cast<double>(bytesPerSecond)) {}

    std::size_t allowance() {
        const Clock::time_point now = Clock::now();
        allowance_ = std::min(allowance_ + std::chrono::duration<double>(now - counted_).count() * perSecond_, burst());
        counted_ = now;
        return static_cast<std::size_t>(allowance_);
    }
    void take(std::uint64_t bytes) { allowance_ = std::max(0.0, allowance_ - static_cast<double>(bytes)); }
    // How long a burst takes to come due.
    int burstMilliseconds() const { return std::max(1, static_cast<int>(1000 * burst() / perSecond_)); }

private:
    using Clock = std::chrono::steady_clock;

    double burst() const { return std::max(1.0, perSecond_ / 10); }

    const double perSecond_;
    double allowance_ = 0;
    Clock::time_point counted_ = Clock::now();
};

ConnectionRelay::ConnectionRelay(const std::string& targetHost, int targetPort) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    require(::getaddrinfo(targetHost.c_str(), std::to_string(targetPort).c_str(), &hints, &found) == 0 && found,
            "no address for " + targetHost);
    std::memcpy(&target_, found->ai_addr, found->ai_addrlen);
    targetLength_ = found->ai_addrlen;
    ::freeaddrinfo(found);

    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    const bool listening = listener_ >= 0 && wake_ >= 0 && ::bind(listener_, generic, length) == 0 &&
                           ::getsockname(listener_, generic, &length) == 0 && ::listen(listener_, kBacklog) == 0;
    if (!listening) {
        const std::string reason = std::strerror(errno);
        ::close(listener_);
        ::close(wake_);
        throw std::runtime_error("connection relay: cannot listen: " + reason);
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { run(); });
}

ConnectionRelay::~ConnectionRelay() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake();
    thread_.join();
    links_.clear();
    ::close(listener_);
    ::close(wake_);
}

void ConnectionRelay::cutAll() {
    std::unique_lock lock(mutex_);
    const std::uint64_t cut = ++cutsAsked_;
    wake();
    changed_.wait(lock, [&] { return cutsDone_ >= cut; });
}

void ConnectionRelay::holdNextAfterClientRecords(std::size_t records) {
    std::lock_guard lock(mutex_);
    holdNext_ = records;
}

void ConnectionRelay::releaseHeld() {
    std::lock_guard lock(mutex_);
    releaseAsked_ = true;
    wake();
}

void ConnectionRelay::throttleToClients(std::optional<std::size_t> bytesPerSecond) {
    std::lock_guard lock(mutex_);
    throttleAsked_ = true;
    throttleRate_ = bytesPerSecond;
    wake();
}

void ConnectionRelay::run() {
    while (takeRequests()) {
        relayOnce();
    }
}

bool ConnectionRelay::takeRequests() {
    std::lock_guard lock(mutex_);
    if (cutsDone_ < cutsAsked_) {
        for (const auto& link : links_) {
            link->resetBoth();
        }
        links_.clear();
        clientBytesHeld_.store(0);
        cutsDone_ = cutsAsked_;
        changed_.notify_all();
    }
    if (std::exchange(releaseAsked_, false)) {
        for (const auto& link : links_) {
            link->up.passedRecords.reset();
        }
    }
    if (std::exchange(throttleAsked_, false)) {
        throttle_ = throttleRate_ ? std::make_unique<Throttle>(*throttleRate_) : nullptr;
    }
    return !stopping_;
}

void ConnectionRelay::relayOnce() {
    std::vector<pollfd> watched{{listener_, POLLIN, 0}, {wake_, POLLIN, 0}};
    const std::size_t allowance = throttle_ ? throttle_->allowance() : kNoLimit;
    for (const auto& link : links_) {
        link->down.allowance = allowance;
        const auto [client, server] = link->watched();
        watched.push_back(client);
        watched.push_back(server);
    }
    if (::poll(watched.data(), watched.size(), roundWait()) < 0) {
        return;
    }
    std::uint64_t wakes = 0;
    if ((watched[1].revents & POLLIN) && ::read(wake_, &wakes, sizeof wakes) < 0) {
        // Emptied already.
    }
    for (std::size_t i = 0; i < links_.size(); ++i) {
        Link& link = *links_[i];
        if (!moveThrottled(link, watched[2 + 2 * i], watched[3 + 2 * i])) {
            // A reset on one side is passed on as a reset.
            link.resetBoth();
        }
    }
    std::erase_if(links_, [](const auto& link) { return link->isReset() || link->isDone(); });
    std::size_t held = 0;
    for (const auto& link : links_) {
        held += link->up.held();
    }
    clientBytesHeld_.store(held);
    if (watched[0].revents & POLLIN) {
        acceptWaiting();
    }
}

bool ConnectionRelay::moveThrottled(Link& link, const pollfd& client, const pollfd& server) {
    link.down.allowance = throttle_ ? throttle_->allowance() : kNoLimit;
    const std::uint64_t before = link.down.written;
    const bool moved = link.move(client, server);
    const std::uint64_t passed = link.down.written - before;
    if (throttle_) {
        throttle_->take(passed);
    }
    bytesPassedToClients_.fetch_add(passed);
    return moved;
}

int ConnectionRelay::roundWait() const {
    const bool waitsForAllowance =
        throttle_ && std::any_of(links_.begin(), links_.end(), [](const auto& link) { return link->down.unheld() > 0; });
    return waitsForAllowance ? throttle_->burstMilliseconds() : -1;
}

void ConnectionRelay::acceptWaiting() {
    while (true) {
        const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0) {
            return;
        }
        ++accepted_;
        const int server = ::socket(target_.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&target_), targetLength_) != 0 ||
            ::fcntl(server, F_SETFL, O_NONBLOCK) != 0) {
            // The target is not there: the client hears so as it would from the target.
            if (server >= 0) {
                ::close(server);
            }
            reset(client);
            continue;
        }
        std::optional<std::size_t> hold;
        {
            std::lock_guard lock(mutex_);
            hold = std::exchange(holdNext_, std::nullopt);
        }
        links_.push_back(std::make_unique<Link>(client, server, hold));
    }
}

void ConnectionRelay::wake() {
    const std::uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
        // Full: the thread has yet to take the earlier wake-ups.
    }
}

}  // namespace quelto::testing
