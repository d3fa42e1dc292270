#include "core/RestRule.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/QVErrorResponse.h"
#include "core/RestRequest.h"
#include "core/SignInSession.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"

namespace quelto {

namespace {

HTTPClient clientFor(NetWorkPreset preset) {
    switch (preset) {
        case NetWorkPreset::Form:
            return NetWorkCore::generateNetWorkHandle();
        case NetWorkPreset::JSON:
            return NetWorkCore::generateNetWorkHandleWithJSonContent();
        case NetWorkPreset::Token:
            break;
    }
    return NetWorkCore::generateNetWorkHandleWithToken();
}

void postTokenExpiry() {
    NotificationCenter::defaultCenter().post(NetWorkCore::kTokenExpireMessage);
}

RestRule::Failure failureOf(HTTPError::Kind kind) {
    switch (kind) {
        case HTTPError::Kind::Connection:
            return RestRule::Failure::Connection;
        case HTTPError::Kind::TLS:
            return RestRule::Failure::TLS;
        case HTTPError::Kind::TimedOut:
            return RestRule::Failure::TimedOut;
        case HTTPError::Kind::BadStatus:
            return RestRule::Failure::HTTPStatus;
        case HTTPError::Kind::UnacceptableContentType:
            return RestRule::Failure::BadAnswer;
        case HTTPError::Kind::TooLarge:
            return RestRule::Failure::TooLarge;
        case HTTPError::Kind::Refused:
            break;
    }
    return RestRule::Failure::Refused;
}

// Only the path of the URL: its query may carry secrets.
void logFailure(HTTPMethod method, const std::string& url, const RestRule::Outcome& outcome) {
    debugLog("REST ", methodName(method), " ", HTTPClient::pathOf(url), " failed: ",
             RestRule::describe(outcome));
}

// One request's judgement, shared by its two handlers. It completes exactly once: with its
// outcome, or as cancelled once its sign-in has ended, whichever comes first.
class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    Exchange(const RestRequest& request, const SignInSession& session, RestRule::Reader read,
             std::function<void()> onSuccess, RestRule::Completion complete)
        : method_(request.method),
          url_(request.url),
          successCodes_(request.successCodes),
          errorSuccessCodes_(request.errorSuccessCodes),
          postsTokenExpiry_(request.postsTokenExpiry),
          completesOnCallbackQueue_(request.completesOnCallbackQueue),
          readingQueue_(request.readingQueue),
          session_(session),
          read_(std::move(read)),
          onSuccess_(std::move(onSuccess)),
          complete_(std::move(complete)) {}

    const SignInSession& session() const { return session_; }

    // Callback queue: the answer is read here, or handed over to the queue it is read on.
    void answered(const HTTPResponse& response) const {
        if (endedBeforeAnswer()) {
            return;
        }
        if (readingQueue_) {
            handOver(response);
            return;
        }
        judge(response);
    }

    // Callback queue.
    void failed(const HTTPResponse& response, const HTTPError& error) const {
        if (endedBeforeAnswer()) {
            return;
        }
        const std::optional<std::int32_t> code = RestRule::errorCode(response.text);
        const bool success = code && errorSuccessCodes_ && errorSuccessCodes_(*code);
        const bool expired = !success && postsTokenExpiry_ && code == 401;
        finish({.success = success,
                .code = code.value_or(0),
                .httpFailure = true,
                .failure = success ? RestRule::Failure::None : failureOf(error.kind),
                .httpStatus = response.statusCode},
               expired);
    }

    // Any thread. Its sign-in has ended: the caller hears so on the completion's queue, unless
    // it has heard already. Posted, never run at once: a logout that ends many requests has
    // finished before their screens reset.
    void cancel(std::string_view why) const {
        if (!claim()) {
            return;
        }
        debugLog("REST ", methodName(method_), " ", HTTPClient::pathOf(url_), " cancelled: ", why);
        completionQueue().async([self = shared_from_this()] {
            const SignInSession::Scope scope(self->session_);
            self->complete_(RestRule::Outcome::cancellation());
        });
    }

    // The request fails before it is sent: at once when called on its completion's queue, else
    // posted there, where the completion may touch what lives on that queue alone.
    void failAtOnce(const RestRule::Outcome& outcome) const {
        logFailure(method_, url_, outcome);
        if (!claim()) {
            return;
        }
        DispatchQueue& queue = completionQueue();
        if (queue.isCurrent()) {
            complete_(outcome);
            return;
        }
        queue.async([self = shared_from_this(), outcome] {
            const SignInSession::Scope scope(self->session_);
            self->complete_(outcome);
        });
    }

private:
    // An answer waiting on the queue it is read on. It keeps the queue while it waits or is read
    // (the caller may go meanwhile, and a queue's last owner must not be one of its own tasks):
    // the queue is let go on the main thread. Dropped unread (a closing context drops what
    // waits), it completes its request as cancelled.
    class HandedAnswer {
    public:
        HandedAnswer(std::shared_ptr<const Exchange> exchange, const HTTPResponse& response,
                     std::shared_ptr<DispatchQueue> queue)
            : exchange_(std::move(exchange)), response_(response), queue_(std::move(queue)) {}
        ~HandedAnswer() {
            if (exchange_) {
                exchange_->cancel("its answer was dropped unread");
            }
            DispatchQueue::main().async([queue = std::move(queue_)] {});
        }
        HandedAnswer(const HandedAnswer&) = delete;
        HandedAnswer& operator=(const HandedAnswer&) = delete;

        void read() {
            const std::shared_ptr<const Exchange> exchange = std::move(exchange_);
            if (!exchange->endedBeforeAnswer()) {
                exchange->judge(response_);
            }
        }

    private:
        std::shared_ptr<const Exchange> exchange_;
        const HTTPResponse response_;
        std::shared_ptr<DispatchQueue> queue_;
    };

    // Callback queue, once.
    void handOver(const HTTPResponse& response) const {
        const std::shared_ptr<DispatchQueue> queue = std::move(readingQueue_);
        auto handed = std::make_shared<HandedAnswer>(shared_from_this(), response, queue);
        queue->async([handed = std::move(handed)] { handed->read(); });
    }

    // Reads and judges an accepted answer: on the callback queue, or the queue it was handed to.
    void judge(const HTTPResponse& response) const {
        const std::optional<std::int32_t> code = read_(response.text);
        const bool success =
            code && (successCodes_ ? successCodes_(*code) : RestRule::isSuccessCode(*code));
        // Reading a large answer takes a while: a logout may have come meanwhile.
        if (endedBeforeAnswer()) {
            return;
        }
        if (success && onSuccess_) {
            // Whatever the handler changes belongs to this request's sign-in, and is dropped
            // with it if a logout comes while it runs.
            const SignInSession::Scope scope(session_);
            onSuccess_();
        }
        using Failure = RestRule::Failure;
        finish({.success = success,
                .code = code.value_or(0),
                .failure = success ? Failure::None : code ? Failure::Declined : Failure::BadAnswer,
                .httpStatus = response.statusCode},
               false);
    }

    // Whether this call completes the exchange: true for the first caller only.
    bool claim() const { return !completed_.exchange(true); }

    DispatchQueue& completionQueue() const {
        return completesOnCallbackQueue_ ? NetWorkCore::sharedInstance().getCallBackQueue() : DispatchQueue::main();
    }

    // An answer to a request made before a logout belongs to nobody now: it must not reach
    // the next user's caches, so no handler runs, and the caller hears it was cancelled (the
    // logout told it already, unless the answer came first).
    bool endedBeforeAnswer() const {
        if (!session_.hasEnded()) {
            return false;
        }
        debugLog("REST ", methodName(method_), " ", HTTPClient::pathOf(url_),
                 " dropped: answered after the sign-in it was made in ended");
        cancel("its sign-in has ended");
        return true;
    }

    void finish(const RestRule::Outcome& outcome, bool tokenExpired) const {
        if (!outcome.success) {
            logFailure(method_, url_, outcome);
        }
        // Checked again at this last hop: a logout may have run on the main thread since the
        // answer was judged, and the answer must not reach the next user.
        auto last = [self = shared_from_this(), outcome, tokenExpired] {
            if (self->endedBeforeAnswer() || !self->claim()) {
                return;
            }
            {
                const SignInSession::Scope scope(self->session_);
                self->complete_(outcome);
            }
            if (!tokenExpired) {
                return;
            }
            DispatchQueue& main = DispatchQueue::main();
            if (main.isCurrent()) {
                self->tellTokenExpired();
            } else {
                main.async([self] { self->tellTokenExpired(); });
            }
        };
        DispatchQueue& queue = completionQueue();
        if (queue.isCurrent()) {
            last();
        } else {
            queue.async(std::move(last));
        }
    }

    // Main thread. A 401 speaks of the token of this request's sign-in: once that sign-in has
    // ended (the completion may have ended it too), it must not sign out whoever comes next,
    // and one asked for while signed out (a logout's own request) speaks of nobody.
    void tellTokenExpired() const {
        if (session_.hasEnded() || !session_.isSignIn()) {
            debugLog("REST ", methodName(method_), " ", HTTPClient::pathOf(url_),
                     " token expiry dropped: asked for by no sign-in that lasts");
            return;
        }
        postTokenExpiry();
    }

    const HTTPMethod method_;
    const std::string url_;
    const std::function<bool(std::int32_t)> successCodes_;
    const std::function<bool(std::int32_t)> errorSuccessCodes_;
    const bool postsTokenExpiry_;
    const bool completesOnCallbackQueue_;
    // Until the answer is handed over to it.
    mutable std::shared_ptr<DispatchQueue> readingQueue_;
    const SignInSession session_;
    const RestRule::Reader read_;
    const std::function<void()> onSuccess_;
    const RestRule::Completion complete_;
    mutable std::atomic<bool> completed_{false};
};

// The requests still waiting for their answers. When a sign-in ends, those it made complete
// as cancelled at once, so a screen waiting on one (a pull view loading) is free again before
// the next sign-in, however long the service takes to answer.
class WaitingExchanges {
public:
    WaitingExchanges()
        : sessionChanges_(GlobalData::sharedInstance().observeSignInSession([this] { cancelEnded(); })) {}

    static WaitingExchanges& sharedInstance() { return AppContext::current().shared<WaitingExchanges>(); }

    void add(const std::shared_ptr<const Exchange>& exchange) {
        std::lock_guard lock(mutex_);
        // Finished ones are let go now and then, so the list stays about as long as what waits.
        if (waiting_.size() >= pruneAt_) {
            std::erase_if(waiting_, [](const auto& entry) { return entry.expired(); });
            pruneAt_ = std::max(kFirstPrune, 2 * waiting_.size());
        }
        waiting_.push_back(exchange);
    }

private:
    static constexpr std::size_t kFirstPrune = 64;

    // Main thread, within the change of the login flag.
    void cancelEnded() {
        std::vector<std::shared_ptr<const Exchange>> ended;
        {
            std::lock_guard lock(mutex_);
            std::erase_if(waiting_, [&](const std::weak_ptr<const Exchange>& entry) {
                const std::shared_ptr<const Exchange> exchange = entry.lock();
                if (exchange && exchange->session().hasEnded()) {
                    ended.push_back(exchange);
                }
                return !exchange || exchange->session().hasEnded();
            });
        }
        for (const auto& exchange : ended) {
            exchange->cancel("its sign-in has ended");
        }
    }

    std::mutex mutex_;
    std::vector<std::weak_ptr<const Exchange>> waiting_;
    std::size_t pruneAt_ = kFirstPrune;
    ObserverToken sessionChanges_;
};

}  // namespace

void RestRule::send(const RestRequest& request, Reader read, std::function<void()> onSuccess,
                    Completion complete) {
    const SignInSession session;
    auto exchange = std::make_shared<const Exchange>(request, session, std::move(read), std::move(onSuccess),
                                                     std::move(complete));
    // Listed before the sign-in is checked: a logout that comes in between finds it.
    WaitingExchanges::sharedInstance().add(exchange);
    // Asked for by work of a sign-in that has ended (a step a logout stopped halfway): sent now,
    // it would go out and be answered as whoever is signed in by then.
    if (session.hasEnded()) {
        exchange->cancel("not sent, asked for by a sign-in that has ended");
        return;
    }
    if (request.networkCheck != NetworkCheck::None &&
        !QVUtils::checkNetWorkEnable(request.networkCheck == NetworkCheck::WithAlert)) {
        exchange->failAtOnce({.failure = Failure::NoNetwork});
        return;
    }
    HTTPClient client = clientFor(request.preset);
    client.setMaximumBodyBytes(request.answerBytesBound());
    for (const auto& [name, value] : request.headers) {
        client.setHeader(name, value);
    }
    client.send(
        request.method, request.url, request.parameters,
        [exchange](const HTTPResponse& response) { exchange->answered(response); },
        [exchange](const HTTPResponse& response, const HTTPError& error) { exchange->failed(response, error); });
}

std::optional<std::int32_t> RestRule::errorCode(const std::string& text) {
    std::shared_ptr<QVErrorResponse> error = fromJsonText<QVErrorResponse>(text);
    if (!error || !error->meta) {
        return std::nullopt;
    }
    return error->meta->code;
}

std::string RestRule::describe(const Outcome& outcome) {
    const std::string status =
        outcome.httpStatus != 0 ? "HTTP " + std::to_string(outcome.httpStatus) : "no HTTP answer";
    const std::string code =
        outcome.code != 0 ? "meta.code " + std::to_string(outcome.code) : "no meta.code";
    return std::string(failureName(outcome.failure)) + " (" + status + ", " + code + ")";
}

const char* RestRule::failureName(Failure failure) {
    switch (failure) {
        case Failure::None:
            return "none";
        case Failure::NoNetwork:
            return "no network";
        case Failure::Refused:
            return "refused";
        case Failure::TimedOut:
            return "timed out";
        case Failure::TLS:
            return "TLS";
        case Failure::Connection:
            return "connection";
        case Failure::HTTPStatus:
            return "HTTP status";
        case Failure::BadAnswer:
            return "bad answer";
        case Failure::TooLarge:
            return "too large";
        case Failure::Declined:
            return "declined";
        case Failure::Cancelled:
            break;
    }
    return "cancelled";
}

}  // namespace quelto
