// One layout pass of an activity's page that the user joined (its column with the members'
// row) when the service lists 20,000 members, against the same page listing 20. The "ratio"
// counter is the long list's pass over the short one's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "activities/ActivityDetailViewController.h"
#include "core/GlobalData.h"
#include "foundation/RunLoop.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/Reachability.h"
#include "ui/CGGeometry.h"

namespace {

using namespace quelto;
using Clock = std::chrono::steady_clock;

constexpr std::int64_t kFirstMemberID = 7000000000;

std::shared_ptr<QVUser> person(std::int64_t id, std::string nickname) {
    auto user = std::make_shared<QVUser>();
    user->id = id;
    user->nickname = std::move(nickname);
    return user;
}

// A complete activity by someone else that the user joined, listing `members` members.
std::shared_ptr<QVPublishAtom> joinedActivity(int members) {
    auto post = std::make_shared<QVPublishAtom>();
    post->id = 5000000007;
    post->type = QVPublishAtom::kTypeActivity;
    post->title = "西湖环湖徒步";
    post->text_content = "沿湖走一圈，约 12 公里。";
    post->author = person(10002, "陈杰");
    post->create_time = "2026-12-01T08:00:00Z";
    post->start_time = "2099-01-03T01:00:00Z";
    post->end_time = "2099-01-03T07:00:00Z";
    post->activityDetails.edit().deadline = "2099-01-02T01:00:00Z";
    post->address = "杭州市西湖区断桥";
    post->status.set(0);
    post->max_count = 0;
    post->joined.set(true);
    post->joined_count.set(members);
    std::vector<std::shared_ptr<QVUser>> listed;
    for (int index = 0; index < members; ++index) {
        listed.push_back(person(kFirstMemberID + index, "成员" + std::to_string(index)));
    }
    post->activityDetails.edit().users_joined = std::move(listed);
    return post;
}

std::shared_ptr<ActivityDetailViewController> openPage(int members, RunLoop& loop) {
    auto page = std::make_shared<ActivityDetailViewController>();
    page->setAtom(joinedActivity(members));
    page->view()->setFrame(CGRectMake(0, 0, 375, 667));
    loop.pump();
    return page;
}

double secondsOf(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void BM_ActivityPageOf20000MembersAgainst20(benchmark::State& state) {
    BenchHome bench("activity-page-members");
    GlobalData::sharedInstance().setUser(person(10001, "林小雨"));
    // The page's own requests stop at the network check: only its layout is measured.
    Reachability::sharedInstance().setStatus(Reachability::Status::NotReachable);
    RunLoop& loop = bench.context.mainRunLoop();
    const auto many = openPage(20000, loop);
    const auto few = openPage(20, loop);

    Clock::duration manyTime{};
    Clock::duration fewTime{};
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        many->updateUI();
        const Clock::time_point between = Clock::now();
        few->updateUI();
        const Clock::time_point end = Clock::now();
        manyTime += between - start;
        fewTime += end - between;
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["many_us"] = secondsOf(manyTime) / runs * 1e6;
    state.counters["few_us"] = secondsOf(fewTime) / runs * 1e6;
    state.counters["ratio"] = secondsOf(manyTime) / secondsOf(fewTime);
    loop.pump();
}
BENCHMARK(BM_ActivityPageOf20000MembersAgainst20)->Unit(benchmark::kMicrosecond);

}  // namespace
