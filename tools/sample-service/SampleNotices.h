#pragma once
// The like and comment notices of the sample user's posts (sample-notices.json beside the posts),
// the routes the client's two notice lists read, and the new likes and comments that arrive
// now and then:
//
//   GET /publish/like/?page_size=<n>[&page=<p>]      the like notices, newest first; page.next
//                                                    is absolute, on the service's origin
//   GET /publish/comment/?page_size=<n>[&page=<p>]   the comment notices, the same way
//
// Both lists are the sample user's; another account's are empty.
// A notice carries its post as the post stands when the page is read, or no post once the post
// was deleted. A thread of this class's own makes the data file's "arriving" notices in turn,
// the first "first_after_ms" after the start, then one every "every_ms" (0: none arrive), each
// with a new 64-bit id and the time it arrives. It tops its list and reaches the sample user
// the way the service's events do: a message without a sender whose text is the in-app event
// (301 for a like, 302 for a comment, the notice as its data), queued and pushed by the chat.
//
// Requests arrive on the server's threads: the notices are kept under a lock, which is never
// held while the posts or the chat are asked.

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "sample-service/SampleArrivals.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

class SampleChat;

class SampleNotices {
public:
    // Notices kept in each list; the oldest go first.
    static constexpr std::size_t kMaxNotices = 500;
    // The in-app events of a new like and a new comment.
    static constexpr int kLikeEvent = 301;
    static constexpr int kCommentEvent = 302;

    // Reads the file and takes the people from `posts`; times are taken
    // from `now`. Throws std::runtime_error when the file is not a notices data set or names an
    // unknown person or post.
    SampleNotices(const std::filesystem::path& file, const SamplePosts& posts, SampleChat& chat,
                  std::chrono::system_clock::time_point now);
    SampleNotices(const SampleNotices&) = delete;
    SampleNotices& operator=(const SampleNotices&) = delete;

    // The service's own address: media addresses and page links are made absolute with it.
    // Called once, before the first request; the arrivals start then.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const sample::UserGuard& signedIn);

    // The notices that arrived and how far the arrivals got, and back; see SampleStateFile.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);

private:
    // One list: its notices (newest first) and the key of their item ("like" or "comment").
    struct List {
        const char* itemKey;
        int event;
        nlohmann::json notices = nlohmann::json::array();
    };

    void answer(const httplib::Request& request, httplib::Response& response, const List& list,
                const std::string& path) const;
    // A notice of the data set (or an arrival) as the service keeps it: the item with its id,
    // its author's record and its time, and the post's id. Throws for an unknown person or post.
    nlohmann::json makeNotice(const nlohmann::json& entry, const List& list, long long id, const std::string& time) const;
    // The notice as it is sent: with the post as it stands now, or without one once it is gone.
    nlohmann::json withPost(nlohmann::json notice) const;
    void arrive();

    const SamplePosts& posts_;
    SampleChat& chat_;
    nlohmann::json users_;
    nlohmann::json arriving_;

    mutable std::mutex mutex_;
    List likes_{"like", kLikeEvent};
    List comments_{"comment", kCommentEvent};
    std::string origin_;
    long long firstNewID_ = 0;
    long long nextID_ = 0;
    std::size_t arrived_ = 0;
    SampleArrivals arrivals_;  // last: it stops before the rest goes
};

}  // namespace quelto
