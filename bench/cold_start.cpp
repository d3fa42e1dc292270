// The signed-in cold start: a saved sign-in and a database of 2,000 friends, 200 groups, 250
// drafts and 250 posts; from a new app world and the application delegate's launch to the main
// screen shown and the post-login step finished (database opened and loaded). The floor reads the
// rows the start reads, straight from SQLite into the same models: the friends, the groups and
// the drafts (the start lists them with the outbox); the stored posts are read as their screens
// ask, by neither. A second floor leaves out the drafts. Beside its time, the start reports the
// CPU it took on all its threads (start_cpu_ms): on one core that is most of its time, and it
// moves less than the time when other work shares the core.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "account/QVToken.h"
#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "core/LRSKeyValueStore.h"
#include "core/QVDBManager.h"
#include "foundation/AppContext.h"
#include "foundation/Bundle.h"
#include "foundation/Clock.h"
#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/RunLoop.h"
#include "groups/QVGroup.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/CrashReporter.h"
#include "services/Reachability.h"
#include "shell/AppDelegate.h"
#include "shell/ViewController.h"

namespace {

using namespace quelto;

constexpr std::int64_t kUserID = 42;
constexpr int kFriends = 2000;
constexpr int kGroups = 200;
constexpr int kDrafts = 250;
constexpr int kPosts = 250;

std::filesystem::path benchHome() {
    return std::filesystem::temp_directory_path() / ("quelto-cold-start-" + std::to_string(::getpid()));
}

std::filesystem::path databaseFile() { return benchHome() / "Documents" / "DataBase" / "42.db"; }

void writeSettings() {
    nlohmann::json settings =
        parseJsonText(FileManager::readFile(Bundle::resourcePath() / "settings.sample.json").value_or("{}"));
    settings["preferences_pass_phrase"] = "COLDSTARTBENCHMARKPHRASE";
    // Nothing listens there: the version check at the end fails at once.
    settings["api_base_url"] = "http://127.0.0.1:9";
    std::filesystem::create_directories(benchHome());
    FileManager::writeAtomically(benchHome() / "settings.json", jsonText(settings, 2));
}

std::string postText(int i, bool draft) {
    return jsonText(nlohmann::json{{"id", draft ? -i - 1 : i + 1},
                                   {"uuid", (draft ? "draft-" : "post-") + std::to_string(i)},
                                   {"type", 2},
                                   {"text_content", "今天的活动很好玩，下次再约！"},
                                   {"author", {{"id", kUserID}, {"nickname", "我"}}},
                                   {"create_time", "2026-01-01T10:00:00Z"}});
}

// The saved sign-in and the user's database, made once.
void prepareHome() {
    static bool prepared = false;
    if (prepared) {
        return;
    }
    prepared = true;
    std::filesystem::remove_all(benchHome());
    writeSettings();
    AppContext context(std::make_shared<SystemClock>(), benchHome());
    GlobalData& global = GlobalData::sharedInstance();
    auto user = std::make_shared<QVUser>();
    user->id = kUserID;
    global.setUser(user);
    auto token = std::make_shared<QVToken>();
    token->access_token = "bench-token";
    global.setToken(token);
    global.logined.set(true);
    global.saveCurrentUserInformation();

    QVDBManager& db = QVDBManager::sharedInstance();
    db.initWithCurrentUserDB();
    auto store = db.dbStore();
    store->dosomethingInTransaction([&] {
        for (int i = 0; i < kFriends; ++i) {
            QVFriend record;
            record.id = i + 1;
            record.friend_info = std::make_shared<QVUser>();
            record.friend_info->id = 1000 + i;
            record.friend_info->nickname = "好友" + std::to_string(i);
            db.insertFriend(record);
        }
        for (int i = 0; i < kGroups; ++i) {
            QVGroup group;
            group.id = i + 1;
            group.group_name.set("圈子" + std::to_string(i));
            group.create_time = "2026-01-01T10:00:00Z";
            db.insertGroup(group);
        }
        for (int i = 0; i < kDrafts; ++i) {
            store->putString(postText(i, true), "draft-" + std::to_string(i), QVDBManager::kDraftTable);
        }
        for (int i = 0; i < kPosts; ++i) {
            store->putString(postText(i, false), std::to_string(i + 1), QVDBManager::kPublishTable);
        }
    });
    db.releaseCurrentUserDB();
}

// The CPU the whole process has taken so far, on all its threads.
std::chrono::nanoseconds processCpu() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
}

void SignedInColdStart(benchmark::State& state) {
    prepareHome();
    std::chrono::nanoseconds startsCpu{0};
    for (auto _ : state) {
        const std::chrono::nanoseconds cpuBefore = processCpu();
        auto context = std::make_unique<AppContext>(std::make_shared<SystemClock>(), benchHome());
        CrashReporter::sharedInstance();
        Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
        auto app = std::make_unique<AppDelegate>();
        app->applicationDidFinishLaunchingWithOptions({});
        context->mainRunLoop().runUntil([] { return GlobalData::sharedInstance().startupInitialFinish(); },
                                        std::chrono::seconds{60});
        benchmark::DoNotOptimize(app->mainScreen());
        startsCpu += processCpu() - cpuBefore;
        // The start ends here; the world's end (joining its threads, freeing its caches) is
        // no part of it.
        state.PauseTiming();
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        app.reset();
        context.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * (kFriends + kGroups + kDrafts + kPosts));
    state.counters["start_cpu_ms"] = benchmark::Counter(std::chrono::duration<double, std::milli>(startsCpu).count(),
                                                        benchmark::Counter::kAvgIterations);
}
BENCHMARK(SignedInColdStart)->Unit(benchmark::kMillisecond);

// Every row's record of `table`, in storage order, its one-string array read as the start reads
// it (firstStringOfArray, no full parse of the row).
template <class Model>
std::size_t readModels(sqlite3* db, const std::string& table) {
    std::size_t count = 0;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, ("SELECT json FROM " + table + " ORDER BY rowid").c_str(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        const std::string_view text(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                    static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
        if (const std::optional<std::string> record = firstStringOfArray(text); record && fromStoredJsonText<Model>(*record)) {
            ++count;
        }
    }
    sqlite3_finalize(statement);
    return count;
}

void RawRowsFloor(benchmark::State& state) {
    prepareHome();
    AppContext context(std::make_shared<SystemClock>(), benchHome());
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(databaseFile().c_str(), &db);
        std::size_t rows = readModels<QVFriend>(db, QVDBManager::kFriendsTable);
        rows += readModels<QVGroup>(db, QVDBManager::kGroupsTable);
        if (state.range(0) != 0) {
            rows += readModels<QVPublishAtom>(db, QVDBManager::kDraftTable);
        }
        benchmark::DoNotOptimize(rows);
        sqlite3_close(db);
    }
}
// With the drafts (1), which the start reads as it lists the outbox, and without them (0). The
// stored posts are read as their screens ask, not at the start.
BENCHMARK(RawRowsFloor)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
