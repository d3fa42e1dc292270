// A page of 15,000 shows (about 11 MB, under the answer bound) taken by the show list as the app
// takes one: pulled from a local service, read and its rows measured on the list's own queue,
// merged into the post cache on the main thread, whose instances the list then takes, and
// stored (the list under its key, a row per post). Then the same page again, a pull onto a
// list, a cache and a table that hold it all.
//
// Measured for each pull: how long a task posted to the main loop waited at most (what a touch
// would wait) while the page was taken, from the pull to its last row stored; the longest turn
// the post cache and the list's store took on the main loop meanwhile; how long the pull took;
// and how much the process grew.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "BenchFeedTexts.h"
#include "BenchHome.h"
#include "BenchLoopbackService.h"
#include "BenchMemory.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "discover/FindShowViewController.h"
#include "foundation/DispatchQueue.h"
#include "foundation/RunLoop.h"
#include "publishing/QVPublishingQueue.h"
#include "services/Reachability.h"
#include "ui/PullToRefreshView.h"
#include "ui/UITableView.h"

namespace {

using namespace quelto;
using Clock = std::chrono::steady_clock;

constexpr int kPosts = 15000;
constexpr std::int64_t kMe = 1;

double milliseconds(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

std::string numbered(const char* prefix, long number, const char* suffix = "") {
    return prefix + std::to_string(number) + suffix;
}

// Shows as the list's answers carry them: an author, a text, the counts, a time, pictures on
// some. Every post's text carries the pull's mark, so its stored row tells which pull wrote it.
std::string pageText(const std::string& mark) {
    nlohmann::json posts = nlohmann::json::array();
    for (int i = 0; i < kPosts; ++i) {
        const int author = 100000 + i % 700;
        nlohmann::json post = {
            {"id", 500000 + i},
            {"uuid", numbered("8A3F10C2-55D1-4E0B-9C7A-", 100000000000L + i)},
            {"type", 2},
            {"author",
             {{"id", author},
              {"nickname", numbered("用户", author)},
              {"icon_url", numbered("https://img.quelto.com/avatar/", author, ".jpg")}}},
            {"text_content", benchFeedText(i, 6) + mark},
            {"like_count", i % 40},
            {"comment_count", i % 7},
            {"has_me", i % 5 == 0},
            {"create_time", "2015-03-20T08:05:09Z"},
            {"update_time", "2015-03-20T08:05:09Z"}};
        if (i % 3 == 0) {
            nlohmann::json pictures = nlohmann::json::array();
            for (int picture = 0; picture < 1 + i % 4; ++picture) {
                pictures.push_back({{"id", 9000000 + i * 4 + picture},
                                    {"type", 0},
                                    {"url", numbered("https://img.quelto.com/p/", i * 4 + picture, ".jpg")},
                                    {"image_width", 800},
                                    {"image_height", 600}});
            }
            post["media_files"] = std::move(pictures);
        }
        posts.push_back(std::move(post));
    }
    return nlohmann::json{{"meta", {{"code", 200}}},
                          {"count", kPosts},
                          {"page", {{"total_page", 1}}},
                          {"data", std::move(posts)}}
        .dump();
}

// Answers every GET with the page it holds now.
class PageService {
public:
    PageService() {
        loopback_.server().Get(".*", [this](const httplib::Request&, httplib::Response& response) {
            response.set_content(page, "application/json");
        });
        loopback_.start();
    }

    std::string baseURL() const { return loopback_.baseURL(); }

    std::string page;  // set between pulls

private:
    BenchLoopbackService loopback_;  // last, so it stops before the page goes
};

// Posts a stamped task to the main loop every millisecond and keeps the longest wait one had
// before it ran.
class MainLoopProbe {
public:
    MainLoopProbe()
        : thread_([this] {
              while (!stopping_) {
                  const Clock::time_point posted = Clock::now();
                  DispatchQueue::main().async([this, posted] {
                      const auto waited = Clock::now() - posted;
                      if (waited > longest_) {
                          longest_ = waited;
                      }
                  });
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    ~MainLoopProbe() {
        stopping_ = true;
        thread_.join();
    }

    // The main loop's thread only.
    double longestMilliseconds() const { return milliseconds(longest_); }

private:
    std::atomic<bool> stopping_{false};
    Clock::duration longest_{};  // the main loop's thread only
    std::thread thread_;
};

// Whether the database holds every post of the pull marked `mark` and the list stored with
// them, read through a connection of its own.
class StoredPage {
public:
    StoredPage(const std::filesystem::path& file, const std::string& mark) : mark_(mark) {
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    ~StoredPage() { sqlite3_close(db_); }

    bool complete() const {
        return count("SELECT count(*) FROM publish_relation_table WHERE id = 'FIND_PAGE_SHOW_KEY' "
                     "AND instr(json, ?1) > 0") == 1 &&
               count("SELECT count(*) FROM publish_table WHERE instr(json, ?1) > 0") == kPosts;
    }

private:
    long count(const char* sql) const {
        sqlite3_stmt* statement = nullptr;
        long found = -1;
        if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, mark_.c_str(), -1, SQLITE_STATIC);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                found = sqlite3_column_int64(statement, 0);
            }
        }
        sqlite3_finalize(statement);
        return found;
    }

    std::string mark_;
    sqlite3* db_ = nullptr;
};

struct Pull {
    double longestWaitMs = 0;
    double longestTurnMs = 0;
    double seconds = 0;
    double grewMiB = 0;
};

// Pulls the list and turns the main loop until the page shows and is stored.
Pull pullOnce(FindShowViewController& list, RunLoop& loop, const std::filesystem::path& database,
              const std::string& mark) {
    const StoredPage stored(database, mark);
    std::atomic<bool> storedWhole{false};
    std::atomic<bool> watching{true};
    // Checked off the main thread, so the look does not wait on the app's writes; seldom, as
    // each look reads the whole table.
    std::thread watcher([&] {
        while (watching && !stored.complete()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        storedWhole = true;
    });
    const double residentBefore = residentMiB();
    takeLongestPublishingTurn();  // counted from the pull on
    const Clock::time_point start = Clock::now();
    Pull pull;
    {
        MainLoopProbe probe;
        list.pullToRefreshView()->triggerRefresh();
        const bool taken = loop.runUntil(
            [&] {
                return storedWhole && list.getTableView()->numberOfRowsInSection(0) == kPosts &&
                       !list.pullToRefreshView()->isAnimating();
            },
            std::chrono::minutes(10));
        pull.seconds = std::chrono::duration<double>(Clock::now() - start).count();
        loop.pump();
        pull.longestWaitMs = probe.longestMilliseconds();
        pull.longestTurnMs = milliseconds(takeLongestPublishingTurn());
        if (!taken) {
            pull.seconds = -1;
        }
    }
    watching = false;
    watcher.join();
    loop.pump();
    pull.grewMiB = residentMiB() - residentBefore;
    return pull;
}

void TakeALongShowPage(benchmark::State& state) {
    BenchHome bench("feed-long-page");
    PageService service;
    AppSettings::sharedInstance().apiBaseURL = service.baseURL();
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    RunLoop& loop = bench.context.mainRunLoop();
    Pull first;
    Pull second;
    for (auto _ : state) {
        // Signed in first, so the database opens for this sign-in.
        GlobalData::sharedInstance().logined.set(true);
        bench.signInAs(kMe);
        const auto database = *QVDBManager::getUserDBPath(*GlobalData::sharedInstance().user());
        auto list = std::make_shared<FindShowViewController>();
        list->view()->setFrame(CGRectMake(0, 0, 320, 568));
        loop.runUntil([&] { return list->getTableView() != nullptr; });
        service.page = pageText("（第一次）");
        first = pullOnce(*list, loop, database, "（第一次）");
        service.page = pageText("（第二次）");
        second = pullOnce(*list, loop, database, "（第二次）");
        list.reset();
        loop.pump();
        QVDBManager::sharedInstance().releaseCurrentUserDB();
        loop.pump();
    }
    state.counters["first_longest_wait_ms"] = first.longestWaitMs;
    state.counters["first_longest_turn_ms"] = first.longestTurnMs;
    state.counters["first_s"] = first.seconds;
    state.counters["first_grew_mib"] = first.grewMiB;
    state.counters["second_longest_wait_ms"] = second.longestWaitMs;
    state.counters["second_longest_turn_ms"] = second.longestTurnMs;
    state.counters["second_s"] = second.seconds;
    state.counters["second_grew_mib"] = second.grewMiB;
}
BENCHMARK(TakeALongShowPage)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
