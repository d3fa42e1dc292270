// Reading an envelope-wrapped list of 1,000 user-like records through the JSON mapper, against
// parsing the same text alone; and reading a page of 10,000 to 80,000 posts into the app's post
// models as an answer is read, against a plain parse of the same text.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "BenchFeedTexts.h"
#include "core/JsonMapper.h"
#include "core/QVMeta.h"
#include "core/QVPage.h"
#include "foundation/JsonText.h"
#include "publishing/QVPublishAtom.h"

namespace {

using namespace quelto;

class BenchUser {
public:
    std::int64_t id = 0;
    std::optional<std::string> nickname;
    std::optional<std::string> icon_url;
    std::optional<std::string> openid;
    std::optional<std::int32_t> role;
    std::optional<std::string> real_name;
    std::optional<std::string> phone_account;
    std::optional<std::string> gender;
    std::optional<std::string> userdescription;
    std::optional<std::string> create_time;
    std::optional<std::string> location;
    std::optional<std::int32_t> friend_status;
    std::optional<bool> followed;
    std::optional<std::int64_t> follower_count;
    static const JsonFields<BenchUser>& jsonFields() {
        static const auto fields = JsonFields<BenchUser>()
                                       .required("id", &BenchUser::id)
                                       .optional("nickname", &BenchUser::nickname)
                                       .optional("icon_url", &BenchUser::icon_url)
                                       .optional("openid", &BenchUser::openid)
                                       .optional("role", &BenchUser::role)
                                       .optional("real_name", &BenchUser::real_name)
                                       .optional("phone_account", &BenchUser::phone_account)
                                       .optional("gender", &BenchUser::gender)
                                       .optional("description", &BenchUser::userdescription)
                                       .optional("create_time", &BenchUser::create_time)
                                       .optional("location", &BenchUser::location)
                                       .optional("friend_status", &BenchUser::friend_status)
                                       .optional("followed", &BenchUser::followed)
                                       .optional("follower_count", &BenchUser::follower_count);
        return fields;
    }
};

class BenchListResponse {
public:
    std::shared_ptr<QVMeta> meta;
    std::shared_ptr<QVPage> page;
    std::vector<std::shared_ptr<BenchUser>> data;
    static const JsonFields<BenchListResponse>& jsonFields() {
        static const auto fields = JsonFields<BenchListResponse>()
                                       .optional("meta", &BenchListResponse::meta)
                                       .optional("page", &BenchListResponse::page)
                                       .optional("data", &BenchListResponse::data);
        return fields;
    }
};

std::string numbered(std::string prefix, int number, const char* suffix = "") {
    prefix += std::to_string(number);
    prefix += suffix;
    return prefix;
}

std::string answerText() {
    nlohmann::json users = nlohmann::json::array();
    for (int i = 0; i < 1000; ++i) {
        users.push_back({{"id", 100000 + i},
                         {"nickname", numbered("用户", i)},
                         {"icon_url", numbered("https://img.quelto.com/avatar/", i, ".jpg")},
                         {"openid", numbered("o", i * 7919)},
                         {"role", i % 10 == 0 ? 1 : 0},
                         {"real_name", "张三"},
                         {"phone_account", numbered("1380000", 1000 + i)},
                         {"gender", std::to_string(i % 3)},
                         {"description", "每天都要开心"},
                         {"create_time", "2015-03-20T08:05:09Z"},
                         {"location", "上海"},
                         {"friend_status", i % 5},
                         {"followed", i % 2 == 0},
                         {"follower_count", i * 3}});
    }
    return nlohmann::json{{"meta", {{"code", 200}}},
                          {"page", {{"total_page", 1}, {"next", nullptr}}},
                          {"data", users}}
        .dump();
}

void ParseOnly(benchmark::State& state) {
    const std::string text = answerText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
}
BENCHMARK(ParseOnly)->Unit(benchmark::kMillisecond);

void ParseAndMap(benchmark::State& state) {
    const std::string text = answerText();
    for (auto _ : state) {
        auto answer = fromJsonText<BenchListResponse>(text);
        if (!answer || answer->data.size() != 1000) {
            state.SkipWithError("answer did not read");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(ParseAndMap)->Unit(benchmark::kMillisecond);

// A page of posts as the feed's answers carry them: an author with a name and a picture, a
// text, the counts and flags, a time, and on some posts a picture or an activity's fields.
std::string postListText(int posts) {
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < posts; ++i) {
        const int authorID = 100000 + i % 500;
        nlohmann::json post = {
            {"id", 500000 + i},
            {"type", 2 + i % 3},
            {"author",
             {{"id", authorID},
              {"nickname", numbered("用户", authorID)},
              {"icon_url", numbered("https://img.quelto.com/avatar/", authorID, ".jpg")}}},
            {"text_content", benchFeedText(i, 3)},
            {"like_count", i % 40},
            {"comment_count", i % 7},
            {"has_me", i % 5 == 0},
            {"create_time", "2015-03-20T08:05:09Z"}};
        if (i % 4 == 0) {
            post["media_files"] = {{{"id", 900000 + i},
                                    {"type", 0},
                                    {"url", numbered("https://img.quelto.com/p/", i, ".jpg")}}};
        }
        if (i % 3 == 2) {
            post["address"] = "上海市徐汇区";
            post["start_time"] = "2015-04-01T09:00:00Z";
            post["joined_count"] = i % 30;
            post["status"] = 0;
        }
        list.push_back(std::move(post));
    }
    return nlohmann::json{{"meta", {{"code", 200}}},
                          {"page", {{"total_page", 1}, {"next", nullptr}}},
                          {"data", std::move(list)}}
        .dump();
}

void countPosts(benchmark::State& state, const std::string& text) {
    state.counters["bytes"] = static_cast<double>(text.size());
    state.counters["posts"] = static_cast<double>(state.range(0));
}

// The yardstick: nlohmann's own parse of the page's text.
void PlainParsePostList(benchmark::State& state) {
    const std::string text = postListText(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
    countPosts(state, text);
}
BENCHMARK(PlainParsePostList)->Arg(10000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// What the app does with the answer: the text read into the page's model, posts and all, as
// RestCall reads it (its depth bounded), and the models let go.
void ReadPostListIntoModels(benchmark::State& state) {
    const auto posts = static_cast<std::size_t>(state.range(0));
    const std::string text = postListText(static_cast<int>(posts));
    for (auto _ : state) {
        auto answer = fromJsonText<QVPublishAtomListResponse>(text);
        if (!answer || answer->data.size() != posts) {
            state.SkipWithError("the list did not read");
            break;
        }
        benchmark::DoNotOptimize(answer);
    }
    countPosts(state, text);
}
BENCHMARK(ReadPostListIntoModels)
    ->Arg(10000)
    ->Arg(40000)
    ->Arg(80000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
