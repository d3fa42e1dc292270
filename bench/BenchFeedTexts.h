#pragma once
// Post texts for the feed benchmarks: Chinese and Latin sentences with a link, a phone number
// and an emoji, from one sentence up to `mostSentences`, varying with `index`.

#include <iterator>
#include <string>

namespace quelto {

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
