/*
 * Sends real requests from the preset HTTP clients to a local fake server and checks what arrives:
 * body form, headers, token, timeout and trust in the server's certificate. A test routes the
 * paths it needs, makes a client through one of the factory functions, sends, and turns the
 * world's loop until a handler has run. The order matters, because a client takes its token when
 * it is made, so a token has to be set before the call to the factory.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <nlohmann/json.hpp>

#include "account/QVToken.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "foundation/DispatchQueue.h"
#include "services/Reachability.h"
#include "support/RestTest.h"
#include "support/TestCertificate.h"

namespace quelto {
namespace {

using testing::FakeResponse;
using testing::RecordedRequest;

class NetWorkCoreTest : public testing::RestTest {
protected:
    // Sends through `client` and turns the loop until a handler ran; whether it succeeded.
    bool sendAndWait(const HTTPClient& client, HTTPMethod method, const std::string& path,
                     const nlohmann::json& parameters = nullptr) {
        // Holds 0 while waiting, 1 after success and 2 after failure. It is shared with the
        // handlers because they could still run after this function has given up waiting and
        // returned.
        auto done = std::make_shared<std::atomic<int>>(0);
        client.send(
            method, NetWorkCore::urlWithPath(path), parameters,
            [done](const HTTPResponse&) { *done = 1; },
            [done](const HTTPResponse&, const HTTPError&) { *done = 2; });
        // If no handler runs in time, this records a failure and the function goes on to return
        // false.
        EXPECT_TRUE(world.runUntil([&] { return done->load() != 0; }));
        return done->load() == 1;
    }

    void setToken(std::string type, std::string value) {
        // The provider holds its own copies of both strings, so it can be called after this
        // function has returned.
        NetWorkCore::sharedInstance().setTokenProvider([type, value] {
            return std::optional<NetWorkCore::Token>({type, value});
        });
    }
};

TEST_F(NetWorkCoreTest, EachPresetSendsItsBodyAndHeaders) {
    // The factory is kept as a function pointer, so one loop can make and try each preset.
    struct Case {
        const char* name;
        HTTPClient (*make)();
        std::string body;
        std::string contentType;
        std::string authorization;
    };
    // The form body encodes the space as %20, while the JSON bodies keep it. An empty
    // authorization means that the header must not be sent at all.
    const Case cases[] = {
        {"form", NetWorkCore::generateNetWorkHandle, "name=a%20b&os_type=1",
         "application/x-www-form-urlencoded", ""},
        {"json", NetWorkCore::generateNetWorkHandleWithJSonContent, R"({"name":"a b","os_type":1})",
         "application/json", ""},
        {"token", NetWorkCore::generateNetWorkHandleWithToken, R"({"name":"a b","os_type":1})",
         "application/json", "Bearer abc123"},
    };
    // Set for all three presets, so the first two rows prove that those clients leave an available
    // token out.
    setToken("Bearer", "abc123");
    server.route("POST", "/setting/version/update/",
                 FakeResponse::json(R"({"meta":{"code":200}})"));
    for (const Case& c : cases) {
        EXPECT_TRUE(sendAndWait(c.make(), HTTPMethod::POST, "/setting/version/update/",
                                {{"name", "a b"}, {"os_type", 1}}))
            << c.name;
        const RecordedRequest request = server.requests().back();
        EXPECT_EQ(request.path, "/setting/version/update/");
        EXPECT_EQ(request.body, c.body) << c.name;
        EXPECT_EQ(request.headers.value("Content-Type"), c.contentType) << c.name;
        EXPECT_EQ(request.headers.value("Authorization"), c.authorization) << c.name;
        // Reading the value alone might not tell an absent header from an empty one, so its
        // presence is checked separately.
        EXPECT_EQ(request.headers.contains("Authorization"), !c.authorization.empty()) << c.name;
        EXPECT_EQ(request.headers.value("Accept-Encoding"), "gzip") << c.name;
    }
}

TEST_F(NetWorkCoreTest, TheTokenIsReadWhenTheClientIsMade) {
    server.route("GET", "/account/user/profile/", FakeResponse::json("{}"));
    // Made before any token is set, so its request carries no Authorization header even though a
    // token exists by the time it is sent.
    const HTTPClient withoutToken = NetWorkCore::generateNetWorkHandleWithToken();
    setToken("Bearer", "old");
    const HTTPClient before = NetWorkCore::generateNetWorkHandleWithToken();
    setToken("Bearer", "refreshed");
    const HTTPClient after = NetWorkCore::generateNetWorkHandleWithToken();

    // Sends only after all three clients exist, and waits for each answer, so request 0, 1 and 2
    // belong to the clients in this order.
    for (const HTTPClient* client : {&withoutToken, &before, &after}) {
        EXPECT_TRUE(sendAndWait(*client, HTTPMethod::GET, "/account/user/profile/"));
    }
    const std::vector<RecordedRequest> requests = server.requests();
    EXPECT_FALSE(requests.at(0).headers.contains("Authorization"));
    EXPECT_EQ(requests.at(1).headers.value("Authorization"), "Bearer old");
    EXPECT_EQ(requests.at(2).headers.value("Authorization"), "Bearer refreshed");
}

TEST_F(NetWorkCoreTest, TheTokenComesFromTheSignedInStateByDefault) {
    server.route("GET", "/account/user/profile/", FakeResponse::json("{}"));
    auto token = std::make_shared<QVToken>();
    token->token_type = "Bearer";
    token->access_token = "signed-in";
    // No provider is set in this test, so the header can only come from the token held in
    // GlobalData.
    GlobalData::sharedInstance().setToken(token);
    EXPECT_TRUE(sendAndWait(NetWorkCore::generateNetWorkHandleWithToken(), HTTPMethod::GET,
                            "/account/user/profile/"));
    // Signing out must show in the next client that is made.
    GlobalData::sharedInstance().setToken(nullptr);
    EXPECT_TRUE(sendAndWait(NetWorkCore::generateNetWorkHandleWithToken(), HTTPMethod::GET,
                            "/account/user/profile/"));
    EXPECT_EQ(server.requests().at(0).headers.value("Authorization"), "Bearer signed-in");
    EXPECT_FALSE(server.requests().at(1).headers.contains("Authorization"));
}

TEST_F(NetWorkCoreTest, BothHandlersRunOnTheCallbackQueue) {
    server.route("GET", "/ok/", FakeResponse::json("{}"));
    DispatchQueue& callBackQueue = NetWorkCore::sharedInstance().getCallBackQueue();
    // Each handler adds 1 only if it runs on the callback queue, so reaching 2 needs both of them
    // to run there.
    auto onQueue = std::make_shared<std::atomic<int>>(0);
    const HTTPClient client = NetWorkCore::generateNetWorkHandleWithToken();
    client.send(
        HTTPMethod::GET, NetWorkCore::urlWithPath("/ok/"), nullptr,
        [onQueue, &callBackQueue](const HTTPResponse&) { *onQueue += callBackQueue.isCurrent(); },
        [](const HTTPResponse&, const HTTPError&) { ADD_FAILURE(); });
    // No route exists for this path, which makes the request end in the failure handler.
    client.send(
        HTTPMethod::GET, NetWorkCore::urlWithPath("/missing/"), nullptr,
        [](const HTTPResponse&) { ADD_FAILURE(); },
        [onQueue, &callBackQueue](const HTTPResponse&, const HTTPError&) {
            *onQueue += callBackQueue.isCurrent();
        });
    EXPECT_TRUE(world.runUntil([&] { return onQueue->load() == 2; }));
}

TEST_F(NetWorkCoreTest, PresetsGiveUpAfter15Seconds) {
    FakeResponse never = FakeResponse::json("{}");
    // The server takes the request but holds back the answer, so only the timeout can end it.
    never.held = true;
    server.route("GET", "/slow/", never);
    auto failed = std::make_shared<std::atomic<bool>>(false);
    // The client is a temporary that is gone after this statement, yet its handler must still be
    // called.
    NetWorkCore::generateNetWorkHandle().send(
        HTTPMethod::GET, NetWorkCore::urlWithPath("/slow/"), nullptr, [](const HTTPResponse&) {},
        [failed](const HTTPResponse&, const HTTPError& error) {
            *failed = error.kind == HTTPError::Kind::TimedOut;
        });
    // Waits until the request has arrived, so that the 15 seconds pass while it is under way. The
    // test clock supplies them without real waiting.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    world.clock().advance(std::chrono::seconds(15));
    EXPECT_TRUE(world.runUntil([&] { return failed->load(); }));
}

TEST_F(NetWorkCoreTest, UrlsAreTheBaseUrlFollowedByThePath) {
    // The port in the base URL and the query in the path must both come through unchanged.
    AppSettings::sharedInstance().apiBaseURL = "https://production.quelto.com:8443";
    EXPECT_EQ(NetWorkCore::urlWithPath("/group/?page_size=100000"),
              "https://production.quelto.com:8443/group/?page_size=100000");
}

TEST_F(NetWorkCoreTest, PresetsTrustThePrivateServerCertificateOfTheSettings) {
    // Declared before the server that is built from it, so it also outlives that server.
    testing::TestCertificate certificate;
    testing::FakeServer secureServer(certificate);
    secureServer.route("GET", "/account/user/profile/", FakeResponse::json("{}"));
    testing::useApiServer(secureServer);
    // The certificate is not known to the client yet, so the request has to fail.
    EXPECT_FALSE(sendAndWait(NetWorkCore::generateNetWorkHandleWithToken(), HTTPMethod::GET,
                             "/account/user/profile/"));

    // The second request uses a newly made client, after the settings name the certificate file.
    AppSettings::sharedInstance().extraCAFile = certificate.certificateFile();
    EXPECT_TRUE(sendAndWait(NetWorkCore::generateNetWorkHandleWithToken(), HTTPMethod::GET,
                            "/account/user/profile/"));
    // Two sends but one recorded request: the first one failed before any HTTP request reached the
    // server.
    EXPECT_EQ(secureServer.requestCount(), 1u);
}

}  // namespace
}  // namespace quelto
