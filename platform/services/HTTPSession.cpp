#include "services/HTTPSession.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"

namespace quelto {

namespace {

// One request in flight: its task, its curl handle and what has arrived so far. Owned by the
// session's thread once started.
struct Transfer {
    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        curl_slist_free_all(headerList);
        if (easy) {
            curl_easy_cleanup(easy);
        }
    }

    std::uint64_t id = 0;
    HTTPSession::Task task;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    HTTPResponse response;
    std::optional<WakeId> timeoutWake;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// Hands the one handler that applies to the completion queue, if the queue is still there.
void deliver(HTTPSession::Task& task, HTTPResponse response, std::optional<HTTPError> error) {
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

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* transfer) {
    static_cast<Transfer*>(transfer)->response.text.append(data, size * count);
    return size * count;
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Keeps the headers of the last answer only (an interim "100 Continue" has its own).
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* transfer) {
    const std::string_view line(data, size * count);
    HTTPHeaders& headers = static_cast<Transfer*>(transfer)->response.headers;
    if (line.starts_with("HTTP/")) {
        headers.clear();
    } else if (const auto colon = line.find(':'); colon != std::string_view::npos) {
        headers.add(std::string(trimmed(line.substr(0, colon))),
                    std::string(trimmed(line.substr(colon + 1))));
    }
    return size * count;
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

CURL* makeHandle(Transfer& transfer) {
    CURL* easy = curl_easy_init();
    if (!easy) {
        return nullptr;
    }
    const HTTPSession::Task& task = transfer.task;
    curl_easy_setopt(easy, CURLOPT_URL, task.request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "gzip");
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorBuffer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (task.extraCAFile) {
        // The certificates are added to the store of this connection only, never to a cached one.
        curl_easy_setopt(easy, CURLOPT_CA_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, addExtraCertificates);
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, &*task.extraCAFile);
    }
    transfer.headerList = headerList(task.request);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    setMethodAndBody(easy, task.request);
    return easy;
}

std::optional<HTTPError> judge(const Transfer& transfer, CURLcode result) {
    if (result != CURLE_OK) {
        const std::string detail =
            transfer.errorBuffer[0] ? transfer.errorBuffer : curl_easy_strerror(result);
        return HTTPError{HTTPError::Kind::Transport, detail};
    }
    const HTTPResponse& response = transfer.response;
    if (response.statusCode < 200 || response.statusCode > 299) {
        return HTTPError{HTTPError::Kind::BadStatus,
                         "HTTP status " + std::to_string(response.statusCode)};
    }
    const std::vector<std::string>& types = transfer.task.acceptableContentTypes;
    const std::string type = response.mediaType();
    if (!types.empty() && std::find(types.begin(), types.end(), type) == types.end()) {
        return HTTPError{HTTPError::Kind::UnacceptableContentType,
                         "unacceptable content type \"" + type + "\""};
    }
    return std::nullopt;
}

}  // namespace

struct HTTPSession::Engine : std::enable_shared_from_this<Engine> {
    explicit Engine(Clock& clock) : clock(clock) {
        static std::once_flag curlReady;
        std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
    }
    ~Engine() { curl_multi_cleanup(multi); }

    void submit(Task task) {
        auto transfer = std::make_unique<Transfer>();
        transfer->task = std::move(task);
        const Duration timeout = transfer->task.timeout;
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                return;
            }
            transfer->id = nextId++;
            if (timeout > Duration::zero()) {
                transfer->timeoutWake = clock.wakeAt(clock.uptime() + timeout,
                                                     [weak = weak_from_this(), id = transfer->id] {
                                                         if (auto engine = weak.lock()) {
                                                             engine->expire(id);
                                                         }
                                                     });
            }
            incoming.push_back(std::move(transfer));
        }
        curl_multi_wakeup(multi);
    }

    void expire(std::uint64_t id) {
        {
            std::lock_guard lock(mutex);
            expired.push_back(id);
        }
        curl_multi_wakeup(multi);
    }

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
    }

    // The session's thread.
    void run() {
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> arrived;
            std::vector<std::uint64_t> due;
            {
                std::lock_guard lock(mutex);
                if (stopping) {
                    break;
                }
                arrived.swap(incoming);
                due.swap(expired);
            }
            for (auto& transfer : arrived) {
                begin(std::move(transfer));
            }
            for (std::uint64_t id : due) {
                timeOut(id);
            }
            int active = 0;
            curl_multi_perform(multi, &active);
            collectFinished();
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
        abandonAll();
    }

    void begin(std::unique_ptr<Transfer> transfer) {
        transfer->easy = makeHandle(*transfer);
        if (!transfer->easy) {
            finish(*transfer, HTTPError{HTTPError::Kind::Transport, "could not start the request"});
            return;
        }
        curl_multi_add_handle(multi, transfer->easy);
        running.emplace(transfer->id, std::move(transfer));
    }

    void timeOut(std::uint64_t id) {
        auto found = running.find(id);
        if (found == running.end()) {
            return;  // finished meanwhile
        }
        std::unique_ptr<Transfer> transfer = std::move(found->second);
        running.erase(found);
        transfer->timeoutWake.reset();
        finish(*transfer, HTTPError{HTTPError::Kind::TimedOut, "the request timed out"});
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            Transfer* finished = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &finished);
            const CURLcode result = message->data.result;
            std::unique_ptr<Transfer> transfer = std::move(running.at(finished->id));
            running.erase(finished->id);
            readAnswer(*transfer);
            finish(*transfer, judge(*transfer, result));
        }
    }

    static void readAnswer(Transfer& transfer) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        transfer.response.statusCode = status;
        char* url = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &url);
        transfer.response.url = url ? url : transfer.task.request.url;
    }

    void finish(Transfer& transfer, std::optional<HTTPError> error) {
        if (transfer.easy) {
            curl_multi_remove_handle(multi, transfer.easy);
        }
        if (transfer.timeoutWake) {
            clock.cancelWake(*transfer.timeoutWake);
        }
        if (transfer.response.url.empty()) {
            transfer.response.url = transfer.task.request.url;
        }
        deliver(transfer.task, std::move(transfer.response), std::move(error));
    }

    void abandonAll() {
        for (auto& [id, transfer] : running) {
            curl_multi_remove_handle(multi, transfer->easy);
            if (transfer->timeoutWake) {
                clock.cancelWake(*transfer->timeoutWake);
            }
        }
        running.clear();
        std::lock_guard lock(mutex);
        for (auto& transfer : incoming) {
            if (transfer->timeoutWake) {
                clock.cancelWake(*transfer->timeoutWake);
            }
        }
        incoming.clear();
    }

    Clock& clock;
    CURLM* multi = nullptr;
    std::thread thread;

    std::mutex mutex;
    std::vector<std::unique_ptr<Transfer>> incoming;
    std::vector<std::uint64_t> expired;
    std::uint64_t nextId = 1;
    bool stopping = false;

    std::map<std::uint64_t, std::unique_ptr<Transfer>> running;  // the session's thread only
};

HTTPSession::HTTPSession() : engine_(std::make_shared<Engine>(AppContext::current().clock())) {
    engine_->thread = std::thread([engine = engine_.get()] { engine->run(); });
}

HTTPSession::~HTTPSession() {
    engine_->stop();
    engine_->thread.join();
}

HTTPSession& HTTPSession::sharedInstance() {
    return AppContext::current().shared<HTTPSession>();
}

void HTTPSession::start(Task task) {
    engine_->submit(std::move(task));
}

void HTTPSession::fail(Task task, HTTPError error) {
    HTTPResponse response;
    response.url = task.request.url;
    deliver(task, std::move(response), std::move(error));
}

}  // namespace quelto
