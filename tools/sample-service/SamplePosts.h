#pragma once
// The sample service's posts (sample-posts.json beside the sign-in data set) and their
// pictures and voice clips, with the routes that answer about them for every signed-in account:
//
//   GET /publish/?type=<2|3|4>[&user_id=<id>]&page_size=<n>[&page=<p>]   a page of blogs, votes
//                                     or activities, newest first; page.next is absolute
//   GET /activity/user/, GET /vote/user/   the caller's activities (made or joined), votes
//   GET /activity/<id>/related/       the posts made inside the activity, newest first, paged
//   GET /publish/<id>/                one post; GET /publish/0/?share_id=<share id> by share id
//   GET /publish/<id>/shareurl/       the post's share link, on the service's origin; its share
//                                     id (one is made for a post without) opens the post
//   DELETE /publish/<id>/, DELETE /activity/<id>/   the caller's own post or activity
//   POST /publish/top/                {"publish_id": id, "type": "1"|"0"} pins or unpins the
//                                     caller's own notice
//   POST, DELETE /publish/<id>/like/  like (meta.code 1000004 when already liked) and unlike
//   POST /vote/<id>/vote/             {"options": [ids]}: 2100001 voted, 2100003 closed
//   POST /publish/                    a new blog ("type" "2") or notice ("5") of the caller: its
//                                     "text_content", its "media_files" (each an address the
//                                     uploads keep) and a "parent_id" for a post inside an
//                                     activity (the caller's own or joined one; a notice only
//                                     inside the caller's own); it leads the lists
//   POST /activity/, POST /vote/      a new activity or vote of the caller, its numbers read as
//                                     the client writes them (decimal text) or as JSON numbers;
//                                     an activity is answered with its "max_count" (0: no
//                                     limit), a vote may have a "parent_id" as a post has
//   GET /media/<name>                 the pictures and clips (a thumbnail suffix "@..." is
//                                     ignored: the whole picture is sent)
//
// The posts, their counts and their states are shared by every account; what is each
// account's own (kMarkKeys) is kept per account and answered for the caller (the data set's are
// the sample user's); enrolling is SampleActivities'. Unknown posts answer HTTP 404 with
// meta.code 404, someone else's post HTTP 403 with 403, a body that does not fit HTTP 400 with
// 400; refusals by the rules above come with HTTP 200. New posts and changes (likes, votes,
// enrolments, pins, deletions) last while the service runs, and across runs with its state kept
// (saved, restore). Requests arrive on the server's threads: the posts are kept under a lock.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sample-service/SampleChanges.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleMedia.h"

namespace quelto {

class SamplePosts {
public:
    // Told of a new like or comment (`item`, its author a person record) on the post of `postID`.
    using ItemHandler = std::function<void(const nlohmann::json& item, const std::string& postID)>;

    // What is each account's own about a post: whether it liked the post, voted, joined the
    // activity or applied to it, and its friends who joined.
    static constexpr const char* kMarkKeys[] = {"has_me", "voted", "joined", "apply_status", "friends_joined",
                                                "friends_joined_count"};

    // Reads the file and makes the media; times are taken from `now`. Throws
    // std::runtime_error when the file is not a posts data set.
    SamplePosts(const std::filesystem::path& file, std::chrono::system_clock::time_point now);

    // The service's own address: media addresses and page links are made absolute with it.
    // Called once, before the first request.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const sample::UserGuard& signedIn);
    // Whether an address names a file the uploads keep; new posts carry only such media.
    void setUploadCheck(std::function<bool(const std::string& url)> stored);
    // Told of each new like, outside the posts' lock; before the first request.
    void setLikeHandler(ItemHandler handler);

    // The people of the data set by their keys ("me", "jie", ...), media addresses absolute.
    nlohmann::json users() const;
    // `person` (a user record) with the avatar of the posts' person of the same id when it has
    // none of its own: the sample people look the same everywhere.
    nlohmann::json withAvatar(nlohmann::json person) const;
    // The sample user's id, as decimal text.
    std::string sampleUserID() const;
    // Whether a post of that id (its decimal text) exists.
    bool hasPost(const std::string& id) const;
    // The post of that id as it stands now and as the user of `viewerID` sees it (with that
    // user's marks), media addresses absolute, or none.
    std::optional<nlohmann::json> post(const std::string& id, const std::string& viewerID) const;
    // The share id of the post of that id (one is made for a post without), or none when
    // there is no such post.
    std::optional<std::string> shareIDOf(const std::string& id);
    // Runs `change` on the post of that id (its decimal text) and the marks of the user of
    // `viewerID` on it (an object of kMarkKeys, empty for none) under the posts' lock; false when
    // there is no such post. `post` as `change` gets it holds nobody's marks.
    bool changePost(const std::string& id, const std::string& viewerID,
                    const std::function<void(nlohmann::json& post, nlohmann::json& marks)>& change);
    // Makes and serves the media that `data` names too (another area's pictures); before the
    // service starts.
    void addMedia(const nlohmann::json& data);
    // Sets every post's comment count to what `count` says for its id.
    void setCommentCounts(const std::function<long long(const std::string& id)>& count);
    // Moves the comment count of the post by `delta`, never below 0.
    void changeCommentCount(const std::string& id, int delta);

    // The changes to the data set's posts (likes, votes, enrolments, pins, deletions, share ids),
    // the posts the accounts made, whole and newest first, with the id counter, and every
    // account's marks; and back onto the posts of the data set, the made ones before them; see
    // SampleStateFile. A made post keeps the time it was made, the data set's their relative
    // ones. A state without made posts (an older one) restores none.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the posts changed since the state file last took it, and what is there now.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;

private:
    SamplePosts(nlohmann::json data, std::chrono::system_clock::time_point now);

    using Picks = std::function<bool(const nlohmann::json& post, const nlohmann::json& marks)>;
    // The posts `wanted` picks, as the viewer sees them, a page of them; the next page's
    // address is on the request's path.
    void list(const httplib::Request& request, httplib::Response& response, const std::string& viewerID,
              const Picks& wanted) const;
    void fetch(const httplib::Request& request, httplib::Response& response, std::string id,
               const std::string& viewerID) const;
    void shareLink(httplib::Response& response, const std::string& id);
    // Under the lock.
    std::optional<std::string> shareIDLocked(const std::string& id);
    void remove(httplib::Response& response, const std::string& id, const std::string& viewerID, bool activity);
    void pin(const httplib::Request& request, httplib::Response& response, const std::string& viewerID);
    void like(httplib::Response& response, const std::string& id, const nlohmann::json& caller, bool on);
    void vote(const httplib::Request& request, httplib::Response& response, const std::string& id,
              const std::string& viewerID);
    // POST /publish/ (SamplePostsCreate.cpp).
    void create(const httplib::Request& request, httplib::Response& response, const nlohmann::json& caller);
    // POST /activity/ and /vote/ (SamplePostsCreate.cpp).
    void createActivity(const httplib::Request& request, httplib::Response& response, const nlohmann::json& caller);
    void createVote(const httplib::Request& request, httplib::Response& response, const nlohmann::json& caller);
    nlohmann::json newPost(long long type, const std::string& text, nlohmann::json media, const nlohmann::json& author);
    // Puts the activity the body's "parent_id" names as the post's parent when the caller may
    // write there (`authorOnly`: its author alone, as for a notice; else any member); true
    // without a parent. False, with the refusal answered, when the caller may not. Under the lock.
    bool attachParent(const nlohmann::json& body, nlohmann::json& post, const nlohmann::json& caller, bool authorOnly,
                      httplib::Response& response);
    std::optional<nlohmann::json> voteOptions(const nlohmann::json& options, bool pictures);
    // The post's media as the body names them, or none when one is not an uploaded file.
    std::optional<nlohmann::json> uploadedMedia(const nlohmann::json& files);
    void media(const httplib::Request& request, httplib::Response& response) const;

    // Puts the saved made posts that are whole and new before the data set's. Under the lock.
    void restoreCreated(const nlohmann::json& created);
    // What the saved state holds of a post of the data set: the fields that change. Under the lock.
    nlohmann::json changedFieldsOf(const nlohmann::json& post) const;
    // The data set's posts that are gone. Under the lock.
    nlohmann::json removedIDs() const;
    // Names the post (as it stands now) and the viewer's marks on it among the changes; under
    // the lock.
    void changedPost(const nlohmann::json& post);
    void changedMarks(const std::string& viewerID, const std::string& postID);
    // Leads the lists with a post made now. Under the lock.
    void addMade(const nlohmann::json& post);
    // Whether the post of that id came from the data set rather than an account.
    bool isOfDataSet(const std::string& id) const;
    // Where the post of that id (its decimal text) is, or null. Under the lock.
    std::optional<std::size_t> indexOf(const std::string& id) const;
    nlohmann::json* find(const std::string& id);
    const nlohmann::json* find(const std::string& id) const;
    // The post with the viewer's marks, as it is answered. Under the lock.
    nlohmann::json seenBy(const nlohmann::json& post, const std::string& viewerID) const;
    // The viewer's marks on the post of that id (an empty object for none). Under the lock.
    const nlohmann::json& marksOf(const std::string& viewerID, const std::string& postID) const;
    nlohmann::json& marksOf(const std::string& viewerID, const std::string& postID);
    static bool isBy(const nlohmann::json& post, const std::string& userID);
    bool isPast(const nlohmann::json& post, const char* key) const;

    mutable std::mutex mutex_;
    nlohmann::json posts_;     // newest first
    std::vector<std::string> dataSetIDs_;  // the posts of the data set, as decimal text
    nlohmann::json shareIDs_;  // share id -> post id
    nlohmann::json users_;
    std::string sampleUserID_;
    // User id text -> post id text -> that user's marks on the post.
    std::map<std::string, nlohmann::json> marks_;
    std::string origin_;
    SampleMedia media_;
    std::function<bool(const std::string& url)> isUploaded_;
    ItemHandler likeHandler_;
    long long nextID_ = 0;  // of the next new post or media file
    SampleChanges changes_;
};

}  // namespace quelto
