#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "foundation/DispatchQueue.h"
#include "services/HTTPClient.h"
#include "services/HTTPSession.h"
#include "support/FakeServer.h"
#include "support/ProcessorTime.h"
#include "support/TestCertificate.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using testing::FakeResponse;
using testing::FakeServer;
using testing::TestCertificate;

// What one request came to; filled on whatever queue its handler ran.
struct Outcome {
    bool finished() const { return done.load(); }

    std::atomic<bool> done{false};
    std::mutex mutex;
    bool success = false;
    HTTPResponse response;
    std::optional<HTTPError> error;
    bool onQueue = false;
};

std::shared_ptr<Outcome> send(const HTTPClient& client, HTTPMethod method, const std::string& url,
                              const nlohmann::json& parameters = nullptr,
                              const DispatchQueue* expectedQueue = nullptr) {
    auto outcome = std::make_shared<Outcome>();
    const auto record = [outcome, expectedQueue](const HTTPResponse& response,
                                                 std::optional<HTTPError> error) {
        std::lock_guard lock(outcome->mutex);
        outcome->success = !error;
        outcome->response = response;
        outcome->error = std::move(error);
        outcome->onQueue =
            expectedQueue ? expectedQueue->isCurrent() : DispatchQueue::main().isCurrent();
        outcome->done = true;
    };
    client.send(
        method, url, parameters,
        [record](const HTTPResponse& response) { record(response, std::nullopt); },
        [record](const HTTPResponse& response, const HTTPError& error) {
            record(response, error);
        });
    return outcome;
}

class HTTPClientTest : public testing::WorldTest {
protected:
    std::string url(const std::string& path) const { return server.baseURL() + path; }
    void finish(const std::shared_ptr<Outcome>& outcome) {
        ASSERT_TRUE(world.runUntil([&] { return outcome->finished(); }));
    }

    FakeServer server;
    HTTPClient client;
};

TEST_F(HTTPClientTest, ParametersGoIntoTheQueryOrTheBody) {
    struct Case {
        HTTPMethod method;
        HTTPClient::ParameterEncoding encoding;
        std::string expectedQuery;
        std::string expectedBody;
        std::string expectedType;
    };
    using Encoding = HTTPClient::ParameterEncoding;
    const Case cases[] = {
        {HTTPMethod::GET, Encoding::JSON, "page_size=100&name=a%20b", "", ""},
        {HTTPMethod::DELETE, Encoding::Form, "page_size=100&name=a%20b", "", ""},
        {HTTPMethod::POST, Encoding::Form, "page_size=100", "name=a%20b",
         "application/x-www-form-urlencoded"},
        {HTTPMethod::PUT, Encoding::JSON, "page_size=100", R"({"name":"a b"})", "application/json"},
        {HTTPMethod::PATCH, Encoding::JSON, "page_size=100", R"({"name":"a b"})",
         "application/json"},
    };
    for (const Case& c : cases) {
        const std::string method(methodName(c.method));
        server.route(method, "/group/", FakeResponse::json("{}"));
        client.setParameterEncoding(c.encoding);
        auto outcome = send(client, c.method, url("/group/?page_size=100"), {{"name", "a b"}});
        finish(outcome);
        const testing::RecordedRequest request = server.requests().back();
        EXPECT_TRUE(outcome->success) << method;
        EXPECT_EQ(request.method, method);
        EXPECT_EQ(request.query, c.expectedQuery) << method;
        EXPECT_EQ(request.body, c.expectedBody) << method;
        EXPECT_EQ(request.headers.value("Content-Type"), c.expectedType) << method;
        EXPECT_EQ(request.headers.value("Accept-Encoding"), "gzip") << method;
    }
}

TEST_F(HTTPClientTest, SucceedsOnlyFor2xxOfAnAcceptableTypeAndAlwaysGivesTheText) {
    struct Case {
        int status;
        std::string contentType;
        bool success;
        HTTPError::Kind kind;
    };
    const Case cases[] = {
        {200, "application/json; charset=utf-8", true, {}},
        {201, "text/json", true, {}},
        {299, "text/javascript", true, {}},
        {200, "text/html", false, HTTPError::Kind::UnacceptableContentType},
        {300, "application/json", false, HTTPError::Kind::BadStatus},
        {401, "application/json", false, HTTPError::Kind::BadStatus},
        {500, "text/plain", false, HTTPError::Kind::BadStatus},
    };
    client.setAcceptableContentTypes({"application/json", "text/json", "text/javascript"});
    for (const Case& c : cases) {
        FakeResponse response = FakeResponse::json(R"({"meta":{"code":1}})", c.status);
        response.contentType = c.contentType;
        server.route("GET", "/answer/", response);
        auto outcome = send(client, HTTPMethod::GET, url("/answer/"));
        finish(outcome);
        EXPECT_EQ(outcome->success, c.success) << c.status << " " << c.contentType;
        EXPECT_EQ(outcome->response.statusCode, c.status);
        EXPECT_EQ(outcome->response.text, R"({"meta":{"code":1}})");
        if (!c.success) {
            EXPECT_EQ(outcome->error->kind, c.kind) << c.status << " " << c.contentType;
        }
    }
}

// An answer past the maximum body size fails as too large, plain or gzipped, however it
// arrives; one of exactly that size goes through.
TEST_F(HTTPClientTest, AnAnswerLongerThanTheMaximumFailsAsTooLarge) {
    constexpr std::size_t kLimit = 64 * 1024;
    client.setMaximumBodyBytes(kLimit);
    struct Case {
        std::size_t bytes;
        bool gzip;
        bool success;
    };
    for (const Case& c : {Case{kLimit, false, true}, Case{kLimit + 1, false, false}, Case{4 * kLimit, true, false}}) {
        FakeResponse response;
        response.body = std::string(c.bytes, 'x');
        response.contentType = "text/plain";
        response.gzip = c.gzip;
        server.route("GET", "/big/", response);
        auto outcome = send(client, HTTPMethod::GET, url("/big/"));
        finish(outcome);
        EXPECT_EQ(outcome->success, c.success) << c.bytes;
        if (!c.success) {
            EXPECT_EQ(outcome->error->kind, HTTPError::Kind::TooLarge) << c.bytes;
            EXPECT_TRUE(outcome->response.text.empty()) << "nothing of it is kept";
        }
    }
}

TEST_F(HTTPClientTest, NoServerIsAConnectionFailure) {
    std::string closedURL;
    {
        FakeServer gone;
        closedURL = gone.baseURL() + "/x/";
    }
    auto outcome = send(client, HTTPMethod::GET, closedURL);
    finish(outcome);
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(outcome->error->kind, HTTPError::Kind::Connection);
    EXPECT_EQ(outcome->response.statusCode, 0);
}

TEST_F(HTTPClientTest, GzippedAnswersArriveDecoded) {
    const std::string body = R"({"meta":{"code":200},"data":")" + std::string(4000, 'x') + R"("})";
    FakeResponse response = FakeResponse::json(body);
    response.gzip = true;
    server.route("GET", "/big/", response);
    auto outcome = send(client, HTTPMethod::GET, url("/big/"));
    finish(outcome);
    EXPECT_TRUE(outcome->success);
    EXPECT_EQ(outcome->response.headers.value("Content-Encoding"), "gzip");
    EXPECT_EQ(outcome->response.text, body);
}

TEST_F(HTTPClientTest, CallerBuiltUploadGoesAsBuilt) {
    testing::TempDir folder;
    const auto file = folder.path() / "photo.jpg";
    std::ofstream(file, std::ios::binary) << std::string("\xFF\xD8\x00jpeg", 7);
    HTTPRequest request(HTTPMethod::PUT, url("/bucket/photo.jpg?signature=abc"));
    ASSERT_TRUE(request.setBodyFile(file));
    request.headers.set("Content-Type", "image/jpeg");
    request.headers.set("Content-MD5", "1B2M2Y8AsgTpgAmY7PhCfg==");
    request.headers.set("Content-Length", "7");
    FakeResponse stored;
    stored.contentType = "text/plain";
    server.route("PUT", "/bucket/photo.jpg", stored);

    std::atomic<bool> done = false;
    client.send(
        request, [&](const HTTPResponse&) { done = true; },
        [&](const HTTPResponse&, const HTTPError& error) {
            ADD_FAILURE() << error.message;
            done = true;
        });
    ASSERT_TRUE(world.runUntil([&] { return done.load(); }));

    const testing::RecordedRequest received = server.requests().at(0);
    EXPECT_EQ(received.method, "PUT");
    EXPECT_EQ(received.query, "signature=abc");
    EXPECT_EQ(received.body, std::string("\xFF\xD8\x00jpeg", 7));
    EXPECT_EQ(received.headers.value("Content-Type"), "image/jpeg");
    EXPECT_EQ(received.headers.value("Content-MD5"), "1B2M2Y8AsgTpgAmY7PhCfg==");
    EXPECT_EQ(received.headers.value("Content-Length"), "7");
    EXPECT_FALSE(request.setBodyFile(folder.path() / "missing.jpg"));
}

TEST_F(HTTPClientTest, AFileBodyIsReadFromDiskAsTheRequestGoes) {
    testing::TempDir folder;
    const auto file = folder.path() / "clip.amr";
    std::string contents(3'000'000, '\0');
    for (std::size_t i = 0; i < contents.size(); ++i) {
        contents[i] = static_cast<char>(i * 31 >> 3);
    }
    FakeResponse stored;
    stored.contentType = "text/plain";
    server.route("PUT", "/bucket/clip.amr", stored);
    const struct {
        const char* name;
        std::function<void()> changeFile;  // after the request is made, before it goes
        bool succeeds;
    } cases[] = {
        {"unchanged", [] {}, true},
        {"grown: only the size it had goes", [&] { std::ofstream(file, std::ios::app) << "more"; }, true},
        {"cut short", [&] { std::filesystem::resize_file(file, 1000); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
        HTTPRequest request(HTTPMethod::PUT, url("/bucket/clip.amr"));
        ASSERT_TRUE(request.setBodyFile(file));
        c.changeFile();
        std::atomic<int> result = -1;
        client.send(
            request, [&](const HTTPResponse&) { result = 1; }, [&](const HTTPResponse&, const HTTPError&) { result = 0; });
        ASSERT_TRUE(world.runUntil([&] { return result.load() != -1; }));
        EXPECT_EQ(result.load(), c.succeeds ? 1 : 0);
        if (c.succeeds) {
            EXPECT_EQ(server.requests().back().body, contents);
        }
    }
}

TEST_F(HTTPClientTest, ACancelledDownloadStopsAndCallsNoHandler) {
    FakeResponse slow;
    slow.body = std::string(100000, 'x');
    slow.contentType = "audio/amr";
    slow.heldAfterBytes = 40000;
    server.route("GET", "/slow.amr", slow);
    server.route("GET", "/ok/", FakeResponse::json("{}"));
    testing::TempDir folder;
    std::vector<std::string> heard;
    std::uint64_t received = 0;
    const HTTPRequestHandle download = client.download(
        url("/slow.amr"), folder.path() / "slow.amr",
        {.response = [&](const HTTPResponse& head) { heard.push_back("head " + std::to_string(head.statusCode)); },
         .data = [&](std::uint64_t bytes, std::uint64_t) { received = bytes; }},
        [&](const HTTPResponse&) { heard.push_back("success"); },
        [&](const HTTPResponse&, const HTTPError&) { heard.push_back("failure"); });
    ASSERT_TRUE(world.runUntil([&] { return received >= 40000; }));
    EXPECT_EQ(heard, std::vector<std::string>{"head 200"});
    EXPECT_GT(std::filesystem::file_size(folder.path() / "slow.amr"), 0u) << "written as it arrives";

    download.cancel();
    server.release();
    // A later request ends after the cancelled one has been stopped.
    auto later = send(client, HTTPMethod::GET, url("/ok/"));
    finish(later);
    world.loop().pump();
    EXPECT_EQ(heard, std::vector<std::string>{"head 200"});
}

TEST_F(HTTPClientTest, HandlersRunOnTheNamedQueue) {
    auto queue = DispatchQueue::createSerial("test.http.callbacks");
    client.setCompletionQueue(*queue);
    server.route("GET", "/ok/", FakeResponse::json("{}"));
    auto succeeded = send(client, HTTPMethod::GET, url("/ok/"), nullptr, queue.get());
    auto failed = send(client, HTTPMethod::GET, url("/missing/"), nullptr, queue.get());
    finish(succeeded);
    finish(failed);
    EXPECT_TRUE(succeeded->success && succeeded->onQueue);
    EXPECT_TRUE(!failed->success && failed->onQueue);
}

TEST_F(HTTPClientTest, ASlowAnswerHoldsUpNoOtherRequest) {
    FakeResponse slow = FakeResponse::json(R"({"slow":1})");
    slow.held = true;
    server.route("GET", "/slow/", slow);
    server.route("GET", "/fast/", FakeResponse::json(R"({"fast":1})"));
    auto slowOutcome = send(client, HTTPMethod::GET, url("/slow/"));
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    auto fastOutcome = send(client, HTTPMethod::GET, url("/fast/"));
    finish(fastOutcome);
    EXPECT_FALSE(slowOutcome->finished());
    server.release();
    finish(slowOutcome);
    EXPECT_EQ(slowOutcome->response.text, R"({"slow":1})");
}

TEST_F(HTTPClientTest, TimesOutOnTheClock) {
    FakeResponse never = FakeResponse::json("{}");
    never.held = true;
    server.route("GET", "/never/", never);
    server.route("GET", "/ok/", FakeResponse::json("{}"));
    client.setTimeout(std::chrono::seconds(15));
    auto outcome = send(client, HTTPMethod::GET, url("/never/"));
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));

    world.clock().advance(std::chrono::milliseconds(14999));
    finish(send(client, HTTPMethod::GET, url("/ok/")));
    EXPECT_FALSE(outcome->finished());

    world.clock().advance(std::chrono::milliseconds(1));
    finish(outcome);
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(outcome->error->kind, HTTPError::Kind::TimedOut);
}

// A request waiting for a connection behind others: its time-out starts with its own exchange.
TEST_F(HTTPClientTest, TheTimeOutStartsWhenTheRequestHasItsConnection) {
    FakeResponse held = FakeResponse::json("{}");
    held.held = true;
    server.route("GET", "/held/", held);
    server.route("GET", "/waiting/", FakeResponse::json(R"({"waited":1})"));
    std::vector<std::shared_ptr<Outcome>> holding;
    for (std::size_t n = 0; n < HTTPSession::kMaxConnectionsPerHost; ++n) {
        holding.push_back(send(client, HTTPMethod::GET, url("/held/")));
    }
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == HTTPSession::kMaxConnectionsPerHost; }));
    HTTPClient timed;
    timed.setTimeout(std::chrono::seconds(15));
    auto waiting = send(timed, HTTPMethod::GET, url("/waiting/"));

    world.clock().advance(std::chrono::seconds(20));
    server.release();
    finish(waiting);
    EXPECT_TRUE(waiting->success) << waiting->error->message;
    EXPECT_EQ(waiting->response.text, R"({"waited":1})");
}

// Uploads and downloads take no more than their share of a host's connections: with as many of
// them held as are asked, a request still goes out and is answered, and no other bulk transfer
// has gone. Each stops when cancelled, running or waiting.
TEST_F(HTTPClientTest, BulkTransfersLeaveConnectionsToOtherRequests) {
    constexpr std::size_t kBulk = HTTPSession::kMaxBulkTransfersPerHost;
    constexpr std::size_t kTransfers = 9;
    testing::TempDir folder;
    const auto file = folder.path() / "photo.jpg";
    std::ofstream(file, std::ios::binary) << "jpeg";
    FakeResponse held = FakeResponse::json("{}");
    held.held = true;
    server.route("PUT", "/bulk/", held);
    server.route("GET", "/bulk/", held);
    server.route("GET", "/small/", FakeResponse::json(R"({"small":1})"));
    const struct {
        const char* name;
        std::function<HTTPRequestHandle(std::size_t)> start;
    } cases[] = {
        {"uploads",
         [&](std::size_t) {
             HTTPRequest request(HTTPMethod::PUT, url("/bulk/"));
             request.setBodyFile(file);
             return client.send(request, [](const HTTPResponse&) {}, [](const HTTPResponse&, const HTTPError&) {});
         }},
        {"downloads",
         [&](std::size_t n) {
             return client.download(url("/bulk/"), folder.path() / std::to_string(n), {}, [](const HTTPResponse&) {},
                                    [](const HTTPResponse&, const HTTPError&) {});
         }},
    };
    const auto bulkArrived = [&] {
        const auto requests = server.requests();
        return std::count_if(requests.begin(), requests.end(), [](const auto& request) { return request.path == "/bulk/"; });
    };
    std::size_t abandoned = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<HTTPRequestHandle> transfers;
        for (std::size_t n = 0; n < kTransfers; ++n) {
            transfers.push_back(c.start(n));
        }
        ASSERT_TRUE(world.runUntil([&] { return bulkArrived() == static_cast<long>(abandoned + kBulk); }));

        auto small = send(client, HTTPMethod::GET, url("/small/"));
        finish(small);
        EXPECT_TRUE(small->success);
        EXPECT_EQ(bulkArrived(), static_cast<long>(abandoned + kBulk));

        // Newest first, as an upload job does: a waiting one never takes a freed connection.
        for (auto transfer = transfers.rbegin(); transfer != transfers.rend(); ++transfer) {
            transfer->cancel();
        }
        abandoned += kBulk;
        ASSERT_TRUE(world.runUntil([&] { return server.heldAnswersAbandoned() == abandoned; }));
    }
    EXPECT_EQ(bulkArrived(), static_cast<long>(abandoned)) << "the waiting ones never went";
}

TEST_F(HTTPClientTest, RequestsToAnotherOriginAreRefusedUnsent) {
    client.setAllowedOrigin(*HTTPClient::originOf(server.baseURL()));
    FakeServer other;
    auto outcome = send(client, HTTPMethod::GET, other.baseURL() + "/account/user/profile/");
    finish(outcome);
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(outcome->error->kind, HTTPError::Kind::Refused);
    EXPECT_EQ(other.requestCount(), 0u);
}

// A plain HTTP server on 127.0.0.1 made of sockets, for the closings FakeServer cannot stage.
// On each connection it answers the first `answered` requests with a kept-alive 200 and ends
// the connection when the next request arrives: closed unanswered, or reset right after the
// head of an answer. Answers wait until `answeredTogether` connections have asked, so that
// many connections stand open side by side. One thread serves every connection.
class ClosingServer {
public:
    struct Rules {
        std::size_t answered = 1;
        std::size_t answeredTogether = 1;
        bool resetAfterHead = false;
    };

    explicit ClosingServer(Rules rules) : rules_(rules) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        wake_ = ::eventfd(0, EFD_CLOEXEC);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (listener_ < 0 || wake_ < 0 || ::bind(listener_, generic, length) != 0 ||
            ::listen(listener_, 16) != 0 || ::getsockname(listener_, generic, &length) != 0) {
            throw std::runtime_error("the closing server could not listen");
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }

    ~ClosingServer() {
        ::eventfd_write(wake_, 1);
        thread_.join();
        for (Connection& connection : connections_) {
            hangUp(connection);
        }
        ::close(listener_);
        ::close(wake_);
    }

    ClosingServer(const ClosingServer&) = delete;
    ClosingServer& operator=(const ClosingServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    // Each connection's requests as "METHOD target", connections in the order they came.
    std::vector<std::vector<std::string>> requestsByConnection() const {
        std::lock_guard lock(mutex_);
        std::vector<std::vector<std::string>> all;
        for (const Connection& connection : connections_) {
            all.push_back(connection.requests);
        }
        return all;
    }

private:
    struct Connection {
        int socket = -1;
        std::string received;
        std::vector<std::string> requests;
        std::size_t unanswered = 0;
    };

    void serve() {
        for (;;) {
            std::vector<pollfd> watched{{wake_, POLLIN, 0}, {listener_, POLLIN, 0}};
            std::vector<std::size_t> watchedConnections;
            {
                std::lock_guard lock(mutex_);
                for (std::size_t i = 0; i < connections_.size(); ++i) {
                    if (connections_[i].socket >= 0) {
                        watched.push_back({connections_[i].socket, POLLIN, 0});
                        watchedConnections.push_back(i);
                    }
                }
            }
            if ((::poll(watched.data(), watched.size(), -1) < 0 && errno != EINTR) || watched[0].revents != 0) {
                return;
            }
            std::lock_guard lock(mutex_);
            for (std::size_t i = 0; i < watchedConnections.size(); ++i) {
                if (watched[i + 2].revents != 0) {
                    readFrom(connections_[watchedConnections[i]]);
                }
            }
            if (watched[1].revents & POLLIN) {
                connections_.emplace_back().socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            }
            answerOnceEnoughHaveAsked();
        }
    }

    void readFrom(Connection& connection) {
        char buffer[4096];
        const ssize_t got = ::read(connection.socket, buffer, sizeof buffer);
        if (got <= 0) {
            hangUp(connection);
            return;
        }
        connection.received.append(buffer, static_cast<std::size_t>(got));
        while (std::optional<std::string> request = takeRequest(connection.received)) {
            connection.requests.push_back(std::move(*request));
            if (connection.requests.size() > rules_.answered) {
                end(connection);
                return;
            }
            ++connection.unanswered;
        }
    }

    // One whole request taken off the front of `received`, as "METHOD target".
    static std::optional<std::string> takeRequest(std::string& received) {
        const std::size_t headEnd = received.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
            return std::nullopt;
        }
        std::string head = received.substr(0, headEnd);
        std::string lowerHead = head;
        std::transform(head.begin(), head.end(), lowerHead.begin(), [](unsigned char c) { return std::tolower(c); });
        const std::string lengthField = "\r\ncontent-length:";
        const std::size_t lengthAt = lowerHead.find(lengthField);
        const std::size_t bodyLength =
            lengthAt == std::string::npos ? 0 : std::strtoul(head.c_str() + lengthAt + lengthField.size(), nullptr, 10);
        if (received.size() < headEnd + 4 + bodyLength) {
            return std::nullopt;
        }
        received.erase(0, headEnd + 4 + bodyLength);
        const std::string requestLine = head.substr(0, head.find("\r\n"));
        return requestLine.substr(0, requestLine.rfind(' '));
    }

    void answerOnceEnoughHaveAsked() {
        const auto asked = std::count_if(connections_.begin(), connections_.end(),
                                         [](const Connection& connection) { return !connection.requests.empty(); });
        if (static_cast<std::size_t>(asked) < rules_.answeredTogether) {
            return;
        }
        for (Connection& connection : connections_) {
            for (; connection.unanswered > 0; --connection.unanswered) {
                sendText(connection, std::string(kHead) + "{}");
            }
        }
    }

    void end(Connection& connection) {
        if (rules_.resetAfterHead) {
            sendText(connection, std::string(kHead) + "{");
            const linger resetOnClose{.l_onoff = 1, .l_linger = 0};
            ::setsockopt(connection.socket, SOL_SOCKET, SO_LINGER, &resetOnClose, sizeof resetOnClose);
        }
        hangUp(connection);
    }

    static void sendText(const Connection& connection, const std::string& text) {
        ::send(connection.socket, text.data(), text.size(), MSG_NOSIGNAL);
    }

    static void hangUp(Connection& connection) {
        if (connection.socket >= 0) {
            ::close(std::exchange(connection.socket, -1));
        }
        connection.unanswered = 0;
    }

    static constexpr const char* kHead =
        "HTTP/1.1 200 OK\r\nConnection: keep-alive\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n";

    const Rules rules_;
    int listener_ = -1;
    int wake_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    std::vector<Connection> connections_;
    std::thread thread_;
};

class HTTPClosedConnectionTest : public HTTPClientTest {
protected:
    // curl itself tries a request whose pooled connection has been closed again on up to five
    // more pooled connections; the pool holds as many connections to a host as the session's
    // bound, each of which closes at its next request.
    static constexpr std::size_t kPooledConnections = HTTPSession::kMaxConnectionsPerHost;

    // Leaves kPooledConnections idle kept-alive connections to `closing` in the session's pool.
    void fillPool(ClosingServer& closing) {
        std::vector<std::shared_ptr<Outcome>> outcomes;
        for (std::size_t i = 0; i < kPooledConnections; ++i) {
            outcomes.push_back(send(client, HTTPMethod::GET, closing.url("/fill/")));
        }
        for (const std::shared_ptr<Outcome>& outcome : outcomes) {
            finish(outcome);
            ASSERT_TRUE(outcome->success);
        }
    }
};

// As curl does on the other pooled connections, whatever the method: a request that got
// nothing back is sent once more on a new connection, one whose answer began is not.
TEST_F(HTTPClosedConnectionTest, ARequestThatGotNothingBackIsSentOnceMoreOnANewConnection) {
    const struct {
        HTTPMethod method;
        nlohmann::json body;
        bool resetAfterHead;
        bool sentAgain;
    } cases[] = {
        {HTTPMethod::GET, nullptr, false, true},
        {HTTPMethod::DELETE, nullptr, false, true},
        {HTTPMethod::POST, {{"text", "在吗？"}}, false, true},
        {HTTPMethod::PUT, {{"text", "在吗？"}}, false, true},
        {HTTPMethod::GET, nullptr, true, false},
        {HTTPMethod::POST, {{"text", "在吗？"}}, true, false},
    };
    for (const auto& c : cases) {
        const std::string request = std::string(methodName(c.method)) + " /publish/7/";
        SCOPED_TRACE(request + (c.resetAfterHead ? ", reset after the head" : ", closed unanswered"));
        ClosingServer closing({.answered = 1, .answeredTogether = kPooledConnections, .resetAfterHead = c.resetAfterHead});
        ASSERT_NO_FATAL_FAILURE(fillPool(closing));

        auto outcome = send(client, c.method, closing.url("/publish/7/"), c.body);
        finish(outcome);
        const std::vector<std::vector<std::string>> connections = closing.requestsByConnection();
        EXPECT_EQ(outcome->success, c.sentAgain);
        EXPECT_EQ(connections.size(), kPooledConnections + (c.sentAgain ? 1 : 0)) << "a new connection only to send it again";
        if (c.sentAgain) {
            EXPECT_EQ(outcome->response.text, "{}");
            EXPECT_EQ(connections.back(), std::vector<std::string>{request});
        } else if (outcome->error) {
            EXPECT_EQ(outcome->error->kind, HTTPError::Kind::Connection);
        }
        for (const std::vector<std::string>& requests : connections) {
            EXPECT_LE(std::count(requests.begin(), requests.end(), request), 1);
        }
    }
}

TEST_F(HTTPClosedConnectionTest, ARequestFailingOnANewConnectionIsNotSentAgain) {
    ClosingServer closing({.answered = 0});
    auto outcome = send(client, HTTPMethod::GET, closing.url("/publish/7/"));
    finish(outcome);
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(outcome->error->kind, HTTPError::Kind::Connection);
    EXPECT_EQ(closing.requestsByConnection(), std::vector<std::vector<std::string>>{{"GET /publish/7/"}});
}

TEST(HTTPClientOriginTest, OriginIsSchemeHostAndPortAndThePathLeavesOutTheQuery) {
    struct Case {
        std::string url;
        std::optional<std::string> origin;
        std::string path;
    };
    const Case cases[] = {
        {"https://api.quelto.com:8443/group/?page=2", "https://api.quelto.com:8443", "/group/"},
        {"HTTPS://API.Quelto.com:8443/", "https://api.quelto.com:8443", "/"},
        {"https://api.quelto.com/x#top", "https://api.quelto.com:443", "/x"},
        {"http://127.0.0.1/x", "http://127.0.0.1:80", "/x"},
        {"https://api.quelto.com:8443@evil.example/next", "https://evil.example:443", "/next"},
        {"https://user:secret@api.quelto.com/a%20b?token=secret", "https://api.quelto.com:443",
         "/a%20b"},
        {"ftp://api.quelto.com/", std::nullopt, "/"},
        {"/group/", std::nullopt, ""},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HTTPClient::originOf(c.url), c.origin) << c.url;
        EXPECT_EQ(HTTPClient::pathOf(c.url), c.path) << c.url;
    }
}

class HTTPClientTLSTest : public HTTPClientTest {
protected:
    TestCertificate certificate;
    FakeServer secureServer{certificate};
};

TEST_F(HTTPClientTLSTest, ASelfSignedCertificateIsRefused) {
    secureServer.route("GET", "/ok/", FakeResponse::json("{}"));
    auto outcome = send(client, HTTPMethod::GET, secureServer.baseURL() + "/ok/");
    finish(outcome);
    EXPECT_FALSE(outcome->success);
    EXPECT_EQ(outcome->error->kind, HTTPError::Kind::TLS);

    client.setExtraCAFile(certificate.certificateFile().parent_path() / "missing.pem");
    auto unreadableCA = send(client, HTTPMethod::GET, secureServer.baseURL() + "/ok/");
    finish(unreadableCA);
    EXPECT_EQ(unreadableCA->error->kind, HTTPError::Kind::TLS);
    EXPECT_EQ(secureServer.requestCount(), 0u);
}

TEST_F(HTTPClientTLSTest, TheSameCertificateTrustedThroughTheExtraCAFileIsAccepted) {
    secureServer.route("GET", "/ok/", FakeResponse::json(R"({"secure":true})"));
    client.setExtraCAFile(certificate.certificateFile());
    auto outcome = send(client, HTTPMethod::GET, secureServer.baseURL() + "/ok/");
    finish(outcome);
    EXPECT_TRUE(outcome->success) << (outcome->error ? outcome->error->message : "");
    EXPECT_EQ(outcome->response.text, R"({"secure":true})");
}

TEST_F(HTTPClientTLSTest, AConnectionIsReusedOnlyByAClientWithTheSameTrust) {
    FakeServer keepsConnections(certificate, 2);
    keepsConnections.route("GET", "/ok/", FakeResponse::json("{}"));
    const std::string ok = keepsConnections.baseURL() + "/ok/";
    HTTPClient trusting;
    trusting.setExtraCAFile(certificate.certificateFile());

    auto trusted = send(trusting, HTTPMethod::GET, ok);
    finish(trusted);
    ASSERT_TRUE(trusted->success) << trusted->error->message;
    auto untrusted = send(client, HTTPMethod::GET, ok);
    finish(untrusted);
    EXPECT_FALSE(untrusted->success);
    EXPECT_EQ(untrusted->error->kind, HTTPError::Kind::TLS);
    // Takes the trusted connection again, so the server may close it and stop at once.
    auto trustedAgain = send(trusting, HTTPMethod::GET, ok);
    finish(trustedAgain);
    EXPECT_TRUE(trustedAgain->success);
    EXPECT_EQ(keepsConnections.requestCount(), 2u);
}

// Only a server the trust vouches for, under the name it was reached by, is answered: the
// certificate is checked against the system's authorities and the extra CA file, and its name
// against the address asked for.
TEST_F(HTTPClientTLSTest, OnlyATrustedCertificateOfTheNameAskedForIsAccepted) {
    secureServer.route("GET", "/ok/", FakeResponse::json("{}"));
    TestCertificate otherCA;
    const std::string port = secureServer.baseURL().substr(secureServer.baseURL().rfind(':'));
    struct Case {
        std::optional<std::filesystem::path> extraCAFile;
        std::string host;
        bool accepted;
    };
    const Case cases[] = {
        {std::nullopt, "127.0.0.1", false},
        {otherCA.certificateFile(), "127.0.0.1", false},
        // The certificate names 127.0.0.1 only.
        {certificate.certificateFile(), "localhost", false},
        {certificate.certificateFile(), "127.0.0.1", true},
    };
    for (const Case& c : cases) {
        HTTPClient trusting;
        trusting.setExtraCAFile(c.extraCAFile);
        auto outcome = send(trusting, HTTPMethod::GET, "https://" + c.host + port + "/ok/");
        finish(outcome);
        const std::string label = c.extraCAFile.value_or("no CA file").string() + " " + c.host;
        EXPECT_EQ(outcome->success, c.accepted) << label;
        if (!c.accepted && outcome->error) {
            EXPECT_EQ(outcome->error->kind, HTTPError::Kind::TLS) << label << ": " << outcome->error->message;
        }
    }
    EXPECT_EQ(secureServer.requestCount(), 1u);
}

// The trust is built once (the system's authorities read, the extra CA file's certificates
// added) and every new connection takes it: ten more new connections cost less processor time
// than three times the first, which built it. Built again for each, they would cost about ten
// times as much.
TEST_F(HTTPClientTLSTest, NewConnectionsTakeTheTrustBuiltForTheFirst) {
    // One request a connection: each request makes a new one.
    secureServer.route("GET", "/ok/", FakeResponse::json("{}"));
    client.setExtraCAFile(certificate.certificateFile());
    const auto processorTimeOf = [&](int requests) {
        const auto before = testing::processorTime();
        for (int i = 0; i < requests; ++i) {
            auto outcome = send(client, HTTPMethod::GET, secureServer.baseURL() + "/ok/");
            finish(outcome);
            EXPECT_TRUE(outcome->success) << outcome->error->message;
        }
        return testing::processorTime() - before;
    };
    const auto first = processorTimeOf(1);
    const auto tenMore = processorTimeOf(10);
    EXPECT_LT(tenMore, 3 * first);
    EXPECT_EQ(secureServer.requestCount(), 11u);
}

// Requests to one host beyond the bound of connections wait for one of them, then ride on it:
// with every answer held, as many requests as the bound reach the server; each answer let go lets
// a waiting request through, and all complete over no more connections than the bound.
TEST_F(HTTPClientTLSTest, ConnectionsToAHostAreBoundedAndTheRequestsPastThemWaitForOne) {
    constexpr std::size_t kBound = HTTPSession::kMaxConnectionsPerHost;
    constexpr std::size_t kRequests = 3 * kBound;
    FakeServer keepsConnections(certificate, kRequests);
    FakeResponse held = FakeResponse::json("{}");
    held.held = true;
    keepsConnections.route("GET", "/held/", held);
    client.setExtraCAFile(certificate.certificateFile());
    std::vector<std::shared_ptr<Outcome>> outcomes;
    for (std::size_t i = 0; i < kRequests; ++i) {
        outcomes.push_back(send(client, HTTPMethod::GET, keepsConnections.baseURL() + "/held/"));
    }
    ASSERT_TRUE(world.runUntil([&] { return keepsConnections.requestCount() >= kBound; }));
    std::size_t released = 0;
    ASSERT_TRUE(world.runUntil([&] {
        if (const std::size_t arrived = keepsConnections.requestCount(); arrived > released) {
            released = arrived;
            keepsConnections.release();
        }
        return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& outcome) { return outcome->finished(); });
    }));
    for (const auto& outcome : outcomes) {
        EXPECT_TRUE(outcome->success) << outcome->error->message;
    }
    std::set<int> connections;
    for (const testing::RecordedRequest& request : keepsConnections.requests()) {
        connections.insert(request.remotePort);
    }
    EXPECT_EQ(keepsConnections.requestCount(), kRequests);
    EXPECT_LE(connections.size(), kBound);
}

TEST_F(HTTPClientTest, TheRequestOutlivesItsClient) {
    server.route("GET", "/ok/", FakeResponse::json("{}"));
    std::shared_ptr<Outcome> outcome;
    {
        HTTPClient shortLived;
        outcome = send(shortLived, HTTPMethod::GET, url("/ok/"));
    }
    finish(outcome);
    EXPECT_TRUE(outcome->success);
}

TEST(HTTPClientLifetimeTest, AnAnswerAfterTheWorldIsGoneIsDropped) {
    FakeServer server;
    FakeResponse late = FakeResponse::json("{}");
    late.held = true;
    server.route("GET", "/late/", late);
    auto ran = std::make_shared<std::atomic<bool>>(false);
    {
        testing::TestWorld world;
        HTTPClient client;
        client.send(
            HTTPMethod::GET, server.baseURL() + "/late/", nullptr,
            [ran](const HTTPResponse&) { *ran = true; },
            [ran](const HTTPResponse&, const HTTPError&) { *ran = true; });
        ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    }
    server.release();
    EXPECT_FALSE(ran->load());
}

}  // namespace
}  // namespace quelto
