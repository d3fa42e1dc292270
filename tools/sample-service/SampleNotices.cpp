/*
 * Keeps each user's notices of likes and comments, new ones in front, and serves them as pages.
 * Notices come from the data set, from handlers called when somebody likes or comments, and from
 * prepared arrivals; the last two meet in `receive`, which stores the notice and then delivers it
 * through the chat. A stored notice holds only its post's id, and withPost puts in the post as it
 * stands when the notice is shown. mutex_ guards the lists, the counters and the origin, and is
 * released before posts are fetched or events delivered. Only notices the data set does not hold
 * are saved, since the constructor loads the others again.
 */
#include "sample-service/SampleNotices.h"

#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleChat.h"
#include "sample-service/SampleComments.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleMedia.h"
#include "sample-service/SampleTimes.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answerPage;
using sample::queryNumber;
using sample::text;

constexpr int kNoticePageSize = 8;
constexpr int kMaxNoticePageSize = 100;

json readNotices(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    const json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    // Takes the type test as a member pointer. Looking for the key first matters because indexing
    // a const object with a missing key is undefined.
    const auto has = [&](const char* key, bool (json::*kind)() const noexcept) {
        return data.contains(key) && (data[key].*kind)();
    };
    const bool complete = data.is_object() && has("first_new_id", &json::is_number_integer) &&
                          has("first_after_ms", &json::is_number_unsigned) && has("every_ms", &json::is_number_unsigned) &&
                          has("likes", &json::is_array) && has("comments", &json::is_array) &&
                          has("arriving", &json::is_array);
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a notices data set");
    }
    return data;
}

}  // namespace

SampleNotices::SampleNotices(const std::filesystem::path& file, SamplePosts& posts, SampleComments& comments,
                             SampleChat& chat, std::chrono::system_clock::time_point now)
    : posts_(posts), chat_(chat), users_(posts.users()) {
    const json data = readNotices(file);
    // New ids count up from here; `restore` may move the counter forward but not back.
    nextID_ = firstNewID_ = data["first_new_id"].get<long long>();
    arrivals_.setTimes(data);
    for (List* list : {&likes_, &comments_}) {
        json& mine = list->notices[posts_.sampleUserID()] = json::array();
        for (const json& entry : data[list == &likes_ ? "likes" : "comments"]) {
            // An entry that is no object gets a null id and so fails with the same error as one
            // without an id.
            const json id = entry.is_object() ? entry.value("id", json()) : json();
            if (!id.is_number_integer()) {
                throw std::runtime_error("sample service: a notice has no id");
            }
            mine.push_back(makeNotice(entry, *list, id.get<long long>(),
                                      sample::resolveTime(text(entry.value("create_time", json())), now)));
            // Remembered so that madeNotices can tell these from notices made while running.
            list->dataSet.insert(id.get<long long>());
        }
    }
    for (const json& entry : data["arriving"]) {
        // An entry without "like" is taken as a comment. The notice built here is thrown away, so
        // id 0 and an empty time will do; `arrive` builds the real one.
        const bool like = entry.is_object() && entry.contains("like");
        // Checked now, so a wrong arrival stops the start rather than the thread.
        makeNotice(like ? entry["like"] : entry.value("comment", json()), like ? likes_ : comments_, 0, "");
        arriving_.push_back(entry);
    }
    // Set last, once the lists are filled. Both handlers keep `this`, so this object must outlive
    // their calls.
    posts.setLikeHandler([this](const json& like, const std::string& postID) { madeOn(likes_, like, postID); });
    comments.setCommentHandler(
        [this](const json& comment, const std::string& postID) { madeOn(comments_, comment, postID); });
}

void SampleNotices::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    // makeNotice copies authors out of users_, so their pictures have to be absolute here too. The
    // waiting arrivals are left as they are; `arrive` converts each when its turn comes.
    SampleMedia::makeAbsolute(users_, origin);
    SampleMedia::makeAbsolute(likes_.notices, origin);
    SampleMedia::makeAbsolute(comments_.notices, origin);
}

void SampleNotices::startArrivals() {
    // From here on the people and the origin stay as they are.
    if (!arriving_.empty()) {
        arrivals_.start([this] { return arrive(); });
    }
}

json SampleNotices::saved() const {
    std::lock_guard lock(mutex_);
    // The notices are nested by kind and then by user, the same places that `receive` reports to
    // changes_ and savedAt looks up.
    json received = json::object();
    for (const List* list : {&likes_, &comments_}) {
        json& kept = received[list->itemKey] = json::object();
        for (const auto& [user, notices] : list->notices.items()) {
            kept[user] = madeNotices(*list, notices);
        }
    }
    return {{"next_id", nextID_}, {"arrivals", arrived_}, {"received", std::move(received)}};
}

json SampleNotices::madeNotices(const List& list, const json& notices) {
    json made = json::array();
    for (const json& notice : notices) {
        if (!list.dataSet.contains(notice[list.itemKey].value("id", 0LL))) {
            made.push_back(notice);
        }
    }
    return made;
}

// Gives the current value of one place that was reported as changed: "next_id", "arrivals", or
// "received" with a kind and a user. The result is empty when that user has no list.
std::optional<json> SampleNotices::savedAt(const json& place) const {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    if (path.at(0) == "next_id") {
        return nextID_;
    }
    if (path.at(0) == "arrivals") {
        return arrived_;
    }
    const List& list = path.at(1) == likes_.itemKey ? likes_ : comments_;
    const std::optional<json> notices = SampleChanges::memberOf(list.notices, path.at(2));
    return notices ? std::optional(madeNotices(list, *notices)) : std::nullopt;
}

void SampleNotices::restore(const json& saved) {
    if (!saved.is_object()) {
        return;
    }
    // A state of a run that kept the sample user's notices alone holds them as "arrived".
    json received = saved.value("received", json());
    if (!received.is_object()) {
        const json arrived = saved.value("arrived", json());
        received = json::object();
        for (const char* key : {"like", "comment"}) {
            received[key][posts_.sampleUserID()] = arrived.is_object() ? arrived.value(key, json()) : json();
        }
    }
    std::lock_guard lock(mutex_);
    if (saved.value("next_id", json()).is_number_integer()) {
        // With a first id of 100, a saved 120 gives 120 and a saved 90 gives 100, so new ids stay
        // clear of those already given out.
        nextID_ = std::max(nextID_, saved["next_id"].get<long long>());
    }
    if (saved.value("arrivals", json()).is_number_unsigned()) {
        // Entries before this index have already arrived and are not sent again. An index beyond
        // the end is harmless, as `arrive` then just returns false.
        arrived_ = saved["arrivals"].get<std::size_t>();
    }
    for (List* list : {&likes_, &comments_}) {
        json kept = received.value(list->itemKey, json());
        if (!kept.is_object()) {
            kept = json::object();
        }
        for (const auto& [user, notices] : kept.items()) {
            if (!notices.is_array()) {
                continue;
            }
            // A user the data set does not know starts as null here and gets an array.
            json& listed = list->notices[user];
            if (!listed.is_array()) {
                listed = json::array();
            }
            // Going backwards while inserting in front keeps the saved order: saved [c, b, a] over
            // the data set's [x, y] gives [c, b, a, x, y]. Malformed notices are skipped one by
            // one.
            for (auto notice = notices.rbegin(); notice != notices.rend(); ++notice) {
                if (notice->is_object() && notice->value(list->itemKey, json()).is_object()) {
                    listed.insert(listed.begin(), *notice);
                }
            }
            // Drops from the end, where the oldest are.
            while (listed.size() > kMaxNotices) {
                listed.erase(listed.size() - 1);
            }
        }
    }
}

void SampleNotices::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    for (const List* list : {&likes_, &comments_}) {
        const std::string path = list == &likes_ ? "/publish/like/" : "/publish/comment/";
        // The handler holds a pointer to the list inside this object and its own copy of the path.
        server.Get(path, signedIn([this, list, path](const json& caller, const auto& request, auto& response) {
                       answer(request, response, *list, path, sample::idText(caller));
                   }));
    }
}

void SampleNotices::answer(const httplib::Request& request, httplib::Response& response, const List& list,
                           const std::string& path, const std::string& viewerID) const {
    const int size = queryNumber(request, "page_size", kNoticePageSize, 1, kMaxNoticePageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    json notices;
    std::string origin;
    {
        // Copies what the answer needs and lets the lock go, so that looking up the posts does not
        // hold up new notices. A user without a list gets an empty page.
        std::lock_guard lock(mutex_);
        notices = list.notices.value(viewerID, json::array());
        origin = origin_;
    }
    json shown = json::array();
    for (json& notice : notices) {
        shown.push_back(withPost(std::move(notice), viewerID));
    }
    answerPage(response, shown, size, page, [&](int next) {
        return origin + path + "?page_size=" + std::to_string(size) + "&page=" + std::to_string(next);
    });
}

// Builds a notice from a data set entry, replacing the author's key with the whole person and the
// post's key with object fields. Throws for an unknown person or post.
json SampleNotices::makeNotice(const json& entry, const List& list, long long id, const std::string& time) const {
    const auto person = [this](const json& key) {
        const std::string name = text(key);
        if (!users_.contains(name)) {
            throw std::runtime_error("sample service: a notice names an unknown person " + name);
        }
        return users_[name];
    };
    const std::string post = entry.is_object() ? text(entry.value("post", json())) : "";
    if (!posts_.hasPost(post)) {
        throw std::runtime_error("sample service: a notice names an unknown post " + post);
    }
    // Starts from a copy, so fields not named below are passed on unchanged.
    json item = entry;
    item.erase("post");
    item["id"] = id;
    item["author"] = person(entry.value("author", json()));
    item["create_time"] = time;
    item["object_id"] = std::stoll(post);
    item["object_type"] = 0;
    // A reply also names the author of the comment it answers, who is filled in the same way.
    if (item.contains("parent")) {
        item["parent"]["author"] = person(item["parent"].value("author", json()));
    }
    return noticeOf(list, std::move(item), post);
}

json SampleNotices::noticeOf(const List& list, json item, const std::string& post) {
    const bool like = list.event == kLikeEvent;
    // "unRead" is a boolean for a like but a number for a comment. "post" is for internal use and
    // withPost removes it before the notice goes out.
    return json{{"unRead", like ? json(true) : json(1)}, {list.itemKey, std::move(item)}, {"post", post}};
}

json SampleNotices::withPost(json notice, const std::string& viewerID) const {
    const std::string post = text(notice.value("post", json()));
    notice.erase("post");
    // If the post can't be had for this viewer, the notice goes out without "object".
    if (const std::optional<json> current = posts_.post(post, viewerID)) {
        notice["object"] = *current;
    }
    return notice;
}

// Sends the next prepared notice to the sample user and returns whether more are left. With three
// entries, the call that takes the third returns false.
bool SampleNotices::arrive() {
    json entry;
    long long id = 0;
    {
        std::lock_guard lock(mutex_);
        if (arrived_ >= arriving_.size()) {
            return false;
        }
        // Entry and id are claimed together under the lock, which is released before `receive`
        // because that takes it again.
        entry = arriving_[arrived_++];
        id = nextID_++;
        changes_.changed({"arrivals"});
        changes_.changed({"next_id"});
    }
    const bool like = entry.contains("like");
    List& list = like ? likes_ : comments_;
    json notice = makeNotice(like ? entry["like"] : entry["comment"], list, id, sample::nowText());
    SampleMedia::makeAbsolute(notice, origin_);
    receive(list, posts_.sampleUserID(), std::move(notice));
    std::lock_guard lock(mutex_);
    return arrived_ < arriving_.size();
}

void SampleNotices::madeOn(List& list, json item, const std::string& postID) {
    // The post is fetched only to learn its author, who is the one to be told. If it is not found,
    // the id stays empty and nobody is.
    const std::optional<json> post = posts_.post(postID, posts_.sampleUserID());
    const std::string authorID = post ? sample::idText(post->value("author", json())) : "";
    // Nobody is told of what they did themselves.
    if (authorID.empty() || authorID == sample::idText(item.value("author", json()))) {
        return;
    }
    if (list.event == kLikeEvent) {
        // A like of its own: the post's likes all answer with one id.
        std::lock_guard lock(mutex_);
        item["id"] = nextID_++;
        changes_.changed({"next_id"});
    }
    // A comment keeps the id it came with; only likes were given a new one above.
    receive(list, authorID, noticeOf(list, std::move(item), postID));
}

void SampleNotices::receive(List& list, const std::string& userID, json notice) {
    {
        std::lock_guard lock(mutex_);
        json& listed = list.notices[userID];
        if (!listed.is_array()) {
            listed = json::array();
        }
        // Inserts a copy, because the notice is still needed for the delivery below.
        listed.insert(listed.begin(), notice);
        if (listed.size() > kMaxNotices) {
            listed.erase(listed.size() - 1);
        }
        // Reported under the same lock as the change itself, and as the user's whole list, not the
        // single notice.
        changes_.changed({"received", list.itemKey, userID});
    }
    const long long user = std::stoll(userID);
    // Delivered after storing, so a client that asks for its list on getting the event finds the
    // notice there. The post is added for the receiving user, not for the one who acted.
    chat_.deliver(user, sample::eventCarrier(list.event, withPost(std::move(notice), userID), user));
}

}  // namespace quelto
