#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/QVToken.h"
#include "app/SampleServiceFixture.h"
#include "certificate/LocalCertificate.h"
#include "core/AppSettings.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/QVVersion.h"
#include "core/RestCall.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "home/QVHomePageData.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "sample-service/SampleService.h"
#include "services/HTTPClient.h"
#include "services/HTTPSession.h"
#include "services/Reachability.h"
#include "services/URLQuery.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

using testing::kPassword;
using testing::kPhone;
using testing::SampleServiceTest;

// A connection to 127.0.0.1 that sends nothing, as a client stuck before its handshake.
class SilentConnection {
public:
    explicit SilentConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    }
    ~SilentConnection() { ::close(socket_); }
    SilentConnection(const SilentConnection&) = delete;
    SilentConnection& operator=(const SilentConnection&) = delete;

private:
    int socket_;
};

// A TLS connection to the service whose client sends its request only when told, as a client
// that a busy machine holds back after its handshake.
class LateRequestConnection {
public:
    LateRequestConnection(const std::string& origin, const std::filesystem::path& caFile) : easy_(curl_easy_init()) {
        curl_easy_setopt(easy_, CURLOPT_URL, origin.c_str());
        curl_easy_setopt(easy_, CURLOPT_CAINFO, caFile.c_str());
        curl_easy_setopt(easy_, CURLOPT_CONNECT_ONLY, 1L);
        EXPECT_EQ(curl_easy_perform(easy_), CURLE_OK) << "the handshake";
    }
    ~LateRequestConnection() { curl_easy_cleanup(easy_); }
    LateRequestConnection(const LateRequestConnection&) = delete;
    LateRequestConnection& operator=(const LateRequestConnection&) = delete;

    // Sends a GET of `path` that asks for the connection's close, and reads until the server
    // closes it: what came back, nothing when it was closed unanswered.
    std::string get(const std::string& path) {
        const std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        for (std::size_t sent = 0; sent < request.size();) {
            std::size_t now = 0;
            const CURLcode result = curl_easy_send(easy_, request.data() + sent, request.size() - sent, &now);
            if (result == CURLE_AGAIN ? !await(POLLOUT) : result != CURLE_OK) {
                return "";
            }
            sent += now;
        }
        std::string answer;
        char buffer[4096];
        while (true) {
            std::size_t now = 0;
            const CURLcode result = curl_easy_recv(easy_, buffer, sizeof buffer, &now);
            if (result == CURLE_AGAIN ? !await(POLLIN) : result != CURLE_OK || now == 0) {
                return answer;
            }
            answer.append(buffer, now);
        }
    }

private:
    bool await(short events) const {
        curl_socket_t socket = CURL_SOCKET_BAD;
        curl_easy_getinfo(easy_, CURLINFO_ACTIVESOCKET, &socket);
        pollfd entry{.fd = socket, .events = events, .revents = 0};
        return ::poll(&entry, 1, static_cast<int>(std::chrono::milliseconds(testing::TestWorld::kPatience).count())) > 0;
    }

    CURL* easy_;
};

TEST_F(SampleServiceTest, TheSampleUserLogsInWithTheDocumentedPasswordOnly) {
    const std::shared_ptr<QVToken> token = fromJsonText<QVToken>(logIn(kPhone, kPassword));
    ASSERT_TRUE(token);
    EXPECT_EQ(token->token_type, "Bearer");
    EXPECT_FALSE(token->access_token.value_or("").empty());

    // Refusals come as envelopes the login screen tells apart.
    struct Case {
        const char* phone;
        const char* password;
        int code;
    };
    for (const Case& c : {Case{kPhone, "quelto2025", 2000001}, Case{"13900139000", kPassword, 2000003}}) {
        const auto refused = fromJsonText<QVTokenResponse>(logIn(c.phone, c.password));
        ASSERT_TRUE(refused && refused->meta) << c.phone << " " << c.password;
        EXPECT_EQ(refused->meta->code, c.code);
    }
}

// The codes tell a known number from a new one by scope; a reset with the sample code changes
// the password the login takes.
TEST_F(SampleServiceTest, CodesAndAResetLetTheNewPasswordLogIn) {
    struct CodeCase {
        const char* account;
        int scope;
        std::int32_t code;  // 0: sent
    };
    for (const CodeCase& c : {CodeCase{kPhone, 1, 0}, CodeCase{"13900139000", 1, 2000003},
                              CodeCase{kPhone, 0, 2000001}, CodeCase{"13900139000", 0, 0}}) {
        const auto result = call<QVRetrieveCodeResponse>(
            {.url = NetWorkCore::urlWithPath("/account/retrieve_code/?" +
                                             URLQuery{{"type", 1}, {"account", c.account}, {"scope", c.scope}}.text()),
             .preset = NetWorkPreset::JSON});
        EXPECT_EQ(result.success, c.code == 0) << c.account << " " << c.scope;
        EXPECT_EQ(result.success ? 0 : result.code, c.code) << c.account << " " << c.scope;
    }
    const auto reset = [&](const std::string& code) {
        return call<QVResetPasswordResponse>({.method = HTTPMethod::POST,
                                              .url = NetWorkCore::urlWithPath("/account/user/reset_password/"),
                                              .parameters = {{"account", kPhone},
                                                             {"password", QVUtils::stringMD5("newpass9")},
                                                             {"code", code},
                                                             {"type", "1"},
                                                             {"secret", true}},
                                              .preset = NetWorkPreset::JSON,
                                              .networkCheck = NetworkCheck::None});
    };
    EXPECT_EQ(reset("654321").code, 2000005);
    EXPECT_TRUE(fromJsonText<QVToken>(logIn(kPhone, kPassword))->access_token);
    EXPECT_TRUE(reset("123456").success);
    EXPECT_TRUE(fromJsonText<QVToken>(logIn(kPhone, "newpass9"))->access_token);
    const auto old = fromJsonText<QVTokenResponse>(logIn(kPhone, kPassword));
    ASSERT_TRUE(old && old->meta);
    EXPECT_EQ(old->meta->code, 2000001);
}

// A sign-up with the sample code makes an account with its own token and empty lists; its
// number then counts as taken and its password logs in.
TEST_F(SampleServiceTest, ASignUpMakesAnAccountThatSignsInAgain) {
    const auto signUp = [&](const std::string& phone, const std::string& code) {
        return call<QVTokenResponse>({.method = HTTPMethod::POST,
                                      .url = NetWorkCore::urlWithPath("/account/register/"),
                                      .parameters = {{"account", phone},
                                                     {"password", QVUtils::stringMD5("newpass9")},
                                                     {"code", code},
                                                     {"nickname", "阿明"},
                                                     {"type", "1"},
                                                     {"secret", true}},
                                      .preset = NetWorkPreset::JSON,
                                      .networkCheck = NetworkCheck::None});
    };
    EXPECT_EQ(signUp("13900139000", "654321").code, 2000005);
    EXPECT_EQ(signUp(kPhone, "123456").code, 2000001);
    const auto made = signUp("13900139000", "123456");
    ASSERT_TRUE(made.success && made.response->data);
    const QVToken& token = *made.response->data;
    ASSERT_TRUE(token.hasCredentials());
    EXPECT_NE(token.access_token, fromJsonText<QVToken>(logIn(kPhone, kPassword))->access_token);

    signIn(*token.token_type, *token.access_token);
    const auto profile = get<QVUserResponse>("/account/user/profile/");
    ASSERT_TRUE(profile && profile->data);
    EXPECT_EQ(profile->data->nickname, "阿明");
    EXPECT_EQ(profile->data->phone_account, "13900139000");
    EXPECT_TRUE(get<QVFriendListResponse>("/friend/?status=0&page_size=100000")->data.empty());
    EXPECT_TRUE(get<QVListResponse<QVGroup>>("/group/?page_size=100000")->data.empty());
    EXPECT_TRUE(get<QVOfficialAccountsResponse>("/account/user/followed/?page_size=10000")->data.empty());

    EXPECT_EQ(signUp("13900139000", "123456").code, 2000001);
    const auto code = call<QVRetrieveCodeResponse>(
        {.url = NetWorkCore::urlWithPath("/account/retrieve_code/?" +
                                         URLQuery{{"type", 1}, {"account", "13900139000"}, {"scope", 0}}.text()),
         .preset = NetWorkPreset::JSON});
    EXPECT_EQ(code.code, 2000001);
    // Signed in again, with a token of that sign-in's own.
    const std::shared_ptr<QVToken> again = fromJsonText<QVToken>(logIn("13900139000", "newpass9"));
    ASSERT_TRUE(again && again->hasCredentials());
    EXPECT_NE(again->access_token, token.access_token);
    signIn(*again->token_type, *again->access_token);
    const auto signedInAgain = get<QVUserResponse>("/account/user/profile/");
    ASSERT_TRUE(signedInAgain && signedInAgain->data);
    EXPECT_EQ(signedInAgain->data->phone_account, "13900139000");
}

// Each sign-in has a token of its own and ends the account's earlier ones, as the service does:
// their tokens are refused as a token the service never gave is (HTTP 401, meta.code 401), the
// data set's too, and so are their refresh tokens; the latest sign-in's refresh goes on with it.
TEST_F(SampleServiceTest, ASignInEndsTheAccountsEarlierSignIns) {
    const std::shared_ptr<QVToken> first = fromJsonText<QVToken>(logIn(kPhone, kPassword));
    const std::shared_ptr<QVToken> latest = fromJsonText<QVToken>(logIn(kPhone, kPassword));
    ASSERT_TRUE(first && first->hasCredentials() && first->refresh_token);
    ASSERT_TRUE(latest && latest->hasCredentials() && latest->refresh_token);
    EXPECT_NE(first->access_token, latest->access_token);
    const auto profileWith = [&](const std::string& token) {
        return ask(service, HTTPMethod::GET, "/account/user/profile/", nullptr, token);
    };
    for (const std::string& ended : {*first->token_type + " " + *first->access_token, std::string("Bearer ") + kSampleToken}) {
        SCOPED_TRACE(ended);
        const auto [refusal, status] = profileWith(ended);
        EXPECT_EQ(status, 401);
        EXPECT_EQ(refusal.value("meta", nlohmann::json::object()).value("code", 0), 401);
    }
    EXPECT_EQ(profileWith(*latest->token_type + " " + *latest->access_token).second, 200);

    const auto refreshWith = [&](const std::string& refreshToken) {
        return ask(service, HTTPMethod::POST,
                   "/oauth2/access_token/?" +
                       URLQuery{{"grant_type", "refresh_token"}, {"refresh_token", refreshToken}}.text(),
                   nullptr, "");
    };
    EXPECT_EQ(refreshWith(*first->refresh_token).second, 400);
    const auto [renewed, status] = refreshWith(*latest->refresh_token);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(renewed.value("access_token", std::string()), *latest->access_token);
}

TEST_F(SampleServiceTest, TheSignInRequestsAnswerFromTheSampleDataSet) {
    const std::shared_ptr<QVToken> token = fromJsonText<QVToken>(logIn(kPhone, kPassword));
    ASSERT_TRUE(token);
    signIn(token->token_type.value_or(""), token->access_token.value_or(""));

    const auto profile = get<QVUserResponse>("/account/user/profile/");
    ASSERT_TRUE(profile && profile->data);
    EXPECT_EQ(profile->data->phone_account, kPhone);
    const auto friendProfile = get<QVUserResponse>("/account/user/profile/?user_id=10002");
    ASSERT_TRUE(friendProfile && friendProfile->data);
    EXPECT_EQ(friendProfile->data->id, 10002);

    EXPECT_EQ(get<QVFriendListResponse>("/friend/?status=0&page_size=100000")->data.size(), 3u);
    EXPECT_EQ(get<QVFriendListResponse>("/friend/?status=1&page_size=100000")->data.size(), 1u);
    EXPECT_EQ(get<QVFriendListResponse>("/friend/?status=2&page_size=100000")->data.size(), 1u) << "one sent";
    const auto groups = get<QVListResponse<QVGroup>>("/group/?page_size=100000");
    ASSERT_EQ(groups->data.size(), 4u);
    EXPECT_EQ(groups->count, 4);
    EXPECT_EQ(get<QVListResponse<QVGroupMember>>("/group/3001/member?page_size=16")->data.size(), 3u);
    EXPECT_EQ(get<QVDataResponse<std::shared_ptr<QVGroup>>>("/group/3002/")->data->group_name.get(), "读书会");
    EXPECT_EQ(get<QVListResponse<QVGroup>>("/friend/group/")->data.size(), 4u);
    EXPECT_EQ(get<QVOfficialAccountsResponse>("/account/user/followed/?page_size=10000")->data.size(), 2u);
    EXPECT_TRUE(get<QVTextResponse>("/setting/"));
    const auto home = get<QVHomePageDataResponse>("/activity/main/?flag=31");
    ASSERT_TRUE(home && home->data);
    EXPECT_EQ(home->data->advertise_activity.size(), 4u);
    EXPECT_EQ(home->data->start_activity.size(), 2u);
    EXPECT_EQ(home->data->activity_show.size(), 3u);
    EXPECT_EQ(home->data->friend_joined_activity.size(), 4u);
    EXPECT_EQ(home->data->activity_you_like.size(), 3u);

    // No newer version: an envelope without data.
    const auto version = call<QVDataResponse<std::shared_ptr<QVVersion>>>(
        {.method = HTTPMethod::POST,
         .url = NetWorkCore::urlWithPath("/setting/version/update/"),
         .parameters = {{"version", "2.3.0"}, {"os_type", "1"}},
         .preset = NetWorkPreset::Form,
         .networkCheck = NetworkCheck::None});
    EXPECT_TRUE(version.success);
    EXPECT_FALSE(version.response->data);
}

TEST_F(SampleServiceTest, OtherTokensAndUnknownPathsAreRefusedWithErrorEnvelopes) {
    signIn("Bearer", "guessed");
    const auto refused = call<QVUserResponse>({.url = NetWorkCore::urlWithPath("/account/user/profile/")});
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.httpStatus, 401);
    EXPECT_EQ(refused.code, 401);

    const auto unknown = call<QVTextResponse>({.url = NetWorkCore::urlWithPath("/no/such/path/"),
                                               .postsTokenExpiry = false});
    EXPECT_EQ(unknown.httpStatus, 404);
    EXPECT_EQ(unknown.code, 404);
}

// Connections whose clients are slow to finish their handshakes (a busy machine), as many as
// four apps open at their bound, each hold a worker: the service still answers a request.
TEST_F(SampleServiceTest, HandshakesLeftUnfinishedLeaveWorkersForOtherRequests) {
    const int port = std::stoi(service.baseURL().substr(service.baseURL().rfind(':') + 1));
    std::vector<std::unique_ptr<SilentConnection>> silent;
    for (std::size_t i = 0; i < 4 * HTTPSession::kMaxConnectionsPerHost; ++i) {
        silent.push_back(std::make_unique<SilentConnection>(port));
    }
    HTTPClient client;
    client.setExtraCAFile(certificate.certificateFile());
    std::optional<long> status;
    const auto keep = [&status](const HTTPResponse& response) { status = response.statusCode; };
    client.send(HTTPMethod::GET, service.baseURL() + "/no/such/path/", nullptr, keep,
                [keep](const HTTPResponse& response, const HTTPError&) { keep(response); });
    // Well before the silent ones' handshakes time out (after two minutes), freeing their workers.
    EXPECT_TRUE(world.runUntil([&] { return status.has_value(); }, testing::TestWorld::kPatience / 2));
    EXPECT_EQ(status, 404);
}

// A new connection's first request is waited for as long as any read, not only as long as a
// kept connection's next one.
TEST_F(SampleServiceTest, AFirstRequestLaterThanTheKeepAliveTimeIsAnswered) {
    LateRequestConnection connection(service.baseURL(), certificate.certificateFile());
    std::this_thread::sleep_for(SampleService::kKeepAlive + std::chrono::milliseconds(500));
    const std::string answer = connection.get("/no/such/path/");
    EXPECT_EQ(answer.rfind("HTTP/1.1 404", 0), 0u) << answer;
}

}  // namespace
}  // namespace quelto

namespace quelto {
namespace {

// The app keeps its last pages with their addresses, so a service started again listens where
// the last one did when it can.
TEST(SampleServicePortTest, AServiceListensOnThePortItIsGivenWhenThatOneIsFree) {
    testing::TempDir folder;
    const LocalCertificate certificate{folder.path()};
    std::string first;
    {
        const SampleService service(QUELTO_SAMPLE_DATA, certificate);
        first = service.baseURL();
    }
    const int port = std::stoi(first.substr(first.rfind(':') + 1));
    const SampleService again(QUELTO_SAMPLE_DATA, certificate, nullptr, nullptr, port);
    EXPECT_EQ(again.baseURL(), first);

    // Taken: another free port.
    const SampleService beside(QUELTO_SAMPLE_DATA, certificate, nullptr, nullptr, port);
    EXPECT_NE(beside.baseURL(), first);
    EXPECT_EQ(beside.baseURL().rfind("https://127.0.0.1:", 0), 0u);
}

// A stop ends at once the wait of a connection that has not sent its request (waited for two
// minutes otherwise), and closes it unanswered.
TEST(SampleServicePortTest, AStopEndsTheWaitOfAConnectionThatSentNothingYet) {
    testing::TempDir folder;
    const LocalCertificate certificate{folder.path()};
    auto service = std::make_unique<SampleService>(QUELTO_SAMPLE_DATA, certificate);
    LateRequestConnection connection(service->baseURL(), certificate.certificateFile());
    auto stopped = std::async(std::launch::async, [&service] { service.reset(); });
    EXPECT_EQ(stopped.wait_for(testing::TestWorld::kPatience / 4), std::future_status::ready);
    EXPECT_EQ(connection.get("/no/such/path/"), "");
}

// The program as scripts/run starts it again over the folder it left (with the ports it wrote):
// the same certificate, the same port and its broker on the same port, so an app of another home
// that trusts that certificate and knows those ports reaches it again by itself.
TEST(SampleServiceProgramTest, StartedAgainOverItsFolderItKeepsItsCertificateAndItsPorts) {
    const testing::TempDir folder;
    const std::filesystem::path address = folder.path() / "address";
    const std::filesystem::path pushPort = folder.path() / "push_port";
    struct Run {
        std::string address;
        std::string pushPort;
        std::string certificate;
    };
    const auto run = [&](const std::string& port, const std::string& brokerPort) {
        std::filesystem::remove(address);
        std::filesystem::remove(pushPort);
        const testing::ChildProcess program(
            {QUELTO_SAMPLE_SERVICE_PROGRAM, "--folder", folder.path().string(), "--app-settings",
             std::string(QUELTO_SOURCE_DIR) + "/resources/settings.sample.json", "--port", port, "--push-port",
             brokerPort},
            folder.path() / "log");
        const auto deadline = std::chrono::steady_clock::now() + testing::TestWorld::kPatience;
        while (!std::filesystem::exists(address) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));  // polls for its start, bounded above
        }
        const auto line = [](const std::filesystem::path& file) {
            const std::string text = FileManager::readFile(file).value_or("");
            return text.substr(0, text.find('\n'));
        };
        return Run{line(address), line(pushPort), FileManager::readFile(folder.path() / "certificate.pem").value_or("")};
    };
    const Run first = run("0", "0");
    ASSERT_FALSE(first.address.empty()) << FileManager::readFile(folder.path() / "log").value_or("");
    ASSERT_FALSE(first.pushPort.empty());
    const Run again = run(first.address.substr(first.address.rfind(':') + 1), first.pushPort);
    EXPECT_EQ(again.address, first.address);
    EXPECT_EQ(again.pushPort, first.pushPort);
    EXPECT_EQ(again.certificate, first.certificate);
}

}  // namespace
}  // namespace quelto
