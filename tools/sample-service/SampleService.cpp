#include "sample-service/SampleService.h"

#include <httplib.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <ostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

#include "certificate/LocalCertificate.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"

namespace quelto {

namespace {

using nlohmann::json;
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

constexpr int kAccountNotFound = 2000003;
constexpr int kLoginRefused = 2000001;
constexpr int kAccountExists = 2000001;
constexpr int kCodeWrong = 2000005;
// Every SMS code the sample service "sends".
constexpr const char* kSampleCode = "123456";

void answer(httplib::Response& response, int status, const json& body) {
    response.status = status;
    response.set_content(jsonText(body), "application/json");
}

// The error envelope: meta.code and a detail nobody shows.
void refuse(httplib::Response& response, int status, int code, const std::string& detail) {
    answer(response, status, json{{"meta", {{"code", code}}}, {"data", {{"detail", detail}}}});
}

void answerData(httplib::Response& response, const json& data) {
    json body{{"meta", {{"code", 200}}}};
    if (!data.is_null()) {
        body["data"] = data;
    }
    answer(response, 200, body);
}

// The whole list in one page.
void answerList(httplib::Response& response, const json& items) {
    answer(response, 200,
           json{{"count", items.size()}, {"meta", {{"code", 200}}}, {"page", {{"total_page", 1}}}, {"data", items}});
}

json readDataSet(const std::filesystem::path& file) {
    const std::optional<std::string> text = FileManager::readFile(file);
    const json data = text ? parseJsonText(*text) : json(json::value_t::discarded);
    const char* objects[] = {"account", "token", "profile", "setting"};
    const char* lists[] = {"friends", "groups", "friend_groups", "official_accounts"};
    bool complete = data.is_object();
    for (const char* key : objects) {
        complete = complete && data.contains(key) && data[key].is_object();
    }
    for (const char* key : lists) {
        complete = complete && data.contains(key) && data[key].is_array() &&
                   std::all_of(data[key].begin(), data[key].end(), [](const json& item) { return item.is_object(); });
    }
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a sample data set");
    }
    return data;
}

std::string text(const json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    return value.is_number_integer() ? std::to_string(value.get<long long>()) : "";
}

// The record of `list` whose `key` reads as `id`, or null.
const json* findById(const json& list, const std::string& id, const char* key = "id") {
    for (const json& item : list) {
        if (item.is_object() && item.contains(key) && text(item[key]) == id) {
            return &item;
        }
    }
    return nullptr;
}

}  // namespace

struct SampleService::State {
    State(const std::filesystem::path& dataFile, const LocalCertificate& certificate, std::ostream* requestLog)
        : data(readDataSet(dataFile)),
          passwordMD5(text(data["account"].value("password_md5", json()))),
          server(certificate.certificateFile().c_str(), certificate.keyFile().c_str()) {
        if (!server.is_valid()) {
            throw std::runtime_error("sample service: the certificate was not taken");
        }
        server.set_payload_max_length(kMaxBody);
        // An idle connection holds a stop for this long.
        server.set_keep_alive_timeout(1);
        if (requestLog) {
            server.set_logger([requestLog](const httplib::Request& request, const httplib::Response& response) {
                *requestLog << request.method << " " << request.path << " " << response.status << std::endl;
            });
        }
        route();
        port = server.bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            throw std::runtime_error("sample service: no port on 127.0.0.1");
        }
        thread = std::thread([this] { server.listen_after_bind(); });
    }

    ~State() {
        server.stop();
        thread.join();
    }

    void route() {
        server.Post("/account/login/", [this](const auto& request, auto& response) { login(request, response); });
        server.Get("/account/retrieve_code/", [this](const auto& request, auto& response) {
            retrieveCode(request, response);
        });
        server.Post("/account/verify_code/", [this](const auto& request, auto& response) {
            const json body = parseJsonText(request.body);
            body.is_object() && text(body.value("code", json())) == kSampleCode
                ? answerData(response, json())
                : refuse(response, 200, kCodeWrong, "the code is wrong");
        });
        server.Post("/account/user/reset_password/", [this](const auto& request, auto& response) {
            resetPassword(request, response);
        });
        server.Post("/oauth2/access_token/",
                    [this](const auto& request, auto& response) { refresh(request, response); });
        server.Post("/setting/version/update/", [this](const auto&, auto& response) {
            answerData(response, data.value("version", json()));
        });
        server.Get("/account/user/profile/", signedIn([this](const auto& request, auto& response) {
                       profile(request, response);
                   }));
        server.Get("/friend/", signedIn([this](const auto& request, auto& response) {
                       const std::string status = request.has_param("status") ? request.get_param_value("status") : "0";
                       json friends = json::array();
                       for (const json& record : data["friends"]) {
                           if (text(record.value("status", json())) == status) {
                               friends.push_back(record);
                           }
                       }
                       answerList(response, friends);
                   }));
        server.Get("/friend/group/", signedIn([this](const auto&, auto& response) {
                       answerList(response, data["friend_groups"]);
                   }));
        server.Get("/group/", signedIn([this](const auto&, auto& response) {
                       json groups = json::array();
                       for (const json& group : data["groups"]) {
                           groups.push_back(withoutMembers(group));
                       }
                       answerList(response, groups);
                   }));
        server.Get(R"(/group/(\d+)/)", signedIn([this](const auto& request, auto& response) {
                       const json* group = findById(data["groups"], request.matches[1].str());
                       group ? answerData(response, withoutMembers(*group)) : notFound(response);
                   }));
        server.Get(R"(/group/(\d+)/member)", signedIn([this](const auto& request, auto& response) {
                       const json* group = findById(data["groups"], request.matches[1].str());
                       group ? answerList(response, group->value("members", json::array())) : notFound(response);
                   }));
        server.Get("/account/user/followed/", signedIn([this](const auto&, auto& response) {
                       answerList(response, data["official_accounts"]);
                   }));
        server.Get("/setting/", signedIn([this](const auto&, auto& response) { answerData(response, data["setting"]); }));
        // The home tab's five areas, whatever flag is asked for.
        server.Get("/activity/main/", signedIn([this](const auto&, auto& response) { answerData(response, data["home"]); }));

        const auto unknown = [](const httplib::Request&, httplib::Response& response) { notFound(response); };
        server.Get(".*", unknown);
        server.Post(".*", unknown);
        server.Put(".*", unknown);
        server.Patch(".*", unknown);
        server.Delete(".*", unknown);
    }

    static void notFound(httplib::Response& response) { refuse(response, 404, 404, "not found"); }

    static json withoutMembers(json group) {
        group.erase("members");
        return group;
    }

    // Runs `handler` only for a request that carries the sample token.
    Handler signedIn(Handler handler) const {
        const json& token = data["token"];
        const std::string expected = text(token.value("token_type", json())) + " " +
                                     text(token.value("access_token", json()));
        return [expected, handler = std::move(handler)](const httplib::Request& request, httplib::Response& response) {
            if (request.get_header_value("Authorization") != expected) {
                refuse(response, 401, 401, "the token is missing or not valid");
                return;
            }
            handler(request, response);
        };
    }

    // The password grant; the password arrives as the Base64 text of its MD5 digest.
    void login(const httplib::Request& request, httplib::Response& response) const {
        const json& account = data["account"];
        if (request.get_param_value("grant_type") != "password") {
            refuse(response, 200, kLoginRefused, "unsupported grant type");
        } else if (request.get_param_value("username") != text(account.value("phone", json()))) {
            refuse(response, 200, kAccountNotFound, "no such account");
        } else if (request.get_param_value("password") != currentPasswordMD5()) {
            refuse(response, 200, kLoginRefused, "wrong password");
        } else {
            answer(response, 200, data["token"]);
        }
    }

    std::string currentPasswordMD5() const {
        std::lock_guard lock(mutex);
        return passwordMD5;
    }

    bool isSampleAccount(const std::string& phone) const { return phone == text(data["account"].value("phone", json())); }

    // Scope 0 (sign-up) wants a new number, the others the sample account's.
    void retrieveCode(const httplib::Request& request, httplib::Response& response) const {
        const bool known = isSampleAccount(request.get_param_value("account"));
        if (request.get_param_value("scope") == "0") {
            known ? refuse(response, 200, kAccountExists, "the number has an account") : answerData(response, json());
        } else {
            known ? answerData(response, json()) : refuse(response, 200, kAccountNotFound, "no such account");
        }
    }

    // The new password arrives as the Base64 text of its MD5 digest, with the sample code.
    void resetPassword(const httplib::Request& request, httplib::Response& response) {
        const json body = parseJsonText(request.body);
        if (!body.is_object() || !isSampleAccount(text(body.value("account", json())))) {
            refuse(response, 200, kAccountNotFound, "no such account");
        } else if (text(body.value("code", json())) != kSampleCode) {
            refuse(response, 200, kCodeWrong, "the code is wrong");
        } else if (text(body.value("password", json())).empty()) {
            refuse(response, 400, 400, "no password");
        } else {
            std::lock_guard lock(mutex);
            passwordMD5 = text(body.value("password", json()));
            answerData(response, json());
        }
    }

    void refresh(const httplib::Request& request, httplib::Response& response) const {
        const json& token = data["token"];
        if (request.get_param_value("grant_type") != "refresh_token" ||
            request.get_param_value("refresh_token") != text(token.value("refresh_token", json()))) {
            refuse(response, 400, 400, "the refresh token is not valid");
        } else {
            answer(response, 200, token);
        }
    }

    // The sample user, or with ?user_id= a friend, a group member or an official account.
    void profile(const httplib::Request& request, httplib::Response& response) const {
        if (!request.has_param("user_id")) {
            answerData(response, data["profile"]);
            return;
        }
        const std::string id = request.get_param_value("user_id");
        if (text(data["profile"].value("id", json())) == id) {
            answerData(response, data["profile"]);
            return;
        }
        for (const json& record : data["friends"]) {
            if (record.contains("friend") && record["friend"].is_object() &&
                text(record["friend"].value("id", json())) == id) {
                answerData(response, record["friend"]);
                return;
            }
        }
        const json* account = findById(data["official_accounts"], id);
        account ? answerData(response, *account) : notFound(response);
    }

    const json data;
    // The server's threads read it at login and a reset changes it.
    mutable std::mutex mutex;
    std::string passwordMD5;
    httplib::SSLServer server;
    int port = 0;
    std::thread thread;
};

SampleService::SampleService(const std::filesystem::path& dataFile, const LocalCertificate& certificate,
                             std::ostream* requestLog)
    : state_(std::make_unique<State>(dataFile, certificate, requestLog)) {}

SampleService::~SampleService() = default;

std::string SampleService::baseURL() const { return "https://127.0.0.1:" + std::to_string(state_->port); }

}  // namespace quelto
