#pragma once
// The home tab of the sample service (sample-home.json beside the sign-in data set): which
// posts of the sample posts fill the five home areas and the three full lists behind them, and
// the advertisements of the banner, whose pictures are made in memory with the posts' own.
//
//   GET /activity/main/?flag=<n>      the five areas, whatever the flag, from the posts as they
//                                     stand now and as the caller sees them (a like or an
//                                     enrolment shows)
//   GET /activity/friend/joined/?page_size=<n>[&page=<p>]   the activities friends joined
//   GET /activity/like/?page_size=<n>[&page=<p>]            the activities the user may like
//   GET /activity/start/?page_size=<n>[&page=<p>]           the user's activities about to start
//                                     all in the data set's order, paged, page.next absolute
//
// The activities about to start and those friends joined are the sample user's (another
// account's are empty); the banner, the posts from activities and the ones the user may like
// are everyone's.
//
// The activities friends joined carry the data set's count of friends in them. Requests arrive
// on the server's threads; the data set is read-only and the posts keep their own lock.

#include <httplib.h>

#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "sample-service/SamplePosts.h"

namespace quelto {

class SampleHome {
public:
    // Reads the file and hands the advertisements' pictures to `posts`. Throws
    // std::runtime_error when the file is not a home data set or names a post `posts` lacks.
    SampleHome(const std::filesystem::path& file, SamplePosts& posts);

    // The service's own address, for page links and the advertisements' pictures. Called once,
    // before the first request.
    void setOrigin(const std::string& origin);

    void route(httplib::Server& server, const sample::UserGuard& signedIn);

private:
    // The post of `id` as the home answers carry it to the user of `viewerID`.
    nlohmann::json post(const nlohmann::json& id, const std::string& viewerID) const;
    // The posts of `ids` that fill an area or a list (by its name or path) for the viewer.
    nlohmann::json posts(const std::string& area, const nlohmann::json& ids, const std::string& viewerID) const;
    nlohmann::json areas(const std::string& viewerID) const;
    void list(const httplib::Request& request, httplib::Response& response, const std::string& path,
              const std::string& viewerID) const;

    SamplePosts& posts_;
    nlohmann::json data_;
    std::string origin_;
};

}  // namespace quelto
