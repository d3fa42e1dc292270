#pragma once
// The sample service's posts (sample-posts.json beside the sign-in data set) and their
// pictures and voice clips, with the routes that answer about them for the sample user:
//
//   GET /publish/?type=<2|3|4>[&user_id=<id>]&page_size=<n>[&page=<p>]   a page of blogs, votes
//                                     or activities, newest first; page.next is absolute
//   GET /activity/user/, GET /vote/user/   the sample user's activities (made or joined), votes
//   GET /activity/<id>/related/       the posts made inside the activity, newest first, paged
//   GET /publish/<id>/                one post; GET /publish/0/?share_id=<share id> by share id
//   GET /publish/<id>/shareurl/       the post's share link, on the service's origin; its share
//                                     id (one is made for a post without) opens the post
//   DELETE /publish/<id>/, DELETE /activity/<id>/   the sample user's own post or activity
//   POST /publish/top/                {"publish_id": id, "type": "1"|"0"} pins or unpins the
//                                     user's own notice
//   POST, DELETE /publish/<id>/like/  like (meta.code 1000004 when already liked) and unlike
//   POST /vote/<id>/vote/             {"options": [ids]}: 2100001 voted, 2100003 closed
//   POST /activity/<id>/apply/        enrols: 2010006 cancelled, 2010005 enrolment closed,
//                                     2010001 already a member, 2010002 full
//   POST /publish/                    a new blog ("type" "2") or notice ("5") of the sample
//                                     user: its "text_content", its "media_files" (each an
//                                     address the uploads keep) and a "parent_id" for a post
//                                     inside an activity (the user's own or joined one; a
//                                     notice only inside the user's own); it leads the lists
//   GET /media/<name>                 the pictures and clips (a thumbnail suffix "@..." is
//                                     ignored: the whole picture is sent)
//
// Unknown posts answer HTTP 404 with meta.code 404, someone else's post HTTP 403 with 403, a
// body that does not fit HTTP 400 with 400; refusals by the rules above come with HTTP 200.
// Changes (likes, votes, enrolments, pins, deletions) last while the service runs, and across
// runs with its state kept (saved, restore). Requests
// arrive on the server's threads: the posts are kept under a lock.

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "sample-service/SampleMedia.h"

namespace quelto {

class SamplePosts {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;
    // Lets the sample user's requests reach a handler; a new account gets an empty list (for a
    // list) or 404.
    using Guard = std::function<Handler(Handler handler, bool list)>;

    // Reads the file and makes the media; times are taken from `now`. Throws
    // std::runtime_error when the file is not a posts data set.
    SamplePosts(const std::filesystem::path& file, std::chrono::system_clock::time_point now);

    // The service's own address: media addresses and page links are made absolute with it.
    // Called once, before the first request.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const Guard& signedIn);
    // Whether an address names a file the uploads keep; new posts carry only such media.
    void setUploadCheck(std::function<bool(const std::string& url)> stored);

    // The people of the data set by their keys ("me", "jie", ...), media addresses absolute.
    nlohmann::json users() const;
    // `person` (a user record) with the avatar of the posts' person of the same id when it has
    // none of its own: the sample people look the same everywhere.
    nlohmann::json withAvatar(nlohmann::json person) const;
    // Whether a post of that id (its decimal text) exists.
    bool hasPost(const std::string& id) const;
    // The post of that id as it stands now, media addresses absolute, or none.
    std::optional<nlohmann::json> post(const std::string& id) const;
    // The share id of the post of that id (one is made for a post without), or none when
    // there is no such post.
    std::optional<std::string> shareIDOf(const std::string& id);
    // Runs `change` on the post of that id (its decimal text) under the posts' lock; false when
    // there is none.
    bool changePost(const std::string& id, const std::function<void(nlohmann::json& post)>& change);
    // Makes and serves the media that `data` names too (another area's pictures); before the
    // service starts.
    void addMedia(const nlohmann::json& data);
    // Sets every post's comment count to what `count` says for its id.
    void setCommentCounts(const std::function<long long(const std::string& id)>& count);
    // Moves the comment count of the post by `delta`, never below 0.
    void changeCommentCount(const std::string& id, int delta);

    // The user's changes (likes, votes, enrolments, pins, deletions, share ids), and back onto
    // the posts of the data set; see SampleStateFile. The posts' times stay those of this start.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);

private:
    SamplePosts(nlohmann::json data, std::chrono::system_clock::time_point now);

    void list(const httplib::Request& request, httplib::Response& response, const std::string& path,
              const std::function<bool(const nlohmann::json&)>& wanted) const;
    void fetch(const httplib::Request& request, httplib::Response& response, std::string id) const;
    void shareLink(httplib::Response& response, const std::string& id);
    // Under the lock.
    std::optional<std::string> shareIDLocked(const std::string& id);
    void remove(httplib::Response& response, const std::string& id, bool activity);
    void pin(const httplib::Request& request, httplib::Response& response);
    void like(httplib::Response& response, const std::string& id, bool on);
    void vote(const httplib::Request& request, httplib::Response& response, const std::string& id);
    void apply(httplib::Response& response, const std::string& id);
    // POST /publish/ (SamplePostsCreate.cpp).
    void create(const httplib::Request& request, httplib::Response& response);
    // POST /activity/ and /vote/ (SamplePostsCreate.cpp).
    void createActivity(const httplib::Request& request, httplib::Response& response);
    void createVote(const httplib::Request& request, httplib::Response& response);
    nlohmann::json newPost(long long type, const std::string& text, nlohmann::json media);
    std::optional<nlohmann::json> voteOptions(const nlohmann::json& options, bool pictures);
    // The post's media as the body names them, or none when one is not an uploaded file.
    std::optional<nlohmann::json> uploadedMedia(const nlohmann::json& files);
    void media(const httplib::Request& request, httplib::Response& response) const;

    // Where the post of that id (its decimal text) is, or null. Under the lock.
    std::optional<std::size_t> indexOf(const std::string& id) const;
    nlohmann::json* find(const std::string& id);
    const nlohmann::json* find(const std::string& id) const;
    bool isMine(const nlohmann::json& post) const;
    bool isPast(const nlohmann::json& post, const char* key) const;

    mutable std::mutex mutex_;
    nlohmann::json posts_;     // newest first
    std::vector<std::string> dataSetIDs_;  // the posts of the data set, as decimal text
    nlohmann::json shareIDs_;  // share id -> post id
    nlohmann::json users_;
    nlohmann::json me_;
    std::string origin_;
    SampleMedia media_;
    std::function<bool(const std::string& url)> isUploaded_;
    long long nextID_ = 0;  // of the next new post or media file
};

}  // namespace quelto
