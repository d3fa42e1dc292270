#pragma once
// The like and comment notices of every account's posts (the data set's, in sample-notices.json
// beside the posts, are the sample user's), the routes the client's two notice lists read, and
// the new likes and comments that reach a post's author:
//
//   GET /publish/like/?page_size=<n>[&page=<p>]      the caller's like notices, newest first;
//                                                    page.next is absolute, on the service's origin
//   GET /publish/comment/?page_size=<n>[&page=<p>]   the caller's comment notices, the same way
//
// A notice carries its post as the post stands when the page is read, or no post once the post
// was deleted. A like or a comment of an account (SamplePosts, SampleComments) on a post of
// another makes a notice for the post's author, with a like of its own id. A thread of this
// class's own makes the data file's "arriving" notices for the sample user in turn, the first
// "first_after_ms" after the start, then one every "every_ms" (0: none arrive), each once, with
// a new 64-bit id and the time it arrives. A new notice tops its list and reaches its user the
// way the service's events do: a message without a sender whose text is the in-app event (301
// for a like, 302 for a comment, the notice as its data), queued and pushed by the chat. The
// new notices and how far the arrivals got outlast a restart with the state kept, so none of
// them comes again.
//
// Requests arrive on the server's threads: the notices are kept under a lock, which is never
// held while the posts or the chat are asked.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "sample-service/SampleArrivals.h"
#include "sample-service/SampleChanges.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

class SampleChat;
class SampleComments;

class SampleNotices {
public:
    // Notices kept in each list of each user; the oldest go first.
    static constexpr std::size_t kMaxNotices = 500;
    // The in-app events of a new like and a new comment.
    static constexpr int kLikeEvent = 301;
    static constexpr int kCommentEvent = 302;

    // Reads the file and takes the people from `posts`, and hears of the new likes and comments;
    // times are taken from `now`. Throws std::runtime_error when the file is not a notices data
    // set or names an unknown person or post.
    SampleNotices(const std::filesystem::path& file, SamplePosts& posts, SampleComments& comments, SampleChat& chat,
                  std::chrono::system_clock::time_point now);
    SampleNotices(const SampleNotices&) = delete;
    SampleNotices& operator=(const SampleNotices&) = delete;

    // The service's own address: media addresses and page links are made absolute with it.
    // Called once, before the first request.
    void setOrigin(const std::string& origin);
    // Starts the arrivals, once the origin is set and the state restored.
    void startArrivals();

    void route(httplib::Server& server, const sample::UserGuard& signedIn);

    // The notices made while the service ran and how far the arrivals got, and back; see
    // SampleStateFile.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the notices changed since the state file last took them, and what is there now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;

private:
    // One kind of notice: the key of their item ("like" or "comment"), each user's notices
    // (user id text -> [notice], newest first) and the item ids of the data set's.
    struct List {
        const char* itemKey;
        int event;
        nlohmann::json notices = nlohmann::json::object();
        std::set<long long> dataSet;
    };

    void answer(const httplib::Request& request, httplib::Response& response, const List& list,
                const std::string& path, const std::string& viewerID) const;
    // A notice of the data set (or an arrival) as the service keeps it: the item with its id,
    // its author's record and its time, and the post's id. Throws for an unknown person or post.
    nlohmann::json makeNotice(const nlohmann::json& entry, const List& list, long long id, const std::string& time) const;
    // The notice of an item on a post.
    static nlohmann::json noticeOf(const List& list, nlohmann::json item, const std::string& post);
    // The notice as the user of `viewerID` is sent it: with the post as it stands now, or
    // without one once it is gone.
    nlohmann::json withPost(nlohmann::json notice, const std::string& viewerID) const;
    // Makes the next arrival; false once none is to come.
    bool arrive();
    // A like or comment of an account on the post of `postID`, for the post's author.
    void madeOn(List& list, nlohmann::json item, const std::string& postID);
    // Tops the user's list with the notice and tells them of it.
    void receive(List& list, const std::string& userID, nlohmann::json notice);
    // The user's notices made while the service ran. Under the lock.
    static nlohmann::json madeNotices(const List& list, const nlohmann::json& notices);

    const SamplePosts& posts_;
    SampleChat& chat_;
    nlohmann::json users_;
    nlohmann::json arriving_;

    mutable std::mutex mutex_;
    List likes_{"like", kLikeEvent, nlohmann::json::object(), {}};
    List comments_{"comment", kCommentEvent, nlohmann::json::object(), {}};
    std::string origin_;
    long long firstNewID_ = 0;
    long long nextID_ = 0;
    std::size_t arrived_ = 0;
    SampleChanges changes_;
    SampleArrivals arrivals_;  // last: it stops before the rest goes
};

}  // namespace quelto
