#pragma once
// The sample service with its data set and its push broker, and a world whose API is it, reached
// the way the app reaches it: the presets, the extra CA file and the client's own models.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "account/QVToken.h"
#include "app/SampleNoticesData.h"
#include "certificate/LocalCertificate.h"
#include "core/AppSettings.h"
#include "chat/QVChatsManager.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "core/JsonMapper.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "media/QVMediaFile.h"
#include "media/QVMediaFileUpload.h"
#include "push-broker/LocalPushBroker.h"
#include "push-broker/PushPublisher.h"
#include "sample-service/SampleService.h"
#include "services/HTTPClient.h"
#include "services/Reachability.h"
#include "support/SignedInUser.h"
#include "support/TempDir.h"
#include "support/TestWorld.h"
#include "ui/UINavigationController.h"

namespace quelto::testing {

// The sample user's documented sign-in.
constexpr const char* kPhone = "13800138000";
constexpr const char* kPassword = "quelto2026";
// The sample user's id and the data set's token of theirs, which a service takes until the sample
// user signs in there: each sign-in has a token of its own and ends the earlier ones.
constexpr std::int64_t kSampleUser = 10001;
constexpr const char* kSampleToken = "sample-access-token-5f0c1e";

class SampleServiceTest : public WorldTest {
protected:
    // The service reads `dataFile` and the area files beside it; by default the data set's, from
    // which nothing arrives on its own (no notice, no application) however long a test takes.
    explicit SampleServiceTest(const std::optional<std::filesystem::path>& dataFile = std::nullopt)
        : stillData(dataFile ? nullptr
                             : std::make_unique<SampleNoticesData>(std::chrono::milliseconds(0),
                                                                   std::chrono::milliseconds(0),
                                                                   std::chrono::hours(24))),
          service(dataFile ? *dataFile : stillData->dataFile(), certificate, nullptr, &publisher) {
        AppSettings::sharedInstance().apiBaseURL = service.baseURL();
        AppSettings::sharedInstance().extraCAFile = certificate.certificateFile();
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    }

    // The login form as the login screen sends it; gives the answer's text.
    std::string logIn(const std::string& phone, const std::string& password) {
        const nlohmann::json form{{"username", phone},
                                  {"password", QVUtils::stringMD5(password)},
                                  {"client_id", "0123456789abcdef0123"},
                                  {"client_secret", "0123456789abcdef0123456789abcdef01234567"},
                                  {"grant_type", "password"},
                                  {"secret", true}};
        auto answer = std::make_shared<std::optional<std::string>>();
        auto mutex = std::make_shared<std::mutex>();
        const auto keep = [answer, mutex](const HTTPResponse& response) {
            std::lock_guard lock(*mutex);
            *answer = response.text;
        };
        NetWorkCore::generateNetWorkHandle().send(
            HTTPMethod::POST, NetWorkCore::urlWithPath("/account/login/"), form, keep,
            [keep](const HTTPResponse& response, const HTTPError&) { keep(response); });
        EXPECT_TRUE(world.runUntil([&] {
            std::lock_guard lock(*mutex);
            return answer->has_value();
        }));
        std::lock_guard lock(*mutex);
        return answer->value_or("");
    }

    // A request of `method` to `path` of `at` with a JSON body and a token (none for ""): the
    // answer's body, parsed, and its HTTP status.
    std::pair<nlohmann::json, int> ask(const SampleService& at, HTTPMethod method, const std::string& path,
                                       const nlohmann::json& body, const std::string& token) {
        return ask(at.baseURL(), certificate.certificateFile(), method, path, body, token);
    }

    // The same of the service at `baseURL` whose certificate `caFile` holds.
    std::pair<nlohmann::json, int> ask(const std::string& baseURL, const std::filesystem::path& caFile,
                                       HTTPMethod method, const std::string& path, const nlohmann::json& body,
                                       const std::string& token) {
        HTTPRequest request(method, baseURL + path);
        if (!body.is_null()) {
            request.body = body.dump();
            request.headers.set("Content-Type", "application/json");
        }
        if (!token.empty()) {
            request.headers.set("Authorization", token);
        }
        if (closesConnections) {
            request.headers.set("Connection", "close");
        }
        std::optional<std::pair<nlohmann::json, int>> answer;
        HTTPClient client;
        client.setExtraCAFile(caFile);
        const auto keep = [&](const HTTPResponse& response) {
            answer = std::make_pair(parseJsonText(response.text), static_cast<int>(response.statusCode));
        };
        client.send(std::move(request), keep, [&](const HTTPResponse& response, const HTTPError&) { keep(response); });
        EXPECT_TRUE(world.runUntil([&] { return answer.has_value(); }));
        return answer.value_or(std::make_pair(nlohmann::json(), 0));
    }

    struct Account {
        std::int64_t id = 0;
        std::string token;  // as a request sends it
    };

    // A new account signed up on `at` with that number.
    Account signUp(const SampleService& at, const std::string& phone, const std::string& nickname = "阿明") {
        return signUp(at.baseURL(), certificate.certificateFile(), phone, nickname);
    }

    // The same on the service at `baseURL` whose certificate `caFile` holds.
    Account signUp(const std::string& baseURL, const std::filesystem::path& caFile, const std::string& phone,
                   const std::string& nickname = "阿明") {
        const nlohmann::json made = ask(baseURL, caFile, HTTPMethod::POST, "/account/register/",
                                        {{"account", phone}, {"password", QVUtils::stringMD5("newpass9")},
                                         {"code", "123456"}, {"nickname", nickname}},
                                        "")
                                        .first.value("data", nlohmann::json());
        return {made.value("id", std::int64_t{0}), "Bearer " + made.value("access_token", std::string())};
    }

    // The data of a GET of `path` of `at` with the token.
    nlohmann::json data(const SampleService& at, const std::string& path, const std::string& token) {
        const nlohmann::json body = ask(at, HTTPMethod::GET, path, nlohmann::json(), token).first;
        return body.is_object() ? body.value("data", nlohmann::json()) : nlohmann::json();
    }

    // The body of a plain GET, as the image downloader makes it.
    std::optional<std::string> download(const std::string& url) {
        auto body = std::make_shared<std::optional<std::string>>();
        auto why = std::make_shared<std::string>();
        auto done = std::make_shared<bool>(false);
        HTTPClient client;
        client.setExtraCAFile(certificate.certificateFile());
        client.send(
            HTTPMethod::GET, url, nullptr,
            [body, done](const HTTPResponse& response) {
                *body = response.text;
                *done = true;
            },
            [why, done](const HTTPResponse& response, const HTTPError& error) {
                *why = error.message + " (HTTP " + std::to_string(response.statusCode) + ")";
                *done = true;
            });
        EXPECT_TRUE(world.runUntil([&] { return *done; }));
        EXPECT_TRUE(*body) << url << " failed: " << *why;
        return *body;
    }

    // Writes `bytes` as a file of the app's home and uploads it as the app does, with `type`;
    // its address once stored.
    std::optional<std::string> upload(const std::string& name, const std::string& bytes, const std::string& type) {
        const auto path = AppContext::current().home().documents() / "uploads" / name;
        std::filesystem::create_directories(path.parent_path());
        EXPECT_TRUE(FileManager::writeAtomically(path, bytes));
        auto file = std::make_shared<QVMediaFile>();
        file->localURL = path.string();
        std::optional<bool> stored;
        QVMediaFileUpload::upload(file, type, [&](bool result) { stored = result; });
        EXPECT_TRUE(world.runUntil([&] { return stored.has_value(); }));
        return stored.value_or(false) ? file->url : std::nullopt;
    }

    template <class Answer>
    typename RestCall<Answer>::Result call(RestRequest request) {
        std::optional<typename RestCall<Answer>::Result> result;
        RestCall<Answer>{.request = std::move(request),
                         .completion = [&result](const auto& outcome) { result = outcome; }}
            .send();
        EXPECT_TRUE(world.runUntil([&] { return result.has_value(); }));
        return result.value_or(typename RestCall<Answer>::Result{});
    }

    template <class Answer>
    std::shared_ptr<Answer> get(const std::string& path) {
        const auto result = call<Answer>({.url = NetWorkCore::urlWithPath(path)});
        EXPECT_TRUE(result.success) << path << ": " << RestRule::describe(result);
        return result.response;
    }

    // Every item of a paged list, page after page from `firstURL`, checking each page's size and
    // that its link stays on the API; `pages`, when given, counts the pages and `count` takes the
    // last page's count of the whole list.
    template <class ListResponse>
    auto everyItem(const std::string& firstURL, std::size_t pageSize, std::size_t* pages = nullptr,
                   std::int64_t* count = nullptr) {
        decltype(ListResponse::data) items;
        std::optional<std::string> next = firstURL;
        while (next) {
            const auto page = call<ListResponse>({.url = *next});
            EXPECT_TRUE(page.success) << *next << ": " << RestRule::describe(page);
            if (!page.success) {
                break;
            }
            EXPECT_LE(page.response->data.size(), pageSize);
            if (pages) {
                ++*pages;
            }
            items.insert(items.end(), page.response->data.begin(), page.response->data.end());
            if (count) {
                *count = page.response->count.value_or(-1);
            }
            next = page.response->page ? page.response->page->next : std::nullopt;
            EXPECT_TRUE(!next || NetWorkCore::isApiURL(*next)) << *next;
        }
        return items;
    }

    // Signs the sample user in with its database, the clock at the real time the service's
    // post times are taken from.
    void signInAsSampleUser() {
        world.clock().setNow(std::chrono::system_clock::now());
        sampleSignIn();
        signInWithDatabase(10001);
    }

    // Signs the sample user in on the service the world's API is, for the world's requests: the
    // sign-in's "Authorization", which the sample user's earlier sign-ins there no longer have.
    std::string sampleSignIn() {
        const std::shared_ptr<QVToken> token = fromJsonText<QVToken>(logIn(kPhone, kPassword));
        EXPECT_TRUE(token && token->hasCredentials());
        if (!token || !token->hasCredentials()) {
            return "";
        }
        signIn(*token->token_type, *token->access_token);
        return *token->token_type + " " + *token->access_token;
    }

    // Signed in as the sample user, with the friends read, for the screens drawn without their
    // title bars and showing texts rather than their keys.
    void signInWithFriendsForDrawing(UINavigationController& stack) {
        signInAsSampleUser();
        LocalizedStringTable::current().setShowsKeys(false);
        stack.setNavigationBarHidden(true, false);
        bool friends = false;
        QVContactsManager::sharedInstance().requestFriendsFromServer([&](auto&&...) { friends = true; });
        EXPECT_TRUE(world.runUntil([&] { return friends; }));
    }

    // The messages the service keeps for the signed-in user, drained as after a registration,
    // until the drain has ended: the chats listed before it ends may still move (a chat new to
    // the list comes at its end, then to its front once its messages are stored).
    void drainWaitingMessages() {
        QVChatsManager& chats = QVChatsManager::sharedInstance();
        const std::size_t ended = world.logLines("offline messages read");
        chats.readOfflineMessage(NetWorkCore::urlWithPath(QVChatsManager::kOfflineMessagePath));
        EXPECT_TRUE(world.runUntil([&] { return world.logLines("offline messages read") > ended; }));
        // What the drain stored told to the main thread.
        chats.onChatQueue([] {});
        world.loop().pump();
    }

    void signIn(const std::string& type, const std::string& value) {
        NetWorkCore::sharedInstance().setTokenProvider([type, value] {
            return std::optional<NetWorkCore::Token>({type, value});
        });
    }

    // Whether ask() leaves no connection open, so that a service stops at once.
    bool closesConnections = false;
    testing::TempDir folder;
    LocalCertificate certificate{folder.path()};
    // The app's test set of push credentials, as the sample service's broker takes them.
    const PushCredentials pushCredentials = AppSettings::sharedInstance().serviceKeys.pushTest;
    LocalPushBroker broker{certificate, {pushCredentials.appID, pushCredentials.appSecret}};
    PushPublisher publisher{broker};
    const std::unique_ptr<SampleNoticesData> stillData;
    SampleService service;
};

}  // namespace quelto::testing
