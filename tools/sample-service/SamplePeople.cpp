/*
 * Merges the sign-in data set and the people file into one table of profiles by id, and answers
 * profile, follow, search and list requests from it. A profile is put together anew on each read:
 * the stored record, then the account owner's changes, then an absolute picture address. Following
 * changes the fan count and the user's list together and notes both places, so that savedAt() can
 * later deliver just those entries. The mutex is not recursive: profile() and accountsFor() take
 * it themselves, so callers must have released it first.
 */
#include "sample-service/SamplePeople.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

namespace {

using nlohmann::json;

constexpr int kSampleAccountPageSize = 16;
constexpr int kSampleMaxAccountPageSize = 10000;
// Counted in bytes, not characters: at three UTF-8 bytes for a common Chinese character, 33 of
// them fit and 34 do not.
constexpr std::size_t kSampleMaxKeyword = 100;

std::string lowerASCII(std::string text) {
    // std::tolower is undefined for negative values other than EOF, and bytes of UTF-8 text can be
    // negative as plain char, hence the unsigned char parameter.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Role 1 marks an official account. Following, searching, recommending, saving and restoring all
// depend on this test, so a person without that role can never gain fans here.
bool isOfficialAccount(const json& person) { return sample::text(person.value("role", json())) == "1"; }

json readPeopleFile(const std::filesystem::path& file) {
    const std::optional<std::string> text = FileManager::readFile(file);
    const json data = text ? parseJsonText(*text) : json(json::value_t::discarded);
    // Only "profiles" and "others" are required; "recommended" and "fans" may be absent and then
    // count as empty. The contains() tests come first because operator[] on a const object must
    // not be given a missing key.
    const bool complete = data.is_object() && data.contains("profiles") && data["profiles"].is_object() &&
                          data.contains("others") && data["others"].is_array();
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a people data set");
    }
    return data;
}

}  // namespace

SamplePeople::SamplePeople(const std::filesystem::path& file, const json& dataSet, SamplePosts& posts)
    : posts_(posts) {
    const json extra = readPeopleFile(file);
    posts.addMedia(extra);
    sampleUserID_ = sample::text(dataSet.value("profile", json()).value("id", json()));
    // A later record with the same id replaces the earlier one whole, so the order of the calls
    // below decides who wins: the user's profile, friends, official accounts, then the file's
    // others.
    const auto add = [this](const json& person) {
        if (person.is_object() && person.contains("id")) {
            people_[sample::text(person["id"])] = person;
        }
    };
    add(dataSet.value("profile", json()));
    for (const json& record : dataSet.value("friends", json::array())) {
        add(record.value("friend", json()));
    }
    for (const json& account : dataSet.value("official_accounts", json::array())) {
        add(account);
    }
    for (const json& person : extra["others"]) {
        add(person);
    }
    // Runs after everyone is added, since it only lays fields over known people: given fields
    // replace those of the same name and the rest stay. An unknown id is skipped, as people_[id]
    // would otherwise create a person.
    for (const auto& [id, fields] : extra["profiles"].items()) {
        if (people_.contains(id) && fields.is_object()) {
            people_[id].update(fields);
        }
    }
    // The sample user starts out following every official account of the data set, in its order;
    // restore() may replace this list.
    for (const json& account : dataSet.value("official_accounts", json::array())) {
        follows_[sampleUserID_].push_back(sample::text(account.value("id", json())));
    }
    for (const json& id : extra.value("recommended", json::array())) {
        // Checked after the profiles were merged, because a role may come from there.
        if (people_.contains(sample::text(id)) && isOfficialAccount(people_[sample::text(id)])) {
            recommended_.push_back(sample::text(id));
        }
    }
    // Followers are kept apart from people_, so being listed here does not by itself give an id a
    // profile.
    for (const json& fan : extra.value("fans", json::array())) {
        if (fan.is_object() && fan.contains("id")) {
            fans_.push_back(fan);
        }
    }
}

void SamplePeople::setAccounts(AccountProfile accountProfile) {
    std::lock_guard lock(mutex_);
    accountProfile_ = std::move(accountProfile);
}

std::optional<json> SamplePeople::profile(const std::string& id) const {
    std::optional<json> person;
    AccountProfile accountProfile;
    {
        // Both the record and the callback are copied under the lock and used after it is
        // released. The callback runs code from outside this class, and if that came back here
        // with the lock held it would deadlock.
        std::lock_guard lock(mutex_);
        const auto found = people_.find(id);
        if (found != people_.end()) {
            person = found->second;
        }
        accountProfile = accountProfile_;
    }
    // An account as its owner changed it, over what the file adds.
    if (const std::optional<json> account = accountProfile ? accountProfile(id) : std::nullopt) {
        // An id the file does not know but the accounts do starts from an empty object, so newly
        // signed-up accounts have a profile too. Where both have a field, the owner's value wins.
        person = person.value_or(json::object());
        person->update(*account);
    }
    if (!person) {
        return std::nullopt;
    }
    // Pictures of the file are named by path on the service.
    if (person->contains("icon_url") && sample::text((*person)["icon_url"]).starts_with("/")) {
        (*person)["icon_url"] = origin_ + sample::text((*person)["icon_url"]);
    }
    return posts_.withAvatar(std::move(*person));
}

// The keys read differently from what they hold: "follows" maps an account's id to its fan count,
// and "followed_by" maps a user's id to the accounts that user follows. If user 1 follows account
// 9 with 12 fans, "follows" has 9 with follower_count 12, and "followed_by" has 1 with the list of
// 9.
json SamplePeople::saved() const {
    std::lock_guard lock(mutex_);
    json fans = json::object();
    for (const auto& [id, person] : people_) {
        if (isOfficialAccount(person)) {
            fans[id] = {{"follower_count", person.value("follower_count", json(0))}};
        }
    }
    json followedBy = json::object();
    for (const auto& [user, accounts] : follows_) {
        followedBy[user] = accounts;
    }
    return {{"follows", std::move(fans)}, {"followed_by", std::move(followedBy)}};
}

std::optional<json> SamplePeople::savedAt(const json& place) const {
    // A place is the pair that follow() recorded: the section, then the id within it. The values
    // returned must keep the shape saved() gives the same entries, or restore() would not take
    // them back.
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    if (path.at(0) == "follows") {
        const auto person = people_.find(path.at(1));
        if (person == people_.end()) {
            return std::nullopt;
        }
        return json{{"follower_count", person->second.value("follower_count", json(0))}};
    }
    // A first part other than "follows" is read as "followed_by". A user who unfollowed everything
    // still has an entry, so the answer is an empty list and not none.
    const auto followed = follows_.find(path.at(1));
    return followed == follows_.end() ? std::nullopt : std::optional(json(followed->second));
}

// Only known official accounts and whole counts are taken back.
void SamplePeople::restore(const json& saved) {
    if (!saved.is_object()) {
        return;
    }
    const json fans = saved.value("follows", json::object());
    const json followedBy = saved.value("followed_by", json::object());
    std::lock_guard lock(mutex_);
    if (fans.is_object()) {
        for (const auto& [id, state] : fans.items()) {
            const auto found = people_.find(id);
            // Parsed JSON holds a whole number without a sign as unsigned, so 12 is accepted while
            // -3, 12.5 and "12" leave the present count alone. A count held as a signed integer
            // fails too, so the saved value must have been through JSON text.
            if (found != people_.end() && isOfficialAccount(found->second) && state.is_object() &&
                state.value("follower_count", json()).is_number_unsigned()) {
                found->second["follower_count"] = state["follower_count"];
            }
        }
    }
    if (!followedBy.is_object()) {
        return;
    }
    for (const auto& [user, accounts] : followedBy.items()) {
        if (!accounts.is_array()) {
            continue;
        }
        std::vector<std::string>& mine = follows_[user];
        // The saved list replaces the one the constructor made: with 8 and 9 from the data set and
        // only 9 saved, 8 stays unfollowed. Users absent from the saved state keep their lists.
        mine.clear();
        for (const json& account : accounts) {
            const std::string id = sample::text(account);
            const auto found = people_.find(id);
            // Duplicates are dropped because follow() erases a single entry; a second one would
            // leave the account followed after an unfollow.
            if (found != people_.end() && isOfficialAccount(found->second) &&
                std::find(mine.begin(), mine.end(), id) == mine.end()) {
                mine.push_back(id);
            }
        }
    }
}

// The handlers keep a pointer to this object, so it must outlive the server's use of them. The
// follow routes match digits only, so an id reaches follow() as decimal text, the form in which
// people_ is keyed.
void SamplePeople::route(httplib::Server& server, const Guard& signedIn) {
    server.Get("/account/user/profile/", signedIn([this](const json& me, const auto& request, auto& response) {
                   answerProfile(me, request, response);
               }));
    server.Post(R"(/account/user/(\d+)/follow/)", signedIn([this](const json& me, const auto& request, auto& response) {
                    follow(me, request.matches[1].str(), true, response);
                }));
    server.Delete(R"(/account/user/(\d+)/follow/)", signedIn([this](const json& me, const auto& request, auto& response) {
                      follow(me, request.matches[1].str(), false, response);
                  }));
    server.Get("/account/user/followed/", signedIn([this](const json& me, const auto&, auto& response) {
                   std::vector<std::string> followed;
                   {
                       // The list is copied in a scope of its own, as accountsFor() locks the same
                       // mutex.
                       std::lock_guard lock(mutex_);
                       const auto mine = follows_.find(sample::text(me.value("id", json())));
                       if (mine != follows_.end()) {
                           followed = mine->second;
                       }
                   }
                   sample::answerList(response, accountsFor(me, followed));
               }));
    server.Get("/account/public/recommend/", signedIn([this](const json& me, const auto& request, auto& response) {
                   // recommended_ is read without the lock because it does not change after
                   // construction.
                   answerAccountPage(accountsFor(me, recommended_), request, "/account/public/recommend/", response);
               }));
    server.Get("/account/public/search/", signedIn([this](const json& me, const auto& request, auto& response) {
                   search(me, request, response);
               }));
    server.Get("/account/user/follower/", signedIn([this](const json& me, const auto& request, auto& response) {
                   json fans = json::array();
                   if (sample::text(me.value("id", json())) == sampleUserID_) {
                       for (const json& fan : fans_) {
                           // Each follower is copied before its picture gets the origin: fans_ is
                           // shared by all requests and keeps the bare paths.
                           json shown = fan;
                           shown["icon_url"] = origin_ + sample::text(fan.value("icon_url", json()));
                           fans.push_back(std::move(shown));
                       }
                   }
                   answerAccountPage(fans, request, "/account/user/follower/", response);
               }));
}

json SamplePeople::accountsFor(const json& me, const std::vector<std::string>& ids) const {
    json accounts = json::array();
    for (const std::string& id : ids) {
        // An id without a profile is left out, so the result can be shorter than the list asked
        // for. The lock is taken only after profile() has returned, once for each account.
        std::optional<json> account = profile(id);
        if (!account) {
            continue;
        }
        std::lock_guard lock(mutex_);
        const auto mine = follows_.find(sample::text(me.value("id", json())));
        (*account)["followed"] =
            mine != follows_.end() && std::find(mine->second.begin(), mine->second.end(), id) != mine->second.end();
        accounts.push_back(std::move(*account));
    }
    return accounts;
}

void SamplePeople::answerAccountPage(const json& items, const httplib::Request& request, const std::string& path,
                                     httplib::Response& response) const {
    const int size = sample::queryNumber(request, "page_size", kSampleAccountPageSize, 1, kSampleMaxAccountPageSize);
    const int page = sample::queryNumber(request, "page", 1, 1, 100000);
    sample::answerPage(response, items, size, page, [&](int next) {
        // The next link repeats the size in use, so the following page continues where this one
        // ended: size 20 on page 2 gives page_size=20&page=3. The path must begin with a slash, as
        // nothing is put between it and the origin.
        return origin_ + path + "?page_size=" + std::to_string(size) + "&page=" + std::to_string(next);
    });
}

// Any official account of the service whose nickname holds the keyword, ASCII letters in any case.
void SamplePeople::search(const json& me, const httplib::Request& request, httplib::Response& response) const {
    const std::string keyword = lowerASCII(request.has_param("keyword") ? request.get_param_value("keyword") : "");
    // An empty keyword would be found in every nickname and list all official accounts, so it gets
    // an empty list, as does one that is too long.
    if (keyword.empty() || keyword.size() > kSampleMaxKeyword) {
        sample::answerList(response, json::array());
        return;
    }
    std::vector<std::string> found;
    {
        std::lock_guard lock(mutex_);
        // Matches come in the order of the map's text keys, so account "10" is listed before "9".
        // Only ids are gathered here, since accountsFor() needs the lock.
        for (const auto& [id, person] : people_) {
            if (isOfficialAccount(person) &&
                lowerASCII(sample::text(person.value("nickname", json()))).find(keyword) != std::string::npos) {
                found.push_back(id);
            }
        }
    }
    sample::answerList(response, accountsFor(me, found));
}

// An account signed up while the service runs has only the profile it was given (its id may
// be another person's of the data set).
void SamplePeople::answerProfile(const json& me, const httplib::Request& request, httplib::Response& response) const {
    const std::string myID = sample::text(me.value("id", json()));
    const std::string id = request.has_param("user_id") ? request.get_param_value("user_id") : myID;
    // This comes before any lookup, so a signed-up user never sees the fields of a data set person
    // who has the same id.
    if (id == myID && myID != sampleUserID_) {
        sample::answerData(response, me);
        return;
    }
    if (id == myID) {
        // The data set's extras, under what the user has changed since.
        json own = profile(id).value_or(json::object());
        // Fields in the signed-in profile win; those found only in the data set remain.
        own.update(me);
        sample::answerData(response, own);
        return;
    }
    const std::optional<json> person = profile(id);
    if (!person) {
        sample::notFound(response);
        return;
    }
    const json account = accountsFor(me, {id});
    // Only official accounts are answered with "followed"; a friend or another person goes out as
    // profile() gave them. The empty() test guards front().
    sample::answerData(response, isOfficialAccount(*person) && !account.empty() ? account.front() : *person);
}

void SamplePeople::follow(const json& me, const std::string& id, bool followed, httplib::Response& response) {
    // Held to the end, so that no other request sees the count changed without the list, and two
    // follows at once cannot both read the same count.
    std::lock_guard lock(mutex_);
    const auto found = people_.find(id);
    if (found == people_.end() || !isOfficialAccount(found->second)) {
        sample::notFound(response);
        return;
    }
    std::vector<std::string>& mine = follows_[sample::text(me.value("id", json()))];
    const auto listed = std::find(mine.begin(), mine.end(), id);
    const bool was = listed != mine.end();
    // Repeating a request changes nothing. From 12 fans, a first follow gives 13, a second one
    // still 13, and an unfollow 12 again. The count does not drop below 0.
    if (was != followed) {
        const long long fans = found->second.value("follower_count", 0LL);
        found->second["follower_count"] = followed ? fans + 1 : (fans > 0 ? fans - 1 : 0);
        // The cast makes both branches void, as push_back() is, which the conditional needs. The
        // iterator is still valid because the list has not changed since the search.
        followed ? mine.push_back(id) : static_cast<void>(mine.erase(listed));
    }
    // Both places are noted, the account's count and the user's list, with the keys savedAt()
    // looks up. A repeated request notes them too, which merely has the same values taken again.
    changes_.changed({"follows", id});
    changes_.changed({"followed_by", sample::text(me.value("id", json()))});
    sample::answerData(response, json());
}

}  // namespace quelto
