// The row heights of a feed of 1,000 mixed posts (texts short and long, pictures, voice clips,
// posts inside an activity, notices, votes and activities), against the floor of measuring the
// same texts alone at the text card's width.
//
// Each iteration of both measures posts and texts never measured before, as a feed does with a
// page that just arrived: a fresh feed is made while the clock is paused, and every text and
// time carries a stamp of its post and iteration, so no text-layout or wire-time memo answers
// from an earlier iteration and no post holds a height measured before. The row heights also
// report how many times the floor they take ("x_texts_alone": the floor timed in the same
// iterations on a fresh feed of its own); the goal is at most 2.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchFeedTexts.h"
#include "BenchHome.h"
#include "feed/QVCellCard.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"
#include "ui/NSStringDrawing.h"

namespace {

using namespace quelto;

constexpr int kPosts = 1000;
constexpr float kTableWidth = 320;
// The table less the cell's margins, less the text card's.
constexpr double kTextWidth = kTableWidth - 12 - 12;

std::shared_ptr<QVMediaFile> media(const char* type, int id) {
    auto file = std::make_shared<QVMediaFile>();
    file->id = id;
    file->type = type;
    file->url = "https://img.example.com/" + std::to_string(id) + ".jpg";
    return file;
}

// At most `bytes` of `text`, cut where a character starts.
std::string cutText(const std::string& text, std::size_t bytes) {
    std::size_t end = std::min(bytes, text.size());
    while (end > 0 && end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
        --end;
    }
    return text.substr(0, end);
}

std::int32_t kindOf(int index) {
    switch (index % 10) {
        case 9:
            return QVPublishAtom::kTypeActivityNotice;
        case 3:
            return QVPublishAtom::kTypeVote;
        case 7:
            return QVPublishAtom::kTypeActivity;
        default:
            return QVPublishAtom::kTypeBlog;
    }
}

void makeVote(QVPublishAtom& post, int index, BenchStamp stamp) {
    using namespace std::chrono;
    post.title = benchStamped(cutText(benchFeedText(index + 1, 12), 60), stamp);
    post.vote_type = index % 20 == 3 ? 1 : 0;
    post.end_time = benchWireTime(2099y / January / 1, stamp);
    std::vector<std::shared_ptr<QVVoteOption>> options;
    for (int i = 0; i < 2 + index % 4; ++i) {
        auto option = std::make_shared<QVVoteOption>();
        option->id = i + 1;
        option->name = benchStamped(cutText(benchFeedText(index + i, 12), 30 + 15 * static_cast<std::size_t>(i)), stamp);
        if (*post.vote_type == 1) {
            option->media_files = media("0", index * 10 + i);
        }
        options.push_back(option);
    }
    post.options = options;
}

void makeActivity(QVPublishAtom& post, int index, BenchStamp stamp) {
    using namespace std::chrono;
    post.title = benchStamped(cutText(benchFeedText(index + 2, 12), 60), stamp);
    post.address = benchStamped("北京市海淀区买卖街40号香山公园东门", stamp);
    post.start_time = benchWireTime(2099y / January / 1, stamp);
    post.end_time = benchWireTime(2099y / January / 2, stamp);
    post.max_count = 20;
    post.joined_count.set(index % 20);
}

// Every text of a post the row measures.
std::vector<std::string> textsOf(const QVPublishAtom& post) {
    std::vector<std::string> texts{post.text_content.value_or(""), post.title.value_or(""),
                                   post.address.value_or("")};
    for (const auto& option : post.options.value_or(std::vector<std::shared_ptr<QVVoteOption>>{})) {
        texts.push_back(option->name.value_or(""));
    }
    return texts;
}

// A feed no iteration of either benchmark has measured.
std::vector<std::shared_ptr<QVPublishAtom>> freshFeed() {
    static BenchStamp generation = 0;
    const BenchStamp first = generation++ * kPosts;
    std::vector<std::shared_ptr<QVPublishAtom>> posts;
    for (int index = 0; index < kPosts; ++index) {
        const BenchStamp stamp = first + index;
        auto post = std::make_shared<QVPublishAtom>();
        post->id = 1000000 + index;
        post->type = kindOf(index);
        post->text_content = benchStamped(benchFeedText(index, 12), stamp);
        if (post->type == QVPublishAtom::kTypeVote) {
            makeVote(*post, index, stamp);
        } else if (post->type == QVPublishAtom::kTypeActivity) {
            makeActivity(*post, index, stamp);
        }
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
            post->parent->title = benchStamped("周末活动", stamp);
        }
        posts.push_back(post);
    }
    return posts;
}

double rowHeights(const std::vector<std::shared_ptr<QVPublishAtom>>& posts) {
    const AtomHeightParam param{kTableWidth, true, false, false};
    double total = 0;
    for (const auto& post : posts) {
        total += QVCellCard::computePublicAtomHeight(*post, param);
    }
    return total;
}

double textsAlone(const std::vector<std::shared_ptr<QVPublishAtom>>& posts) {
    const UIFont font = UIFont::systemFontOfSize(15);
    double total = 0;
    for (const auto& post : posts) {
        for (const std::string& text : textsOf(*post)) {
            total += NSStringDrawing::boundingRectWithSize(text, CGSizeMake(kTextWidth, CGFLOAT_MAX), font,
                                                           NSStringDrawing::Layout{})
                         .size.height;
        }
    }
    return total;
}

// Seconds `measure` takes on `posts`.
template <class Measure>
double secondsOf(Measure measure, const std::vector<std::shared_ptr<QVPublishAtom>>& posts) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(measure(posts));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FeedRowHeights(benchmark::State& state) {
    // Votes and activities read the time of day to know whether they are open.
    const BenchHome home("feed-row-heights");
    // Kept to the next pause, so no iteration's time holds freeing the last feed.
    std::vector<std::shared_ptr<QVPublishAtom>> posts;
    std::vector<std::shared_ptr<QVPublishAtom>> floorPosts;
    double rowSeconds = 0;
    double floorSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        posts = freshFeed();
        floorPosts = freshFeed();
        floorSeconds += secondsOf(textsAlone, floorPosts);
        state.ResumeTiming();
        rowSeconds += secondsOf(rowHeights, posts);
    }
    state.counters["x_texts_alone"] = floorSeconds > 0 ? rowSeconds / floorSeconds : 0;
}
BENCHMARK(BM_FeedRowHeights)->Unit(benchmark::kMillisecond);

void BM_MeasureTheTextsAlone(benchmark::State& state) {
    std::vector<std::shared_ptr<QVPublishAtom>> posts;
    for (auto _ : state) {
        state.PauseTiming();
        posts = freshFeed();
        state.ResumeTiming();
        benchmark::DoNotOptimize(textsAlone(posts));
    }
}
BENCHMARK(BM_MeasureTheTextsAlone)->Unit(benchmark::kMillisecond);

}  // namespace
