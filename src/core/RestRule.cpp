#include "core/RestRule.h"

#include <memory>

#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/QVErrorResponse.h"
#include "core/RestRequest.h"
#include "foundation/DispatchQueue.h"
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

// One request's judgement, shared by its two handlers.
class Exchange : public std::enable_shared_from_this<Exchange> {
public:
    Exchange(const RestRequest& request, RestRule::Reader read, std::function<void()> onSuccess,
             RestRule::Completion complete)
        : successCodes_(request.successCodes),
          errorSuccessCodes_(request.errorSuccessCodes),
          postsTokenExpiry_(request.postsTokenExpiry),
          completesOnCallbackQueue_(request.completesOnCallbackQueue),
          read_(std::move(read)),
          onSuccess_(std::move(onSuccess)),
          complete_(std::move(complete)) {}

    // Callback queue.
    void answered(const std::string& text) const {
        const std::optional<std::int32_t> code = read_(text);
        const bool success =
            code && (successCodes_ ? successCodes_(*code) : RestRule::isSuccessCode(*code));
        if (success && onSuccess_) {
            onSuccess_();
        }
        finish({.success = success, .code = code.value_or(0)}, false);
    }

    // Callback queue.
    void failed(const std::string& text) const {
        const std::optional<std::int32_t> code = RestRule::errorCode(text);
        const bool success = code && errorSuccessCodes_ && errorSuccessCodes_(*code);
        const bool expired = !success && postsTokenExpiry_ && code == 401;
        finish({.success = success, .code = code.value_or(0), .httpFailure = true}, expired);
    }

private:
    void finish(const RestRule::Outcome& outcome, bool tokenExpired) const {
        if (completesOnCallbackQueue_) {
            complete_(outcome);
            if (tokenExpired) {
                DispatchQueue::main().async(postTokenExpiry);
            }
            return;
        }
        DispatchQueue::main().async([self = shared_from_this(), outcome, tokenExpired] {
            self->complete_(outcome);
            if (tokenExpired) {
                postTokenExpiry();
            }
        });
    }

    const std::function<bool(std::int32_t)> successCodes_;
    const std::function<bool(std::int32_t)> errorSuccessCodes_;
    const bool postsTokenExpiry_;
    const bool completesOnCallbackQueue_;
    const RestRule::Reader read_;
    const std::function<void()> onSuccess_;
    const RestRule::Completion complete_;
};

}  // namespace

void RestRule::send(const RestRequest& request, Reader read, std::function<void()> onSuccess,
                    Completion complete) {
    if (request.networkCheck != NetworkCheck::None &&
        !QVUtils::checkNetWorkEnable(request.networkCheck == NetworkCheck::WithAlert)) {
        complete(Outcome{});
        return;
    }
    auto exchange = std::make_shared<const Exchange>(request, std::move(read), std::move(onSuccess),
                                                     std::move(complete));
    clientFor(request.preset)
        .send(
            request.method, request.url, request.parameters,
            [exchange](const HTTPResponse& response) { exchange->answered(response.text); },
            [exchange](const HTTPResponse& response, const HTTPError&) {
                exchange->failed(response.text);
            });
}

std::optional<std::int32_t> RestRule::errorCode(const std::string& text) {
    std::shared_ptr<QVErrorResponse> error = fromJsonText<QVErrorResponse>(text);
    if (!error || !error->meta) {
        return std::nullopt;
    }
    return error->meta->code;
}

}  // namespace quelto
