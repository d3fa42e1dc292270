#include "sample-service/SampleNotices.h"

#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleChat.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleMedia.h"
#include "sample-service/SampleTimes.h"

namespace quelto {

namespace {

using nlohmann::json;
using sample::answerPage;
using sample::queryNumber;
using sample::text;

constexpr int kNoticePageSize = 8;
constexpr int kMaxNoticePageSize = 100;

json readNotices(const std::filesystem::path& file) {
    const std::optional<std::string> contents = FileManager::readFile(file);
    const json data = contents ? parseJsonText(*contents) : json(json::value_t::discarded);
    const auto has = [&](const char* key, bool (json::*kind)() const noexcept) {
        return data.contains(key) && (data[key].*kind)();
    };
    const bool complete = data.is_object() && has("first_new_id", &json::is_number_integer) &&
                          has("first_after_ms", &json::is_number_unsigned) && has("every_ms", &json::is_number_unsigned) &&
                          has("likes", &json::is_array) && has("comments", &json::is_array) &&
                          has("arriving", &json::is_array);
    if (!complete) {
        throw std::runtime_error("sample service: " + file.string() + " is not a notices data set");
    }
    return data;
}

}  // namespace

SampleNotices::SampleNotices(const std::filesystem::path& file, const SamplePosts& posts, SampleChat& chat,
                             std::chrono::system_clock::time_point now)
    : posts_(posts), chat_(chat), users_(posts.users()) {
    const json data = readNotices(file);
    nextID_ = firstNewID_ = data["first_new_id"].get<long long>();
    arrivals_.setTimes(data);
    for (List* list : {&likes_, &comments_}) {
        for (const json& entry : data[list == &likes_ ? "likes" : "comments"]) {
            const json id = entry.is_object() ? entry.value("id", json()) : json();
            if (!id.is_number_integer()) {
                throw std::runtime_error("sample service: a notice has no id");
            }
            list->notices.push_back(makeNotice(entry, *list, id.get<long long>(),
                                               sample::resolveTime(text(entry.value("create_time", json())), now)));
        }
    }
    for (const json& entry : data["arriving"]) {
        const bool like = entry.is_object() && entry.contains("like");
        // Checked now, so a wrong arrival stops the start rather than the thread.
        makeNotice(like ? entry["like"] : entry.value("comment", json()), like ? likes_ : comments_, 0, "");
        arriving_.push_back(entry);
    }
}

void SampleNotices::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    SampleMedia::makeAbsolute(users_, origin);
    SampleMedia::makeAbsolute(likes_.notices, origin);
    SampleMedia::makeAbsolute(comments_.notices, origin);
    // From here on the people and the origin stay as they are.
    if (!arriving_.empty()) {
        // Notices keep coming, in turn.
        arrivals_.start([this] {
            arrive();
            return true;
        });
    }
}

json SampleNotices::saved() const {
    std::lock_guard lock(mutex_);
    json arrived = json::object();
    for (const List* list : {&likes_, &comments_}) {
        json& kept = arrived[list->itemKey] = json::array();
        for (const json& notice : list->notices) {
            if (notice[list->itemKey].value("id", 0LL) >= firstNewID_) {
                kept.push_back(notice);
            }
        }
    }
    return {{"next_id", nextID_}, {"arrivals", arrived_}, {"arrived", std::move(arrived)}};
}

void SampleNotices::restore(const json& saved) {
    if (!saved.is_object()) {
        return;
    }
    const json arrived = saved.value("arrived", json::object());
    std::lock_guard lock(mutex_);
    nextID_ = std::max(nextID_, saved.value("next_id", nextID_));
    arrived_ = saved.value("arrivals", arrived_);
    for (List* list : {&likes_, &comments_}) {
        const json kept = arrived.is_object() ? arrived.value(list->itemKey, json::array()) : json::array();
        for (auto notice = kept.rbegin(); notice != kept.rend(); ++notice) {
            if (notice->is_object() && notice->contains(list->itemKey)) {
                list->notices.insert(list->notices.begin(), *notice);
            }
        }
        while (list->notices.size() > kMaxNotices) {
            list->notices.erase(list->notices.size() - 1);
        }
    }
}

void SampleNotices::route(httplib::Server& server, const sample::UserGuard& signedIn) {
    for (const List* list : {&likes_, &comments_}) {
        const std::string path = list == &likes_ ? "/publish/like/" : "/publish/comment/";
        server.Get(path, signedIn([this, list, path](const json& caller, const auto& request, auto& response) {
                       // The notices are of the sample user's posts; another account has none.
                       sample::idText(caller) == posts_.sampleUserID() ? answer(request, response, *list, path)
                                                                       : sample::answerList(response, json::array());
                   }));
    }
}

void SampleNotices::answer(const httplib::Request& request, httplib::Response& response, const List& list,
                           const std::string& path) const {
    const int size = queryNumber(request, "page_size", kNoticePageSize, 1, kMaxNoticePageSize);
    const int page = queryNumber(request, "page", 1, 1, 100000);
    json notices;
    std::string origin;
    {
        std::lock_guard lock(mutex_);
        notices = list.notices;
        origin = origin_;
    }
    json shown = json::array();
    for (json& notice : notices) {
        shown.push_back(withPost(std::move(notice)));
    }
    answerPage(response, shown, size, page, [&](int next) {
        return origin + path + "?page_size=" + std::to_string(size) + "&page=" + std::to_string(next);
    });
}

json SampleNotices::makeNotice(const json& entry, const List& list, long long id, const std::string& time) const {
    const auto person = [this](const json& key) {
        const std::string name = text(key);
        if (!users_.contains(name)) {
            throw std::runtime_error("sample service: a notice names an unknown person " + name);
        }
        return users_[name];
    };
    const std::string post = entry.is_object() ? text(entry.value("post", json())) : "";
    if (!posts_.hasPost(post)) {
        throw std::runtime_error("sample service: a notice names an unknown post " + post);
    }
    json item = entry;
    item.erase("post");
    item["id"] = id;
    item["author"] = person(entry.value("author", json()));
    item["create_time"] = time;
    item["object_id"] = std::stoll(post);
    item["object_type"] = 0;
    if (item.contains("parent")) {
        item["parent"]["author"] = person(item["parent"].value("author", json()));
    }
    const bool like = list.event == kLikeEvent;
    return json{{"unRead", like ? json(true) : json(1)}, {list.itemKey, item}, {"post", post}};
}

json SampleNotices::withPost(json notice) const {
    const std::string post = text(notice.value("post", json()));
    notice.erase("post");
    if (const std::optional<json> current = posts_.post(post, posts_.sampleUserID())) {
        notice["object"] = *current;
    }
    return notice;
}

void SampleNotices::arrive() {
    json entry;
    long long id = 0;
    {
        std::lock_guard lock(mutex_);
        entry = arriving_[arrived_++ % arriving_.size()];
        id = nextID_++;
    }
    const bool like = entry.contains("like");
    List& list = like ? likes_ : comments_;
    json notice = makeNotice(like ? entry["like"] : entry["comment"], list, id, sample::nowText());
    SampleMedia::makeAbsolute(notice, origin_);
    {
        std::lock_guard lock(mutex_);
        list.notices.insert(list.notices.begin(), notice);
        if (list.notices.size() > kMaxNotices) {
            list.notices.erase(list.notices.size() - 1);
        }
    }
    const long long me = users_.at("me").value("id", 0LL);
    chat_.deliver(me, sample::eventCarrier(list.event, withPost(std::move(notice)), me));
}

}  // namespace quelto
