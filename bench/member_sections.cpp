// A 2,000-member group's member list put in letter sections by display name (a fifth of the
// members are friends with an alias, some have a group alias), against the friend list
// sectioning the same 2,000 names. The "ratio" counter is the member list's time over the
// friend list's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchHome.h"
#include "foundation/RunLoop.h"
#include "groups/GroupMemberViewController.h"
#include "groups/QVGroupMember.h"
#include "people/DeferredFriendSortSections.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"

namespace {

using namespace quelto;
using Clock = std::chrono::steady_clock;

constexpr int kMembers = 2000;
constexpr std::int64_t kFirstUserID = 7000000000;
const char* const kSurnames[] = {"张", "王", "李", "赵", "陈", "刘", "杨", "黄", "周", "吴", "徐", "孙",
                                 "马", "朱", "胡", "郭", "何", "林", "罗", "高", "欧阳", "曾", "单"};
const char* const kGivenNames[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
                                   "杰", "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华"};
const char* const kLatinNames[] = {"Anna", "Bob", "Chris", "Daisy", "Eric", "Fiona", "Leo", "Mia"};

struct Group {
    std::vector<std::shared_ptr<QVGroupMember>> members;
    std::vector<std::shared_ptr<QVFriend>> friendsWithAliases;
    std::vector<std::shared_ptr<QVFriend>> sameNamesAsFriends;
};

std::string personName(std::uint32_t& seed) {
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    if (next(10) == 0) {
        return kLatinNames[next(std::size(kLatinNames))];
    }
    std::string name = kSurnames[next(std::size(kSurnames))];
    for (std::uint32_t given = 1 + next(2); given > 0; --given) {
        name += kGivenNames[next(std::size(kGivenNames))];
    }
    return name;
}

std::shared_ptr<QVUser> userNamed(std::int64_t id, std::string nickname) {
    auto user = std::make_shared<QVUser>();
    user->id = id;
    user->nickname = std::move(nickname);
    return user;
}

// Every fifth member a friend with an alias, every seventh with a group alias; the first owns
// the group. The friend list holds each member's display name as a friend's nickname.
Group twoThousandMembers() {
    std::uint32_t seed = 20261215;
    Group group;
    for (int index = 0; index < kMembers; ++index) {
        auto member = std::make_shared<QVGroupMember>();
        member->user = userNamed(kFirstUserID + index, personName(seed));
        member->group_role = index == 0 ? 0 : 2;
        std::string shown = *member->user->nickname;
        if (index % 7 == 3) {
            member->alias = shown = personName(seed);
        }
        if (index % 5 == 1) {
            auto record = std::make_shared<QVFriend>();
            record->friend_info = member->user;
            record->alias = shown = personName(seed);
            group.friendsWithAliases.push_back(std::move(record));
        }
        auto sameName = std::make_shared<QVFriend>();
        sameName->friend_info = userNamed(kFirstUserID + index, shown);
        group.sameNamesAsFriends.push_back(std::move(sameName));
        group.members.push_back(std::move(member));
    }
    return group;
}

double secondsOf(Clock::duration duration) { return std::chrono::duration<double>(duration).count(); }

void BM_MemberListAgainstFriendListSections(benchmark::State& state) {
    BenchHome bench("member-sections");
    const Group group = twoThousandMembers();
    QVContactsManager::sharedInstance().importFriendsFromDB(group.friendsWithAliases);
    bench.context.mainRunLoop().pump();

    const auto memberSections = [&group] {
        return GroupMemberViewController::memberSections(group.members, group.members.size());
    };
    const auto friendSections = [&group] {
        const DeferredFriendSortSections<QVFriend> sorted(
            group.sameNamesAsFriends, [](QVFriend& record) { return record.getFriendDisplayName(); });
        return sorted.sections();
    };
    // Each name's letter is worked out once for the app's life: both start with them known.
    memberSections();
    friendSections();

    Clock::duration memberTime{};
    Clock::duration friendTime{};
    std::size_t sections = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const auto members = memberSections();
        const Clock::time_point between = Clock::now();
        const auto friends = friendSections();
        const Clock::time_point end = Clock::now();
        memberTime += between - start;
        friendTime += end - between;
        sections = members->size();
        benchmark::DoNotOptimize(friends->data());
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["member_us"] = secondsOf(memberTime) / runs * 1e6;
    state.counters["friend_us"] = secondsOf(friendTime) / runs * 1e6;
    state.counters["ratio"] = secondsOf(memberTime) / secondsOf(friendTime);
    state.counters["sections"] = static_cast<double>(sections);
    QVContactsManager::sharedInstance().clean();
    bench.context.mainRunLoop().pump();
}
BENCHMARK(BM_MemberListAgainstFriendListSections)->Unit(benchmark::kMicrosecond);

}  // namespace
