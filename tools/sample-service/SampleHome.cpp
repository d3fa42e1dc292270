/*
 * Answers the home tab's requests from one JSON data set that holds only post ids, advertisements
 * and friend counts. The constructor checks the whole file and its ids up front, so the request
 * code indexes data_ without checking again. At request time each id is turned into a post through
 * posts_, for the viewer who asks, so the answers follow the posts' present state. setOrigin
 * rewrites data_ in place and has to run before requests, because the handlers read it without a
 * lock. The handlers that route installs keep `this`, so this object and the SamplePosts it refers
 * to must outlive the server's use of them.
 */
#include "sample-service/SampleHome.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleMedia.h"

namespace quelto {

namespace {

using nlohmann::json;

// The areas made of plain post ids. The banner, "advertise_activity", is handled apart because its
// items may also be advertisements.
constexpr const char* kPostAreas[] = {"start_activity", "activity_show", "friend_joined_activity",
                                      "activity_you_like"};
constexpr const char* kListPaths[] = {"/activity/friend/joined/", "/activity/like/", "/activity/start/"};
// The areas and lists that are the sample user's own: their activities about to start and the
// ones their friends joined. The rest anyone sees.
constexpr const char* kOwnAreas[] = {"start_activity", "friend_joined_activity", "/activity/friend/joined/",
                                     "/activity/start/"};

// Takes an area name or a list path alike. Comparing with a std::string compares the characters,
// not the pointers.
bool isOwnArea(const std::string& area) {
    return std::find(std::begin(kOwnAreas), std::end(kOwnAreas), area) != std::end(kOwnAreas);
}
constexpr int kHomePageSize = 8;
constexpr int kHomeMaxPageSize = 50;

bool isIdList(const json& value) {
    if (!value.is_array()) {
        return false;
    }
    for (const json& id : value) {
        if (!id.is_number_integer()) {
            return false;
        }
    }
    return true;
}

// An item with "activity" is judged by that alone, even if it also has "advertise"; otherwise the
// advertisement needs an integer id.
bool isBannerItem(const json& item) {
    if (!item.is_object()) {
        return false;
    }
    if (item.contains("activity")) {
        return item["activity"].is_number_integer();
    }
    const json& ad = item.value("advertise", json());
    return ad.is_object() && ad.contains("id") && ad["id"].is_number_integer();
}

json readHome(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    // A file that can't be read becomes a discarded value, which is not an object, so it ends in
    // the same error as a file of the wrong shape.
    json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    bool complete = data.is_object() && data.contains("areas") && data["areas"].is_object() &&
                    data.contains("lists") && data["lists"].is_object() && data.contains("friends_joined") &&
                    data["friends_joined"].is_object();
    // `value` throws on anything but an object, so the inner checks wait until the outer shape is
    // known to hold.
    if (complete) {
        const json& areas = data["areas"];
        const json& banner = areas.value("advertise_activity", json());
        complete = banner.is_array() && std::all_of(banner.begin(), banner.end(), isBannerItem);
        for (const char* area : kPostAreas) {
            // A missing area comes back as null and fails the check, while an empty array passes:
            // an area may be empty but not absent.
            complete = complete && isIdList(areas.value(area, json()));
        }
        for (const char* path : kListPaths) {
            complete = complete && isIdList(data["lists"].value(path, json()));
        }
    }
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a home data set");
    }
    return data;
}

}  // namespace

SampleHome::SampleHome(const std::filesystem::path& file, SamplePosts& posts) : posts_(posts), data_(readHome(file)) {
    // Every post named must exist.
    std::vector<json> ids;
    for (const json& item : data_["areas"]["advertise_activity"]) {
        if (item.contains("activity")) {
            ids.push_back(item["activity"]);
        }
    }
    for (const char* area : kPostAreas) {
        ids.insert(ids.end(), data_["areas"][area].begin(), data_["areas"][area].end());
    }
    for (const char* path : kListPaths) {
        ids.insert(ids.end(), data_["lists"][path].begin(), data_["lists"][path].end());
    }
    for (const json& id : ids) {
        if (!posts_.hasPost(sample::text(id))) {
            throw std::runtime_error("sample service: the home names an unknown post " + sample::text(id));
        }
    }
    // Comes after the id check, so a data set that is refused hands over no pictures, and before
    // setOrigin, while the texts still start with "/media/".
    posts_.addMedia(data_["areas"]["advertise_activity"]);
}

void SampleHome::setOrigin(const std::string& origin) {
    origin_ = origin;
    SampleMedia::makeAbsolute(data_, origin);
}

void SampleHome::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    server.Get("/activity/main/",
               signedIn([this](const json& caller, const httplib::Request&, httplib::Response& response) {
                   sample::answerData(response, areas(sample::idText(caller)));
               }));
    for (const char* path : kListPaths) {
        server.Get(path, signedIn([this, path](const json& caller, const httplib::Request& request,
                                               httplib::Response& response) {
                       list(request, response, path, sample::idText(caller));
                   }));
    }
}

// An unknown post gives an empty object instead of an error. For the sample user the friend count
// is added wherever the post turns up, in the banner and the other areas as well as in the
// friends' list.
json SampleHome::post(const json& id, const std::string& viewerID) const {
    const std::string key = sample::text(id);
    json found = posts_.post(key, viewerID).value_or(json::object());
    const json& friends = data_["friends_joined"];
    if (friends.contains(key) && viewerID == posts_.sampleUserID()) {
        found["friends_joined_count"] = friends[key];
    }
    return found;
}

json SampleHome::posts(const std::string& area, const json& ids, const std::string& viewerID) const {
    json posts = json::array();
    // Another account gets an empty array for an own area, not an error: "start_activity" gives
    // [], while "activity_you_like" gives the posts.
    if (!isOwnArea(area) || viewerID == posts_.sampleUserID()) {
        for (const json& id : ids) {
            posts.push_back(post(id, viewerID));
        }
    }
    return posts;
}

json SampleHome::areas(const std::string& viewerID) const {
    const json& areas = data_["areas"];
    json answer = json::object();
    json banner = json::array();
    for (const json& item : areas["advertise_activity"]) {
        // An advertisement goes out just as the data set holds it; an activity's id is replaced by
        // the full post.
        banner.push_back(item.contains("activity") ? json{{"activity", post(item["activity"], viewerID)}} : item);
    }
    answer["advertise_activity"] = std::move(banner);
    for (const char* area : kPostAreas) {
        answer[area] = posts(area, areas[area], viewerID);
    }
    return answer;
}

void SampleHome::list(const httplib::Request& request, httplib::Response& response, const std::string& path,
                      const std::string& viewerID) const {
    const int size = sample::queryNumber(request, "page_size", kHomePageSize, 1, kHomeMaxPageSize);
    const int page = sample::queryNumber(request, "page", 1, 1, 100000);
    // The whole list is built first and answerPage gets it with the size and page, so the cost
    // follows the list's length, not the page's.
    const json items = posts(path, data_["lists"][path], viewerID);
    sample::answerPage(response, items, size, page, [&](int next) {
        // With size 8 and next page 2, the like list's link is the origin followed by
        // "/activity/like/?page_size=8&page=2".
        return origin_ + path + "?page_size=" + std::to_string(size) + "&page=" + std::to_string(next);
    });
}

}  // namespace quelto
