#pragma once
// The success and failure rule that every REST request of the app applies:
//
// 1. Unless the request asks for no check, a network that is not reachable fails the request
//    at once, on the calling thread; nothing is sent.
// 2. An answer the HTTP client accepts (callback queue) succeeds only when it reads as the
//    request's answer model and its meta.code (0 without meta) is 200-299. On success the
//    caller's cache work runs there and then; the completion follows on the main thread. A 401
//    in such an answer is an ordinary failure.
// 3. A request the HTTP client fails completes with failure on the main thread; then, if its
//    answer text reads as an error body with meta.code 401, "_QV_TOKEN_EXPIRE_MESSAGE_" is
//    posted there, once.
// 4. A request answered after the sign-in session it was made in has ended (a logout) is
//    dropped: neither the cache work nor the completion runs. The session is checked when the
//    answer comes, again once it is read, and again right before the completion runs, since a
//    logout may come between any two of them. The cache work and the completion run within a
//    SignInSession::Scope of the request's session: what they change belongs to that sign-in,
//    never to the one current when the change is made. A request asked for within the scope of
//    a session that has already ended is not sent at all, and a 401 posts the token-expiry
//    broadcast only while the request's session lasts.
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
    };

    struct Outcome {
        bool success = false;
        // meta.code of the answer or of the error body; 0 when none was read.
        std::int32_t code = 0;
        // The HTTP client failed the request; the code, if any, is the error body's.
        bool httpFailure = false;
        Failure failure = Failure::None;
        // The HTTP status of the answer; 0 when none arrived.
        long httpStatus = 0;
    };

    // Reads an accepted answer's text into the caller's model: its meta.code (0 without meta),
    // or none when the text does not fit. Runs on the callback queue.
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
