// Searching 5,000 friends for one typed key by name, full pinyin and initials, as a screen's walk
// does once the list's names are known (each name's pinyin is worked out once, at the list's
// first search), against a plain substring scan of the same texts. And that first search itself,
// over names never seen before, where the pinyin is worked out.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "people/QVPeopleSearch.h"
#include "people/QVPeopleSearchList.h"

namespace {

using namespace quelto;

constexpr int kFriends = 5000;
const char* const kSurnames[] = {"张", "王", "李", "赵", "陈", "刘", "杨", "黄", "周",   "吴",   "徐", "孙",
                                 "马", "朱", "胡", "郭", "何", "林", "罗", "高", "欧阳", "司马", "曾", "单"};
const char* const kGivenNames[] = {"伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳",
                                   "杰", "娟", "涛", "明", "超", "秀", "霞", "平", "刚", "桂", "英", "华",
                                   "小", "雨", "晨", "思", "佳", "宇", "浩", "欣", "子", "文", "博", "婷"};
const char* const kLatinNames[] = {"Anna", "Bob", "Chris", "Daisy", "Eric", "Fiona", "Leo", "Mia"};
const char* const kKeys[] = {"zw", "zhang", "伟"};

struct Friend {
    std::string name;
};

using Friends = QVPeopleSearchList<Friend>;

// Names like a friend list's: mostly a surname and one or two given characters, some Latin.
// `stamp` makes every name of one list new to the search's memory.
std::shared_ptr<const Friends> friendList(const std::string& stamp = "") {
    std::uint32_t seed = 20261201;
    const auto next = [&seed](std::uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    std::vector<std::shared_ptr<Friend>> friends;
    for (int index = 0; index < kFriends; ++index) {
        std::string name;
        if (next(10) == 0) {
            name = std::string(kLatinNames[next(std::size(kLatinNames))]) + " " + std::to_string(index);
        } else {
            name = kSurnames[next(std::size(kSurnames))];
            for (std::uint32_t given = 1 + next(2); given > 0; --given) {
                name += kGivenNames[next(std::size(kGivenNames))];
            }
        }
        friends.push_back(std::make_shared<Friend>(Friend{name + stamp}));
    }
    return Friends::make(std::move(friends), [](Friend& person) { return QVPeopleSearch::Entry{person.name, {}}; });
}

const std::shared_ptr<const Friends>& knownFriends() {
    static const std::shared_ptr<const Friends> friends = [] {
        auto made = friendList();
        made->prepared();
        return made;
    }();
    return friends;
}

// The key as typed, made and looked for in every friend's name, pinyin and initials.
void BM_SearchFiveThousandFriends(benchmark::State& state) {
    const auto& friends = knownFriends();
    const std::string typed = kKeys[state.range(0)];
    std::size_t found = 0;
    for (auto _ : state) {
        const std::vector<std::size_t> matches = friends->matchingIndices(QVPeopleSearch::searchKey(typed));
        found = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.SetLabel(typed);
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kFriends);
}
BENCHMARK(BM_SearchFiveThousandFriends)->DenseRange(0, 2);

// The floor: the same lower-cased texts scanned for the key with plain substring tests.
void BM_SubstringScanOfTheSameTexts(benchmark::State& state) {
    std::vector<const QVPeopleSearch::Texts*> texts;
    for (const auto& entry : knownFriends()->prepared()) {
        texts.push_back(entry.texts.get());
    }
    const std::string key = kKeys[state.range(0)];
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<std::size_t> matches;
        for (std::size_t index = 0; index < texts.size(); ++index) {
            const QVPeopleSearch::Texts& shown = *texts[index];
            if (shown.text.find(key) != std::string::npos || shown.pinyin.find(key) != std::string::npos ||
                shown.initials.find(key) != std::string::npos) {
                matches.push_back(index);
            }
        }
        found = matches.size();
        benchmark::DoNotOptimize(matches.data());
    }
    state.SetLabel(key);
    state.counters["found"] = static_cast<double>(found);
    state.SetItemsProcessed(state.iterations() * kFriends);
}
BENCHMARK(BM_SubstringScanOfTheSameTexts)->DenseRange(0, 2);

// A list's first search over names never seen: each name's pinyin and initials worked out.
void BM_FirstSearchOfFiveThousandNewNames(benchmark::State& state) {
    int generation = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto friends = friendList("#" + std::to_string(++generation));
        state.ResumeTiming();
        benchmark::DoNotOptimize(friends->matchingIndices("zw").size());
    }
    state.SetItemsProcessed(state.iterations() * kFriends);
}
BENCHMARK(BM_FirstSearchOfFiveThousandNewNames)->Unit(benchmark::kMillisecond);

}  // namespace
