// Puts and single reads of 10,000 rows through LRSKeyValueStore, against the same statements
// prepared once on a raw SQLite handle.

#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

#include "core/LRSKeyValueItem.h"
#include "core/LRSKeyValueStore.h"

namespace {

using namespace quelto;

constexpr int kRows = 10000;
const char* kCreate =
    "CREATE TABLE IF NOT EXISTS t ( id TEXT NOT NULL, json TEXT NOT NULL, createdTime TEXT NOT NULL, "
    "PRIMARY KEY(id)) ";

// The process id in the name keeps two runs at once off each other's file. A file left under the
// same name is removed first, and a missing one is no error.
std::filesystem::path freshFile(const char* name) {
    const auto path = std::filesystem::temp_directory_path() /
                      (std::string(name) + "-" + std::to_string(::getpid()) + ".db");
    std::filesystem::remove(path);
    return path;
}

std::string rowId(int i) { return "row" + std::to_string(i); }
std::string record(int i) { return R"({"id":)" + std::to_string(i) + R"(,"nickname":"用户","role":0})"; }

void StorePutAndGet(benchmark::State& state) {
    const auto path = freshFile("store");
    for (auto _ : state) {
        // Opened inside the timed loop, so each iteration also pays for opening the store and
        // creating its table, as the raw side does.
        LRSKeyValueStore store(path);
        store.createTableWithName("t");
        store.dosomethingInTransaction([&] {
            for (int i = 0; i < kRows; ++i) {
                store.putString(record(i), rowId(i), "t");
            }
        });
        for (int i = 0; i < kRows; ++i) {
            benchmark::DoNotOptimize(store.getStringById(rowId(i), "t"));
        }
        // The file outlives the iteration, so the table is dropped for the next one to insert into
        // an empty table again.
        store.deleteTable("t");
    }
    std::filesystem::remove(path);
    // Each row counts twice, one put and one get: 20,000 items per iteration.
    state.SetItemsProcessed(state.iterations() * kRows * 2);
}
BENCHMARK(StorePutAndGet)->Unit(benchmark::kMillisecond);

void RawPutAndGet(benchmark::State& state) {
    const auto path = freshFile("raw");
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr, nullptr);
        sqlite3_exec(db, kCreate, nullptr, nullptr, nullptr);
        sqlite3_stmt* put = nullptr;
        sqlite3_stmt* get = nullptr;
        sqlite3_prepare_v2(db, "REPLACE INTO t (id, json, createdTime) values (?, ?, ?)", -1, &put, nullptr);
        sqlite3_prepare_v2(db, "SELECT json, createdTime from t where id = ? Limit 1", -1, &get, nullptr);
        // One transaction around all the puts; without it every REPLACE would commit on its own.
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const std::string id = rowId(i);
            // The record goes in as the only string of a JSON array, its quotes escaped: row 7 is
            // stored as ["{\"id\":7,...}"]. The read below undoes this with parse and at(0).
            const std::string json = nlohmann::json::array({record(i)}).dump();
            sqlite3_bind_text(put, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(put, 2, json.c_str(), -1, SQLITE_TRANSIENT);
            // The column has TEXT affinity, so SQLite stores this number as text.
            sqlite3_bind_double(put, 3, 1426838709.0);
            sqlite3_step(put);
            // A stepped statement must be reset before it can be bound again.
            sqlite3_reset(put);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            const std::string id = rowId(i);
            sqlite3_bind_text(get, 1, id.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(get) == SQLITE_ROW) {
                // SQLite owns this text and it lasts only until the statement is stepped, reset or
                // finalized, so it is parsed before the reset.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(get, 0));
                auto value = nlohmann::json::parse(text);
                benchmark::DoNotOptimize(value.at(0).get<std::string>());
            }
            sqlite3_reset(get);
        }
        // Both statements go before the close, since sqlite3_close refuses with SQLITE_BUSY while
        // any is left.
        sqlite3_finalize(put);
        sqlite3_finalize(get);
        sqlite3_exec(db, "DROP TABLE t", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    std::filesystem::remove(path);
    state.SetItemsProcessed(state.iterations() * kRows * 2);
}
BENCHMARK(RawPutAndGet)->Unit(benchmark::kMillisecond);

}  // namespace
