// The row heights of a feed of 1,000 mixed posts (texts short and long, pictures, voice clips,
// posts inside an activity, notices), against the floor of measuring the same texts alone at
// the text card's width.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "feed/QVCellCard.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/NSStringDrawing.h"

namespace {

using namespace quelto;

constexpr int kPosts = 1000;
constexpr float kTableWidth = 320;
// The table less the cell's margins, less the text card's.
constexpr double kTextWidth = kTableWidth - 12 - 12;

std::string textOf(int index) {
    static const std::string kSentences[] = {
        "今天和朋友们一起去爬山了，天气很好。",
        "Great hike today with the whole team! ",
        "周末有人一起打球吗？地点在学校体育馆，",
        "详情见 https://quelto.cn/p/1024 ，报名请打 13812345678。",
        "香山的红叶已经红透了，拍了很多照片 👍🏽 ",
    };
    std::string text;
    const int sentences = 1 + (index * 7) % 12;  // from one line to about ten
    for (int i = 0; i < sentences; ++i) {
        text += kSentences[(index + i) % std::size(kSentences)];
    }
    return text;
}

std::shared_ptr<QVMediaFile> media(const char* type, int id) {
    auto file = std::make_shared<QVMediaFile>();
    file->id = id;
    file->type = type;
    file->url = "https://img.example.com/" + std::to_string(id) + ".jpg";
    return file;
}

std::vector<std::shared_ptr<QVPublishAtom>> mixedFeed() {
    std::vector<std::shared_ptr<QVPublishAtom>> posts;
    for (int index = 0; index < kPosts; ++index) {
        auto post = std::make_shared<QVPublishAtom>();
        post->id = 1000000 + index;
        post->type =
            index % 10 == 9 ? QVPublishAtom::kTypeActivityNotice : QVPublishAtom::kTypeBlog;
        post->text_content = textOf(index);
        std::vector<std::shared_ptr<QVMediaFile>> files;
        for (int picture = 0; picture < (index % 3 == 0 ? 1 + index % 9 : 0); ++picture) {
            files.push_back(media("0", index * 10 + picture));
        }
        if (index % 5 == 0) {
            files.push_back(media("2", index * 10 + 9));
        }
        post->media_files = files;
        if (index % 4 == 0) {
            post->parent = std::make_shared<QVPublishAtom>();
            post->parent->type = QVPublishAtom::kTypeActivity;
            post->parent->title = "周末活动";
        }
        posts.push_back(post);
    }
    return posts;
}

void BM_FeedRowHeights(benchmark::State& state) {
    const auto posts = mixedFeed();
    const AtomHeightParam param{kTableWidth, true, false, false};
    for (auto _ : state) {
        double total = 0;
        for (const auto& post : posts) {
            total += QVCellCard::computePublicAtomHeight(*post, param);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_FeedRowHeights)->Unit(benchmark::kMillisecond);

void BM_MeasureTheTextsAlone(benchmark::State& state) {
    const auto posts = mixedFeed();
    const UIFont font = UIFont::systemFontOfSize(15);
    for (auto _ : state) {
        double total = 0;
        for (const auto& post : posts) {
            total += NSStringDrawing::boundingRectWithSize(*post->text_content,
                                                           CGSizeMake(kTextWidth, CGFLOAT_MAX),
                                                           font, NSStringDrawing::Layout{})
                         .size.height;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_MeasureTheTextsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
