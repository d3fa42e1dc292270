/*
 * Keeps the comments of the posts in one JSON object, from post id text to a list sorted newest
 * first, and answers page, add and delete requests from it. The constructor loads and checks the
 * data set, and restore() lays a saved state over it. Requests work on the lists under mutex_; an
 * addition or deletion also moves the post's comment count and names the changed place in
 * changes_, which savedAt() can then read back.
 */
#include "sample-service/SampleComments.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleMedia.h"
#include "sample-service/SampleTimes.h"
#include "sample-service/SampleUploads.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answerData;
using sample::answerPage;
using sample::isDecimalDigit;
using sample::notFound;
using sample::queryNumber;
using sample::refuse;
using sample::text;

constexpr int kCommentPageSize = 8;
constexpr int kMaxCommentPageSize = 50;
// Held as text because a client's type goes through text() first, so 2 and "2" both match.
constexpr const char* kVoiceType = "2";

json readComments(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    const json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    const bool complete = data.is_object() && data.contains("first_new_id") && data["first_new_id"].is_number_integer() &&
                          data.contains("comments") && data["comments"].is_object();
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a comments data set");
    }
    return data;
}

// A comment of the data set as the service sends it: its author's record, a real time, and the
// comment it answers (which answers nothing itself, so replies never nest).
json resolveComment(json comment, const json& users, const json& earlier, std::chrono::system_clock::time_point now) {
    const std::string author = text(comment.value("author", json()));
    if (!comment.is_object() || !comment.contains("id") || !comment["id"].is_number_integer() ||
        !users.contains(author)) {
        throw std::runtime_error("sample service: a comment has no id or no known author");
    }
    comment["author"] = users[author];
    comment["create_time"] = sample::resolveTime(text(comment.value("create_time", json())), now);
    if (comment.contains("parent")) {
        // JSON values are compared, so a parent written "7" does not match the id 7. A reply has
        // to stand after the comment it answers in the file.
        const auto parent = std::find_if(earlier.begin(), earlier.end(),
                                         [&](const json& other) { return other["id"] == comment["parent"]; });
        if (parent == earlier.end()) {
            throw std::runtime_error("sample service: comment " + text(comment["id"]) + " answers no earlier comment");
        }
        // The parent is embedded as a copy without its own parent: if 3 answers 2 and 2 answers 1,
        // comment 3 carries 2 with no trace of 1.
        comment["parent"] = *parent;
        comment["parent"].erase("parent");
    }
    return comment;
}

// std::all_of holds for an empty range, so the empty text is ruled out separately. Eighteen digits
// fit a long long.
bool isNumberText(const std::string& value) {
    return !value.empty() && value.size() <= 18 && std::all_of(value.begin(), value.end(), isDecimalDigit);
}

}  // namespace

// Needs posts already loaded. The counts in posts are set last, so an exception on the way leaves
// them untouched.
SampleComments::SampleComments(const std::filesystem::path& file, SamplePosts& posts, const SampleUploads& uploads,
                               std::chrono::system_clock::time_point now)
    : posts_(posts), uploads_(uploads) {
    const json data = readComments(file);
    const json users = posts.users();
    // firstNewID_ stays at this value while nextID_ counts up from it, so an id at or above
    // firstNewID_ is taken as a comment written during a run.
    nextID_ = firstNewID_ = data["first_new_id"].get<long long>();
    comments_ = json::object();
    for (const auto& [postID, listed] : data["comments"].items()) {
        if (!posts.hasPost(postID) || !listed.is_array()) {
            throw std::runtime_error("sample service: comments of an unknown post " + postID);
        }
        const std::string postTime = text(posts.post(postID, "")->value("create_time", json()));
        json resolved = json::array();
        for (const json& comment : listed) {
            json made = resolveComment(comment, users, resolved, now);
            made["object_id"] = std::stoll(postID);
            // Wire times compare as their texts.
            if (text(made["create_time"]) < postTime) {
                throw std::runtime_error("sample service: comment " + text(made["id"]) + " is older than its post");
            }
            resolved.push_back(std::move(made));
        }
        // Sorting waits until the list is resolved, as the parent lookup depends on file order.
        // Equal times keep that order.
        std::stable_sort(resolved.begin(), resolved.end(), [](const json& a, const json& b) {
            return text(a["create_time"]) > text(b["create_time"]);
        });
        for (const json& comment : resolved) {
            dataSetComments_.push_back(postID + "/" + text(comment["id"]));
        }
        comments_[postID] = std::move(resolved);
    }
    countComments();
}

// Takes no lock itself, because restore() calls it with the non-recursive mutex_ already held. The
// contains() test keeps operator[] from creating a null entry for a post without comments.
void SampleComments::countComments() {
    posts_.setCommentCounts([this](const std::string& id) {
        return comments_.contains(id) ? static_cast<long long>(comments_[id].size()) : 0LL;
    });
}

// With first_new_id 100, comments 7 and 100 on post 12 put just comment 100 under "added"; comment
// 7 appears as "12/7" in "removed" once it is gone.
json SampleComments::saved() const {
    std::lock_guard lock(mutex_);
    json added = json::object();
    for (const auto& [postID, comments] : comments_.items()) {
        for (const json& comment : comments) {
            if (comment.value("id", 0LL) >= firstNewID_) {
                added[postID].push_back(comment);
            }
        }
    }
    return {{"next_id", nextID_}, {"added", std::move(added)}, {"removed", removedKeys()}};
}

// Worked out afresh by looking up the data set's keys in the lists, so a deletion needs no record
// of its own.
json SampleComments::removedKeys() const {
    json removed = json::array();
    for (const std::string& key : dataSetComments_) {
        const auto slash = key.find('/');
        if (!indexOf(key.substr(0, slash), key.substr(slash + 1))) {
            removed.push_back(key);
        }
    }
    return removed;
}

// Takes the places that add() and changedComment() name: "next_id", "removed", or "added" followed
// by the post id.
std::optional<json> SampleComments::savedAt(const json& place) const {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    if (path.at(0) == "next_id") {
        return nextID_;
    }
    if (path.at(0) == "removed") {
        return removedKeys();
    }
    return SampleChanges::itemIn(comments_.value(path.at(1), json::array()), place);
}

// A data set comment changes here only by being deleted, so the whole "removed" list is named for
// it. A new comment is named singly, whether added or deleted.
void SampleComments::changedComment(const std::string& postID, const json& id) {
    if (id.is_number_integer() && id.get<long long>() >= firstNewID_) {
        changes_.changedItem({"added", postID}, "id", id, true);
    } else {
        changes_.changed({"removed"});
    }
}

// A missing part counts as empty, while a part of the wrong type ends the restore before anything
// is touched.
void SampleComments::restore(const json& saved) {
    const json added = saved.is_object() ? saved.value("added", json::object()) : json();
    const json removed = saved.is_object() ? saved.value("removed", json::array()) : json();
    if (!added.is_object() || !removed.is_array()) {
        return;
    }
    std::lock_guard lock(mutex_);
    // The larger number wins, so ids already given out are not reused: 100 here and a saved 104
    // continue at 104.
    nextID_ = std::max(nextID_, saved.value("next_id", nextID_));
    for (const json& key : removed) {
        const std::string entry = text(key);
        const auto slash = entry.find('/');
        if (const std::optional<std::size_t> index =
                slash == std::string::npos ? std::nullopt : indexOf(entry.substr(0, slash), entry.substr(slash + 1))) {
            comments_[entry.substr(0, slash)].erase(*index);
        }
    }
    for (const auto& [postID, comments] : added.items()) {
        if (!comments.is_array() || !posts_.hasPost(postID)) {
            continue;
        }
        json& kept = listOf(postID);
        // Saved comments go in front, and the stable sort keeps them there when times are equal.
        // One without a time compares as "" and sinks to the end.
        kept.insert(kept.begin(), comments.begin(), comments.end());
        std::stable_sort(kept.begin(), kept.end(), [](const json& a, const json& b) {
            return text(a.value("create_time", json())) > text(b.value("create_time", json()));
        });
    }
    countComments();
}

void SampleComments::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    SampleMedia::makeAbsolute(comments_, origin);
}

void SampleComments::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    server.Get(R"(/publish/(\d+)/comment/)", signedIn([this](const json&, const auto& request, auto& response) {
                   list(request, response, request.matches[1].str());
               }));
    server.Post(R"(/publish/(\d+)/comment/)", signedIn([this](const json& caller, const auto& request, auto& response) {
                    add(request, response, request.matches[1].str(), caller);
                }));
    server.Delete(R"(/publish/(\d+)/comment/(\d+)/)",
                  signedIn([this](const json& caller, const auto& request, auto& response) {
                      remove(response, request.matches[1].str(), request.matches[2].str(), sample::idText(caller));
                  }));
}

void SampleComments::list(const httplib::Request& request, httplib::Response& response,
                          const std::string& postID) const {
    if (!posts_.hasPost(postID)) {
        notFound(response);
        return;
    }
    const int size = queryNumber(request, "page_size", kCommentPageSize, 1, kMaxCommentPageSize);
    // With at most 50 to a page, page * size in answerPage() peaks at 5,000,000, well within an
    // int.
    const int page = queryNumber(request, "page", 1, 1, 100000);
    std::lock_guard lock(mutex_);
    const json none = json::array();
    // operator[] on a const object must not be given a missing key, hence the named empty list.
    // Both choices are lvalues, so nothing is copied.
    const json& comments = comments_.contains(postID) ? comments_[postID] : none;
    // Nine comments at size 8 make (9 + 8 - 1) / 8 = 2 pages; page 1 gets a next address, page 2
    // none.
    answerPage(response, comments, size, page, [&](int next) {
        return origin_ + "/publish/" + postID + "/comment/?page_size=" + std::to_string(size) +
               "&page=" + std::to_string(next);
    });
}

void SampleComments::add(const httplib::Request& request, httplib::Response& response, const std::string& postID,
                         const json& caller) {
    if (!posts_.hasPost(postID)) {
        notFound(response);
        return;
    }
    const json body = parseJsonText(request.body);
    std::optional<json> comment;
    {
        // One lock covers reading nextID_, building the comment and storing it, so two requests at
        // once cannot get the same id.
        std::lock_guard lock(mutex_);
        comment = body.is_object() ? commentFromBody(body, postID, caller) : std::nullopt;
        if (!comment) {
            refuse(response, 400, 400, "a text or one voice clip, and a parent among the post's comments");
            return;
        }
        // Raised after the body is accepted, so a refused comment uses up no id.
        ++nextID_;
        changes_.changed({"next_id"});
        json& comments = listOf(postID);
        comments.insert(comments.begin(), *comment);
        changedComment(postID, (*comment)["id"]);
        posts_.changeCommentCount(postID, 1);
        answerData(response, *comment);
    }
    if (commentHandler_) {
        commentHandler_(*comment, postID);
    }
}

void SampleComments::setCommentHandler(SamplePosts::ItemHandler handler) { commentHandler_ = std::move(handler); }

// A fitting text wins over a clip sent with it. An empty text, or one above kMaxTextBytes (bytes,
// not characters), falls through to the clip test.
std::optional<json> SampleComments::commentFromBody(const json& body, const std::string& postID,
                                                    const json& author) const {
    json comment{{"id", nextID_},
                 {"author", sample::personOf(author)},
                 {"object_id", std::stoll(postID)},
                 {"create_time", sample::nowText()}};
    const json textValue = body.value("text", json());
    const json files = body.value("media_files", json());
    if (textValue.is_string() && !textValue.get<std::string>().empty() &&
        textValue.get<std::string>().size() <= kMaxTextBytes) {
        comment["text"] = textValue;
    } else if (files.is_array() && files.size() == 1 && files[0].is_object() &&
               text(files[0].value("type", json())) == kVoiceType &&
               uploads_.isStored(text(files[0].value("url", json())))) {
        comment["media_files"] = json::array({{{"id", nextID_},
                                               {"type", kVoiceType},
                                               {"url", files[0]["url"]},
                                               {"duration", files[0].value("duration", json(0))}}});
    } else {
        return std::nullopt;
    }
    // A "parent" key that is present must be right: null reads as "" and refuses the body.
    if (body.contains("parent")) {
        const std::string parentID = text(body["parent"]);
        const std::optional<std::size_t> parent = isNumberText(parentID) ? indexOf(postID, parentID) : std::nullopt;
        if (!parent) {
            return std::nullopt;
        }
        // A snapshot, so deleting the parent later leaves this copy in the reply.
        comment["parent"] = comments_[postID][*parent];
        comment["parent"].erase("parent");
    }
    return comment;
}

void SampleComments::remove(httplib::Response& response, const std::string& postID, const std::string& commentID,
                            const std::string& callerID) {
    std::lock_guard lock(mutex_);
    const std::optional<std::size_t> index = indexOf(postID, commentID);
    if (!index) {
        notFound(response);
        return;
    }
    json& comments = comments_[postID];
    if (sample::idText(comments[*index]["author"]) != callerID) {
        refuse(response, 403, 403, "only the author deletes a comment");
        return;
    }
    // Copied before the erase, because changedComment() needs the id when the comment is already
    // gone.
    const json gone = comments[*index]["id"];
    comments.erase(comments.begin() + static_cast<std::ptrdiff_t>(*index));
    changedComment(postID, gone);
    posts_.changeCommentCount(postID, -1);
    // A null value leaves "data" out of the answer.
    answerData(response, json());
}

json& SampleComments::listOf(const std::string& postID) {
    // operator[] creates a null entry for a missing key, so callers check the post first.
    json& comments = comments_[postID];
    // The first comment of a post starts its list.
    if (!comments.is_array()) {
        comments = json::array();
    }
    return comments;
}

// Ids are compared as text: "12" finds the integer id 12, "012" finds nothing. The index holds
// until the list changes, so use it under the same lock.
std::optional<std::size_t> SampleComments::indexOf(const std::string& postID, const std::string& commentID) const {
    if (!comments_.contains(postID)) {
        return std::nullopt;
    }
    const json& comments = comments_[postID];
    for (std::size_t index = 0; index < comments.size(); ++index) {
        if (text(comments[index]["id"]) == commentID) {
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace quelto
