// Reading an envelope-wrapped list of 1,000 user-like records through the JSON mapper, against
// parsing the same text alone; and reading a list of 40,000 posts (some 7 MB) as every text is
// read, its depth bounded, against a plain parse of the same text.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include "BenchFeedTexts.h"
#include "core/JsonMapper.h"
#include "core/QVMeta.h"
#include "core/QVPage.h"
#include "foundation/JsonText.h"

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

constexpr std::size_t kLongListPosts = 40000;

std::string longPostListText() {
    nlohmann::json posts = nlohmann::json::array();
    for (std::size_t i = 0; i < kLongListPosts; ++i) {
        const int index = static_cast<int>(i);
        posts.push_back({{"id", 500000 + index},
                         {"type", index % 3},
                         {"author", {{"id", 100000 + index % 500}}},
                         {"text_content", benchFeedText(index, 1)},
                         {"like_count", index % 40},
                         {"create_time", "2015-03-20T08:05:09Z"}});
    }
    return nlohmann::json{{"meta", {{"code", 200}}}, {"data", posts}}.dump();
}

void PlainParseLongPostList(benchmark::State& state) {
    const std::string text = longPostListText();
    for (auto _ : state) {
        benchmark::DoNotOptimize(nlohmann::json::parse(text));
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(PlainParseLongPostList)->Unit(benchmark::kMillisecond);

void ReadLongPostList(benchmark::State& state) {
    const std::string text = longPostListText();
    for (auto _ : state) {
        const nlohmann::json value = parseJsonText(text);
        if (!value.contains("data") || value["data"].size() != kLongListPosts) {
            state.SkipWithError("the list did not read");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(ReadLongPostList)->Unit(benchmark::kMillisecond);

}  // namespace
