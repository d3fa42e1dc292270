/*
 * Keeps an in-memory set of posts loaded from a JSON data set and answers HTTP requests to list,
 * fetch, share, like, vote on, pin and delete them. The constructor moves the sample user's marks
 * out of the posts into a table per user, and seenBy joins the two again for whoever asks. Request
 * handlers lock mutex_ before touching the posts, while helpers such as find expect the caller to
 * hold it. Changes are only named by place in changes_; saved and savedAt read the current values,
 * and restore lays a saved state over a freshly loaded set.
 */
#include "sample-service/SamplePosts.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SamplePages.h"
#include "sample-service/SampleTimes.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answer;
using sample::answerData;
using sample::notFound;
using sample::refuse;
using sample::answerPage;
using sample::integerOf;
using sample::nowText;
using sample::queryNumber;
using sample::resolveTime;
using sample::text;

constexpr int kAlreadyLiked = 1000004;
constexpr int kAlreadyVoted = 2100001;
constexpr int kVoteClosed = 2100003;
constexpr int kDefaultPageSize = 8;
constexpr int kMaxPageSize = 50;
constexpr int kTypeVote = 3;
constexpr int kTypeActivity = 4;
constexpr int kTypeNotice = 5;
// Only string values under these keys are resolved against the start time; a value of another kind
// is left as the file has it.
constexpr const char* kTimeKeys[] = {"create_time", "start_time", "end_time", "deadline"};

// A file that can't be read becomes a discarded value, which is not an object, so it ends in the
// same exception as a file of the wrong shape.
json readPosts(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    // The order of these tests matters: each contains comes before the lookup it guards, since
    // operator[] on a non-const object would insert a null for a missing key.
    const bool complete =
        data.is_object() && data.contains("users") && data["users"].is_object() &&
        data["users"].contains("me") && data.contains("posts") && data["posts"].is_array() &&
        data.contains("share_ids") && data["share_ids"].is_object() &&
        std::all_of(data["posts"].begin(), data["posts"].end(), [](const json& post) {
            // Ids must be JSON integers because indexOf compares them as numbers; a post with the
            // id "12" as text would never be found, so the whole file is rejected instead.
            return post.is_object() && post.contains("id") && post["id"].is_number_integer() &&
                   post.contains("type") && post["type"].is_number_integer();
        });
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a posts data set");
    }
    return data;
}

// The posts with their authors filled in and their times made real, newest first.
json resolvePosts(json data, std::chrono::system_clock::time_point now) {
    // Only the posts are moved out of data; its users stay in place for the reference on the next
    // line.
    json posts = std::move(data["posts"]);
    const json& users = data["users"];
    for (json& post : posts) {
        const std::string author = text(post.value("author", json()));
        // In the file an author is a key into users. An unknown key stops the loading, because
        // isBy and the answers need a whole person record.
        if (!users.contains(author)) {
            throw std::runtime_error("sample service: post " + text(post["id"]) +
                                     " names no known author");
        }
        // The key is replaced by a copy of the record, so a later change to users does not reach
        // the posts. That is why setOrigin handles both.
        post["author"] = users[author];
        for (const char* key : kTimeKeys) {
            if (post.contains(key) && post[key].is_string()) {
                post[key] = resolveTime(post[key].get<std::string>(), now);
            }
        }
    }
    // Sorting has to wait until the times are resolved. It compares texts, so it gives newest
    // first only while the time format sorts as time does, with the largest unit in front. Posts
    // with equal times keep their order in the file.
    std::stable_sort(posts.begin(), posts.end(), [](const json& a, const json& b) {
        return text(a.value("create_time", json())) > text(b.value("create_time", json()));
    });
    return posts;
}

// A missing key or a value that does not read as an integer counts as 0, so counters can be raised
// without checking that they exist. The post itself must be an object.
long long number(const json& post, const char* key) {
    return integerOf(post.value(key, json())).value_or(0);
}

// What changes in a post, for everyone.
constexpr const char* kChangedKeys[] = {"to_top", "like_count", "joined_count", "users_joined", "status"};

}  // namespace

SamplePosts::SamplePosts(const std::filesystem::path& file,
                         std::chrono::system_clock::time_point now)
    : SamplePosts(readPosts(file), now) {}

// The initializers copy what they need from data before the body moves it into resolvePosts, so
// nothing may read data after that first statement.
SamplePosts::SamplePosts(json data, std::chrono::system_clock::time_point now)
    : shareIDs_(data["share_ids"]), users_(data["users"]), sampleUserID_(sample::idText(data["users"]["me"])),
      media_(data) {
    posts_ = resolvePosts(std::move(data), now);
    // The data set's marks are the sample user's.
    json& mine = marks_[sampleUserID_] = json::object();
    for (json& post : posts_) {
        const std::string id = text(post["id"]);
        // The list is filled once from the loaded posts and keeps the ids of posts deleted later;
        // removedIDs finds deletions by comparing it with what is left.
        dataSetIDs_.push_back(id);
        // The counter ends one above the highest id: with ids 3, 17 and 9 it goes 4, 18, 18.
        nextID_ = std::max(nextID_, number(post, "id") + 1);
        for (const char* key : kMarkKeys) {
            if (post.contains(key)) {
                // The mark is copied before it is erased from the post. Left in the post, the
                // sample user's own state would be shown to other accounts, as seenBy starts from
                // a copy of the post.
                mine[id][key] = post[key];
                post.erase(key);
            }
        }
    }
}

void SamplePosts::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    SampleMedia::makeAbsolute(posts_, origin);
    SampleMedia::makeAbsolute(users_, origin);
    // The marks need their own pass because the constructor has taken the kMarkKeys values out of
    // the posts.
    for (auto& [user, marks] : marks_) {
        SampleMedia::makeAbsolute(marks, origin);
    }
    SamplePages::resolveOrigin(posts_, origin);
}

// Read without the lock, so the id has to stay as the constructor set it.
std::string SamplePosts::sampleUserID() const { return sampleUserID_; }

json SamplePosts::users() const {
    std::lock_guard lock(mutex_);
    return users_;
}

// Users are searched by the id inside each record, not by their key in users_. A person who is no
// object, has an icon_url already or matches nobody comes back unchanged.
json SamplePosts::withAvatar(json person) const {
    if (!person.is_object() || person.contains("icon_url")) {
        return person;
    }
    const std::string id = text(person.value("id", json()));
    std::lock_guard lock(mutex_);
    for (const auto& [key, user] : users_.items()) {
        if (user.is_object() && text(user.value("id", json())) == id && user.contains("icon_url")) {
            person["icon_url"] = user["icon_url"];
            break;
        }
    }
    return person;
}

// Posts of the data set are saved as their changed fields only, so the rest comes from the file at
// the next start; posts made by accounts are in no file and are saved whole.
json SamplePosts::saved() const {
    std::lock_guard lock(mutex_);
    json changed = json::object();
    json created = json::array();
    for (const json& post : posts_) {
        if (isOfDataSet(text(post["id"]))) {
            changed[text(post["id"])] = changedFieldsOf(post);
        } else {
            created.push_back(post);
        }
    }
    json marks = json::object();
    for (const auto& [user, posts] : marks_) {
        marks[user] = posts;
    }
    // A braced list of pairs that each begin with a string becomes a JSON object. The keys must
    // match the places named in changes_ and the parts that savedAt and restore read.
    return {{"changed", std::move(changed)}, {"removed", removedIDs()}, {"created", std::move(created)},
            {"next_id", nextID_},           {"share_ids", shareIDs_},  {"marks", std::move(marks)}};
}

// Keys the post lacks are left out, so restore leaves those fields alone. Vote counts are stored
// by option id and not by position, so they still find their option if the file's order changes.
json SamplePosts::changedFieldsOf(const json& post) const {
    json fields = json::object();
    for (const char* key : kChangedKeys) {
        if (post.contains(key)) {
            fields[key] = post[key];
        }
    }
    if (post.contains("options") && post["options"].is_array()) {
        json& counts = fields["option_counts"] = json::object();
        for (const json& option : post["options"]) {
            counts[text(option.value("id", json()))] = option.value("count", json(0));
        }
    }
    return fields;
}

// Deletions are worked out, not recorded: with data set ids 1, 2 and 3 and only 1 and 3 still in
// posts_, the result is ["2"].
json SamplePosts::removedIDs() const {
    json removed = json::array();
    for (const std::string& id : dataSetIDs_) {
        if (!indexOf(id)) {
            removed.push_back(id);
        }
    }
    return removed;
}

// Turns a place named in changes_ into its present value, with the same shapes as saved. No value
// means that nothing is there now, as for a post deleted after its change was named.
std::optional<json> SamplePosts::savedAt(const json& place) const {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    const std::string& part = path.at(0);
    if (part == "created") {
        // Made posts are saved in an array, so their place carries the id to look for; this is the
        // counterpart of changedItem in changedPost.
        const json* post = find(text(place["where"].value("id", json())));
        return post ? std::optional(*post) : std::nullopt;
    }
    if (part == "changed") {
        const json* post = find(path.at(1));
        return post ? std::optional(changedFieldsOf(*post)) : std::nullopt;
    }
    if (part == "removed") {
        return removedIDs();
    }
    if (part == "next_id") {
        return nextID_;
    }
    if (part == "share_ids") {
        return SampleChanges::memberOf(shareIDs_, path.at(1));
    }
    // What remains is a place under marks, with the user id and then the post id, as changedMarks
    // names it.
    const auto user = marks_.find(path.at(1));
    return user == marks_.end() ? std::nullopt : SampleChanges::memberOf(user->second, path.at(2));
}

// The place depends on the post's origin because saved puts the two kinds in different parts: an
// object by id for the data set's, an array for made ones.
void SamplePosts::changedPost(const json& post) {
    if (isOfDataSet(text(post["id"]))) {
        changes_.changed({"changed", text(post["id"])});
    } else {
        changes_.changedItem({"created"}, "id", post["id"], true);
    }
}

void SamplePosts::changedMarks(const std::string& viewerID, const std::string& postID) {
    changes_.changed({"marks", viewerID, postID});
}

// The insertion shifts the elements of posts_, so pointers from an earlier find are no longer
// valid after this call. The id counter is named too, as it is saved apart from the post.
void SamplePosts::addMade(const json& post) {
    posts_.insert(posts_.begin(), post);
    changedPost(post);
    changes_.changed({"next_id"});
}

// Meant for a freshly loaded set: made posts go in first, then changed fields, then deletions,
// share ids and marks. Parts of the wrong kind are mostly skipped one by one, but a bad changed or
// removed part leaves everything untouched.
void SamplePosts::restore(const json& saved) {
    if (!saved.is_object()) {
        return;
    }
    const json changed = saved.value("changed", json::object());
    const json removed = saved.value("removed", json::array());
    if (!changed.is_object() || !removed.is_array()) {
        return;
    }
    std::lock_guard lock(mutex_);
    restoreCreated(saved.value("created", json::array()));
    if (const std::optional<long long> next = integerOf(saved.value("next_id", json()))) {
        // The counter never moves back, so an id already given out is not used again: with 101
        // from the file and 120 saved it becomes 120, with 131 from the file it stays 131.
        nextID_ = std::max(nextID_, *next);
    }
    for (const auto& [id, fields] : changed.items()) {
        // A saved change whose post is no longer in the data set is dropped.
        json* post = find(id);
        if (!post || !fields.is_object()) {
            continue;
        }
        for (const char* key : kChangedKeys) {
            if (fields.contains(key)) {
                (*post)[key] = fields[key];
            }
        }
        // A state kept before the marks were each account's held the sample user's in the post.
        for (const char* key : kMarkKeys) {
            if (fields.contains(key)) {
                marksOf(sampleUserID_, id)[key] = fields[key];
            }
        }
        const json counts = fields.value("option_counts", json::object());
        // Only votes have options to count; for other posts the work ends here.
        if (!post->contains("options") || !(*post)["options"].is_array() || !counts.is_object()) {
            continue;
        }
        for (json& option : (*post)["options"]) {
            const std::string optionID = option.is_object() ? text(option.value("id", json())) : "";
            // Only non-negative integers are taken, so a damaged count leaves the file's own
            // number in place.
            if (counts.contains(optionID) && counts[optionID].is_number_unsigned()) {
                option["count"] = counts[optionID];
            }
        }
    }
    for (const json& id : removed) {
        if (const std::optional<std::size_t> index = indexOf(text(id))) {
            posts_.erase(*index);
        }
    }
    // The saved map replaces the data set's as a whole; it contains those entries already, because
    // saved writes all of shareIDs_.
    if (saved.value("share_ids", json()).is_object()) {
        shareIDs_ = saved["share_ids"];
    }
    json marks = saved.value("marks", json::object());
    if (!marks.is_object()) {
        marks = json::object();
    }
    // A user's saved marks replace that user's earlier ones entirely, so this runs last and wins
    // over marks set from the changed fields above. Users absent from the state keep what the data
    // set gave them.
    for (const auto& [user, posts] : marks.items()) {
        if (posts.is_object()) {
            marks_[user] = posts;
        }
    }
}

void SamplePosts::restoreCreated(const json& created) {
    json kept = json::array();
    for (const json& post : created.is_array() ? created : json::array()) {
        const bool whole = post.is_object() && post.value("id", json()).is_number_integer() &&
                           post.value("type", json()).is_number_integer() && post.value("author", json()).is_object();
        // A made post is passed over when its id is taken, since find returns the first match and
        // the second post could never be reached.
        if (!whole || indexOf(text(post["id"])) || isOfDataSet(text(post["id"]))) {
            continue;
        }
        // Raised for each kept post as well, so that a state with a missing or low next_id cannot
        // lead to a repeated id.
        nextID_ = std::max(nextID_, number(post, "id") + 1);
        kept.push_back(post);
    }
    // They were made after the data set's posts were laid out, so they lead the lists.
    posts_.insert(posts_.begin(), kept.begin(), kept.end());
}

bool SamplePosts::isOfDataSet(const std::string& id) const {
    return std::find(dataSetIDs_.begin(), dataSetIDs_.end(), id) != dataSetIDs_.end();
}

bool SamplePosts::hasPost(const std::string& id) const {
    std::lock_guard lock(mutex_);
    return indexOf(id).has_value();
}

// The result is a copy made under the lock, so the caller can use it freely after the lock is
// released; changing it does not change the post.
std::optional<json> SamplePosts::post(const std::string& id, const std::string& viewerID) const {
    std::lock_guard lock(mutex_);
    const json* found = find(id);
    return found ? std::optional(seenBy(*found, viewerID)) : std::nullopt;
}

bool SamplePosts::changePost(const std::string& id, const std::string& viewerID,
                             const std::function<void(json& post, json& marks)>& change) {
    // The change runs with mutex_ held, and std::mutex cannot be locked twice by one thread, so it
    // must not call public methods that lock. Its two references must not be kept after it
    // returns.
    std::lock_guard lock(mutex_);
    json* found = find(id);
    if (found) {
        change(*found, marksOf(viewerID, id));
        changedPost(*found);
        changedMarks(viewerID, id);
    }
    return found != nullptr;
}

// Works on a copy, so one viewer's marks never enter the shared post. A viewer without marks still
// gets has_me as false, and voted or joined as false on a vote or an activity.
json SamplePosts::seenBy(const json& post, const std::string& viewerID) const {
    json seen = post;
    const json& marks = marksOf(viewerID, text(post["id"]));
    seen["has_me"] = marks.value("has_me", false);
    const long long type = number(post, "type");
    if (type == kTypeVote) {
        seen["voted"] = marks.value("voted", false);
    }
    if (type == kTypeActivity) {
        seen["joined"] = marks.value("joined", false);
        // Made by an older run, which kept no limit given as text: none.
        if (!integerOf(seen.value("max_count", json()))) {
            seen["max_count"] = 0;
        }
    }
    // These have no default: a viewer without the mark gets an answer without the key.
    for (const char* key : {"apply_status", "friends_joined", "friends_joined_count"}) {
        if (marks.contains(key)) {
            seen[key] = marks[key];
        }
    }
    return seen;
}

const json& SamplePosts::marksOf(const std::string& viewerID, const std::string& postID) const {
    static const json kNone = json::object();
    const auto user = marks_.find(viewerID);
    // The key is tested before the lookup because operator[] on a const JSON object has no defined
    // result for a missing key. The shared empty object lets callers hold a reference in either
    // case.
    if (user == marks_.end() || !user->second.contains(postID) || !user->second[postID].is_object()) {
        return kNone;
    }
    return user->second[postID];
}

json& SamplePosts::marksOf(const std::string& viewerID, const std::string& postID) {
    // Unlike the const overload this creates the user and the post entry when missing, so even
    // looking at marks through it can leave an empty object behind.
    json& marks = marks_[viewerID][postID];
    if (!marks.is_object()) {
        marks = json::object();
    }
    return marks;
}

void SamplePosts::addMedia(const json& data) {
    std::lock_guard lock(mutex_);
    media_.add(data);
}

// The callback runs under the posts' lock and must not call back into locking methods here. The
// counts are not named as changes: comment_count is not among kChangedKeys, so the saved state
// does not hold it for the data set's posts.
void SamplePosts::setCommentCounts(const std::function<long long(const std::string& id)>& count) {
    std::lock_guard lock(mutex_);
    for (json& post : posts_) {
        post["comment_count"] = count(text(post["id"]));
    }
}

// The result is held at 0 or above: a count of 1 with a delta of -3 becomes 0. An unknown id is
// ignored.
void SamplePosts::changeCommentCount(const std::string& id, int delta) {
    std::lock_guard lock(mutex_);
    if (json* post = find(id)) {
        (*post)["comment_count"] = std::max(0LL, number(*post, "comment_count") + delta);
        changedPost(*post);
    }
}

void SamplePosts::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    using Request = httplib::Request;
    using Response = httplib::Response;
    // A list of the posts that the request picks, for the caller.
    const auto listing = [&](std::function<Picks(const Request&, const std::string& viewer)> picks) {
        // The handler holds picks by value, because the server calls it long after route has
        // returned and its locals are gone.
        return signedIn([this, picks](const json& caller, const Request& request, Response& response) {
            const std::string viewer = sample::idText(caller);
            list(request, response, viewer, picks(request, viewer));
        });
    };
    // A request of the caller about the post whose id the path holds.
    using Step = std::function<void(const json& caller, const Request&, Response&, const std::string& id)>;
    const auto aboutPost = [&](Step step) {
        return signedIn([step](const json& caller, const Request& request, Response& response) {
            // The route patterns allow digits only, yet the text may still have leading zeros;
            // indexOf turns those away.
            step(caller, request, response, request.matches[1].str());
        });
    };
    const auto byCaller = [&](void (SamplePosts::*make)(const Request&, Response&, const json&)) {
        return signedIn([this, make](const json& caller, const Request& request, Response& response) {
            (this->*make)(request, response, caller);
        });
    };

    server.Get("/publish/", listing([](const Request& request, const std::string&) -> Picks {
                   const long long type = queryNumber(request, "type", 0, 0, 99);
                   const std::string user = request.get_param_value("user_id");
                   // Without a user_id the posts of everyone with the wanted type are picked.
                   return [type, user](const json& post, const json&) {
                       return number(post, "type") == type && (user.empty() || isBy(post, user));
                   };
               }));
    // The one list that looks at the marks: an activity counts when the viewer made it or has
    // joined it.
    server.Get("/activity/user/", listing([](const Request&, const std::string& viewer) -> Picks {
                   return [viewer](const json& post, const json& marks) {
                       return number(post, "type") == kTypeActivity &&
                              (isBy(post, viewer) || marks.value("joined", false));
                   };
               }));
    server.Get("/vote/user/", listing([](const Request&, const std::string& viewer) -> Picks {
                   return [viewer](const json& post, const json&) {
                       return number(post, "type") == kTypeVote && isBy(post, viewer);
                   };
               }));
    server.Get(R"(/activity/(\d+)/related/)",
               listing([](const Request& request, const std::string&) -> Picks {
                   const std::string activity = request.matches[1].str();
                   return [activity](const json& post, const json&) {
                       const json& parent = post.value("parent", json());
                       return parent.is_object() && text(parent.value("id", json())) == activity;
                   };
               }));
    server.Get(R"(/publish/(\d+)/)",
               aboutPost([this](const json& caller, const Request& request, Response& response, const std::string& id) {
                   fetch(request, response, id, sample::idText(caller));
               }));
    server.Get(R"(/publish/(\d+)/shareurl/)",
               aboutPost([this](const json&, const Request&, Response& response, const std::string& id) {
                   shareLink(response, id);
               }));
    for (const bool activity : {false, true}) {
        // Both paths share one handler; the flag makes remove answer only for posts of the kind
        // the path names.
        server.Delete(activity ? R"(/activity/(\d+)/)" : R"(/publish/(\d+)/)",
                      aboutPost([this, activity](const json& caller, const Request&, Response& response,
                                                 const std::string& id) {
                          remove(response, id, sample::idText(caller), activity);
                      }));
    }
    server.Post("/activity/", byCaller(&SamplePosts::createActivity));
    server.Post("/vote/", byCaller(&SamplePosts::createVote));
    server.Post("/publish/", byCaller(&SamplePosts::create));
    server.Post("/publish/top/", signedIn([this](const json& caller, const Request& request, Response& response) {
                    pin(request, response, sample::idText(caller));
                }));
    for (const bool on : {true, false}) {
        const auto handler = aboutPost([this, on](const json& caller, const Request&, Response& response,
                                                  const std::string& id) { like(response, id, caller, on); });
        on ? server.Post(R"(/publish/(\d+)/like/)", handler) : server.Delete(R"(/publish/(\d+)/like/)", handler);
    }
    server.Post(R"(/vote/(\d+)/vote/)",
                aboutPost([this](const json& caller, const Request& request, Response& response,
                                 const std::string& id) { vote(request, response, id, sample::idText(caller)); }));
    // The image downloader sends no token: pictures and clips are for anyone.
    server.Get(R"(/media/([^/]+))",
               [this](const Request& request, Response& response) { media(request, response); });
}

void SamplePosts::list(const httplib::Request& request, httplib::Response& response, const std::string& viewerID,
                       const Picks& wanted) const {
    const int size = queryNumber(request, "page_size", kDefaultPageSize, 1, kMaxPageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    // The lock is held until the page is answered, because the address built below reads origin_
    // and the posts must not change while they are gathered.
    std::lock_guard lock(mutex_);
    json matching = json::array();
    for (const json& post : posts_) {
        if (wanted(post, marksOf(viewerID, text(post["id"])))) {
            matching.push_back(seenBy(post, viewerID));
        }
    }
    // The next page is asked for at the path of this one.
    const std::string path = request.path;
    // For type=2, user_id=7 and a page size of 8, the second page's address ends in
    // ?type=2&user_id=7&page_size=8&page=2. Rewriting the values as numbers means no text from the
    // request needs escaping.
    answerPage(response, matching, size, page, [&](int next) {
        // The query as asked, on the next page; only number values are carried over.
        std::string query;
        for (const char* key : {"type", "user_id"}) {
            if (const std::optional<long long> value = integerOf(request.get_param_value(key))) {
                query += std::string(key) + "=" + std::to_string(*value) + "&";
            }
        }
        return origin_ + path + "?" + query + "page_size=" + std::to_string(size) + "&page=" + std::to_string(next);
    });
}

void SamplePosts::fetch(const httplib::Request& request, httplib::Response& response, std::string id,
                        const std::string& viewerID) const {
    std::lock_guard lock(mutex_);
    // Id 0 stands for a lookup by share id, which is why id is taken by value and replaced here.
    // An unknown share id matches no post and is answered as not found.
    if (id == "0") {
        const std::string shareID = request.get_param_value("share_id");
        id = shareIDs_.contains(shareID) ? text(shareIDs_[shareID]) : "";
    }
    const json* post = find(id);
    post ? answerData(response, seenBy(*post, viewerID)) : notFound(response);
}

void SamplePosts::shareLink(httplib::Response& response, const std::string& id) {
    std::lock_guard lock(mutex_);
    const std::optional<std::string> shareID = shareIDLocked(id);
    // The second find cannot fail: shareIDLocked has just found the post and the lock has not been
    // released since.
    shareID ? answerData(response, sample::shareLink((*find(id))["id"], origin_, *shareID)) : notFound(response);
}

std::optional<std::string> SamplePosts::shareIDOf(const std::string& id) {
    std::lock_guard lock(mutex_);
    return shareIDLocked(id);
}

// Split from shareIDOf so that shareLink, which holds the lock already, can use it without locking
// twice. An id is made only on the first request for a post without one; for post 42 it is
// publish-42, and later calls find it in the map.
std::optional<std::string> SamplePosts::shareIDLocked(const std::string& id) {
    const json* post = find(id);
    if (!post) {
        return std::nullopt;
    }
    for (const auto& [candidate, postID] : shareIDs_.items()) {
        if (text(postID) == id) {
            return candidate;
        }
    }
    const std::string made = "publish-" + id;
    shareIDs_[made] = (*post)["id"];
    changes_.changed({"share_ids", made});
    return made;
}

void SamplePosts::remove(httplib::Response& response, const std::string& id, const std::string& viewerID,
                         bool activity) {
    std::lock_guard lock(mutex_);
    const std::optional<std::size_t> index = indexOf(id);
    // A post of the other kind is treated as absent, so deleting an activity through /publish/
    // answers not found, before its author is looked at.
    if (!index || (posts_[*index]["type"] == kTypeActivity) != activity) {
        notFound(response);
    } else if (!isBy(posts_[*index], viewerID)) {
        refuse(response, 403, 403, "only the author deletes a post");
    } else {
        // The id is copied out first, since erasing the post destroys the value it would be read
        // from.
        const json gone = posts_[*index]["id"];
        posts_.erase(*index);
        if (isOfDataSet(text(gone))) {
            // Both places are named: the post's changed fields now read as gone, and the list of
            // removed ids has grown. A made post has just its place in the created array.
            changes_.changed({"changed", text(gone)});
            changes_.changed({"removed"});
        } else {
            changes_.changedItem({"created"}, "id", gone, true);
        }
        answerData(response, json());
    }
}

void SamplePosts::pin(const httplib::Request& request, httplib::Response& response, const std::string& viewerID) {
    const json body = parseJsonText(request.body);
    const std::optional<long long> id =
        body.is_object() ? integerOf(body.value("publish_id", json())) : std::nullopt;
    const std::string type = body.is_object() ? text(body.value("type", json())) : "";
    if (!id || (type != "1" && type != "0")) {
        refuse(response, 400, 400, "publish_id and a type of 1 or 0 are needed");
        return;
    }
    std::lock_guard lock(mutex_);
    json* post = find(std::to_string(*id));
    if (!post) {
        // Any other kind of post gets the same refusal as someone else's notice.
        notFound(response);
    } else if ((*post)["type"] != kTypeNotice || !isBy(*post, viewerID)) {
        refuse(response, 403, 403, "only the author pins a notice");
    } else {
        (*post)["to_top"] = type == "1";
        changedPost(*post);
        answerData(response, "ok");
    }
}

void SamplePosts::like(httplib::Response& response, const std::string& id, const json& caller, bool on) {
    // Filled under the lock and used after it, so that the handler runs with the lock released and
    // may call locking methods of this class.
    json made;
    {
        std::lock_guard lock(mutex_);
        json* post = find(id);
        if (!post) {
            notFound(response);
            return;
        }
        json& marks = marksOf(sample::idText(caller), id);
        // Only the places are named here, so doing it before the change is enough: savedAt has to
        // wait for the lock and then reads the finished values.
        changedPost(*post);
        changedMarks(sample::idText(caller), id);
        const bool liked = marks.value("has_me", false);
        if (on && liked) {
            refuse(response, 200, kAlreadyLiked, "already liked");
            return;
        }
        // After the refusal above this is false only when unliking a post that was not liked; that
        // still succeeds, but the count stays as it is.
        if (on != liked) {
            marks["has_me"] = on;
            (*post)["like_count"] = std::max(0LL, number(*post, "like_count") + (on ? 1 : -1));
        }
        if (!on) {
            answerData(response, json());
            return;
        }
        // The id is derived from the post's, not drawn from nextID_: post 42 gives 421, for every
        // account and each time.
        made = json{{"id", number(*post, "id") * 10 + 1},
                    {"author", sample::personOf(caller)},
                    {"object_id", (*post)["id"]},
                    {"object_type", (*post)["type"]},
                    {"create_time", nowText()}};
        answerData(response, made);
    }
    // Calling an empty std::function throws, so a service without a handler skips this. Refusals
    // and unlikes have returned earlier, so only new likes get here.
    if (likeHandler_) {
        likeHandler_(made, id);
    }
}

void SamplePosts::vote(const httplib::Request& request, httplib::Response& response, const std::string& id,
                       const std::string& viewerID) {
    const json body = parseJsonText(request.body);
    std::lock_guard lock(mutex_);
    json* post = find(id);
    if (!post || (*post)["type"] != kTypeVote) {
        notFound(response);
        return;
    }
    changedPost(*post);
    changedMarks(viewerID, id);
    json& options = (*post)["options"];
    // Options are gathered first and counted only after every check has passed, so a refused vote
    // leaves the counts alone. The pointers stay valid because the options array is not resized
    // meanwhile.
    std::vector<json*> chosen;
    const json picked = body.is_object() ? body.value("options", json()) : json();
    for (const json& optionID : picked.is_array() ? picked : json::array()) {
        const auto option = std::find_if(options.begin(), options.end(), [&](const json& o) {
            return integerOf(optionID) == integerOf(o["id"]);
        });
        if (option != options.end()) {
            chosen.push_back(&*option);
        }
    }
    // A size difference means that some id belongs to no option: picking 1 and 9 from options 1
    // and 2 finds one of two and is refused. The order of the checks also decides the answer, so
    // someone who has voted hears that even after the vote has closed.
    if (chosen.empty() || chosen.size() != picked.size()) {
        refuse(response, 400, 400, "options of this vote are needed");
    } else if (marksOf(viewerID, id).value("voted", false)) {
        // A vote without an end_time counts as closed. This needs its own test because isPast is
        // false for a missing key.
        refuse(response, 200, kAlreadyVoted, "already voted");
    } else if (!post->contains("end_time") || isPast(*post, "end_time")) {
        refuse(response, 200, kVoteClosed, "the vote has closed");
    } else {
        for (json* option : chosen) {
            (*option)["count"] = number(*option, "count") + 1;
        }
        marksOf(viewerID, id)["voted"] = true;
        answerData(response, "ok");
    }
}

void SamplePosts::media(const httplib::Request& request, httplib::Response& response) const {
    const std::string name = request.matches[1].str();
    // Cuts a size suffix: a.png@200 becomes a.png. Without an @, find returns npos and substr
    // keeps the whole name. No lock is taken, which relies on media being added before requests
    // arrive.
    const SampleMedia::File* file = media_.find(name.substr(0, name.find('@')));
    if (!file) {
        response.status = 404;
        response.set_content("no such file", "text/plain");
        return;
    }
    response.set_content(file->bytes.data(), file->bytes.size(), file->contentType);
}

std::optional<std::size_t> SamplePosts::indexOf(const std::string& id) const {
    // Every post's id is a JSON integer: compared as one, without making a text of each.
    const std::optional<long long> wanted = integerOf(json(id));
    // Only the plain decimal form is accepted: 007 would read as 7, whose text differs, so it
    // names no post. One post therefore has exactly one id text, as the keys of marks_ need.
    if (!wanted || std::to_string(*wanted) != id) {
        return std::nullopt;
    }
    for (std::size_t index = 0; index < posts_.size(); ++index) {
        if (posts_[index]["id"] == *wanted) {
            return index;
        }
    }
    return std::nullopt;
}

// The pointer leads into posts_ and holds only while the lock is held and no post is inserted or
// erased.
json* SamplePosts::find(const std::string& id) {
    const std::optional<std::size_t> index = indexOf(id);
    return index ? &posts_[*index] : nullptr;
}

const json* SamplePosts::find(const std::string& id) const {
    const std::optional<std::size_t> index = indexOf(id);
    return index ? &posts_[*index] : nullptr;
}

bool SamplePosts::isBy(const json& post, const std::string& userID) {
    return sample::idText(post.value("author", json())) == userID;
}

bool SamplePosts::isPast(const json& post, const char* key) const {
    // Compares texts, like the sorting in resolvePosts, so the stored time must have the same
    // format as nowText. A time equal to the present one is not yet past.
    return post.contains(key) && text(post[key]) < nowText();
}

}  // namespace quelto
