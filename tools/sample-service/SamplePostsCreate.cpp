// The sample service's new blogs and notices.

#include <nlohmann/json.hpp>

#include "foundation/JsonText.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SamplePosts.h"
#include "sample-service/SampleTimes.h"

namespace quelto {

namespace {

using nlohmann::json;

constexpr long long kNewBlogType = 2;
constexpr long long kNewNoticeType = 5;
constexpr long long kParentActivityType = 4;
constexpr std::size_t kMaxNewPostMedia = 10;

// A text or number of decimal digits, as the client sends numbers in bodies.
std::optional<long long> bodyNumber(const json& value) {
    if (value.is_number_integer()) {
        return value.get<long long>();
    }
    const std::string digits = value.is_string() ? value.get<std::string>() : "";
    if (digits.empty() || digits.size() > 18 || !std::all_of(digits.begin(), digits.end(), sample::isDecimalDigit)) {
        return std::nullopt;
    }
    return std::stoll(digits);
}

}  // namespace

void SamplePosts::setUploadCheck(std::function<bool(const std::string& url)> stored) {
    std::lock_guard lock(mutex_);
    isUploaded_ = std::move(stored);
}

std::optional<json> SamplePosts::uploadedMedia(const json& files) {
    json media = json::array();
    if (files.is_null()) {
        return media;
    }
    if (!files.is_array() || files.size() > kMaxNewPostMedia) {
        return std::nullopt;
    }
    for (const json& file : files) {
        const std::string url = file.is_object() ? sample::text(file.value("url", json())) : "";
        const std::string type = file.is_object() ? sample::text(file.value("type", json())) : "";
        if ((type != "0" && type != "2") || url.empty() || !isUploaded_ || !isUploaded_(url)) {
            return std::nullopt;
        }
        json kept = {{"id", nextID_++}, {"type", type}, {"url", url}};
        for (const char* key : {"size", "duration", "image_width", "image_height"}) {
            if (const std::optional<long long> value = bodyNumber(file.value(key, json()))) {
                kept[key] = *value;
            }
        }
        media.push_back(std::move(kept));
    }
    return media;
}

void SamplePosts::create(const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    const std::optional<long long> type = body.is_object() ? bodyNumber(body.value("type", json())) : std::nullopt;
    if (!type || (*type != kNewBlogType && *type != kNewNoticeType)) {
        sample::refuse(response, 400, 400, "a blog (2) or a notice (5) is needed");
        return;
    }
    const json textValue = body.value("text_content", json());
    const std::string text = textValue.is_string() ? textValue.get<std::string>() : "";
    std::lock_guard lock(mutex_);
    std::optional<json> media = uploadedMedia(body.value("media_files", json()));
    if (!media || (text.empty() && media->empty())) {
        sample::refuse(response, 400, 400, "a text or uploaded media are needed");
        return;
    }
    json post = {{"id", nextID_++},          {"type", *type},          {"author", me_},
                 {"text_content", text},     {"media_files", *media},  {"create_time", sample::nowText()},
                 {"update_time", sample::nowText()}, {"comment_count", 0}, {"like_count", 0},
                 {"has_me", false}};
    if (body.contains("uuid") && body["uuid"].is_string()) {
        post["uuid"] = body["uuid"];
    }
    if (const json parentID = body.value("parent_id", json()); !parentID.is_null()) {
        const std::optional<long long> id = bodyNumber(parentID);
        const json* parent = id ? find(std::to_string(*id)) : nullptr;
        if (!parent || sample::text((*parent)["type"]) != std::to_string(kParentActivityType)) {
            sample::notFound(response);
            return;
        }
        const bool member = isMine(*parent) || parent->value("joined", false);
        if (*type == kNewNoticeType ? !isMine(*parent) : !member) {
            sample::refuse(response, 403, 403, "only the activity's author writes notices, its members posts");
            return;
        }
        post["parent"] = {{"id", (*parent)["id"]}, {"type", kParentActivityType}, {"title", parent->value("title", json())},
                          {"author", (*parent)["author"]}};
        post["allow_joiner"] = body.value("allow_joiner", false) == true;
        post["to_top"] = *type == kNewNoticeType;
    } else if (*type == kNewNoticeType) {
        sample::refuse(response, 400, 400, "a notice belongs to an activity");
        return;
    }
    posts_.insert(posts_.begin(), post);
    sample::answerData(response, post);
}

}  // namespace quelto
