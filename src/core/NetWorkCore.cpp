/*
 * Builds ready-configured HTTP clients for the API and decides which addresses count as the API's.
 * The presets end in makeClient, which reads the settings at that moment, so a later change of
 * settings reaches only clients made afterwards. The token preset starts from the JSON one and
 * adds the header and the origin limit. The token provider is the state that threads share here,
 * and mutex_ guards it.
 */
#include "core/NetWorkCore.h"

#include "account/QVToken.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"

namespace quelto {

namespace {

constexpr const char* kCallBackQueueLabel = "com.quelto.client.network.callback";

// The signed-in user's token, as the sign-in state holds it now.
std::optional<NetWorkCore::Token> signedInToken() {
    // Holding a shared_ptr of our own keeps the token object alive while its fields are read.
    const std::shared_ptr<QVToken> token = GlobalData::sharedInstance().token();
    if (!token || !token->access_token) {
        return std::nullopt;
    }
    return NetWorkCore::Token{token->token_type.value_or(""), *token->access_token};
}

}  // namespace

NetWorkCore::NetWorkCore()
    : callBackQueue_(DispatchQueue::createSerial(kCallBackQueueLabel)),
      tokenProvider_(signedInToken) {}

NetWorkCore::~NetWorkCore() = default;

NetWorkCore& NetWorkCore::sharedInstance() {
    return AppContext::current().shared<NetWorkCore>();
}

HTTPClient NetWorkCore::generateNetWorkHandle() {
    return makeClient(HTTPClient::ParameterEncoding::Form, "application/x-www-form-urlencoded");
}

HTTPClient NetWorkCore::generateNetWorkHandleWithJSonContent() {
    return makeClient(HTTPClient::ParameterEncoding::JSON, "application/json");
}

HTTPClient NetWorkCore::generateNetWorkHandleWithToken() {
    HTTPClient client = generateNetWorkHandleWithJSonContent();
    // The provider is asked once per client: type "Bearer" and token "abc" give "Bearer abc", and
    // a client already made keeps that header after the token changes.
    if (std::optional<Token> token = sharedInstance().currentToken()) {
        client.setHeader("Authorization", token->token_type + " " + token->access_token);
    }
    // An origin that cannot be read matches no URL, so nothing is sent at all.
    client.setAllowedOrigin(
        HTTPClient::originOf(AppSettings::sharedInstance().apiBaseURL).value_or(""));
    return client;
}

HTTPClient NetWorkCore::makeClient(HTTPClient::ParameterEncoding encoding,
                                   const char* contentType) {
    HTTPClient client;
    client.setParameterEncoding(encoding);
    client.setHeader("Content-Type", contentType);
    client.setTimeout(AppSettings::sharedInstance().requestTimeout);
    client.setAcceptableContentTypes({"application/json", "text/json", "text/javascript"});
    client.setExtraCAFile(AppSettings::sharedInstance().extraCAFile);
    client.setCompletionQueue(sharedInstance().getCallBackQueue());
    return client;
}

std::string NetWorkCore::urlWithPath(std::string_view path) {
    return AppSettings::sharedInstance().apiBaseURL + std::string(path);
}

bool NetWorkCore::isApiURL(std::string_view url) {
    const std::optional<std::string> origin = HTTPClient::originOf(url);
    // Two unreadable origins would both be empty optionals and compare equal, so `origin` is
    // tested first.
    return origin && origin == HTTPClient::originOf(AppSettings::sharedInstance().apiBaseURL);
}

// The presets are static and ask sharedInstance(), so a provider set on another instance does not
// affect them.
void NetWorkCore::setTokenProvider(TokenProvider provider) {
    std::lock_guard lock(mutex_);
    tokenProvider_ = std::move(provider);
}

std::optional<NetWorkCore::Token> NetWorkCore::currentToken() const {
    // The provider is copied under the lock and called outside it, because mutex_ is not recursive
    // and a provider that calls setTokenProvider would otherwise deadlock.
    TokenProvider provider;
    {
        std::lock_guard lock(mutex_);
        provider = tokenProvider_;
    }
    return provider ? provider() : std::nullopt;
}

}  // namespace quelto
