#pragma once
// Post texts for the feed benchmarks: Chinese and Latin sentences with a link, a phone number
// and an emoji, from one sentence up to `mostSentences`, varying with `index`; and stamps that
// make a text or a time one no memo has seen, for benchmarks whose every iteration measures
// new posts.

#include <chrono>
#include <cstdio>
#include <iterator>
#include <string>

namespace quelto {

// A number no other post or message of any iteration has.
using BenchStamp = long;

// `text` marked with `stamp`.
inline std::string benchStamped(const std::string& text, BenchStamp stamp) {
    return text + "（" + std::to_string(stamp) + "）";
}

// A wire time `stamp` minutes after `day` at 08:00.
inline std::string benchWireTime(std::chrono::sys_days day, BenchStamp stamp) {
    using namespace std::chrono;
    const sys_time<minutes> moment = day + hours(8) + minutes(stamp);
    const sys_days midnight = floor<days>(moment);
    const year_month_day date(midnight);
    const hh_mm_ss clock(moment - midnight);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02ld:%02ld:00", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<long>(clock.hours().count()), static_cast<long>(clock.minutes().count()));
    return text;
}

inline std::string benchFeedText(int index, int mostSentences) {
    static const std::string kSentences[] = {
        "今天和朋友们一起去爬山了，天气很好。",
        "Great hike today with the whole team! ",
        "周末有人一起打球吗？地点在学校体育馆，",
        "详情见 https://quelto.cn/p/1024 ，报名请打 13812345678。",
        "香山的红叶已经红透了，拍了很多照片 👍🏽 ",
    };
    std::string text;
    const int sentences = 1 + (index * 7) % mostSentences;
    for (int i = 0; i < sentences; ++i) {
        text += kSentences[static_cast<std::size_t>(index + i) % std::size(kSentences)];
    }
    return text;
}

}  // namespace quelto
