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
using sample::isDecimalDigit;
using sample::nowText;
using sample::queryNumber;
using sample::resolveTime;
using sample::text;

constexpr int kAlreadyLiked = 1000004;
constexpr int kAlreadyVoted = 2100001;
constexpr int kVoteClosed = 2100003;
constexpr int kAlreadyMember = 2010001;
constexpr int kActivityFull = 2010002;
constexpr int kEnrolmentClosed = 2010005;
constexpr int kActivityCancelled = 2010006;
constexpr int kDefaultPageSize = 8;
constexpr int kMaxPageSize = 50;
constexpr int kTypeVote = 3;
constexpr int kTypeActivity = 4;
constexpr int kTypeNotice = 5;
constexpr const char* kTimeKeys[] = {"create_time", "start_time", "end_time", "deadline"};

json readPosts(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    const bool complete =
        data.is_object() && data.contains("users") && data["users"].is_object() &&
        data["users"].contains("me") && data.contains("posts") && data["posts"].is_array() &&
        data.contains("share_ids") && data["share_ids"].is_object() &&
        std::all_of(data["posts"].begin(), data["posts"].end(), [](const json& post) {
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
    json posts = std::move(data["posts"]);
    const json& users = data["users"];
    for (json& post : posts) {
        const std::string author = text(post.value("author", json()));
        if (!users.contains(author)) {
            throw std::runtime_error("sample service: post " + text(post["id"]) +
                                     " names no known author");
        }
        post["author"] = users[author];
        for (const char* key : kTimeKeys) {
            if (post.contains(key) && post[key].is_string()) {
                post[key] = resolveTime(post[key].get<std::string>(), now);
            }
        }
    }
    std::stable_sort(posts.begin(), posts.end(), [](const json& a, const json& b) {
        return text(a.value("create_time", json())) > text(b.value("create_time", json()));
    });
    return posts;
}

std::optional<long long> integerOf(const json& value) {
    if (value.is_number_integer()) {
        return value.get<long long>();
    }
    const std::string digits = value.is_string() ? value.get<std::string>() : "";
    if (digits.empty() || digits.size() > 18 ||
        !std::all_of(digits.begin(), digits.end(), isDecimalDigit)) {
        return std::nullopt;
    }
    return std::stoll(digits);
}

long long number(const json& post, const char* key) {
    return integerOf(post.value(key, json())).value_or(0);
}

// What the user changes in a post.
constexpr const char* kChangedKeys[] = {"to_top", "has_me", "like_count", "voted", "joined", "joined_count",
                                       "users_joined", "status", "apply_status"};

}  // namespace

SamplePosts::SamplePosts(const std::filesystem::path& file,
                         std::chrono::system_clock::time_point now)
    : SamplePosts(readPosts(file), now) {}

SamplePosts::SamplePosts(json data, std::chrono::system_clock::time_point now)
    : shareIDs_(data["share_ids"]), users_(data["users"]), me_(data["users"]["me"]), media_(data) {
    posts_ = resolvePosts(std::move(data), now);
    for (const json& post : posts_) {
        dataSetIDs_.push_back(text(post["id"]));
        nextID_ = std::max(nextID_, number(post, "id") + 1);
    }
}

void SamplePosts::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    SampleMedia::makeAbsolute(posts_, origin);
    SampleMedia::makeAbsolute(users_, origin);
    SampleMedia::makeAbsolute(me_, origin);
    SamplePages::resolveOrigin(posts_, origin);
}

json SamplePosts::users() const {
    std::lock_guard lock(mutex_);
    return users_;
}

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

json SamplePosts::saved() const {
    std::lock_guard lock(mutex_);
    json changed = json::object();
    for (const json& post : posts_) {
        json& fields = changed[text(post["id"])] = json::object();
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
    }
    json removed = json::array();
    for (const std::string& id : dataSetIDs_) {
        if (!indexOf(id)) {
            removed.push_back(id);
        }
    }
    return {{"changed", std::move(changed)}, {"removed", std::move(removed)}, {"share_ids", shareIDs_}};
}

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
    for (const auto& [id, fields] : changed.items()) {
        json* post = find(id);
        if (!post || !fields.is_object()) {
            continue;
        }
        for (const char* key : kChangedKeys) {
            if (fields.contains(key)) {
                (*post)[key] = fields[key];
            }
        }
        const json counts = fields.value("option_counts", json::object());
        if (!post->contains("options") || !(*post)["options"].is_array() || !counts.is_object()) {
            continue;
        }
        for (json& option : (*post)["options"]) {
            const std::string optionID = option.is_object() ? text(option.value("id", json())) : "";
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
    if (saved.value("share_ids", json()).is_object()) {
        shareIDs_ = saved["share_ids"];
    }
}

bool SamplePosts::hasPost(const std::string& id) const {
    std::lock_guard lock(mutex_);
    return indexOf(id).has_value();
}

std::optional<json> SamplePosts::post(const std::string& id) const {
    std::lock_guard lock(mutex_);
    const json* found = find(id);
    return found ? std::optional(*found) : std::nullopt;
}

bool SamplePosts::changePost(const std::string& id, const std::function<void(json& post)>& change) {
    std::lock_guard lock(mutex_);
    json* found = find(id);
    if (found) {
        change(*found);
    }
    return found != nullptr;
}

void SamplePosts::addMedia(const json& data) {
    std::lock_guard lock(mutex_);
    media_.add(data);
}

void SamplePosts::setCommentCounts(const std::function<long long(const std::string& id)>& count) {
    std::lock_guard lock(mutex_);
    for (json& post : posts_) {
        post["comment_count"] = count(text(post["id"]));
    }
}

void SamplePosts::changeCommentCount(const std::string& id, int delta) {
    std::lock_guard lock(mutex_);
    if (json* post = find(id)) {
        (*post)["comment_count"] = std::max(0LL, number(*post, "comment_count") + delta);
    }
}

void SamplePosts::route(httplib::Server& server, const Guard& signedIn) {
    using Request = httplib::Request;
    using Response = httplib::Response;
    using Picks = std::function<bool(const json&)>;
    // A list of the posts that the request picks.
    const auto listing = [&](std::string path, std::function<Picks(const Request&)> picks) {
        auto handler = [this, path, picks](const Request& request, Response& response) {
            list(request, response, path, picks(request));
        };
        return signedIn(handler, true);
    };
    // A request about the post whose id the path holds.
    using Step = std::function<void(const Request&, Response&, const std::string& id)>;
    const auto aboutPost = [&](Step step) {
        auto handler = [step](const Request& request, Response& response) {
            step(request, response, request.matches[1].str());
        };
        return signedIn(handler, false);
    };

    server.Get("/publish/", listing("/publish/", [](const Request& request) -> Picks {
                   const long long type = queryNumber(request, "type", 0, 0, 99);
                   const std::string user = request.get_param_value("user_id");
                   return [type, user](const json& post) {
                       return number(post, "type") == type &&
                              (user.empty() || text(post["author"].value("id", json())) == user);
                   };
               }));
    server.Get("/activity/user/", listing("/activity/user/", [this](const Request&) -> Picks {
                   return [this](const json& post) {
                       return number(post, "type") == kTypeActivity &&
                              (isMine(post) || post.value("joined", false));
                   };
               }));
    server.Get("/vote/user/", listing("/vote/user/", [this](const Request&) -> Picks {
                   return [this](const json& post) {
                       return number(post, "type") == kTypeVote && isMine(post);
                   };
               }));
    server.Get(R"(/activity/(\d+)/related/)",
               signedIn(
                   [this](const Request& request, Response& response) {
                       const std::string activity = request.matches[1].str();
                       list(request, response, "/activity/" + activity + "/related/",
                            [activity](const json& post) {
                                const json& parent = post.value("parent", json());
                                return parent.is_object() && text(parent.value("id", json())) == activity;
                            });
                   },
                   true));
    server.Get(R"(/publish/(\d+)/)",
               aboutPost([this](const Request& request, Response& response, const std::string& id) {
                   fetch(request, response, id);
               }));
    server.Get(R"(/publish/(\d+)/shareurl/)",
               aboutPost([this](const Request&, Response& response, const std::string& id) {
                   shareLink(response, id);
               }));
    server.Delete(R"(/publish/(\d+)/)",
                  aboutPost([this](const Request&, Response& response, const std::string& id) {
                      remove(response, id, false);
                  }));
    server.Delete(R"(/activity/(\d+)/)",
                  aboutPost([this](const Request&, Response& response, const std::string& id) {
                      remove(response, id, true);
                  }));
    server.Post("/activity/", signedIn([this](const Request& request, Response& response) { createActivity(request, response); },
                                       false));
    server.Post("/vote/", signedIn([this](const Request& request, Response& response) { createVote(request, response); },
                                   false));
    server.Post("/publish/", signedIn([this](const Request& request, Response& response) { create(request, response); },
                                      false));
    server.Post("/publish/top/", signedIn([this](const Request& request,
                                                 Response& response) { pin(request, response); },
                                          false));
    server.Post(R"(/publish/(\d+)/like/)",
                aboutPost([this](const Request&, Response& response, const std::string& id) {
                    like(response, id, true);
                }));
    server.Delete(R"(/publish/(\d+)/like/)",
                  aboutPost([this](const Request&, Response& response, const std::string& id) {
                      like(response, id, false);
                  }));
    server.Post(R"(/vote/(\d+)/vote/)",
                aboutPost([this](const Request& request, Response& response,
                                 const std::string& id) { vote(request, response, id); }));
    server.Post(R"(/activity/(\d+)/apply/)",
                aboutPost([this](const Request&, Response& response, const std::string& id) {
                    apply(response, id);
                }));
    // The image downloader sends no token: pictures and clips are for anyone.
    server.Get(R"(/media/([^/]+))",
               [this](const Request& request, Response& response) { media(request, response); });
}

void SamplePosts::list(const httplib::Request& request, httplib::Response& response,
                       const std::string& path,
                       const std::function<bool(const json&)>& wanted) const {
    const int size = queryNumber(request, "page_size", kDefaultPageSize, 1, kMaxPageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    std::lock_guard lock(mutex_);
    json matching = json::array();
    std::copy_if(posts_.begin(), posts_.end(), std::back_inserter(matching), wanted);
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

void SamplePosts::fetch(const httplib::Request& request, httplib::Response& response,
                        std::string id) const {
    std::lock_guard lock(mutex_);
    if (id == "0") {
        const std::string shareID = request.get_param_value("share_id");
        id = shareIDs_.contains(shareID) ? text(shareIDs_[shareID]) : "";
    }
    const json* post = find(id);
    post ? answerData(response, *post) : notFound(response);
}

void SamplePosts::shareLink(httplib::Response& response, const std::string& id) {
    std::lock_guard lock(mutex_);
    const std::optional<std::string> shareID = shareIDLocked(id);
    shareID ? answerData(response, sample::shareLink((*find(id))["id"], origin_, *shareID)) : notFound(response);
}

std::optional<std::string> SamplePosts::shareIDOf(const std::string& id) {
    std::lock_guard lock(mutex_);
    return shareIDLocked(id);
}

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
    return made;
}

void SamplePosts::remove(httplib::Response& response, const std::string& id, bool activity) {
    std::lock_guard lock(mutex_);
    const std::optional<std::size_t> index = indexOf(id);
    if (!index || (posts_[*index]["type"] == kTypeActivity) != activity) {
        notFound(response);
    } else if (!isMine(posts_[*index])) {
        refuse(response, 403, 403, "only the author deletes a post");
    } else {
        posts_.erase(*index);
        answerData(response, json());
    }
}

void SamplePosts::pin(const httplib::Request& request, httplib::Response& response) {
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
        notFound(response);
    } else if ((*post)["type"] != kTypeNotice || !isMine(*post)) {
        refuse(response, 403, 403, "only the author pins a notice");
    } else {
        (*post)["to_top"] = type == "1";
        answerData(response, "ok");
    }
}

void SamplePosts::like(httplib::Response& response, const std::string& id, bool on) {
    std::lock_guard lock(mutex_);
    json* post = find(id);
    if (!post) {
        notFound(response);
        return;
    }
    const bool liked = post->value("has_me", false);
    if (on && liked) {
        refuse(response, 200, kAlreadyLiked, "already liked");
        return;
    }
    if (on != liked) {
        (*post)["has_me"] = on;
        (*post)["like_count"] = std::max(0LL, number(*post, "like_count") + (on ? 1 : -1));
    }
    on ? answerData(response, json{{"id", number(*post, "id") * 10 + 1},
                                   {"author", me_},
                                   {"object_id", (*post)["id"]},
                                   {"object_type", (*post)["type"]},
                                   {"create_time", nowText()}})
       : answerData(response, json());
}

void SamplePosts::vote(const httplib::Request& request, httplib::Response& response,
                       const std::string& id) {
    const json body = parseJsonText(request.body);
    std::lock_guard lock(mutex_);
    json* post = find(id);
    if (!post || (*post)["type"] != kTypeVote) {
        notFound(response);
        return;
    }
    json& options = (*post)["options"];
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
    if (chosen.empty() || chosen.size() != picked.size()) {
        refuse(response, 400, 400, "options of this vote are needed");
    } else if (post->value("voted", false)) {
        refuse(response, 200, kAlreadyVoted, "already voted");
    } else if (!post->contains("end_time") || isPast(*post, "end_time")) {
        refuse(response, 200, kVoteClosed, "the vote has closed");
    } else {
        for (json* option : chosen) {
            (*option)["count"] = number(*option, "count") + 1;
        }
        (*post)["voted"] = true;
        answerData(response, "ok");
    }
}

void SamplePosts::apply(httplib::Response& response, const std::string& id) {
    std::lock_guard lock(mutex_);
    json* post = find(id);
    if (!post || (*post)["type"] != kTypeActivity) {
        notFound(response);
        return;
    }
    const long long status = number(*post, "status");
    const long long limit = number(*post, "max_count");
    if (status == 3) {
        refuse(response, 200, kActivityCancelled, "the activity was cancelled");
    } else if (status == 1 || status == 4 || isPast(*post, "deadline") ||
               isPast(*post, "end_time")) {
        refuse(response, 200, kEnrolmentClosed, "enrolment has closed");
    } else if (post->value("joined", false)) {
        refuse(response, 200, kAlreadyMember, "already a member");
    } else if (limit > 0 && number(*post, "joined_count") >= limit) {
        refuse(response, 200, kActivityFull, "the activity is full");
    } else {
        (*post)["joined"] = true;
        (*post)["joined_count"] = number(*post, "joined_count") + 1;
        (*post)["users_joined"].push_back(me_);
        answerData(response, "ok");
    }
}

void SamplePosts::media(const httplib::Request& request, httplib::Response& response) const {
    const std::string name = request.matches[1].str();
    const SampleMedia::File* file = media_.find(name.substr(0, name.find('@')));
    if (!file) {
        response.status = 404;
        response.set_content("no such file", "text/plain");
        return;
    }
    response.set_content(file->bytes.data(), file->bytes.size(), file->contentType);
}

std::optional<std::size_t> SamplePosts::indexOf(const std::string& id) const {
    for (std::size_t index = 0; index < posts_.size(); ++index) {
        if (text(posts_[index]["id"]) == id) {
            return index;
        }
    }
    return std::nullopt;
}

json* SamplePosts::find(const std::string& id) {
    const std::optional<std::size_t> index = indexOf(id);
    return index ? &posts_[*index] : nullptr;
}

const json* SamplePosts::find(const std::string& id) const {
    const std::optional<std::size_t> index = indexOf(id);
    return index ? &posts_[*index] : nullptr;
}

bool SamplePosts::isMine(const json& post) const {
    return text(post["author"].value("id", json())) == text(me_.value("id", json()));
}

bool SamplePosts::isPast(const json& post, const char* key) const {
    return post.contains(key) && text(post[key]) < nowText();
}

}  // namespace quelto
