// What every launch does with 10,000 followed official accounts: the whole list comes again
// and is merged into the cached one (each account renamed, so each is copied into its cached
// object) and its rows are written to the user's database.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"

namespace {

using namespace quelto;

constexpr std::int64_t kMe = 900;
constexpr int kAccounts = 10000;

std::vector<std::shared_ptr<QVUser>> accounts(const std::string& name) {
    std::vector<std::shared_ptr<QVUser>> made;
    made.reserve(kAccounts);
    for (int index = 0; index < kAccounts; ++index) {
        auto account = std::make_shared<QVUser>();
        account->id = 6000000000 + index;
        account->nickname = name + std::to_string(index);
        made.push_back(std::move(account));
    }
    return made;
}

void OfficialAccountsMerge(benchmark::State& state) {
    BenchHome bench("official-accounts-merge");
    bench.signInAs(kMe);
    QVContactsManager& people = QVContactsManager::sharedInstance();
    const std::vector<std::shared_ptr<QVUser>> answer = accounts("公众号");
    for (auto _ : state) {
        state.PauseTiming();
        people.importOfficialAccountsFromDB(accounts("旧名"));
        state.ResumeTiming();
        people.insertOfficialAccounts(answer);
    }
    if (people.getOfficialAccounts().size() != static_cast<std::size_t>(kAccounts)) {
        state.SkipWithError("the merge did not keep one of each account");
    }
    state.counters["accounts"] = kAccounts;
}

}  // namespace

BENCHMARK(OfficialAccountsMerge)->Unit(benchmark::kMillisecond);
