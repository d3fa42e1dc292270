/*
 * Answers the requests that edit a profile, change a password and link, unlink or sign in with a
 * social account. The accounts themselves are reached through the functions in accounts_; kept
 * here are edits_, the changed fields by user id, and links_, the user id by social account. A
 * profile is sent out as the account's own with the user's edits laid over it. mutex_ guards both
 * maps and is not held while a function of accounts_ runs. Each handler that alters a map names
 * the altered place to changes_, and savedAt turns such a place into the JSON to store.
 */
#include "sample-service/SampleProfile.h"

#include <algorithm>
#include <utility>

#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answer;
using sample::answerData;
using sample::refuse;
using sample::text;

// The fields of the profile its owner may change, all texts.
constexpr const char* kEditableFields[] = {"nickname", "description", "birthday",     "gender",
                                           "location", "icon_url",    "phone_account"};
constexpr std::size_t kMaxFieldBytes = 1024;
constexpr std::size_t kMaxOpenIDBytes = 128;
constexpr const char* kProfileSampleCode = "123456";

// A body that is no JSON object becomes an empty one, so value() can't throw and the handlers meet
// it as a body with all its fields missing.
json profileBodyOf(const httplib::Request& request) {
    const json body = parseJsonText(request.body);
    return body.is_object() ? body : json::object();
}

std::string profileField(const json& body, const char* key) { return text(body.value(key, json())); }

bool isSocialPlatformType(const std::string& type) { return type == "0" || type == "1"; }

// For type "0" and open id "abc" the key is "0:abc". bind and signUp accept only the types "0" and
// "1", so the first colon ends the type even if the open id has colons too; boundAccountsOf cuts
// there.
std::string socialLinkKey(const std::string& type, const std::string& openID) { return type + ":" + openID; }

bool isSignUpPhoneNumber(const std::string& phone) {
    // The length is tested first, so phone[0] is not read from an empty text.
    return phone.size() == 11 && phone[0] == '1' && std::all_of(phone.begin(), phone.end(), sample::isDecimalDigit);
}

}  // namespace

// The handlers capture `this`, so the object has to outlive the server's use of them.
void SampleProfile::route(httplib::SSLServer& server, Accounts accounts) {
    accounts_ = std::move(accounts);
    using Handler = void (SampleProfile::*)(const Caller&, const httplib::Request&, httplib::Response&);
    // Wraps a method so that it runs only for a request with a known caller; others get 401. The
    // two routes for signing in and signing up go without it, as their users have no token yet.
    const auto signedIn = [this](Handler handler) {
        return [this, handler](const httplib::Request& request, httplib::Response& response) {
            const std::optional<Caller> caller = accounts_.caller(request);
            if (!caller) {
                refuse(response, 401, 401, "the token is missing or not valid");
                return;
            }
            (this->*handler)(*caller, request, response);
        };
    };
    server.Put("/account/user/profile/", signedIn(&SampleProfile::updateProfile));
    server.Post("/account/user/change_password/", signedIn(&SampleProfile::changePassword));
    server.Post("/account/thirdparty/bind/", signedIn(&SampleProfile::bind));
    server.Post("/account/thirdparty/unbind/", signedIn(&SampleProfile::unbind));
    server.Post("/account/thirdparty/login/",
                [this](const httplib::Request& request, httplib::Response& response) { login(request, response); });
    server.Post("/account/thirdparty/register/",
                [this](const httplib::Request& request, httplib::Response& response) { signUp(request, response); });
}

// For callers that don't hold mutex_. A handler that already has it must use profileOfLocked, or
// it would lock a second time.
json SampleProfile::profileOf(const json& profile) const {
    std::lock_guard lock(mutex_);
    return profileOfLocked(profile);
}

json SampleProfile::profileOfLocked(const json& profile) const {
    json changed = profile;
    const std::string id = text(profile.value("id", json()));
    if (const auto edits = edits_.find(id); edits != edits_.end()) {
        // Edits win key by key: a profile with nickname "A" and location "X" and an edit of
        // nickname "B" comes out as "B" and "X".
        changed.update(edits->second);
    }
    changed["bound_accounts"] = boundAccountsOf(id);
    return changed;
}

json SampleProfile::boundAccountsOf(const std::string& userID) const {
    json bound = json::array();
    for (const auto& [key, linked] : links_) {
        if (linked == userID) {
            // Gives out the platform's type alone, "1" for a key "1:xyz", and not the open id.
            bound.push_back(json{{"type", key.substr(0, key.find(':'))}});
        }
    }
    return bound;
}

void SampleProfile::updateProfile(const Caller& caller, const httplib::Request& request, httplib::Response& response) {
    const json body = profileBodyOf(request);
    json changes = json::object();
    // Keys outside the list are ignored. The values gather in `changes` first, so one that is too
    // long refuses the request with no field stored.
    for (const char* key : kEditableFields) {
        if (body.contains(key)) {
            const std::string value = profileField(body, key);
            if (value.size() > kMaxFieldBytes) {
                refuse(response, 400, 400, std::string(key) + " is too long");
                return;
            }
            changes[key] = value;
        }
    }
    // A nickname may be left out but not emptied; the other fields can be cleared with an empty
    // text.
    if (changes.contains("nickname") && changes["nickname"].get<std::string>().empty()) {
        refuse(response, 400, 400, "the nickname is empty");
        return;
    }
    std::lock_guard lock(mutex_);
    // Merges into earlier edits: keys not sent this time keep their values. The first edit of a
    // user creates the entry.
    edits_[caller.id].update(changes);
    changes_.changed({"edits", caller.id});
    answerData(response, profileOfLocked(caller.profile));
}

void SampleProfile::changePassword(const Caller& caller, const httplib::Request& request,
                                   httplib::Response& response) {
    const json body = profileBodyOf(request);
    const std::string newPassword = profileField(body, "new_password");
    if (newPassword.empty() || newPassword.size() > kMaxFieldBytes) {
        refuse(response, 400, 400, "no new password");
        return;
    }
    const std::string current = accounts_.passwordOf(caller.id);
    // An account made with WeChat or QQ sets its first password without an old one.
    if (!current.empty() && profileField(body, "old_password") != current) {
        refuse(response, 200, kWrongPassword, "the old password is wrong");
        return;
    }
    // Set before mutex_ is taken, since it is a call into accounts_.
    accounts_.setPassword(caller.id, newPassword);
    std::lock_guard lock(mutex_);
    // Stored as an edit, so profileOfLocked shows it with the user's next profile.
    edits_[caller.id]["password_init"] = true;
    changes_.changed({"edits", caller.id});
    answerData(response, json());
}

// A user has one link for each platform type, so a new one replaces the old. Linking the same
// account again succeeds.
void SampleProfile::bind(const Caller& caller, const httplib::Request& request, httplib::Response& response) {
    const json body = profileBodyOf(request);
    const std::string type = profileField(body, "type");
    const std::string openID = profileField(body, "open_id");
    if (!isSocialPlatformType(type) || openID.empty() || openID.size() > kMaxOpenIDBytes) {
        refuse(response, 400, 400, "the type or open id is missing");
        return;
    }
    std::lock_guard lock(mutex_);
    const std::string key = socialLinkKey(type, openID);
    // Tested before the old link is erased, so a user refused here keeps the link they had.
    if (const auto linked = links_.find(key); linked != links_.end() && linked->second != caller.id) {
        refuse(response, 200, kLinkedElsewhere, "the account is linked to another user");
        return;
    }
    std::erase_if(links_, [&](const auto& entry) {
        return entry.second == caller.id && entry.first.starts_with(type + ":");
    });
    changes_.changed({"links"});
    // Counted after the erase, so that a full table still allows a replacement: with kMaxLinks
    // entries, one of them the caller's "0:a", linking "0:b" first drops to kMaxLinks - 1 and
    // passes.
    if (links_.size() >= kMaxLinks) {
        refuse(response, 400, 400, "too many linked accounts");
        return;
    }
    links_[key] = caller.id;
    answerData(response, json());
}

// Succeeds as well when nothing of that type was linked, so a repeated request does no harm.
void SampleProfile::unbind(const Caller& caller, const httplib::Request& request, httplib::Response& response) {
    const std::string type = profileField(profileBodyOf(request), "type");
    if (!isSocialPlatformType(type)) {
        refuse(response, 400, 400, "the type is missing");
        return;
    }
    std::lock_guard lock(mutex_);
    std::erase_if(links_, [&](const auto& entry) {
        return entry.second == caller.id && entry.first.starts_with(type + ":");
    });
    changes_.changed({"links"});
    answerData(response, json());
}

void SampleProfile::login(const httplib::Request& request, httplib::Response& response) {
    // These come as request parameters, not as a JSON body. If both are missing the key is ":",
    // which bind and signUp never store, so the answer is kNotLinked.
    const std::string key = socialLinkKey(request.get_param_value("type"), request.get_param_value("open_id"));
    std::string userID;
    {
        std::lock_guard lock(mutex_);
        const auto linked = links_.find(key);
        if (linked == links_.end()) {
            refuse(response, 200, kNotLinked, "no account is linked");
            return;
        }
        // Copied, because the iterator may not be used once the lock is released.
        userID = linked->second;
    }
    // Outside the lock: the sign-in takes the service's.
    if (const std::optional<json> token = accounts_.signIn(userID)) {
        answerData(response, json{{"token", *token}});
    } else {
        refuse(response, 200, kNotLinked, "no account is linked");
    }
}

void SampleProfile::signUp(const httplib::Request& request, httplib::Response& response) {
    const json body = profileBodyOf(request);
    const std::string phone = profileField(body, "account");
    const std::string nickname = profileField(body, "nickname");
    const std::string type = profileField(body, "bind_type");
    const std::string openID = profileField(body, "open_id");
    if (!isSignUpPhoneNumber(phone) || nickname.empty() || nickname.size() > kMaxFieldBytes || !isSocialPlatformType(type) ||
        openID.empty() || openID.size() > kMaxOpenIDBytes) {
        refuse(response, 400, 400, "the account, nickname or linked account is missing");
        return;
    }
    if (profileField(body, "code") != kProfileSampleCode) {
        refuse(response, 200, kCodeWrong, "the code is wrong");
        return;
    }
    const std::string key = socialLinkKey(type, openID);
    {
        std::lock_guard lock(mutex_);
        // An account that is already linked is refused before accounts_.signUp runs, so that no
        // new account is made for it. The block ends the lock ahead of that call.
        if (links_.contains(key) || links_.size() >= kMaxLinks) {
            refuse(response, 200, kLinkedElsewhere, "the account is linked to another user");
            return;
        }
    }
    const std::optional<Caller> account = accounts_.signUp(phone, nickname);
    if (!account) {
        refuse(response, 200, kLinkedElsewhere, "the number has an account");
        return;
    }
    std::lock_guard lock(mutex_);
    links_[key] = account->id;
    changes_.changed({"links"});
    // By now the account exists, so an icon that is too long is dropped instead of failing the
    // sign-up.
    if (const std::string icon = profileField(body, "icon_url"); !icon.empty() && icon.size() <= kMaxFieldBytes) {
        edits_[account->id]["icon_url"] = icon;
        changes_.changed({"edits", account->id});
    }
    // The profile is put together after the link and the icon are stored, so the reply shows both.
    // The lock is still held, hence profileOfLocked.
    answer(response, 200,
           json{{"meta", {{"code", 200}}}, {"data", {{"token", account->token}, {"user", profileOfLocked(account->profile)}}}});
}

json SampleProfile::saved() const {
    std::lock_guard lock(mutex_);
    return {{"edits", edits_}, {"links", savedLinks()}};
}

// The caller holds mutex_. Each link is written as an object with a user_id, and restore skips
// links of any other shape, so the two have to change together.
json SampleProfile::savedLinks() const {
    json links = json::object();
    for (const auto& [key, userID] : links_) {
        links[key] = {{"user_id", userID}};
    }
    return links;
}

// Knows the places the handlers report: "links" stands for the whole table, "edits" with a user id
// for that user's fields. A user without edits gives nullopt.
std::optional<json> SampleProfile::savedAt(const json& place) const {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    if (path.at(0) == "links") {
        return savedLinks();
    }
    const auto edits = edits_.find(path.at(1));
    return edits == edits_.end() ? std::nullopt : std::optional(edits->second);
}

// Adds to what is already held and clears nothing; an entry of the same key is replaced. Entries
// that are not objects are skipped, as are links once kMaxLinks is reached. Nothing is reported to
// changes_.
void SampleProfile::restore(const json& saved) {
    if (!saved.is_object()) {
        return;
    }
    const json edits = saved.value("edits", json::object());
    const json links = saved.value("links", json::object());
    std::lock_guard lock(mutex_);
    for (const auto& [id, changes] : edits.items()) {
        if (changes.is_object()) {
            edits_[id] = changes;
        }
    }
    for (const auto& [key, link] : links.items()) {
        if (link.is_object() && links_.size() < kMaxLinks) {
            links_[key] = sample::text(link.value("user_id", json()));
        }
    }
}

}  // namespace quelto
