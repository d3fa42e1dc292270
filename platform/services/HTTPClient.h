#pragma once
// An HTTP client: settings for the requests it sends (how parameters are encoded, headers,
// time-out, which answers count as success, trusted certificates, where handlers run), and
// the operations that send them.
//
// Requests run on the shared HTTPSession and never block the caller. Each request calls
// exactly one of its two handlers, on the client's completion queue (the main queue unless
// set), unless that queue or the session is gone first; then it calls neither. A request
// keeps what it needs, so the client may be dropped as soon as it has sent.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Clock.h"
#include "services/HTTPError.h"
#include "services/HTTPHeaders.h"
#include "services/HTTPRequest.h"
#include "services/HTTPRequestHandle.h"
#include "services/HTTPResponse.h"

namespace quelto {

class DispatchQueue;

class HTTPClient {
public:
    using Success = std::function<void(const HTTPResponse&)>;
    using Failure = std::function<void(const HTTPResponse&, const HTTPError&)>;

    enum class ParameterEncoding { Form, JSON };

    // What a download reports before its end: the answer's status and headers once they have
    // come, then the body's bytes so far each time more have come, with the length the answer
    // declared (0 when it declared none).
    struct Progress {
        std::function<void(const HTTPResponse& head)> response;
        std::function<void(std::uint64_t received, std::uint64_t expected)> data;
    };

    // Form parameters, no headers, no time-out, any answer type, completions on the main queue.
    HTTPClient();

    void setParameterEncoding(ParameterEncoding encoding) { encoding_ = encoding; }
    void setHeader(std::string_view name, std::string value) {
        headers_.set(name, std::move(value));
    }
    // Zero: no time-out.
    void setTimeout(Duration timeout) { timeout_ = timeout; }
    Duration timeout() const { return timeout_; }
    // Media types a 2xx answer must have to succeed; empty: any.
    void setAcceptableContentTypes(std::vector<std::string> types) {
        contentTypes_ = std::move(types);
    }
    void setCompletionQueue(DispatchQueue& queue);
    // Answers with a longer body fail (TooLarge) and nothing of them is kept; 0: no limit.
    void setMaximumBodyBytes(std::size_t bytes) { maximumBodyBytes_ = bytes; }
    // Certificates trusted besides the system's.
    void setExtraCAFile(std::optional<std::filesystem::path> file) {
        extraCAFile_ = std::move(file);
    }
    // Requests to any other origin ("scheme://host:port") are refused without being sent.
    void setAllowedOrigin(std::string origin) { allowedOrigin_ = std::move(origin); }

    // GET and DELETE put the parameters (an object, or null for none) into the URL's query;
    // the other methods send them as the body, form- or JSON-encoded.
    void send(HTTPMethod method, const std::string& url, const nlohmann::json& parameters,
              Success success, Failure failure) const;
    // A request built by the caller, sent as it is: only the client's answer rules, time-out,
    // certificates, origin and completion queue apply to it. The handle stops it.
    HTTPRequestHandle send(HTTPRequest request, Success success, Failure failure) const;
    // GETs `url` with the answer's body written into `file` (made anew, or emptied) as it
    // arrives, within the maximum body size; the handlers' response has no text. A failed
    // download leaves what had come in the file.
    HTTPRequestHandle download(const std::string& url, const std::filesystem::path& file, Progress progress,
                               Success success, Failure failure) const;

    // "scheme://host:port" of an absolute http or https URL, lower case, with the scheme's
    // default port filled in; none for anything else.
    static std::optional<std::string> originOf(std::string_view url);
    // The path of an absolute URL, without its query (whose values may be secret); empty for
    // anything else.
    static std::string pathOf(std::string_view url);

private:
    // Sends with this client's settings; a download's body goes into its file. Nothing to
    // cancel when the request fails before it is sent.
    HTTPRequestHandle start(HTTPRequest request, Success success, Failure failure, Progress progress = {},
                            const std::optional<std::filesystem::path>& downloadFile = std::nullopt) const;
    HTTPRequest buildRequest(HTTPMethod method, const std::string& url,
                             const nlohmann::json& parameters) const;

    ParameterEncoding encoding_ = ParameterEncoding::Form;
    HTTPHeaders headers_;
    Duration timeout_{};
    std::vector<std::string> contentTypes_;
    std::optional<std::filesystem::path> extraCAFile_;
    std::optional<std::string> allowedOrigin_;
    std::weak_ptr<DispatchQueue> completionQueue_;
    std::size_t maximumBodyBytes_ = 0;
};

}  // namespace quelto
