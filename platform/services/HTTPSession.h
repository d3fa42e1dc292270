#pragma once
// The one engine that runs every HTTP request of an app context, over libcurl.
//
// Requests run side by side on the session's own thread, so none blocks its caller and a slow
// server delays no other request, but for those to one host past kMaxConnectionsPerHost, which
// wait for a connection (HTTPHostSlots). Bulk transfers, those that stream a file up or down,
// take at most kMaxBulkTransfersPerHost of a host's connections, so the others are left to
// the user's exchanges whatever is being uploaded. A finished request's handler is handed to
// the completion queue its client named; the session never waits for a queue. The time-out
// runs on the context's clock from the moment the request has its connection, so it measures
// the request's own exchange, never its wait behind others. Destroying the session (with its
// context) abandons the requests in flight: their handlers are not called; so does cancelling
// a request, waiting or running.

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Clock.h"
#include "services/HTTPClient.h"
#include "services/HTTPError.h"
#include "services/HTTPRequest.h"
#include "services/HTTPRequestHandle.h"

namespace quelto {

class DispatchQueue;

class HTTPSession {
public:
    // Connections open to one host (name and port) at most, per trust (HTTPTrust); a request
    // past them waits for one to be free, its time-out not yet running.
    static constexpr std::size_t kMaxConnectionsPerHost = 4;
    // Of those, at most this many carry bulk transfers (uploads, downloads into files); the
    // image downloader's two downloads are exchanges.
    static constexpr std::size_t kMaxBulkTransfersPerHost = 2;

    // One request with the client settings that apply to it.
    struct Task {
        HTTPRequest request;
        Duration timeout{};
        std::vector<std::string> acceptableContentTypes;
        std::optional<std::filesystem::path> extraCAFile;
        std::weak_ptr<DispatchQueue> completionQueue;
        HTTPClient::Success success;
        HTTPClient::Failure failure;
        // A longer answer body fails the request as it arrives; 0: no limit.
        std::size_t maximumBodyBytes = 0;
        // Reported on the completion queue before the end.
        HTTPClient::Progress progress{};
        // Where the answer's body goes instead of the response's text, if anywhere; closed
        // before the request's end is reported.
        std::unique_ptr<std::FILE, int (*)(std::FILE*)> bodyFile{nullptr, &std::fclose};
    };

    HTTPSession();
    ~HTTPSession();
    HTTPSession(const HTTPSession&) = delete;
    HTTPSession& operator=(const HTTPSession&) = delete;

    static HTTPSession& sharedInstance();

    HTTPRequestHandle start(Task task);
    // Fails a request that is not to be sent, through the same delivery as any failure.
    static void fail(Task task, HTTPError error);

private:
    struct Engine;
    std::shared_ptr<Engine> engine_;
};

}  // namespace quelto
