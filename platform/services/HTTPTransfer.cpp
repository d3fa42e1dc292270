/*
 * Carries one request through a curl easy handle, from its options to the report on the completion
 * queue. Opening sets up the handle with this object as the callbacks' argument; while curl runs,
 * they gather the headers and the body and note what curl's result alone would not tell. When curl
 * is done, the request either runs once more or is judged by that result and those notes.
 * Completing moves the response and the handlers into a closure for the queue, so a transfer can
 * be ended only once.
 */
#include "services/HTTPTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "foundation/DispatchQueue.h"
#include "services/HTTPTrust.h"

namespace quelto {

namespace {

static_assert(CURL_ERROR_SIZE <= 256, "the transfer's error buffer is too small for curl");
// curl_easy_setopt is variadic and cannot be relied on to check a callback's type, so the match is
// made sure of here.
static_assert(std::is_same_v<curl_off_t, std::int64_t>, "the progress callback takes curl's offsets");

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    // The result is a view into the argument and is valid only as long as that text.
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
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
    // Whatever is neither a time-out nor a TLS failure counts as Connection, a failed write of the
    // answer included.
    return isTLSFailure(result) ? HTTPError::Kind::TLS : HTTPError::Kind::Connection;
}

// How curl reports a connection that the server closed: the request could not be written, or
// nothing came back.
bool isClosedConnectionFailure(CURLcode result) {
    return result == CURLE_SEND_ERROR || result == CURLE_RECV_ERROR || result == CURLE_GOT_NOTHING;
}

// curl itself sends a request that got nothing back on a reused connection again, whatever its
// method: a server that closed an idle connection never read what came after. One more try on
// a new connection follows the same judgement, for a body curl can send from the start again.
bool canBeSentAgain(const HTTPRequest& request) {
    // A file may have been read in part by then, and no seek callback is set to rewind it; a body
    // in memory is still whole.
    return !request.bodyFile;
}

bool isSafeHeader(const HTTPHeaders::Field& field) {
    const auto hasLineBreak = [](const std::string& text) {
        return text.find_first_of("\r\n") != std::string::npos;
    };
    // A line break would end the header early and send the rest as a line of its own. The caller
    // leaves such a field out and sends the others.
    return !field.first.empty() && !hasLineBreak(field.first) && !hasLineBreak(field.second);
}

curl_slist* headerList(const HTTPRequest& request) {
    // A name with nothing after its colon makes curl drop its own header of that name. Without
    // Expect, a body does not wait for an interim answer.
    curl_slist* list = curl_slist_append(nullptr, "Expect:");
    // Without this curl would label every body as a form.
    if (!request.headers.contains("Content-Type")) {
        list = curl_slist_append(list, "Content-Type:");
    }
    for (const HTTPHeaders::Field& field : request.headers.fields()) {
        if (isSafeHeader(field)) {
            // curl copies the text, so the temporary string may go after the call.
            list = curl_slist_append(list, (field.first + ": " + field.second).c_str());
        }
    }
    return list;
}

void setMethodAndBody(CURL* easy, const HTTPRequest& request) {
    if (request.bodyFile) {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        // The size is declared before the first byte is read, so readBody has to deliver exactly
        // this much.
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(request.bodyFile->size));
        // An upload goes out as PUT by default; another method has to be named.
        if (request.method != HTTPMethod::PUT) {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, std::string(methodName(request.method)).c_str());
        }
        return;
    }
    // POST, PUT and PATCH count as having a body even when it is empty, so curl declares a length
    // of 0. GET and DELETE have one only when there is text.
    const bool hasBody = !request.body.empty() || (request.method != HTTPMethod::GET &&
                                                   request.method != HTTPMethod::DELETE);
    if (hasBody) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.body.size()));
        // curl keeps the pointer and makes no copy, so the body must stay unchanged while the
        // handle may send it. The size is given separately, so the body may contain zero bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }
    // Setting post fields makes curl send a POST, so even a GET needs its name put back when it
    // has a body. A POST, or a GET without one, already goes out right.
    if (request.method != HTTPMethod::POST && (hasBody || request.method != HTTPMethod::GET)) {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST,
                         std::string(methodName(request.method)).c_str());
    }
}

}  // namespace

HTTPTransfer::HTTPTransfer(std::uint64_t id, HTTPSession::Task task)
    : id_(id), task_(std::move(task)) {}

HTTPTransfer::~HTTPTransfer() {
    // curl does not take over the header list, so it is freed here. The handle must be out of the
    // multi handle before it is cleaned up.
    curl_slist_free_all(headerList_);
    if (easy_) {
        curl_easy_cleanup(easy_);
    }
}

std::optional<HTTPError> HTTPTransfer::open(std::shared_ptr<HTTPTrust> trust) {
    if (!trust) {
        return HTTPError{HTTPError::Kind::TLS, task_.extraCAFile ? "the extra CA file cannot be read"
                                                                 : "the certificate authorities cannot be set up"};
    }
    // Holding a share also tells the session that the trust is in use, so it is not let go
    // meanwhile.
    trust_ = std::move(trust);
    CURL* easy = curl_easy_init();
    if (!easy) {
        return HTTPError{HTTPError::Kind::Connection, "could not start the request"};
    }
    easy_ = easy;
    curl_easy_setopt(easy, CURLOPT_URL, task_.request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // The session gets the transfer back from a finished handle through this pointer. curl keeps
    // the bare address, here and for the callbacks, so an opened transfer must stay where it is.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    // Keeps curl from using signals, which do not suit a program with several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // curl also decodes what it asks for here, so appendBody sees, counts and limits the unpacked
    // bytes.
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer_);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    trust_->apply(easy);
    headerList_ = headerList(task_.request);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList_);
    setMethodAndBody(easy, task_.request);
    // curl calls no progress callback unless NOPROGRESS is turned off, so the cost is paid only
    // when someone listens.
    if (task_.progress.data) {
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, progressed);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, this);
    }
    return openBodyFile();
}

std::optional<HTTPError> HTTPTransfer::openBodyFile() {
    if (!task_.request.bodyFile) {
        return std::nullopt;
    }
    requestBody_.reset(std::fopen(task_.request.bodyFile->path.c_str(), "rb"));
    if (!requestBody_) {
        return HTTPError{HTTPError::Kind::Connection, "the body file cannot be read"};
    }
    requestBodyLeft_ = task_.request.bodyFile->size;
    curl_easy_setopt(easy_, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(easy_, CURLOPT_READDATA, this);
    return std::nullopt;
}

void HTTPTransfer::finish(int curlResult) {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    response_.statusCode = status;
    std::optional<HTTPError> error = judge(curlResult);
    // The file is closed first, whatever the verdict, so it is complete before the report. Closing
    // writes out what is still buffered, so a full disk may show only now; an earlier error is
    // kept as the more telling one.
    if (!closeBodyFile() && !error) {
        error = HTTPError{HTTPError::Kind::Connection, "the answer could not be written"};
    }
    complete(std::move(error));
}

// A server may close an idle kept-alive connection at any moment, and curl learns it only when
// it sends on it. curl then tries again by itself, but only on other pooled connections (five
// at most), which the server may have closed as well. So a request that got nothing back on a
// reused connection goes once more on a new connection.
bool HTTPTransfer::prepareToRunAgain(int curlResult) {
    long newConnections = 0;
    curl_easy_getinfo(easy_, CURLINFO_NUM_CONNECTS, &newConnections);
    // No new connection means that a pooled one was used. Once a header line or body byte has
    // come, the server has answered and the request must not go twice; a second failure is
    // reported.
    if (ranAgain_ || answerBegan_ || newConnections != 0 ||
        !isClosedConnectionFailure(static_cast<CURLcode>(curlResult)) || !canBeSentAgain(task_.request)) {
        return false;
    }
    ranAgain_ = true;
    // Nothing of the first run may remain, or judge could quote its error text for the second.
    response_ = HTTPResponse{};
    errorBuffer_[0] = '\0';
    curl_easy_setopt(easy_, CURLOPT_FRESH_CONNECT, 1L);
    return true;
}

void HTTPTransfer::fail(HTTPError error) {
    // The caller's error stands, so it does not matter here whether closing succeeds.
    closeBodyFile();
    complete(std::move(error));
}

bool HTTPTransfer::closeBodyFile() {
    // Ownership is given up before closing, or the pointer would close the file a second time.
    // Without a file, or on a later call, the result is true.
    std::FILE* file = task_.bodyFile.release();
    return !file || std::fclose(file) == 0;
}

void HTTPTransfer::report(std::function<void()> report) const {
    // The queue is held weakly: when its owner has let it go, the report is dropped.
    if (const std::shared_ptr<DispatchQueue> queue = task_.completionQueue.lock()) {
        queue->async(std::move(report));
    }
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
    // The closure owns all it uses, so the transfer may be destroyed before the queue gets to it.
    queue->async([success = std::move(task.success), failure = std::move(task.failure),
                  response = std::move(response), error = std::move(error)] {
        if (error) {
            // Handlers are optional, and calling an empty std::function would throw.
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
    transfer->answerBegan_ = true;
    const std::size_t bytes = size * count;
    // The room left is compared instead of a sum, which could overflow: with a limit of 100 and 90
    // bytes kept, 10 more pass and 11 do not. The min keeps the subtraction from wrapping below
    // zero.
    const std::uint64_t limit = transfer->task_.maximumBodyBytes;
    // Returning less than was given makes curl end the transfer with a write error.
    if (limit != 0 && bytes > limit - std::min(limit, transfer->bodyBytes_)) {
        transfer->bodyTooLong_ = true;
        // Nothing of it is kept: no error handler reads (or parses) the part that came.
        std::string().swap(transfer->response_.text);
        return 0;
    }
    if (std::FILE* file = transfer->task_.bodyFile.get()) {
        // A short write, as on a full disk, ends the transfer in the same way, but without the
        // mark for a body that is too long.
        if (std::fwrite(data, 1, bytes, file) != bytes) {
            return 0;
        }
    } else {
        transfer->response_.text.append(data, bytes);
    }
    transfer->bodyBytes_ += bytes;
    return bytes;
}

std::size_t HTTPTransfer::readBody(char* buffer, std::size_t size, std::size_t count, void* self) {
    auto* transfer = static_cast<HTTPTransfer*>(self);
    // With room for 16384 bytes and 1000 left to send, 1000 are asked for; when none are left, the
    // 0 returned tells curl that the body is complete.
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size * count, transfer->requestBodyLeft_));
    if (wanted == 0) {
        return 0;
    }
    const std::size_t read = std::fread(buffer, 1, wanted, transfer->requestBody_.get());
    if (read == 0) {
        return CURL_READFUNC_ABORT;  // the file is shorter than the size the request declared
    }
    transfer->requestBodyLeft_ -= read;
    return read;
}

int HTTPTransfer::progressed(void* self, std::int64_t expected, std::int64_t received, std::int64_t, std::int64_t) {
    auto* transfer = static_cast<HTTPTransfer*>(self);
    // curl calls this often, even when nothing has arrived; a report is queued only when the count
    // has grown.
    if (received <= 0 || static_cast<std::uint64_t>(received) <= transfer->reportedBytes_) {
        return 0;
    }
    transfer->reportedBytes_ = static_cast<std::uint64_t>(received);
    // The values are copied because the transfer may be gone when the queue runs this. An expected
    // size of 0 means that curl does not know it.
    transfer->report([data = transfer->task_.progress.data, received = transfer->reportedBytes_,
                      expected = static_cast<std::uint64_t>(std::max<std::int64_t>(expected, 0))] {
        data(received, expected);
    });
    // Zero lets the transfer go on.
    return 0;
}

void HTTPTransfer::headEnded() {
    long status = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
    // An interim "100 Continue" is no answer yet.
    if (status < 200 || headReported_ || !task_.progress.response) {
        return;
    }
    headReported_ = true;
    HTTPResponse head;
    head.url = task_.request.url;
    head.statusCode = status;
    // Copied, not moved, since judge and the final handler still need these headers.
    head.headers = response_.headers;
    report([respond = task_.progress.response, head = std::move(head)] { respond(head); });
}

// Keeps the headers of the last answer only (an interim "100 Continue" has its own).
std::size_t HTTPTransfer::collectHeader(char* data, std::size_t size, std::size_t count,
                                        void* self) {
    // curl hands over one header line at a time, with its line end but no terminating zero, so the
    // length has to be given.
    const std::string_view line(data, size * count);
    auto* transfer = static_cast<HTTPTransfer*>(self);
    transfer->answerBegan_ = true;
    HTTPHeaders& headers = transfer->response_.headers;
    if (line.starts_with("HTTP/")) {
        headers.clear();
    } else if (trimmed(line).empty()) {
        // The blank line closes the head, so the headers gathered up to here are complete.
        transfer->headEnded();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        // Split at the first colon only, so a value such as 10:20 keeps its own. A line without a
        // colon is passed over.
        headers.add(std::string(trimmed(line.substr(0, colon))),
                    std::string(trimmed(line.substr(colon + 1))));
    }
    // Lines that were passed over count as taken too; a smaller number would make curl end the
    // transfer.
    return size * count;
}

std::optional<HTTPError> HTTPTransfer::judge(int curlResult) const {
    const auto result = static_cast<CURLcode>(curlResult);
    // Checked first, because the write error that appendBody caused would otherwise be reported as
    // a Connection failure.
    if (result != CURLE_OK && bodyTooLong_) {
        return HTTPError{HTTPError::Kind::TooLarge,
                         "the answer is longer than " + std::to_string(task_.maximumBodyBytes) + " bytes"};
    }
    if (result != CURLE_OK) {
        // curl does not fill the buffer for every failure, so its general text for the code takes
        // over when it is empty.
        const std::string detail = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(result);
        return HTTPError{failureKind(result), detail};
    }
    // To curl a 404 is a completed transfer, so the status needs a check of its own.
    if (response_.statusCode < 200 || response_.statusCode > 299) {
        return HTTPError{HTTPError::Kind::BadStatus,
                         "HTTP status " + std::to_string(response_.statusCode)};
    }
    const std::vector<std::string>& types = task_.acceptableContentTypes;
    const std::string type = response_.mediaType();
    // The comparison is exact and the type is in lower case, so the accepted types must be listed
    // that way, without parameters. An empty list accepts every type; an answer without a type
    // fails a list of ordinary types.
    if (!types.empty() && std::find(types.begin(), types.end(), type) == types.end()) {
        return HTTPError{HTTPError::Kind::UnacceptableContentType,
                         "unacceptable content type \"" + type + "\""};
    }
    return std::nullopt;
}

}  // namespace quelto
