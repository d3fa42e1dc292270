/*
 * Turns a method, URL and parameters into a request and hands it to the shared session as a task.
 * Both send overloads and download end in start, which copies the client's settings into the task,
 * so later changes to the client affect only later requests. Start also checks the origin and
 * opens a download's file; failures there go through the session's fail and so to the failure
 * handler. The URL helpers rely on curl's parser and also serve the origin check.
 */
#include "services/HTTPClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <nlohmann/json.hpp>

#include "foundation/DispatchQueue.h"
#include "foundation/JsonText.h"
#include "foundation/Log.h"
#include "services/HTTPSession.h"
#include "services/URLQuery.h"

namespace quelto {

namespace {

constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr const char* kJSONType = "application/json";

// Taking unsigned char matters: tolower is undefined for negative values, which a plain char above
// 127 may be.
std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Adding a=1 turns /p into /p?a=1 and /p?b=2 into /p?b=2&a=1; after a trailing ? or & no separator
// is added.
std::string withQuery(const std::string& url, const std::string& query) {
    if (query.empty()) {
        return url;
    }
    if (url.find('?') == std::string::npos) {
        return url + "?" + query;
    }
    const bool open = url.ends_with('?') || url.ends_with('&');
    return url + (open ? "" : "&") + query;
}

// The parts of an absolute URL, in the order asked, with the scheme's default port filled in;
// scheme and host come lower case. None when the URL or any part is missing.
std::optional<std::vector<std::string>> urlParts(std::string_view url,
                                                 std::initializer_list<CURLUPart> which) {
    // The handle frees itself on each early return.
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle ||
        curl_url_set(handle.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    std::vector<std::string> parts;
    for (CURLUPart part : which) {
        char* text = nullptr;
        if (curl_url_get(handle.get(), part, &text, CURLU_DEFAULT_PORT) != CURLUE_OK) {
            return std::nullopt;
        }
        // Only scheme and host ignore case; a path must keep its own.
        const bool folds = part == CURLUPART_SCHEME || part == CURLUPART_HOST;
        parts.push_back(folds ? lowerCase(text) : std::string(text));
        // Curl allocates the text, so it is freed once copied. A failed get leaves nothing to
        // free.
        curl_free(text);
    }
    return parts;
}

}  // namespace

// Held weakly, so a client does not keep its queue alive.
HTTPClient::HTTPClient() : completionQueue_(DispatchQueue::main().weak_from_this()) {}

void HTTPClient::setCompletionQueue(DispatchQueue& queue) {
    completionQueue_ = queue.weak_from_this();
}

void HTTPClient::send(HTTPMethod method, const std::string& url, const nlohmann::json& parameters,
                      Success success, Failure failure) const {
    send(buildRequest(method, url, parameters), std::move(success), std::move(failure));
}

HTTPRequestHandle HTTPClient::send(HTTPRequest request, Success success, Failure failure) const {
    return start(std::move(request), std::move(success), std::move(failure));
}

HTTPRequestHandle HTTPClient::download(const std::string& url, const std::filesystem::path& file, Progress progress,
                                       Success success, Failure failure) const {
    return start(buildRequest(HTTPMethod::GET, url, nullptr), std::move(success), std::move(failure),
                 std::move(progress), file);
}

HTTPRequestHandle HTTPClient::start(HTTPRequest request, Success success, Failure failure, Progress progress,
                                    const std::optional<std::filesystem::path>& downloadFile) const {
    // The values follow the order of the task's fields, so reordering those means reordering
    // these.
    HTTPSession::Task task{std::move(request), timeout_,           contentTypes_,     extraCAFile_,
                           completionQueue_,   std::move(success), std::move(failure)};
    task.maximumBodyBytes = maximumBodyBytes_;
    task.progress = std::move(progress);
    // An unreadable URL has no origin, which differs from any allowed one, so it is refused too.
    // The allowed origin is compared as text and must be in originOf's form, port included.
    // Checking before the file is opened means a refused download does not empty an existing file.
    if (allowedOrigin_ && originOf(task.request.url) != *allowedOrigin_) {
        debugLog("refused a request to another origin: ", originOf(task.request.url).value_or("?"));
        HTTPSession::fail(std::move(task),
                          HTTPError{HTTPError::Kind::Refused, "the client may not send there"});
        return {};
    }
    if (downloadFile) {
        // Made here, before the request can be cancelled, so whoever cancels may remove it at once.
        task.bodyFile.reset(std::fopen(downloadFile->c_str(), "wb"));
        if (!task.bodyFile) {
            HTTPSession::fail(std::move(task),
                              HTTPError{HTTPError::Kind::Connection, "the download's file cannot be made"});
            return {};
        }
    }
    return HTTPSession::sharedInstance().start(std::move(task));
}

HTTPRequest HTTPClient::buildRequest(HTTPMethod method, const std::string& url,
                                     const nlohmann::json& parameters) const {
    HTTPRequest request(method, url);
    request.headers = headers_;
    // These return before the body is considered, so no Content-Type is added for them.
    if (method == HTTPMethod::GET || method == HTTPMethod::DELETE) {
        request.url = withQuery(url, URLQuery::fromParameters(parameters).text());
        return request;
    }
    // Null means no body and no Content-Type, while an empty object is still encoded and gets the
    // type.
    if (parameters.is_null()) {
        return request;
    }
    const bool json = encoding_ == ParameterEncoding::JSON;
    request.body = json ? jsonText(parameters) : URLQuery::fromParameters(parameters).text();
    // A Content-Type set on the client wins over the default, but the body is still encoded as the
    // client's encoding says.
    if (!request.headers.contains("Content-Type")) {
        request.headers.set("Content-Type", json ? kJSONType : kFormType);
    }
    return request;
}

std::optional<std::string> HTTPClient::originOf(std::string_view url) {
    const auto parts = urlParts(url, {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT});
    if (!parts) {
        return std::nullopt;
    }
    const std::string& scheme = (*parts)[0];
    const std::string& host = (*parts)[1];
    // Curl can parse other schemes such as ftp; they count as having no origin.
    if ((scheme != "http" && scheme != "https") || host.empty()) {
        return std::nullopt;
    }
    // HTTPS with host Example and no port gives https, example and 443, so spelling out the
    // default port makes no difference to the comparison.
    return scheme + "://" + host + ":" + (*parts)[2];
}

// A URL that parses but has no path gives "/", as curl fills that in; empty means it did not
// parse.
std::string HTTPClient::pathOf(std::string_view url) {
    const auto parts = urlParts(url, {CURLUPART_PATH});
    return parts ? (*parts)[0] : "";
}

}  // namespace quelto
