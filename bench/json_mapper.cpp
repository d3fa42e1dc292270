// Reading an envelope-wrapped list of 1,000 user-like records through the JSON mapper, against
// parsing the same text alone; and reading a page of 10,000 to 80,000 posts into the app's post
// models as an answer is read, against a plain parse of the same text.
//
// The app reads an answer once, into memory the process has not used before, so the page is
// also read the first time: each iteration of the First... benchmarks runs this program anew
// (`--first-read <plain|models> <file>`), which reads the page's text from the file, times one
// read on a thread of its own as the callback queue reads an answer, and prints the time.

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <thread>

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

constexpr std::string_view kFirstReadFlag = "--first-read";

// The child: one read of the text in `file`, timed; the time in seconds on its output.
int readOnceAndSayHowLong(std::string_view kind, const char* file) {
    std::ifstream in(file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double seconds = -1;
    std::thread reader([&] {
        // Held past the timed part: the models are kept, as the app keeps them, and their letting
        // go is no part of the read.
        nlohmann::json value;
        std::shared_ptr<QVPublishAtomListResponse> answer;
        const auto start = std::chrono::steady_clock::now();
        bool read = false;
        if (kind == "plain") {
            value = nlohmann::json::parse(text, nullptr, false);
            read = !value.is_discarded();
            benchmark::DoNotOptimize(value);
        } else {
            answer = fromJsonText<QVPublishAtomListResponse>(text);
            read = answer != nullptr;
            benchmark::DoNotOptimize(answer);
        }
        const auto end = std::chrono::steady_clock::now();
        seconds = read ? std::chrono::duration<double>(end - start).count() : -1;
    });
    reader.join();
    std::printf("%.9f\n", seconds);
    std::fflush(stdout);
    // The process ends here: nothing is freed.
    std::_Exit(seconds < 0 ? 1 : 0);
}

// Runs this program once on `file`; the time its read took, none when it failed.
std::optional<double> firstReadInChild(const char* kind, const std::string& file) {
    int out[2];
    if (::pipe(out) != 0) {
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string flag(kFirstReadFlag);
    char* arguments[] = {const_cast<char*>(self.c_str()), flag.data(), const_cast<char*>(kind),
                         const_cast<char*>(file.c_str()), nullptr};
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, self.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string said;
    char buffer[64];
    for (ssize_t count; (count = ::read(out[0], buffer, sizeof buffer)) > 0;) {
        said.append(buffer, static_cast<std::size_t>(count));
    }
    ::close(out[0]);
    int status = 0;
    if (failed != 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return std::stod(said);
}

// One first read an iteration, each in a new process, of the page of state.range(0) posts.
void firstRead(benchmark::State& state, const char* kind) {
    const std::string text = postListText(static_cast<int>(state.range(0)));
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("quelto-first-read-" + std::to_string(::getpid()) + ".json");
    std::ofstream(file, std::ios::binary) << text;
    for (auto _ : state) {
        const std::optional<double> seconds = firstReadInChild(kind, file.string());
        if (!seconds) {
            state.SkipWithError("the child's read failed");
            break;
        }
        state.SetIterationTime(*seconds);
    }
    std::filesystem::remove(file);
    countPosts(state, text);
}

// Each read in a process of its own, as the app meets an answer.
void firstReadRuns(benchmark::internal::Benchmark* runs) {
    runs->Arg(10000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
}

// The yardstick, read the first time.
void FirstPlainParsePostList(benchmark::State& state) { firstRead(state, "plain"); }
BENCHMARK(FirstPlainParsePostList)->Apply(firstReadRuns);

// The app's read of an answer, the first time.
void FirstReadPostListIntoModels(benchmark::State& state) { firstRead(state, "models"); }
BENCHMARK(FirstReadPostListIntoModels)->Apply(firstReadRuns);

}  // namespace

// The benchmarks, or a first read when run as the child of one.
int main(int argc, char** argv) {
    if (argc == 4 && argv[1] == kFirstReadFlag) {
        return readOnceAndSayHowLong(argv[2], argv[3]);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
