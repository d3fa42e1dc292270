#include "sample-service/SampleService.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <ostream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <optional>
#include <thread>
#include <vector>

#include "certificate/LocalCertificate.h"
#include "https-server/LocalHTTPSServer.h"
#include "push-broker/PushPublisher.h"
#include "sample-service/SampleActivities.h"
#include "sample-service/SampleCheckIns.h"
#include "sample-service/SampleAlerts.h"
#include "sample-service/SampleChat.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleGroups.h"
#include "sample-service/SampleComments.h"
#include "sample-service/SampleFriends.h"
#include "sample-service/SampleHome.h"
#include "sample-service/SampleSettings.h"
#include "sample-service/SampleStateFile.h"
#include "sample-service/SampleNotices.h"
#include "sample-service/SamplePages.h"
#include "sample-service/SamplePeople.h"
#include "sample-service/SamplePosts.h"
#include "sample-service/SampleProfile.h"
#include "sample-service/SampleUploads.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/NSUUID.h"

namespace quelto {

namespace {

using nlohmann::json;
using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
using sample::answer;
using sample::answerData;
using sample::answerList;
using sample::notFound;
using sample::refuse;
using sample::refuseInstead;
using sample::text;

// The library's sockets share their port (SO_REUSEPORT): a bind would succeed beside another
// server listening there, and clients would reach either. Without it the bind itself tells
// whether the port is free, with no moment between asking and taking it.
void takePortAlone(socket_t socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

constexpr int kAccountNotFound = 2000003;
constexpr int kLoginRefused = 2000001;
constexpr int kAccountExists = 2000001;
constexpr int kCodeWrong = 2000005;
// Every SMS code the sample service "sends".
constexpr const char* kSampleCode = "123456";
// Sign-ups kept while the service runs, and the first id they get.
constexpr std::size_t kMaxNewAccounts = 20;
// Past the data set's people and accounts, so a new account is nobody else.
constexpr long long kFirstNewUserID = 90001;

// How long a client may take over a handshake or a request before it is cut off.
constexpr std::chrono::seconds kClientPatience{120};

json readDataSet(const std::filesystem::path& file) {
    const std::optional<std::string> text = FileManager::readFile(file);
    const json data = text ? parseJsonText(*text) : json(json::value_t::discarded);
    const char* objects[] = {"account", "token", "profile"};
    const char* lists[] = {"friends", "built_in_friend_groups", "friend_groups", "official_accounts"};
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

}  // namespace

// An account made by a sign-up while the service runs: no friends, groups or followed accounts.
struct NewAccount {
    std::string phone;
    std::string passwordMD5;
    json profile;
    json token;
};

bool isMobileNumber(const std::string& phone) {
    return phone.size() == 11 && phone[0] == '1' &&
           std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string authorization(const json& token) {
    return text(token.value("token_type", json())) + " " + text(token.value("access_token", json()));
}

// The token of a new sign-in of the account of that id: one nobody can guess from another.
json newToken(const std::string& id) {
    const std::string suffix = id + "-" + NSUUID().UUIDString();
    return json{{"access_token", "sample-access-token-" + suffix},
                {"refresh_token", "sample-refresh-token-" + suffix},
                {"token_type", "Bearer"},
                {"expires_in", 2592000},
                {"scope", "read write"}};
}

struct SampleService::State {
    State(const std::filesystem::path& dataFile, const LocalCertificate& certificate, std::ostream* requestLog,
          PushPublisher* push, int preferredPort, const std::optional<std::filesystem::path>& stateFolder)
        : data(readDataSet(dataFile)),
          start(stateFolder ? SampleStateFile::dataSetStart(*stateFolder, std::chrono::system_clock::now())
                            : std::chrono::system_clock::now()),
          passwordMD5(text(data["account"].value("password_md5", json()))),
          sampleToken(data["token"]),
          posts(dataFile.parent_path() / "sample-posts.json", start),
          comments(dataFile.parent_path() / "sample-comments.json", posts, uploads, start),
          activities(dataFile.parent_path() / "sample-activities.json", posts, start),
          checkIns(dataFile.parent_path() / "sample-checkins.json", posts, activities, start),
          chat(dataFile.parent_path() / "sample-chat.json", data["profile"], data["friends"], posts,
               [push](const std::string& clientID, const std::string& payload) {
                   return push && push->publish(clientID, payload);
               },
               start),
          home(dataFile.parent_path() / "sample-home.json", posts),
          settings(dataFile.parent_path() / "sample-settings.json"),
          notices(dataFile.parent_path() / "sample-notices.json", posts, comments, chat, start),
          alerts(dataFile.parent_path() / "sample-alerts.json", posts, activities, checkIns, chat, start),
          people(dataFile.parent_path() / "sample-people.json", data, posts),
          friends(dataFile.parent_path() / "sample-friends.json", data["friends"], people, posts, chat),
          groups(dataFile.parent_path() / "sample-groups.json", people, posts, chat),
          pages(dataFile.parent_path() / "sample-pages.json", posts),
          server(certificate.certificateFile().c_str(), certificate.keyFile().c_str()) {
        if (!server.is_valid()) {
            throw std::runtime_error("sample service: the certificate was not taken");
        }
        server.set_payload_max_length(kMaxBody);
        server.new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
        server.set_keep_alive_timeout(kKeepAlive.count());
        // An answer's head and body go out as written: held back for the client's delayed
        // acknowledgement, each answer waited tens of milliseconds.
        server.set_tcp_nodelay(true);
        // A handshake or a request a busy machine's client is slow to send is waited for, not
        // cut off after the library's few seconds.
        server.set_read_timeout(kClientPatience);
        server.set_write_timeout(kClientPatience);
        if (requestLog) {
            server.set_logger([requestLog](const httplib::Request& request, const httplib::Response& response) {
                *requestLog << request.method << " " << request.path << " " << response.status << std::endl;
            });
        }
        people.setAccounts([this](const std::string& id) { return accountProfile(id); });
        activities.setGroupMembers(
            [this](const std::string& group, long long user) { return groups.memberIDs(group, user); });
        friends.setAccounts({.withPhone = [this](const std::string& phone) { return accountWithPhone(phone); },
                             .isAccount = [this](const std::string& id) { return accountProfile(id).has_value(); }});
        chat.setDirectory({.isAccount = [this](long long id) { return accountProfile(std::to_string(id)).has_value(); },
                           .membersOf = [this](long long id) { return groups.memberIDs(id); },
                           .groupCard = [this](long long id) { return groups.cardOf(id); }});
        route();
        server.set_socket_options(takePortAlone);
        const bool onPreferred =
            preferredPort > 0 && preferredPort <= 65535 && server.bind_to_port("127.0.0.1", preferredPort);
        port = onPreferred ? preferredPort : server.bind_to_any_port("127.0.0.1");
        if (port <= 0) {
            throw std::runtime_error("sample service: no port on 127.0.0.1");
        }
        posts.setOrigin(origin());
        posts.setUploadCheck([this](const std::string& url) { return uploads.isStored(url); });
        chat.setOrigin(origin());
        comments.setOrigin(origin());
        activities.setOrigin(origin());
        checkIns.setOrigin(origin());
        uploads.setOrigin(origin());
        home.setOrigin(origin());
        notices.setOrigin(origin());
        alerts.setOrigin(origin());
        pages.setOrigin(origin());
        people.setOrigin(origin());
        groups.setOrigin(origin());
        if (stateFolder) {
            stateFile.emplace(*stateFolder, origin());
            uploads.keepFilesIn(stateFile->uploadsFolder());
            restoreKept();
            std::vector<SampleStateFile::Area> areas{{"", &accountChanges, [this](const json& place) {
                                                          return accountsAt(place);
                                                      }}};
            for (const KeptArea& area : keptAreas()) {
                areas.push_back({area.name, area.changes, area.valueAt});
            }
            stateFile->startSaving([this] { return saved(); }, std::move(areas));
        }
        // After the restore, so that what arrived in an earlier run does not arrive again.
        notices.startArrivals();
        alerts.startArrivals();
        thread = std::thread([this] {
            server.listen_after_bind();
            listenEnded = true;
        });
        // A stop that came before the loop began would be lost, and the loop would never end.
        while (!server.is_running() && !listenEnded) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~State() {
        server.stop();
        thread.join();
        // The last changes are written before the areas go.
        stateFile.reset();
    }

    // What changed while the service ran, by area; see SampleStateFile.
    json saved() {
        json state{{"password_md5", accountsAt({{"at", {"password_md5"}}}).value_or(json())},
                   {"sample_token", accountsAt({{"at", {"sample_token"}}}).value_or(json())},
                   {"new_accounts", accountsAt({{"at", {"new_accounts"}}}).value_or(json())}};
        for (const KeptArea& area : keptAreas()) {
            state[area.name] = area.save();
        }
        return state;
    }

    // The sample user's password and latest sign-in and the accounts signed up, at a place of
    // the state.
    std::optional<json> accountsAt(const json& place) const {
        const SampleChanges::Path path = SampleChanges::pathOf(place);
        std::lock_guard lock(mutex);
        if (path == SampleChanges::Path{"password_md5"}) {
            return passwordMD5;
        }
        if (path == SampleChanges::Path{"sample_token"}) {
            return sampleToken;
        }
        json accounts = json::array();
        for (const NewAccount& account : newAccounts) {
            accounts.push_back({{"phone", account.phone},
                                {"password_md5", account.passwordMD5},
                                {"profile", account.profile},
                                {"token", account.token}});
        }
        return accounts;
    }

    // An area whose state is kept, by its name in the state.
    struct KeptArea {
        const char* name;
        std::function<json()> save;
        std::function<void(const json&)> restore;
        SampleChanges* changes;
        std::function<std::optional<json>(const json& place)> valueAt;
    };

    template <class Area>
    static KeptArea keptArea(const char* name, Area& area) {
        return {name, [&area] { return area.saved(); }, [&area](const json& kept) { area.restore(kept); },
                &area.changes(), [&area](const json& place) { return area.savedAt(place); }};
    }

    // In the order they are taken up: the posts before the comments, which set their counts.
    std::vector<KeptArea> keptAreas() {
        return {keptArea("profile", ownAccount), keptArea("uploads", uploads),     keptArea("chat", chat),
                keptArea("friends", friends),     keptArea("groups", groups),       keptArea("settings", settings),
                keptArea("people", people),       keptArea("posts", posts),         keptArea("comments", comments),
                keptArea("activities", activities), keptArea("check_ins", checkIns), keptArea("alerts", alerts),
                keptArea("notices", notices)};
    }

    // What the state folder keeps, unless it does not fit the areas' state: then that is put aside.
    void restoreKept() {
        const json kept = stateFile->load();
        if (kept.is_null()) {
            return;
        }
        if (const std::optional<SampleStateFile::Misfit> misfit = SampleStateFile::misfit(kept, saved())) {
            stateFile->setAside(stateFile->originOf(misfit->at) + ": " + misfit->problem);
            return;
        }
        restore(kept);
    }

    void restore(const json& saved) {
        restoreAccounts(saved);
        for (const KeptArea& area : keptAreas()) {
            try {
                area.restore(saved.value(area.name, json()));
            } catch (const json::exception& error) {
                // Taken up in part, the areas would give ids the kept ones have: no service then.
                const std::string problem = stateFile->originOf({area.name}) + ": \"" + area.name +
                                            "\" cannot be taken up (" + error.what() + ")";
                stateFile->setAside(problem);
                throw std::runtime_error("sample service: " + problem + "; start again to begin from the data set");
            }
        }
    }

    void restoreAccounts(const json& saved) {
        std::lock_guard lock(mutex);
        if (const std::string password = text(saved.value("password_md5", json())); !password.empty()) {
            passwordMD5 = password;
        }
        if (const json token = saved.value("sample_token", json()); token.is_object()) {
            sampleToken = token;
        }
        for (const json& account : saved.value("new_accounts", json::array())) {
            const bool whole = account.is_object() && account.value("profile", json()).is_object() &&
                               account.value("token", json()).is_object() &&
                               isMobileNumber(text(account.value("phone", json())));
            if (whole && newAccounts.size() < kMaxNewAccounts) {
                newAccounts.push_back({text(account["phone"]), text(account.value("password_md5", json())),
                                       account["profile"], account["token"]});
            }
        }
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
        server.Post("/account/register/", [this](const auto& request, auto& response) { signUp(request, response); });
        server.Post("/account/user/reset_password/", [this](const auto& request, auto& response) {
            resetPassword(request, response);
        });
        server.Post("/oauth2/access_token/",
                    [this](const auto& request, auto& response) { refresh(request, response); });
        server.Post("/setting/version/update/", [this](const auto&, auto& response) {
            answerData(response, data.value("version", json()));
        });
        // Every account reaches most routes, with its own profile.
        const sample::UserGuard anyAccount = [this](sample::UserHandler handler) {
            return forEitherUser(std::move(handler));
        };
        people.route(server, anyAccount);
        server.Get("/friend/group/", forEitherUser([this](const json& user, const auto&, auto& response) {
                       answerList(response, friendGroupsOf(user));
                   }));
        settings.route(server, anyAccount);

        posts.route(server, anyAccount);
        home.route(server, anyAccount);
        comments.route(server, anyAccount);
        activities.route(server, anyAccount);
        // Every account uploads: a new one its avatar and chat pictures too.
        uploads.route(server, [this](Handler handler) {
            return signedIn(handler, [handler](const NewAccount&, const auto& request, auto& response) {
                handler(request, response);
            });
        });
        checkIns.route(server, anyAccount);
        notices.route(server, anyAccount);
        alerts.route(server, anyAccount);
        friends.route(server, anyAccount);
        chat.route(server, anyAccount);
        groups.route(server, anyAccount);

        ownAccount.route(server, ownAccountHooks());
        pages.route(server);

        // What a request changed is kept before it is answered; one that changed nothing keeps
        // nothing.
        server.set_post_routing_handler([this](const httplib::Request&, httplib::Response& response) {
            if (SampleChanges::changedOnThisThread() && stateFile && !stateFile->commit()) {
                refuseInstead(response, 500, 500, "the change could not be kept");
            }
        });

        const auto unknown = [](const httplib::Request&, httplib::Response& response) { notFound(response); };
        server.Get(".*", unknown);
        server.Post(".*", unknown);
        server.Put(".*", unknown);
        server.Patch(".*", unknown);
        server.Delete(".*", unknown);
    }

    std::string origin() const { return "https://127.0.0.1:" + std::to_string(port); }

    // Runs `handler` with the profile of the signed-in user, the sample user or a new account,
    // as its owner has changed it since, with the avatar it has everywhere.
    Handler forEitherUser(sample::UserHandler handler) const {
        return signedIn(
            [this, handler](const auto& request, auto& response) {
                handler(posts.withAvatar(ownAccount.profileOf(data["profile"])), request, response);
            },
            [this, handler](const NewAccount& account, const auto& request, auto& response) {
                handler(posts.withAvatar(ownAccount.profileOf(account.profile)), request, response);
            });
    }

    // The audiences every account has (friends, private, public), then the sample user's own
    // friend groups.
    json friendGroupsOf(const json& user) const {
        json groups = data["built_in_friend_groups"];
        if (text(user.value("id", json())) == sampleUserID()) {
            groups.insert(groups.end(), data["friend_groups"].begin(), data["friend_groups"].end());
        }
        return groups;
    }

    // The profile of the account of that id as its owner has changed it, or none for an id that
    // is no account's.
    std::optional<json> accountProfile(const std::string& id) const {
        if (id == sampleUserID()) {
            return ownAccount.profileOf(data["profile"]);
        }
        const std::optional<NewAccount> account = newAccountWithID(id);
        return account ? std::optional(ownAccount.profileOf(account->profile)) : std::nullopt;
    }

    // The id of the account signed up under that number, the sample user's too.
    std::optional<std::string> accountWithPhone(const std::string& phone) const {
        if (isSampleAccount(phone)) {
            return sampleUserID();
        }
        const std::optional<NewAccount> account = newAccountWithPhone(phone);
        return account ? std::optional(text(account->profile.value("id", json()))) : std::nullopt;
    }

    using NewAccountHandler = std::function<void(const NewAccount&, const httplib::Request&, httplib::Response&)>;

    // Runs `handler` for a request with the sample token, `newcomer` for one with the token of
    // an account signed up here; refuses any other.
    Handler signedIn(Handler handler, NewAccountHandler newcomer) const {
        return [this, handler = std::move(handler), newcomer = std::move(newcomer)](const httplib::Request& request,
                                                                                    httplib::Response& response) {
            const std::string presented = request.get_header_value("Authorization");
            if (isSampleSignIn(presented)) {
                handler(request, response);
                return;
            }
            if (const std::optional<NewAccount> account = findNewAccount([&](const NewAccount& candidate) {
                    return authorization(candidate.token) == presented;
                })) {
                newcomer(*account, request, response);
                return;
            }
            refuse(response, 401, 401, "the token is missing or not valid");
        };
    }

    // Whether a request's "Authorization" is the sample user's latest sign-in.
    bool isSampleSignIn(const std::string& presented) const {
        std::lock_guard lock(mutex);
        return presented == authorization(sampleToken);
    }

    std::optional<NewAccount> findNewAccount(const std::function<bool(const NewAccount&)>& matches) const {
        std::lock_guard lock(mutex);
        const auto found = std::find_if(newAccounts.begin(), newAccounts.end(), matches);
        return found == newAccounts.end() ? std::nullopt : std::optional<NewAccount>(*found);
    }

    std::optional<NewAccount> newAccountWithPhone(const std::string& phone) const {
        return findNewAccount([&](const NewAccount& account) { return account.phone == phone; });
    }

    // The password grant; the password arrives as the Base64 text of its MD5 digest.
    void login(const httplib::Request& request, httplib::Response& response) {
        const std::string phone = request.get_param_value("username");
        if (const std::optional<NewAccount> account = newAccountWithPhone(phone)) {
            !account->passwordMD5.empty() && request.get_param_value("password") == account->passwordMD5
                ? answer(response, 200, signIn(text(account->profile.value("id", json()))).value_or(json()))
                : refuse(response, 200, kLoginRefused, "wrong password");
        } else if (request.get_param_value("grant_type") != "password") {
            refuse(response, 200, kLoginRefused, "unsupported grant type");
        } else if (!isSampleAccount(phone)) {
            refuse(response, 200, kAccountNotFound, "no such account");
        } else if (request.get_param_value("password") != currentPasswordMD5()) {
            refuse(response, 200, kLoginRefused, "wrong password");
        } else {
            answer(response, 200, signIn(sampleUserID()).value_or(json()));
        }
    }

    // A new sign-in of the account of that id, with a token of its own: the account's earlier
    // sign-ins end (their tokens are refused from then on, their push clients told so); none for
    // an id that is no account's. One sign-in at a time, so the chat ends every sign-in but the
    // one whose token the account holds.
    std::optional<json> signIn(const std::string& id) {
        std::lock_guard signingIn(signInMutex);
        json token = newToken(id);
        {
            std::lock_guard lock(mutex);
            if (id == sampleUserID()) {
                sampleToken = token;
                accountChanges.changed({"sample_token"});
            } else {
                const auto account = std::find_if(newAccounts.begin(), newAccounts.end(), [&](const NewAccount& a) {
                    return text(a.profile.value("id", json())) == id;
                });
                if (account == newAccounts.end()) {
                    return std::nullopt;
                }
                account->token = token;
                accountChanges.changed({"new_accounts"});
            }
        }
        chat.signedInAgain(std::stoll(id), authorization(token));
        return token;
    }

    std::string currentPasswordMD5() const {
        std::lock_guard lock(mutex);
        return passwordMD5;
    }

    bool isSampleAccount(const std::string& phone) const { return phone == text(data["account"].value("phone", json())); }

    bool hasAccount(const std::string& phone) const { return isSampleAccount(phone) || newAccountWithPhone(phone); }

    // Scope 0 (sign-up) wants a new number, the others the sample account's.
    void retrieveCode(const httplib::Request& request, httplib::Response& response) const {
        const std::string phone = request.get_param_value("account");
        if (request.get_param_value("scope") == "0") {
            hasAccount(phone) ? refuse(response, 200, kAccountExists, "the number has an account")
                              : answerData(response, json());
            return;
        }
        const bool known = isSampleAccount(phone);
        known ? answerData(response, json()) : refuse(response, 200, kAccountNotFound, "no such account");
    }

    // A new account for a number without one, with the sample code; the answer's data holds
    // the new user's and its token's fields side by side.
    void signUp(const httplib::Request& request, httplib::Response& response) {
        const json body = parseJsonText(request.body);
        const std::string phone = body.is_object() ? text(body.value("account", json())) : "";
        const std::string nickname = body.is_object() ? text(body.value("nickname", json())) : "";
        const std::string password = body.is_object() ? text(body.value("password", json())) : "";
        if (!isMobileNumber(phone) || nickname.empty() || password.empty()) {
            refuse(response, 400, 400, "the account, nickname or password is missing");
            return;
        }
        if (text(body.value("code", json())) != kSampleCode) {
            refuse(response, 200, kCodeWrong, "the code is wrong");
            return;
        }
        const std::optional<NewAccount> account = addAccount(phone, nickname, password);
        if (!account) {
            refuse(response, 200, kAccountExists, "the number has an account");
            return;
        }
        json answerData = account->profile;
        answerData.update(account->token);
        answer(response, 200, json{{"meta", {{"code", 200}}}, {"data", answerData}});
    }

    // A new account for a number without one; none when it has one or the service keeps no more.
    // Without a password (a WeChat or QQ sign-up) it signs in only through its linked account.
    std::optional<NewAccount> addAccount(const std::string& phone, const std::string& nickname,
                                         const std::string& digest) {
        std::lock_guard lock(mutex);
        const bool taken = isSampleAccount(phone) || std::any_of(newAccounts.begin(), newAccounts.end(),
                                                                 [&](const NewAccount& a) { return a.phone == phone; });
        if (taken || newAccounts.size() >= kMaxNewAccounts) {
            return std::nullopt;
        }
        const long long id = kFirstNewUserID + static_cast<long long>(newAccounts.size());
        const std::string suffix = std::to_string(id);
        NewAccount account{phone, digest,
                           json{{"id", id},
                                {"nickname", nickname},
                                {"phone_account", phone},
                                {"password_init", !digest.empty()}},
                           newToken(suffix)};
        newAccounts.push_back(account);
        accountChanges.changed({"new_accounts"});
        return account;
    }

    std::string sampleUserID() const { return text(data["profile"].value("id", json())); }

    // What the own account's routes need of the accounts here.
    SampleProfile::Accounts ownAccountHooks() {
        const auto asCaller = [](const NewAccount& account) {
            return SampleProfile::Caller{text(account.profile.value("id", json())), account.profile, account.token};
        };
        return {
            .caller = [this, asCaller](const httplib::Request& request) -> std::optional<SampleProfile::Caller> {
                const std::string presented = request.get_header_value("Authorization");
                if (isSampleSignIn(presented)) {
                    std::lock_guard lock(mutex);
                    return SampleProfile::Caller{sampleUserID(), data["profile"], sampleToken};
                }
                const std::optional<NewAccount> account = findNewAccount(
                    [&](const NewAccount& candidate) { return authorization(candidate.token) == presented; });
                return account ? std::optional(asCaller(*account)) : std::nullopt;
            },
            .passwordOf = [this](const std::string& id) -> std::string {
                if (id == sampleUserID()) {
                    return currentPasswordMD5();
                }
                const std::optional<NewAccount> account = newAccountWithID(id);
                return account ? account->passwordMD5 : "";
            },
            .setPassword =
                [this](const std::string& id, const std::string& digest) {
                    std::lock_guard lock(mutex);
                    if (id == sampleUserID()) {
                        passwordMD5 = digest;
                        accountChanges.changed({"password_md5"});
                    }
                    for (NewAccount& account : newAccounts) {
                        if (text(account.profile.value("id", json())) == id) {
                            account.passwordMD5 = digest;
                            accountChanges.changed({"new_accounts"});
                        }
                    }
                },
            .signUp = [this, asCaller](const std::string& phone, const std::string& nickname)
                -> std::optional<SampleProfile::Caller> {
                const std::optional<NewAccount> account = addAccount(phone, nickname, "");
                return account ? std::optional(asCaller(*account)) : std::nullopt;
            },
            .signIn = [this](const std::string& id) { return signIn(id); },
        };
    }

    std::optional<NewAccount> newAccountWithID(const std::string& id) const {
        return findNewAccount([&](const NewAccount& account) { return text(account.profile.value("id", json())) == id; });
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
            accountChanges.changed({"password_md5"});
            answerData(response, json());
        }
    }

    // The refresh grant of an account's latest sign-in: its token again.
    void refresh(const httplib::Request& request, httplib::Response& response) const {
        const std::string presented = request.get_param_value("refresh_token");
        const auto matches = [&](const json& token) { return text(token.value("refresh_token", json())) == presented; };
        const std::optional<NewAccount> account =
            findNewAccount([&](const NewAccount& candidate) { return matches(candidate.token); });
        const json sample = [&] {
            std::lock_guard lock(mutex);
            return sampleToken;
        }();
        if (request.get_param_value("grant_type") != "refresh_token" || (!matches(sample) && !account)) {
            refuse(response, 400, 400, "the refresh token is not valid");
        } else {
            answer(response, 200, account ? account->token : sample);
        }
    }

    const json data;
    // What the data set's relative times are taken from: this start, or with a state folder the
    // first run's.
    const std::chrono::system_clock::time_point start;
    // The server's threads read these at login; a reset, a sign-in or a sign-up changes them.
    mutable std::mutex mutex;
    std::string passwordMD5;
    // The sample user's latest sign-in: the data set's until the first sign-in here.
    json sampleToken;
    std::vector<NewAccount> newAccounts;
    // Held by a sign-in from its new token to the end of the earlier ones: sign-ins of one
    // account end the others in the order they took their tokens.
    std::mutex signInMutex;
    // Where the password and the accounts changed; under `mutex`.
    SampleChanges accountChanges;
    SamplePosts posts;
    SampleUploads uploads;
    SampleComments comments;
    SampleActivities activities;
    SampleCheckIns checkIns;
    SampleChat chat;
    SampleHome home;
    SampleSettings settings;
    SampleNotices notices;
    SampleAlerts alerts;
    SamplePeople people;
    SampleFriends friends;
    SampleGroups groups;
    SamplePages pages;
    SampleProfile ownAccount;
    LocalHTTPSServer server;
    int port = 0;
    std::atomic<bool> listenEnded{false};
    std::thread thread;
    // Let go first in the destructor, writing the state while the areas are still there.
    std::optional<SampleStateFile> stateFile;
};

SampleService::SampleService(const std::filesystem::path& dataFile, const LocalCertificate& certificate,
                             std::ostream* requestLog, PushPublisher* push, int preferredPort,
                             const std::optional<std::filesystem::path>& stateFolder)
    : state_(std::make_unique<State>(dataFile, certificate, requestLog, push, preferredPort, stateFolder)) {}

SampleService::~SampleService() = default;

std::string SampleService::baseURL() const { return "https://127.0.0.1:" + std::to_string(state_->port); }

}  // namespace quelto
