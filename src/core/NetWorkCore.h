#pragma once
// The REST client presets. Every request to the API goes out on a new client of one of three
// presets (form, JSON, JSON with the token), and every completion of those clients runs on
// the one serial callback queue, in the order answers arrive. RestCall (core/RestCall.h)
// sends a request and judges its answer by the envelope rule; managers use it.
//
// Addresses are the API base URL of the settings followed by a path. The token preset reads
// the token through the token provider when the client is made, and talks to the API's own
// origin only, so the token never goes anywhere else.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "services/HTTPClient.h"

namespace quelto {

class DispatchQueue;

class NetWorkCore {
public:
    // What the token preset puts into "Authorization".
    struct Token {
        std::string token_type;
        std::string access_token;
    };
    using TokenProvider = std::function<std::optional<Token>()>;

    static constexpr const char* kTokenExpireMessage = "_QV_TOKEN_EXPIRE_MESSAGE_";

    NetWorkCore();
    ~NetWorkCore();
    NetWorkCore(const NetWorkCore&) = delete;
    NetWorkCore& operator=(const NetWorkCore&) = delete;

    static NetWorkCore& sharedInstance();
    DispatchQueue& getCallBackQueue() const { return *callBackQueue_; }

    static HTTPClient generateNetWorkHandle();
    static HTTPClient generateNetWorkHandleWithJSonContent();
    static HTTPClient generateNetWorkHandleWithToken();

    // The API base URL followed directly by `path`, which begins with "/".
    static std::string urlWithPath(std::string_view path);
    // Whether `url` is on the API's own scheme, host and port, the only origin the token
    // preset talks to.
    static bool isApiURL(std::string_view url);

    // Where the token preset takes its token; by default the signed-in state's. None means no
    // "Authorization" header.
    void setTokenProvider(TokenProvider provider);

private:
    static HTTPClient makeClient(HTTPClient::ParameterEncoding encoding, const char* contentType);
    std::optional<Token> currentToken() const;

    std::shared_ptr<DispatchQueue> callBackQueue_;
    mutable std::mutex mutex_;
    TokenProvider tokenProvider_;
};

}  // namespace quelto
