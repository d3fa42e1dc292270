#include "services/HTTPSession.h"

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "foundation/AppContext.h"
#include "foundation/FileManager.h"
#include "services/HTTPHostSlots.h"
#include "services/HTTPTransfer.h"
#include "services/HTTPTrust.h"

namespace quelto {

namespace {

// Trusts kept beyond this many are let go once no transfer uses them (a CA file that changed
// while the app ran leaves its former text's).
constexpr std::size_t kKeptHTTPTrusts = 4;

}  // namespace

struct HTTPSession::Engine : std::enable_shared_from_this<Engine> {
    explicit Engine(Clock& clock) : clock(clock) {
        static std::once_flag curlReady;
        std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi = curl_multi_init();
        // HTTPHostSlots keeps a host's transfers within this bound, so curl never has to hold one
        // back (its time-out would be running); the bound stays as curl's own guard.
        curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, static_cast<long>(kMaxConnectionsPerHost));
    }
    ~Engine() {
        // Their connections close while the multi handle is still there.
        trusts.clear();
        curl_multi_cleanup(multi);
    }

    // Any thread. Zero when the session is stopping.
    std::uint64_t submit(Task task) {
        std::uint64_t id = 0;
        {
            std::lock_guard lock(mutex);
            if (stopping) {
                return 0;
            }
            id = nextId++;
            incoming.push_back(std::make_unique<HTTPTransfer>(id, std::move(task)));
        }
        curl_multi_wakeup(multi);
        return id;
    }

    void expire(std::uint64_t id) {
        {
            std::lock_guard lock(mutex);
            expired.push_back(id);
        }
        curl_multi_wakeup(multi);
    }

    // Any thread. The transfer ends in the session's next turn (one not yet begun begins and
    // ends in it, one waiting for a connection leaves its line), without a report.
    void cancel(std::uint64_t id) {
        {
            std::lock_guard lock(mutex);
            cancelled.push_back(id);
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

    // The session's thread, from here on.
    void run() {
        for (;;) {
            std::vector<std::unique_ptr<HTTPTransfer>> arrived;
            std::vector<std::uint64_t> due;
            std::vector<std::uint64_t> dropped;
            {
                std::lock_guard lock(mutex);
                if (stopping) {
                    break;
                }
                arrived.swap(incoming);
                due.swap(expired);
                dropped.swap(cancelled);
            }
            for (auto& transfer : arrived) {
                begin(std::move(transfer));
            }
            // The waiting ones first, so that none of them takes a connection that the cancelled
            // running ones leave.
            for (std::uint64_t id : dropped) {
                dropWaiting(id);
            }
            for (std::uint64_t id : dropped) {
                takeRunning(id);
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

    void begin(std::unique_ptr<HTTPTransfer> transfer) {
        std::shared_ptr<HTTPTrust> trust = trustFor(transfer->extraCAFile());
        const HTTPHostSlots::Host host{trust.get(), HTTPClient::originOf(transfer->url()).value_or(transfer->url())};
        if (std::optional<HTTPError> error = transfer->open(std::move(trust))) {
            release(*transfer);
            transfer->fail(std::move(*error));
            return;
        }
        const std::uint64_t id = transfer->id();
        if (slots.take(host, id, transfer->isBulk())) {
            start(std::move(transfer));
        } else {
            waiting.emplace(id, std::move(transfer));
        }
    }

    // The transfer has its connection: its time-out starts now.
    void start(std::unique_ptr<HTTPTransfer> transfer) {
        if (transfer->timeout() > Duration::zero()) {
            transfer->timeoutWake = clock.wakeAt(clock.uptime() + transfer->timeout(),
                                                 [weak = weak_from_this(), id = transfer->id()] {
                                                     if (auto engine = weak.lock()) {
                                                         engine->expire(id);
                                                     }
                                                 });
        }
        curl_multi_add_handle(multi, transfer->handle());
        running.emplace(transfer->id(), std::move(transfer));
    }

    void startFreed(const std::vector<std::uint64_t>& ids) {
        for (std::uint64_t id : ids) {
            auto found = waiting.find(id);
            std::unique_ptr<HTTPTransfer> transfer = std::move(found->second);
            waiting.erase(found);
            start(std::move(transfer));
        }
    }

    void dropWaiting(std::uint64_t id) {
        if (waiting.erase(id) != 0) {
            slots.leave(id);
        }
    }

    // The trust of the system's authorities, or of those and an extra CA file's as the file reads
    // now: made once for each, and shared by every transfer that asks for the same. Null when the
    // file cannot be read.
    std::shared_ptr<HTTPTrust> trustFor(const std::optional<std::filesystem::path>& extraCAFile) {
        std::optional<std::string> certificates = extraCAFile ? FileManager::readFile(*extraCAFile) : "";
        if (!certificates) {
            return nullptr;
        }
        if (auto found = trusts.find(*certificates); found != trusts.end()) {
            return found->second;
        }
        std::shared_ptr<HTTPTrust> trust = HTTPTrust::make(*certificates);
        if (trust) {
            letUnusedTrustsGo();
            trusts.emplace(std::move(*certificates), trust);
        }
        return trust;
    }

    void letUnusedTrustsGo() {
        for (auto trust = trusts.begin(); trust != trusts.end() && trusts.size() >= kKeptHTTPTrusts;) {
            trust = trust->second.use_count() == 1 ? trusts.erase(trust) : std::next(trust);
        }
    }

    void timeOut(std::uint64_t id) {
        if (std::unique_ptr<HTTPTransfer> transfer = takeRunning(id)) {
            transfer->fail({HTTPError::Kind::TimedOut, "the request timed out"});
        }
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            HTTPTransfer* finished = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &finished);
            const CURLcode result = message->data.result;
            if (!runAgain(*finished, result)) {
                takeRunning(finished->id())->finish(result);
            }
        }
    }

    // Starts a request once more when it failed on a connection the server had closed (the
    // transfer decides); it keeps its place in the running set and its time-out.
    bool runAgain(HTTPTransfer& transfer, CURLcode result) {
        // A handle's options are changed only while it is out of the multi handle.
        curl_multi_remove_handle(multi, transfer.handle());
        return transfer.prepareToRunAgain(result) &&
               curl_multi_add_handle(multi, transfer.handle()) == CURLM_OK;
    }

    // Out of the running set and out of curl, with its time-out cancelled, its connection left
    // to the next waiting for one; null when it is not running.
    std::unique_ptr<HTTPTransfer> takeRunning(std::uint64_t id) {
        auto found = running.find(id);
        if (found == running.end()) {
            return nullptr;
        }
        std::unique_ptr<HTTPTransfer> transfer = std::move(found->second);
        running.erase(found);
        release(*transfer);
        startFreed(slots.leave(id));
        return transfer;
    }

    void release(HTTPTransfer& transfer) {
        if (transfer.handle()) {
            curl_multi_remove_handle(multi, transfer.handle());
        }
        if (transfer.timeoutWake) {
            clock.cancelWake(*std::exchange(transfer.timeoutWake, std::nullopt));
        }
    }

    void abandonAll() {
        for (auto& [id, transfer] : running) {
            release(*transfer);
        }
        running.clear();
        waiting.clear();
        std::lock_guard lock(mutex);
        for (auto& transfer : incoming) {
            release(*transfer);
        }
        incoming.clear();
    }

    Clock& clock;
    CURLM* multi = nullptr;
    std::thread thread;

    std::mutex mutex;
    std::vector<std::unique_ptr<HTTPTransfer>> incoming;
    std::vector<std::uint64_t> expired;
    std::vector<std::uint64_t> cancelled;
    std::uint64_t nextId = 1;
    bool stopping = false;

    // The session's thread only.
    HTTPHostSlots slots{kMaxConnectionsPerHost, kMaxBulkTransfersPerHost};
    std::map<std::uint64_t, std::unique_ptr<HTTPTransfer>> running;
    // Opened, waiting for a connection to their host.
    std::map<std::uint64_t, std::unique_ptr<HTTPTransfer>> waiting;
    // By the extra certificates' text, empty for the system's authorities alone.
    std::map<std::string, std::shared_ptr<HTTPTrust>> trusts;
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

HTTPRequestHandle HTTPSession::start(Task task) {
    const std::uint64_t id = engine_->submit(std::move(task));
    return HTTPRequestHandle([weak = std::weak_ptr<Engine>(engine_), id] {
        if (const std::shared_ptr<Engine> engine = weak.lock()) {
            engine->cancel(id);
        }
    });
}

void HTTPSession::fail(Task task, HTTPError error) {
    HTTPResponse response;
    response.url = task.request.url;
    HTTPTransfer::deliver(task, std::move(response), std::move(error));
}

}  // namespace quelto
