#pragma once
// The success and failure rule that every REST request of the app applies:
//
// 1. Unless the request asks for no check, a network that is not reachable fails the request
//    at once, on the calling thread; nothing is sent.
// 2. An answer the HTTP client accepts (callback queue) succeeds only when it reads as the
//    request's answer model and its meta.code (0 without meta) is 200-299. On success the
//    caller's cache work runs there and then; the completion follows on the main thread. A 401
//    in such an answer is an ordinary failure. A request with a reading queue of its caller's
//    own has its answer read, and its cache work run, there instead: the callback queue only
//    hands the answer over, and waits for none of it.
// 3. A request the HTTP client fails completes with failure on the main thread; then, if its
//    answer text reads as an error body with meta.code 401, "_QV_TOKEN_EXPIRE_MESSAGE_" is
//    posted there, once.
// 4. No completion is ever dropped. A request whose sign-in session ends before its completion
//    has run (a logout) completes as cancelled, on the main thread (or the callback queue when
//    the request asks), at once when the session ends: its screen resets its own state, and
//    nothing of the answer reaches anyone (the cache work does not run, the answer is not
//    handed over, no token expiry is told). The session is also checked when the answer comes,
//    again once it is read, and again right before the completion runs; an answer that comes
//    after its request was cancelled is dropped unread. The cache work and the completion run
//    within a SignInSession::Scope of the request's session: what they change or ask for
//    belongs to that sign-in, never to the one current when the change is made, so a cancelled
//    completion changes nothing, sends nothing and shows no toast. A request asked for within
//    the scope of a session that has already ended is not sent at all and completes as
//    cancelled the same way, and a 401 posts the token-expiry broadcast only while the
//    request's session lasts.
// A failure says why it failed and is logged with the method, the URL's path and its
// description (why, the HTTP status, the meta.code); never the query, the headers or a body.
// RestCall is the typed front of this; managers use that.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quelto {

struct RestRequest;

class RestRule {
public:
    enum class Failure {
        None,        // it succeeded
        NoNetwork,   // not sent: the network is not reachable
        Refused,     // not sent: the client may not talk to that origin
        TimedOut,    // no answer within the time-out
        TLS,         // no answer: TLS handshake failed or certificate not trusted
        Connection,  // no answer: name lookup, connection refused or broken
        HTTPStatus,  // an answer outside HTTP 200-299
        BadAnswer,   // a 2xx answer of another type, or one that does not read as the model
        TooLarge,    // an answer past the request's bound, refused unread
        Declined,    // the answer read, but its meta.code means failure
        Cancelled,   // its sign-in ended (or its app closed) first: no answer was taken
    };

    struct Outcome {
        bool success = false;
        // meta.code of the answer or of the error body; 0 when none was read.
        std::int32_t code = 0;
        // No answer was judged: the HTTP client failed the request (the code, if any, is the
        // error body's) or it was cancelled.
        bool httpFailure = false;
        Failure failure = Failure::None;
        // The HTTP status of the answer; 0 when none arrived.
        long httpStatus = 0;

        // Its sign-in ended before it completed: the screen resets its own state and says
        // nothing (a toast asked for now would tell the next user of the last one's work).
        bool cancelled() const { return failure == Failure::Cancelled; }
        // What a completion of a request of an ended sign-in hears.
        static Outcome cancellation() { return {.httpFailure = true, .failure = Failure::Cancelled}; }
    };

    // Reads an accepted answer's text into the caller's model: its meta.code (0 without meta),
    // or none when the text does not fit. Runs on the callback queue, or the request's reading
    // queue.
    using Reader = std::function<std::optional<std::int32_t>(const std::string& text)>;
    using Completion = std::function<void(const Outcome&)>;

    static void send(const RestRequest& request, Reader read, std::function<void()> onSuccess,
                     Completion complete);

    static bool isSuccessCode(std::int32_t code) { return code >= 200 && code <= 299; }
    // meta.code of an error body, when the text reads as one with a meta.
    static std::optional<std::int32_t> errorCode(const std::string& text);
    // "timed out", "TLS", ...: for log lines.
    static const char* failureName(Failure failure);
    // A failed outcome for log lines, the one form every failure is logged in:
    // "HTTP status (HTTP 400, meta.code 2000001)", "TLS (no HTTP answer, no meta.code)".
    static std::string describe(const Outcome& outcome);
};

}  // namespace quelto
