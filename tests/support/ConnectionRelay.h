#pragma once
// A TCP relay for tests: it listens on 127.0.0.1 on a free port and joins every connection it
// accepts to a new connection to the target (a broker), passing bytes both ways. A test points a
// client at it to cut the client's connection when it likes, as a network would.
//
// One thread of its own runs every connection with poll. Each direction holds at most a small
// buffer: a side is not read while what it sent still waits for its peer. A side that closes is
// passed on as a close once its bytes are through, a reset as a reset. A connection the target
// refuses is reset. The destructor ends the thread and closes every connection.
//
// A connection may be held after its client's first requests: the relay reads the TLS records
// the client sends (their headers are in the clear) and passes on only the first few of
// application data; what the client sends after them waits in the relay until the cut. Under
// TLS 1.3, which the broker and the app speak, the first two are the client's Finished and its
// first request.
//
// What it passes to the clients may be throttled to a rate, as a slow link would pass it: all
// connections together, in small bursts; what waits fills the relay's buffer, and then the target
// is not read either. It counts what it passed to them.

#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quelto::testing {

class ConnectionRelay {
public:
    // Throws std::runtime_error when it cannot listen or the target's address is not known.
    ConnectionRelay(const std::string& targetHost, int targetPort);
    ~ConnectionRelay();
    ConnectionRelay(const ConnectionRelay&) = delete;
    ConnectionRelay& operator=(const ConnectionRelay&) = delete;

    std::string host() const { return "127.0.0.1"; }
    int port() const { return port_; }

    // Resets every current connection at both ends (each peer sees its connection reset) and
    // returns once they are gone; connections accepted after it are relayed as before.
    void cutAll();
    std::size_t connectionsAccepted() const { return accepted_.load(); }

    // The next connection accepted passes on only the first `records` application-data records
    // its client sends; the client's later bytes are held until it is cut.
    void holdNextAfterClientRecords(std::size_t records);
    // How many bytes a held connection's client has sent beyond what was passed on.
    std::size_t clientBytesHeld() const { return clientBytesHeld_.load(); }
    // The held connections pass on what they held, and everything after it.
    void releaseHeld();

    // From now on passes at most `bytesPerSecond` to the clients; none: as fast as they read.
    void throttleToClients(std::optional<std::size_t> bytesPerSecond);
    // How many bytes it has passed to its clients, all connections told.
    std::uint64_t bytesPassedToClients() const { return bytesPassedToClients_.load(); }

private:
    struct Link;
    class Throttle;

    void run();
    // One round: waits for any socket to be ready, then moves what it can.
    void relayOnce();
    void acceptWaiting();
    // Moves what the link's sockets allow, what goes to the client within the throttle.
    bool moveThrottled(Link& link, const pollfd& client, const pollfd& server);
    // How long a round may wait for its sockets: a throttled link waits for its allowance too.
    int roundWait() const;
    // Cuts every link when a cut was asked for; false once the relay stops.
    bool takeRequests();
    void wake();

    int listener_ = -1;
    int wake_ = -1;
    int port_ = 0;
    sockaddr_storage target_{};
    socklen_t targetLength_ = 0;
    std::atomic<std::size_t> accepted_{0};
    std::atomic<std::size_t> clientBytesHeld_{0};
    std::atomic<std::uint64_t> bytesPassedToClients_{0};
    // The relay thread's own.
    std::vector<std::unique_ptr<Link>> links_;
    std::unique_ptr<Throttle> throttle_;

    std::mutex mutex_;
    std::condition_variable changed_;
    bool stopping_ = false;
    std::uint64_t cutsAsked_ = 0;
    std::uint64_t cutsDone_ = 0;
    std::optional<std::size_t> holdNext_;  // records the next connection's client may pass on
    bool releaseAsked_ = false;
    bool throttleAsked_ = false;
    std::optional<std::size_t> throttleRate_;  // asked

    std::thread thread_;
};

}  // namespace quelto::testing
