#pragma once
// One REST request of a manager, sent and judged by the envelope rule (core/RestRule.h), with
// its answer read into `Response`. Include from source files only: it reads answers with the
// JSON mapper.
//
//     RestCall<QVFriendListResponse>{
//         .request = {.url = NetWorkCore::urlWithPath("/friend/?" + query.text())},
//         .onSuccess = [weak](QVFriendListResponse& answer) { /* caches, callback queue */ },
//         .completion = [handler](const auto& result) { handler(result.success); },
//     }.send();
//
// The handlers may outlive the manager that made them: capture it weakly.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonMapper.h"
#include "core/RestRequest.h"
#include "core/RestRule.h"

namespace quelto {

template <JsonModel Response>
struct RestCall {
    struct Result : RestRule::Outcome {
        // The answer, when an accepted one fit the model (also when its code meant failure).
        std::shared_ptr<Response> response;
    };

    RestRequest request{};
    // On the callback queue (the request's reading queue when it has one), on success only,
    // before the completion.
    std::function<void(Response&)> onSuccess{};
    // On the main thread (the callback queue when the request asks), exactly once. Once the
    // sign-in it was sent in has ended (GlobalData::signInSession changed) it hears cancelled
    // (`result.cancelled()`), without an answer, as soon as that sign-in ends: a screen resets
    // its own state and says nothing.
    std::function<void(const Result&)> completion{};
    // An accepted answer that does not fit `Response` is read as an error body, and its
    // meta.code is kept when it means failure: a refusal whose data has another form still
    // says why. Otherwise such an answer has no code.
    bool readsRefusalAsErrorBody = false;

    void send() const {
        auto answer = std::make_shared<std::shared_ptr<Response>>();
        RestRule::send(
            request,
            [answer, refusals = readsRefusalAsErrorBody](
                const std::string& text) -> std::optional<std::int32_t> {
                *answer = fromJsonText<Response>(text);
                if (!*answer) {
                    const std::optional<std::int32_t> refusal =
                        refusals ? RestRule::errorCode(text) : std::nullopt;
                    return refusal && !RestRule::isSuccessCode(*refusal) ? refusal : std::nullopt;
                }
                return (*answer)->meta ? (*answer)->meta->code : 0;
            },
            [answer, onSuccess = onSuccess] {
                // A refusal read as an error body counts as success only by the request's own
                // codes; it has no model to hand over.
                if (onSuccess && *answer) {
                    onSuccess(**answer);
                }
            },
            [answer, completion = completion](const RestRule::Outcome& outcome) {
                // Nothing of an answer reaches the caller of a sign-in that has ended.
                if (completion) {
                    completion(Result{outcome, outcome.cancelled() ? nullptr : *answer});
                }
            });
    }
};

}  // namespace quelto
