#pragma once
// The sample service's answers about the signed-in account as its owner changes it, kept while
// the service runs:
//
//   PUT /account/user/profile/            the profile's fields: nickname, description, birthday,
//                                         gender, location, icon_url, phone_account; answers the
//                                         whole profile
//   POST /account/user/change_password/   the old and the new password as the Base64 text of
//                                         their MD5 digests; the old one must match unless the
//                                         account has none yet (a WeChat or QQ sign-up). The new
//                                         one signs in from then on
//   POST /account/thirdparty/bind/        links a WeChat ("0") or QQ ("1") open id to the account;
//                                         an open id linked to another account is refused
//   POST /account/thirdparty/unbind/      unlinks the account's open id of that type
//   POST /account/thirdparty/login/       a sign-in of the account an open id is linked to (its
//                                         token; it ends the account's earlier sign-ins), else
//                                         2000003 (the client then offers a sign-up)
//   POST /account/thirdparty/register/    a new account for a phone number without one, with the
//                                         sample code, linked to the open id, without a password;
//                                         its token and user
//
// The profile the service answers afterwards (GET /account/user/profile/) is the data set's
// with these changes (`profileOf`).

#include <httplib.h>

#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sample-service/SampleChanges.h"

namespace quelto {

class SampleProfile {
public:
    // The account a request comes from, as the service knows it.
    struct Caller {
        std::string id;  // the user id as decimal text
        nlohmann::json profile;
        nlohmann::json token;
    };

    // What the service's accounts give this file.
    struct Accounts {
        // The account whose token the request carries.
        std::function<std::optional<Caller>(const httplib::Request&)> caller;
        // The Base64 MD5 of the account's password; empty for none.
        std::function<std::string(const std::string& id)> passwordOf;
        std::function<void(const std::string& id, const std::string& passwordMD5)> setPassword;
        // A new account without a password for a number without one; none when it has one.
        std::function<std::optional<Caller>(const std::string& phone, const std::string& nickname)> signUp;
        // A new sign-in of the account of that id, which ends its earlier ones: its token; none
        // when no account has that id.
        std::function<std::optional<nlohmann::json>(const std::string& id)> signIn;
    };

    static constexpr int kWrongPassword = 2000001;
    static constexpr int kLinkedElsewhere = 2000001;
    static constexpr int kNotLinked = 2000003;
    static constexpr int kCodeWrong = 2000005;
    // Open ids kept while the service runs.
    static constexpr std::size_t kMaxLinks = 40;

    void route(httplib::SSLServer& server, Accounts accounts);

    // `profile` with its owner's changes.
    nlohmann::json profileOf(const nlohmann::json& profile) const;

    // What changed while the service ran, and back (at the start, before the first request);
    // see SampleStateFile.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the edits and links changed since the state file last took them, and what is there
    // now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;

private:
    void updateProfile(const Caller& caller, const httplib::Request& request, httplib::Response& response);
    void changePassword(const Caller& caller, const httplib::Request& request, httplib::Response& response);
    void bind(const Caller& caller, const httplib::Request& request, httplib::Response& response);
    void unbind(const Caller& caller, const httplib::Request& request, httplib::Response& response);
    void login(const httplib::Request& request, httplib::Response& response);
    void signUp(const httplib::Request& request, httplib::Response& response);
    // The account's bound types, from the links.
    nlohmann::json boundAccountsOf(const std::string& userID) const;
    nlohmann::json profileOfLocked(const nlohmann::json& profile) const;
    // The links as the saved state holds them. Under the lock.
    nlohmann::json savedLinks() const;

    Accounts accounts_;
    mutable std::mutex mutex_;
    // Changed fields by user id.
    std::map<std::string, nlohmann::json> edits_;
    // "<type>:<open id>" to the id of the account it signs in.
    std::map<std::string, std::string> links_;
    SampleChanges changes_;
};

}  // namespace quelto
