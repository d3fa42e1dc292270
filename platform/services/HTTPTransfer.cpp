#include "services/HTTPTransfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/DispatchQueue.h"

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

// Adds the extra CA file's certificates to the system ones curl has loaded.
CURLcode addExtraCertificates(CURL*, void* sslContext, void* caFile) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    const auto& file = *static_cast<const std::filesystem::path*>(caFile);
    return X509_STORE_load_file(store, file.c_str()) == 1 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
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

void* HTTPTransfer::open() {
    CURL* easy = curl_easy_init();
    if (!easy) {
        return nullptr;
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
    if (task_.extraCAFile) {
        // The certificates go into this connection's store only, never into a cached one.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, addExtraCertificates);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &*task_.extraCAFile);
    }
    headerList_ = headerList(task_.request);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList_);
    setMethodAndBody(easy, task_.request);
    return easy;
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
    static_cast<HTTPTransfer*>(self)->response_.text.append(data, size * count);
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
        return HTTPError{HTTPError::Kind::Transport, detail};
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
