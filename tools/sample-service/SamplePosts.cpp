#include "sample-service/SamplePosts.h"

#include <algorithm>
#include <ctime>
#include <optional>
#include <regex>
#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answer;
using sample::answerData;
using sample::notFound;
using sample::refuse;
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

std::string wireTime(std::chrono::system_clock::time_point time) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    return buffer;
}

// "@now+1d2h", "@now-30m": the start moved by the terms, as a wire time; other texts as they are.
std::string resolveTime(const std::string& value, std::chrono::system_clock::time_point now) {
    if (!value.starts_with("@now")) {
        return value;
    }
    static const std::regex kTerm(R"(([+-]?)(\d{1,4})([mhd]))");
    std::chrono::seconds offset{0};
    int sign = 1;
    const std::string terms = value.substr(4);
    std::size_t matched = 0;
    for (auto term = std::sregex_iterator(terms.begin(), terms.end(), kTerm);
         term != std::sregex_iterator(); ++term) {
        if ((*term)[1].length() > 0) {
            sign = (*term)[1] == "-" ? -1 : 1;
        }
        const long amount = std::stol((*term)[2].str());
        const char unit = (*term)[3].str()[0];
        const long unitSeconds = unit == 'm' ? 60 : unit == 'h' ? 3600 : 86400;
        offset += std::chrono::seconds(sign * amount * unitSeconds);
        matched += static_cast<std::size_t>(term->length());
    }
    if (matched != terms.size() || terms.empty()) {
        throw std::runtime_error("sample service: cannot read the time " + value);
    }
    return wireTime(now + offset);
}

std::string nowText() {
    return wireTime(std::chrono::system_clock::now());
}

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

// Every "/media/..." text made absolute on the service's origin.
void absoluteMedia(json& value, const std::string& origin) {
    if (value.is_string()) {
        if (value.get_ref<const std::string&>().starts_with(SampleMedia::kPathPrefix)) {
            value = origin + value.get<std::string>();
        }
    } else if (value.is_structured()) {
        for (json& item : value) {
            absoluteMedia(item, origin);
        }
    }
}

bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// A whole number query value within its limits, or the default.
int queryNumber(const httplib::Request& request, const char* key, int fallback, int low, int high) {
    if (!request.has_param(key)) {
        return fallback;
    }
    const std::string value = request.get_param_value(key);
    if (value.empty() || value.size() > 9 ||
        !std::all_of(value.begin(), value.end(), isDecimalDigit)) {
        return fallback;
    }
    return std::clamp(std::stoi(value), low, high);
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

}  // namespace

SamplePosts::SamplePosts(const std::filesystem::path& file,
                         std::chrono::system_clock::time_point now)
    : SamplePosts(readPosts(file), now) {}

SamplePosts::SamplePosts(json data, std::chrono::system_clock::time_point now)
    : shareIDs_(data["share_ids"]), me_(data["users"]["me"]), media_(data) {
    posts_ = resolvePosts(std::move(data), now);
}

void SamplePosts::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    absoluteMedia(posts_, origin);
    absoluteMedia(me_, origin);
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
    const int total = static_cast<int>(matching.size());
    const int pages = std::max(1, (total + size - 1) / size);
    json items = json::array();
    for (int i = (page - 1) * size; i < std::min(total, page * size); ++i) {
        items.push_back(matching[static_cast<std::size_t>(i)]);
    }
    json paging{{"total_page", pages}};
    if (page < pages) {
        // The query as asked, on the next page; only number values are carried over.
        std::string query;
        for (const char* key : {"type", "user_id"}) {
            if (const std::optional<long long> value = integerOf(request.get_param_value(key))) {
                query += std::string(key) + "=" + std::to_string(*value) + "&";
            }
        }
        query += "page_size=" + std::to_string(size) + "&page=" + std::to_string(page + 1);
        paging["next"] = origin_ + path + "?" + query;
    }
    answer(response, 200,
           json{{"count", total}, {"meta", {{"code", 200}}}, {"page", paging}, {"data", items}});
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
    const json* post = find(id);
    if (!post) {
        notFound(response);
        return;
    }
    std::string shareID;
    for (const auto& [candidate, postID] : shareIDs_.items()) {
        if (text(postID) == id) {
            shareID = candidate;
        }
    }
    if (shareID.empty()) {
        shareID = "publish-" + id;
        shareIDs_[shareID] = (*post)["id"];
    }
    answerData(response, sample::shareLink((*post)["id"], origin_, shareID));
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
