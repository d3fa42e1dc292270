#pragma once
// A REST server for tests, on 127.0.0.1 and a free port, inside the test's process. It answers
// by method and target with canned answers (status, headers, body, optionally gzipped, after a
// delay or held until released) and records every request for assertions. Given a
// certificate, it speaks HTTPS.
//
// Destroying the server lets every waiting answer go at once, then stops it.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "services/HTTPHeaders.h"

namespace quelto::testing {

class TestCertificate;

struct FakeResponse {
    // A JSON answer.
    static FakeResponse json(std::string body, int status = 200);
    // A successful JSON answer listing `data` whose text runs past `bytes` (padded), sent
    // gzipped: a client that bounds its answers to `bytes` refuses it, and little crosses the wire.
    static FakeResponse oversizedJson(const std::string& data, std::size_t bytes);

    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    HTTPHeaders headers;
    // Sent gzipped, with "Content-Encoding: gzip".
    bool gzip = false;
    // Real time before the answer goes.
    std::chrono::milliseconds delay{0};
    // Waits for the next release(), or until the client closes the connection.
    bool held = false;
    // When not 0: sends this many bytes of the body, then waits for the next release() before
    // the rest.
    std::size_t heldAfterBytes = 0;
};

// An object-storage endpoint taking PUT uploads. It refuses (400) a body whose "Content-MD5"
// (Base64 MD5) or "Content-Length" does not match, or a request carrying "Authorization".
struct FakeUpload {
    // The first tries answer 500 before the body is checked.
    int failures = 0;
    // Real time before each answer goes.
    std::chrono::milliseconds delay{0};
    // Each answer waits as a held FakeResponse does.
    bool held = false;
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string query;  // as sent, without "?"
    HTTPHeaders headers;
    std::string body;
    // The client's end of the connection it came on.
    int remotePort = 0;
};

class FakeServer {
public:
    FakeServer();
    // Serves up to `requestsPerConnection` requests on one connection (an idle one waits up to
    // five seconds for the next, also when the server stops).
    explicit FakeServer(const TestCertificate& certificate, std::size_t requestsPerConnection = 1);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // "http://127.0.0.1:<port>" (or https).
    std::string baseURL() const;

    // Answers `method` on `target`. A target with a query matches that path and query exactly;
    // one without matches the path with any query. A later route for the same target replaces
    // the earlier. Anything unrouted gets 404 in plain text.
    void route(std::string method, std::string target, FakeResponse response);
    // Takes PUT uploads on `path` (any query, which carries the signature).
    void routeUpload(std::string path, FakeUpload upload = {});
    // Lets the answers held so far go.
    void release();

    std::vector<RecordedRequest> requests() const;
    std::size_t requestCount() const;
    // How many held answers were never sent: their clients closed the connection first.
    std::size_t heldAnswersAbandoned() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace quelto::testing
