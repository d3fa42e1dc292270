#include "services/HTTPTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/DispatchQueue.h"
#include "foundation/FileManager.h"

namespace quelto {

namespace {

static_assert(CURL_ERROR_SIZE <= 256, "the transfer's error buffer is too small for curl");

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// The system's certificates followed by the extra CA file's, as one PEM text; none when the
// extra file cannot be read. curl compares this text before it hands a pooled connection (or a
// TLS session) to a transfer, so trust set this way never leaks into a client without it.
std::optional<std::string> certificatesWith(CURL* easy, const std::filesystem::path& extraCAFile) {
    std::optional<std::string> extra = FileManager::readFile(extraCAFile);
    if (!extra) {
        return std::nullopt;
    }
    // The text replaces curl's own CA file, so it carries that file's certificates too.
    char* systemFile = nullptr;
    curl_easy_getinfo(easy, CURLINFO_CAINFO, &systemFile);
    std::string certificates = systemFile ? FileManager::readFile(systemFile).value_or("") : "";
    return certificates + "\n" + *extra;
}

bool isTLSFailure(CURLcode result) {
    switch (result) {
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_USE_SSL_FAILED:
            return true;
        default:
            return false;
    }
}

HTTPError::Kind failureKind(CURLcode result) {
    if (result == CURLE_OPERATION_TIMEDOUT) {
        return HTTPError::Kind::TimedOut;
    }
    return isTLSFailure(result) ? HTTPError::Kind::TLS : HTTPError::Kind::Connection;
}

bool isSafeHeader(const HTTPHeaders::Field& field) {
    const auto hasLineBreak = [](const std::string& text) {
        return text.find_first_of("\r\n") != std::string::npos;
    };
    return !field.first.empty() && !hasLineBreak(field.first) && !hasLineBreak(field.second);
}

curl_slist* headerList(const HTTPRequest& request) {
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    // Without this curl would label every body as a form.
    if (!request.headers.contains("Content-Type")) {
        list = curl_slist_append(list, "Content-Type:");
    }
    for (const HTTPHeaders::Field& field : request.headers.fields()) {
        if (isSafeHeader(field)) {
            list = curl_slist_append(list, (field.first + ": " + field.second).c_str());
        }
    }
    return list;
}

void setMethodAndBody(CURL* easy, const HTTPRequest& request) {
    const bool hasBody = !request.body.empty() || (request.method != HTTPMethod::GET &&
                                                   request.method != HTTPMethod::DELETE);
    if (hasBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }
    if (request.method != HTTPMethod::POST && (hasBody || request.method != HTTPMethod::GET)) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST,
                         std::string(methodName(request.method)).c_str());
    }
}

}  // namespace

HTTPTransfer::HTTPTransfer(std::uint64_t id, HTTPSession::Task task)
    : id_(id), task_(std::move(task)) {}

HTTPTransfer::~HTTPTransfer() {
    curl_slist_free_all(headerList_);
    if (easy_) {
        curl_easy_cleanup(easy_);
    }
}

std::optional<HTTPError> HTTPTransfer::open() {
    CURL* easy = curl_easy_init();
    if (!easy) {
        return HTTPError{HTTPError::Kind::Connection, "could not start the request"};
    }
    easy_ = easy;
    curl_easy_setopt(easy, CURLOPT_URL, task_.request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    headerList_ = headerList(task_.request);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList_);
    setMethodAndBody(easy, task_.request);
    return task_.extraCAFile ? trust(*task_.extraCAFile) : std::nullopt;
}

std::optional<HTTPError> HTTPTransfer::trust(const std::filesystem::path& extraCAFile) {
    const std::optional<std::string> certificates = certificatesWith(easy_, extraCAFile);
    if (!certificates) {
        return HTTPError{HTTPError::Kind::TLS, "the extra CA file cannot be read"};
    }
    curl_blob blob{const_cast<char*>(certificates->data()), certificates->size(),
                   CURL_BLOB_COPY};
    curl_easy_setopt(easy_, CURLOPT_CAINFO_BLOB, &blob);
    return std::nullopt;
}

void HTTPTransfer::finish(int curlResult) {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.statusCode = status;
    complete(judge(curlResult));
}

void HTTPTransfer::fail(HTTPError error) {
    complete(std::move(error));
}

void HTTPTransfer::complete(std::optional<HTTPError> error) {
    response_.url = task_.request.url;
    deliver(task_, std::move(response_), std::move(error));
}

void HTTPTransfer::deliver(HTTPSession::Task& task, HTTPResponse response,
                           std::optional<HTTPError> error) {
    std::shared_ptr<DispatchQueue> queue = task.completionQueue.lock();
    if (!queue) {
        return;
    }
    queue->async([success = std::move(task.success), failure = std::move(task.failure),
                  response = std::move(response), error = std::move(error)] {
        if (error) {
            if (failure) {
                failure(response, *error);
            }
        } else if (success) {
            success(response);
        }
    });
}

std::size_t HTTPTransfer::appendBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<HTTPTransfer*>(self);
    std::string& body = transfer->response_.text;
    const std::size_t limit = transfer->task_.maximumBodyBytes;
    if (limit != 0 && size * count > limit - std::min(limit, body.size())) {
        return 0;  // curl ends the transfer with a write error
    }
    body.append(data, size * count);
    return size * count;
}

// Keeps the headers of the last answer only (an interim "100 Continue" has its own).
std::size_t HTTPTransfer::collectHeader(char* data, std::size_t size, std::size_t count,
                                        void* self) {
    const std::string_view line(data, size * count);
    HTTPHeaders& headers = static_cast<HTTPTransfer*>(self)->response_.headers;
    if (line.starts_with("HTTP/")) {
        headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        headers.add(std::string(trimmed(line.substr(0, colon))),
                    std::string(trimmed(line.substr(colon + 1))));
    }
    return size * count;
}

std::optional<HTTPError> HTTPTransfer::judge(int curlResult) const {
    const auto result = static_cast<CURLcode>(curlResult);
    if (result != CURLE_OK) {
        const std::string detail = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(result);
        return HTTPError{failureKind(result), detail};
    }
    if (response_.statusCode < 200 || response_.statusCode > 299) {
        return HTTPError{HTTPError::Kind::BadStatus,
                         "HTTP status " + std::to_string(response_.statusCode)};
    }
    const std::vector<std::string>& types = task_.acceptableContentTypes;
    const std::string type = response_.mediaType();
    if (!types.empty() && std::find(types.begin(), types.end(), type) == types.end()) {
        return HTTPError{HTTPError::Kind::UnacceptableContentType,
                         "unacceptable content type \"" + type + "\""};
    }
    return std::nullopt;
}

}  // namespace quelto
