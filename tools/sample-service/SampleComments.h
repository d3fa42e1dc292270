#pragma once
// The comments of the sample posts (sample-comments.json beside the posts), with the routes that
// answer about them for every signed-in account (the caller):
//
//   GET /publish/<id>/comment/?page_size=<n>[&page=<p>]   a page of the post's comments, newest
//                                     first; page.next is absolute, on the service's origin
//   POST /publish/<id>/comment/       {"object_type": 0, "text": <text>} or {"media_files":
//                                     [<one voice clip stored by the upload>]}, with "parent":
//                                     <the id of a comment of the same post> for a reply; the
//                                     new comment, by the caller, in "data"
//   DELETE /publish/<id>/comment/<comment id>/   the caller's own comment
//
// Each post's comment count is the number of its comments, from the start on. Unknown posts
// and comments answer HTTP 404 with meta.code 404, someone else's comment HTTP 403 with 403, a
// body that does not fit HTTP 400 with 400. New comments and deletions last while the service
// runs. Requests arrive on the server's threads: the comments are kept under a lock, taken
// before the posts' own.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sample-service/SampleChanges.h"
#include "sample-service/SamplePosts.h"

namespace quelto {

class SampleUploads;

class SampleComments {
public:
    static constexpr std::size_t kMaxTextBytes = 4000;

    // Reads the file, takes the authors from `posts` and sets the posts' comment counts; times
    // are taken from `now`. Throws std::runtime_error when the file is not a comments data set,
    // names an unknown post or author, or dates a comment before its post.
    SampleComments(const std::filesystem::path& file, SamplePosts& posts, const SampleUploads& uploads,
                   std::chrono::system_clock::time_point now);

    // The service's own address: media addresses and page links are made absolute with it.
    // Called once, before the first request.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const sample::UserGuard& signedIn);
    // Told of each new comment, outside the comments' lock; before the first request.
    void setCommentHandler(SamplePosts::ItemHandler handler);

    // The comments written and deleted while the service ran, and back (after the posts' own,
    // whose comment counts follow); see SampleStateFile.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the comments changed since the state file last took them, and what is there now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;

private:
    // Sets each post's comment count to its comments here.
    void countComments();
    void list(const httplib::Request& request, httplib::Response& response, const std::string& postID) const;
    void add(const httplib::Request& request, httplib::Response& response, const std::string& postID,
             const nlohmann::json& caller);
    void remove(httplib::Response& response, const std::string& postID, const std::string& commentID,
                const std::string& callerID);
    // The comment of `author` a request body describes, or none when it does not fit. Under the lock.
    std::optional<nlohmann::json> commentFromBody(const nlohmann::json& body, const std::string& postID,
                                                  const nlohmann::json& author) const;
    // The post's comments, a list even before its first. Under the lock.
    nlohmann::json& listOf(const std::string& postID);
    // Where the comment of that id is among the post's. Under the lock.
    std::optional<std::size_t> indexOf(const std::string& postID, const std::string& commentID) const;
    // The data set's comments that are gone, as "<post id>/<comment id>". Under the lock.
    nlohmann::json removedKeys() const;
    // Names the comment of that id on the post among the changes. Under the lock.
    void changedComment(const std::string& postID, const nlohmann::json& id);

    SamplePosts& posts_;
    const SampleUploads& uploads_;
    mutable std::mutex mutex_;
    nlohmann::json comments_;  // post id text -> its comments, newest first
    long long firstNewID_ = 0;
    long long nextID_ = 0;
    // The comments of the data set, as "<post id>/<comment id>".
    std::vector<std::string> dataSetComments_;
    std::string origin_;
    SamplePosts::ItemHandler commentHandler_;
    SampleChanges changes_;
};

}  // namespace quelto
