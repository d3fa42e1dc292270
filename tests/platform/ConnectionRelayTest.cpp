// The tests' TCP relay: it passes bytes both ways, more than its buffers hold and up to an
// orderly close, and a cut resets every live connection at both ends while a new connection is
// relayed as before. What it passes to the client it counts, and passes at the rate it is given.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "support/ConnectionRelay.h"
#include "support/TestWorld.h"

namespace quelto::testing {
namespace {

constexpr int kPatienceMilliseconds = static_cast<int>(std::chrono::milliseconds(TestWorld::kPatience).count());

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket closed with its owner.
class Socket {
public:
    explicit Socket(int descriptor) : descriptor_(descriptor) {
        if (descriptor_ < 0) {
            throw std::runtime_error("no socket");
        }
    }
    Socket(Socket&& other) noexcept : descriptor_(std::exchange(other.descriptor_, -1)) {}
    ~Socket() {
        if (descriptor_ >= 0) {
            ::close(descriptor_);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    static Socket connectedTo(int port) {
        Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in address = loopback(port);
        if (::connect(socket.descriptor_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot connect to port " + std::to_string(port));
        }
        return socket;
    }

    int descriptor() const { return descriptor_; }

    void send(const std::string& bytes) const {
        for (std::size_t sent = 0; sent < bytes.size();) {
            const ssize_t written = ::send(descriptor_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (written <= 0) {
                throw std::runtime_error("send failed");
            }
            sent += static_cast<std::size_t>(written);
        }
    }

    // What arrives until `bytes` came or the other side closed; `result` is the last recv's.
    std::string receive(std::size_t bytes, ssize_t* result = nullptr) const {
        std::string received;
        char chunk[16 * 1024];
        ssize_t read = 1;
        while (received.size() < bytes && read > 0) {
            pollfd readable{descriptor_, POLLIN, 0};
            if (::poll(&readable, 1, kPatienceMilliseconds) != 1) {
                break;
            }
            read = ::recv(descriptor_, chunk, std::min(sizeof chunk, bytes - received.size()), 0);
            received.append(chunk, read > 0 ? static_cast<std::size_t>(read) : 0);
        }
        if (result) {
            *result = read;
        }
        return received;
    }

    // Whether the connection was reset (rather than closed in order, or left open).
    bool wasReset() const {
        pollfd readable{descriptor_, POLLIN, 0};
        char byte = 0;
        return ::poll(&readable, 1, kPatienceMilliseconds) == 1 && ::recv(descriptor_, &byte, 1, 0) < 0 &&
               errno == ECONNRESET;
    }

private:
    int descriptor_;
};

// The relay's target: a listener on a free port of 127.0.0.1.
class Target {
public:
    Target() : listener_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address = loopback(0);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (::bind(listener_.descriptor(), generic, length) != 0 ||
            ::getsockname(listener_.descriptor(), generic, &length) != 0 || ::listen(listener_.descriptor(), 4) != 0) {
            throw std::runtime_error("the target cannot listen");
        }
        port_ = ntohs(address.sin_port);
    }

    int port() const { return port_; }

    // The relay's next connection.
    Socket accept() const {
        pollfd waiting{listener_.descriptor(), POLLIN, 0};
        if (::poll(&waiting, 1, kPatienceMilliseconds) != 1) {
            throw std::runtime_error("no connection came to the target");
        }
        return Socket(::accept4(listener_.descriptor(), nullptr, nullptr, SOCK_CLOEXEC));
    }

private:
    Socket listener_;
    int port_ = 0;
};

// A short exchange each way through the relay.
void expectRelayed(const Socket& client, const Socket& target) {
    client.send("to the target");
    EXPECT_EQ(target.receive(13), "to the target");
    target.send("to the client");
    EXPECT_EQ(client.receive(13), "to the client");
}

// A client connected through the relay, and its connection as the target took it.
class ConnectionRelayTest : public ::testing::Test {
protected:
    const Target target;
    ConnectionRelay relay{"127.0.0.1", target.port()};
    const Socket client = Socket::connectedTo(relay.port());
    const Socket served = target.accept();
};

TEST_F(ConnectionRelayTest, MoreThanItsBuffersHoldPassesWholeUpToAnOrderlyClose) {
    std::string bulk(4 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < bulk.size(); ++i) {
        bulk[i] = static_cast<char>('a' + i % 26);
    }
    std::thread sender([&] {
        client.send(bulk);
        ::shutdown(client.descriptor(), SHUT_WR);
    });
    ssize_t last = 1;
    const std::string received = served.receive(bulk.size() + 1, &last);
    sender.join();
    EXPECT_TRUE(received == bulk) << received.size() << " of " << bulk.size() << " bytes";
    EXPECT_EQ(last, 0) << "the client's close was passed on";
    // The other way still goes until the target closes too.
    served.send("after the close");
    EXPECT_EQ(client.receive(15), "after the close");
}

TEST_F(ConnectionRelayTest, ACutResetsLiveConnectionsAtBothEndsAndNewOnesAreRelayed) {
    expectRelayed(client, served);

    relay.cutAll();
    EXPECT_TRUE(client.wasReset());
    EXPECT_TRUE(served.wasReset());

    const Socket again = Socket::connectedTo(relay.port());
    const Socket servedAgain = target.accept();
    expectRelayed(again, servedAgain);
    EXPECT_EQ(relay.connectionsAccepted(), 2u);
}

TEST_F(ConnectionRelayTest, WhatGoesToTheClientIsCountedAndPassesNoFasterThanTheThrottle) {
    constexpr std::size_t kBytesPerSecond = 64 * 1024;
    const std::string bulk(kBytesPerSecond / 2, 'x');
    relay.throttleToClients(kBytesPerSecond);
    const auto start = std::chrono::steady_clock::now();
    served.send(bulk);
    EXPECT_TRUE(client.receive(bulk.size()) == bulk);
    // A busy machine only slows it more.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));
    // The relay takes the client's answer after the round that passed the last of the bulk.
    client.send("seen");
    EXPECT_EQ(served.receive(4), "seen");
    EXPECT_EQ(relay.bytesPassedToClients(), bulk.size()) << "what goes to the target is not counted";
}

}  // namespace
}  // namespace quelto::testing
