/*
 * Runs an httplib server on a thread of its own and answers from the tables a test fills in.
 * Requests of the five methods registered end in State::answer(), which picks the answer, records
 * the request and waits out any delay or hold, then lets fill() set up the response. One mutex
 * guards the tables, the record and the release counter, and one condition variable wakes the
 * waiting answers on a release or at the end. An answer is picked when its request arrives, so
 * routes must be in place before that.
 */
#include "support/FakeServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "https-server/LocalHTTPSServer.h"
#include "support/TestCertificate.h"
#include "support/TestWorld.h"

namespace quelto::testing {

namespace {

// Headers httplib adds to a request itself.
bool isConnectionInfo(const std::string& name) {
    return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" ||
           name == "LOCAL_PORT";
}

RecordedRequest record(const httplib::Request& request) {
    RecordedRequest recorded;
    recorded.method = request.method;
    const std::string& target = request.target;
    const auto mark = target.find('?');
    // "/a?b=1" splits into "/a" and "b=1". Without a mark, find() gives npos and substr() takes
    // the whole target.
    recorded.path = target.substr(0, mark);
    recorded.query = mark == std::string::npos ? "" : target.substr(mark + 1);
    for (const auto& [name, value] : request.headers) {
        if (!isConnectionInfo(name)) {
            recorded.headers.add(name, value);
        }
    }
    recorded.body = request.body;
    recorded.remotePort = request.remote_port;
    return recorded;
}

std::string gzipped(const std::string& text) {
    z_stream stream{};
    // In zlib, 15 is the largest window and the added 16 asks for a gzip wrapper instead of the
    // zlib one.
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) !=
        Z_OK) {
        throw std::runtime_error("fake server: gzip");
    }
    // Room for the worst case lets a single deflate() call with Z_FINISH complete the stream;
    // total_out then gives the true length to trim to.
    std::string out(deflateBound(&stream, text.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The body goes through a content provider of known length, which httplib sends as it is
// (it would otherwise compress on its own whenever the client accepts gzip). `holdAt` is
// called before the bytes from `response.heldAfterBytes` on are sent.
void fill(httplib::Response& out, const FakeResponse& response, const std::function<void()>& holdAt) {
    out.status = response.status;
    for (const auto& [name, value] : response.headers.fields()) {
        out.set_header(name, value);
    }
    // An empty body skips the provider below, so neither gzip nor heldAfterBytes has an effect on
    // it.
    if (response.body.empty()) {
        out.set_content("", response.contentType);
        return;
    }
    // Shared with the provider, which httplib calls after this function has returned. The hold
    // position counts bytes as sent, so after compression when gzip is set.
    auto body =
        std::make_shared<std::string>(response.gzip ? gzipped(response.body) : response.body);
    if (response.gzip) {
        out.set_header("Content-Encoding", "gzip");
    }
    const std::size_t heldAfter = response.heldAfterBytes;
    out.set_content_provider(
        body->size(), response.contentType.c_str(),
        [body, heldAfter, holdAt](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            // The first call stops short at the hold position, so the next one starts exactly
            // there and waits. With 10 bytes held after 4, the calls send bytes 0 to 3, wait, then
            // send 4 to 9. A position at or past the end of the body never waits.
            if (heldAfter != 0 && offset == heldAfter) {
                holdAt();
            }
            const std::size_t end = heldAfter > offset ? std::min(heldAfter, body->size()) : body->size();
            sink.write(body->data() + offset, std::min(length, end - offset));
            return true;
        });
}

// The server's end of the connection from `clientPort` on 127.0.0.1, found among the process's
// open sockets; -1 when there is none.
int serverSocketFor(int serverPort, int clientPort) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        const int fd = std::atoi(entry.path().filename().c_str());
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        // Descriptors that are not sockets fail getsockname() and are passed over. A client in
        // this same process has the two ports the other way round, so testing the local port first
        // finds the server's end.
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) == 0 && local.sin_family == AF_INET &&
            ntohs(local.sin_port) == serverPort &&
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) == 0 &&
            ntohs(peer.sin_port) == clientPort) {
            return fd;
        }
    }
    return -1;
}

// Whether the client has closed its end: it sends nothing more while it waits for the answer.
bool clientClosed(int socket) {
    pollfd watched{.fd = socket, .events = POLLRDHUP, .revents = 0};
    // The zero timeout makes this a glance and not a wait. A socket of -1 counts as open, so a
    // connection that was not found is never taken for abandoned.
    return socket >= 0 && poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

std::string base64MD5(const std::string& body) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(body.data(), body.size(), digest, &length, EVP_md5(), nullptr);
    // Base64 turns each 3 bytes, or the rest of them, into 4 characters, and EVP_EncodeBlock adds
    // a terminating zero, hence the extra byte. An MD5 digest of 16 bytes gives 24 characters; the
    // returned count leaves out the zero.
    unsigned char text[4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1];
    const int written = EVP_EncodeBlock(text, digest, static_cast<int>(length));
    return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(written));
}

// Why an upload is refused, or nothing.
std::string uploadProblem(const RecordedRequest& request) {
    if (request.headers.contains("Authorization")) {
        return "authorization sent to the storage";
    }
    if (request.headers.value("Content-Length") != std::to_string(request.body.size())) {
        return "content length does not match";
    }
    if (request.headers.value("Content-MD5") != base64MD5(request.body)) {
        return "content md5 does not match";
    }
    return "";
}

}  // namespace

FakeResponse FakeResponse::json(std::string body, int status) {
    FakeResponse response;
    response.status = status;
    response.body = std::move(body);
    return response;
}

FakeResponse FakeResponse::oversizedJson(const std::string& data, std::size_t bytes) {
    // `data` goes in as it is and must be JSON text itself. The padding alone has `bytes`
    // characters, so the text around it takes the whole past the limit.
    FakeResponse response =
        json(R"({"meta":{"code":200},"padding":")" + std::string(bytes, 'x') + R"(","data":)" + data + "}");
    response.gzip = true;
    return response;
}

struct FakeServer::State {
    State(std::unique_ptr<httplib::Server> server, std::string scheme,
          std::size_t requestsPerConnection)
        : server(std::move(server)), scheme(std::move(scheme)) {
        // A client may close before its answer is written (a held answer it gave up on): the
        // write then fails instead of ending the test program.
        static std::once_flag pipesIgnored;
        std::call_once(pipesIgnored, [] { std::signal(SIGPIPE, SIG_IGN); });
        // Captures this State, which stays at one address because FakeServer holds it by pointer.
        const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
            answer(request, response);
        };
        this->server->Get(".*", handler);
        this->server->Post(".*", handler);
        this->server->Put(".*", handler);
        this->server->Patch(".*", handler);
        this->server->Delete(".*", handler);
        // One request per connection unless asked, so no idle connection keeps the server from
        // stopping.
        this->server->set_keep_alive_max_count(requestsPerConnection);
        // A busy machine may starve the client for longer than the library's few seconds in the
        // middle of a handshake or a request: the test's own patience bounds the wait.
        this->server->set_read_timeout(TestWorld::kPatience);
        this->server->set_write_timeout(TestWorld::kPatience);
        port = this->server->bind_to_any_port("127.0.0.1");
        // Thrown before the thread starts: a joinable thread member destroyed during the unwinding
        // would end the program.
        if (port <= 0) {
            throw std::runtime_error("fake server: no port");
        }
        thread = std::thread([this] { this->server->listen_after_bind(); });
        // Returns only once the server is listening, so a test can connect at once and stop() in
        // the destructor meets a running server.
        while (!this->server->is_running()) {
            std::this_thread::yield();
        }
    }

    ~State() {
        {
            // The flag is set under the mutex so that no answer can test it and then sleep through
            // the wake-up. Waiting answers must be woken before the join, which would otherwise
            // wait for handlers that nobody releases.
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        server->stop();
        thread.join();
    }

    void answer(const httplib::Request& request, httplib::Response& out) {
        RecordedRequest recorded = record(request);
        const int clientPort = recorded.remotePort;
        std::unique_lock lock(mutex);
        // A copy, so a route replaced during the wait does not change this answer.
        const FakeResponse response = find(recorded);
        // Recorded before any waiting, so a test can see that a held request has arrived and then
        // release it.
        requests.push_back(std::move(recorded));
        // Remembers the count at arrival, and only a higher one frees this answer. If it arrives
        // at 2, the next release makes 3 and lets it go, while a request arriving at 3 waits for
        // 4.
        const std::uint64_t arrival = releases;
        // Lets go of the mutex while it sleeps. A release does not shorten the delay, but one that
        // comes during it already satisfies the hold that follows.
        changed.wait_for(lock, response.delay, [this] { return stopping; });
        if (response.held) {
            hold(lock, arrival, clientPort);
        }
        lock.unlock();
        // The callback runs after answer() has returned, so it copies `arrival` and takes the lock
        // anew. Since both waits compare with the same number, one release frees an answer that is
        // held and also held partway.
        fill(out, response, [this, arrival] {
            std::unique_lock hold(mutex);
            changed.wait(hold, [&] { return stopping || releases > arrival; });
        });
    }

    // Until the next release, or until the client closes the connection, which is looked at
    // now and then meanwhile (nothing else tells the server).
    void hold(std::unique_lock<std::mutex>& lock, std::uint64_t arrival, int clientPort) {
        constexpr std::chrono::milliseconds kLookAtTheClient{5};
        const int socket = serverSocketFor(port, clientPort);
        // Gives false after each 5 ms without a release, which is when the client is looked at;
        // the mutex is free during the sleep, so other requests go on.
        while (!changed.wait_for(lock, kLookAtTheClient, [&] { return stopping || releases > arrival; })) {
            if (clientClosed(socket)) {
                ++abandoned;
                return;
            }
        }
    }

    // Called with the mutex held, as it reads the tables and may count down an upload's failures.
    // Upload paths come before routes for PUT.
    FakeResponse find(const RecordedRequest& request) {
        if (request.method == "PUT") {
            if (auto upload = uploads.find(request.path); upload != uploads.end()) {
                return uploadAnswer(request, upload->second);
            }
        }
        // "GET /list?page=2" is looked up first and "GET /list" second, so a route with a query
        // wins over the general one.
        const std::string exact = request.method + " " + request.path + "?" + request.query;
        for (const std::string& key : {exact, request.method + " " + request.path}) {
            if (auto found = routes.find(key); found != routes.end()) {
                return found->second;
            }
        }
        FakeResponse missing;
        missing.status = 404;
        missing.contentType = "text/plain";
        missing.body = "no route";
        return missing;
    }

    // Takes the stored upload by reference so the countdown lasts between requests: with 2
    // failures, the first two tries get 500 and the third is checked.
    static FakeResponse uploadAnswer(const RecordedRequest& request, FakeUpload& upload) {
        FakeResponse response;
        response.contentType = "text/plain";
        response.delay = upload.delay;
        response.held = upload.held;
        if (upload.failures > 0) {
            --upload.failures;
            response.status = 500;
            response.body = "failing on purpose";
            return response;
        }
        response.body = uploadProblem(request);
        // The problem found doubles as the body, so an empty text means the upload was accepted.
        response.status = response.body.empty() ? 200 : 400;
        return response;
    }

    std::unique_ptr<httplib::Server> server;
    const std::string scheme;
    int port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, FakeResponse> routes;
    std::map<std::string, FakeUpload> uploads;
    std::vector<RecordedRequest> requests;
    std::uint64_t releases = 0;
    std::size_t abandoned = 0;
    bool stopping = false;
};

FakeServer::FakeServer()
    : state_(std::make_unique<State>(std::make_unique<httplib::Server>(), "http", 1)) {}

FakeServer::FakeServer(const TestCertificate& certificate, std::size_t requestsPerConnection)
    : state_(std::make_unique<State>(
          std::make_unique<LocalHTTPSServer>(certificate.certificateFile().c_str(),
                                             certificate.keyFile().c_str()),
          "https", requestsPerConnection)) {}

// Defaulted here and not in the header, because unique_ptr needs the complete State to delete it.
FakeServer::~FakeServer() = default;

std::string FakeServer::baseURL() const {
    // Needs no lock, as the scheme and port do not change after construction.
    return state_->scheme + "://127.0.0.1:" + std::to_string(state_->port);
}

void FakeServer::route(std::string method, std::string target, FakeResponse response) {
    std::lock_guard lock(state_->mutex);
    state_->routes[method + " " + target] = std::move(response);
}

void FakeServer::routeUpload(std::string path, FakeUpload upload) {
    std::lock_guard lock(state_->mutex);
    // Replacing an upload also starts its count of failures afresh.
    state_->uploads[std::move(path)] = upload;
}

void FakeServer::release() {
    {
        std::lock_guard lock(state_->mutex);
        // A release is not saved up: with nothing waiting it only raises the count that later
        // requests start from.
        ++state_->releases;
    }
    state_->changed.notify_all();
}

std::vector<RecordedRequest> FakeServer::requests() const {
    // The lock covers the copying, as server threads may be adding requests meanwhile.
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

std::size_t FakeServer::heldAnswersAbandoned() const {
    std::lock_guard lock(state_->mutex);
    return state_->abandoned;
}

std::size_t FakeServer::requestCount() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests.size();
}

}  // namespace quelto::testing
