// Scrolling a discover list of 10,000 mixed posts (blogs with text, pictures or a voice clip,
// blogs inside an activity, text and picture votes, activities) from top to bottom, its rows
// real feed cells laid out as they come into sight, against the floor of asking the list's
// row-height callback for every row once.
//
// Each iteration of both works on posts never measured before, as a list does with a page that
// just arrived: a fresh feed is made while the clock is paused. Every text and time a row shows
// carries a stamp of its post and iteration, so the text-layout and wire-time memos cannot
// answer from an earlier iteration or from another post: the floor is a first measurement, and
// the scroll pass pays for its heights as a new page would.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "BenchFeedTexts.h"
#include "BenchHome.h"
#include "core/QVFileCache.h"
#include "discover/FindShowViewController.h"
#include "foundation/RunLoop.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"
#include "services/WebImageManager.h"
#include "ui/Bitmap.h"
#include "ui/UIImage.h"

namespace {

using namespace quelto;

constexpr int kPosts = 10000;
constexpr int kPictures = 24;  // distinct pictures, shared by the posts

std::string textOf(int index, BenchStamp stamp) { return benchStamped(benchFeedText(index, 10), stamp); }

std::shared_ptr<QVMediaFile> pictureFile(int index) {
    auto file = std::make_shared<QVMediaFile>();
    file->id = 1 + index % kPictures;
    file->type = "0";
    file->url = "https://img.quelto.test/p" + std::to_string(*file->id) + ".jpg";
    file->image_width = 800;
    file->image_height = 600;
    return file;
}

// The pictures are in the downloader's memory, so rows show them without any download.
void keepPicturesInMemory() {
    const auto image = std::make_shared<UIImage>(Bitmap(40, 30));
    for (int index = 0; index < kPictures; ++index) {
        const auto key =
            QVFileCache::sharedInstance().getThumbnailURLForPublish(*pictureFile(index));
        WebImageManager::sharedInstance().saveImageToCache(image, {}, *key);
    }
}

void makeVote(QVPublishAtom& post, int index, BenchStamp stamp) {
    post.type = QVPublishAtom::kTypeVote;
    post.title = benchStamped("周末去哪儿玩？", stamp);
    post.vote_type = index % 2;
    post.end_time = "2099-01-01T00:00:00";
    post.voted.set(false);
    std::vector<std::shared_ptr<QVVoteOption>> options;
    for (int i = 0; i < 2 + index % 3; ++i) {
        auto option = std::make_shared<QVVoteOption>();
        option->id = i + 1;
        option->name = benchStamped(
            benchFeedText(index + i, 10).substr(0, 30 + 9 * static_cast<std::size_t>(i)), stamp);
        option->count = i;
        if (*post.vote_type == 1) {
            option->media_files = pictureFile(index + i);
        }
        options.push_back(option);
    }
    post.options = options;
}

void makeActivity(QVPublishAtom& post, int index, BenchStamp stamp) {
    using namespace std::chrono;
    post.type = QVPublishAtom::kTypeActivity;
    post.title = benchStamped("周六一起去香山看红叶", stamp);
    post.address = benchStamped("北京市海淀区买卖街40号香山公园东门", stamp);
    post.start_time = benchWireTime(2099y / January / 1, stamp);
    post.end_time = benchWireTime(2099y / January / 2, stamp);
    post.activityDetails.edit().deadline = "2098-12-31T08:00:00";
    post.status.set(0);
    post.max_count = 20;
    post.joined_count.set(index % 20);
    post.media_files = std::vector{pictureFile(index)};
}

// The feed of iteration `generation`.
std::vector<std::shared_ptr<QVPublishAtom>> mixedFeed(int generation) {
    using namespace std::chrono;
    std::vector<std::shared_ptr<QVPublishAtom>> posts;
    for (int index = 0; index < kPosts; ++index) {
        const BenchStamp stamp = static_cast<BenchStamp>(generation) * kPosts + index;
        auto post = std::make_shared<QVPublishAtom>();
        post->id = 1000000 + index;
        post->type = QVPublishAtom::kTypeBlog;
        post->text_content = textOf(index, stamp);
        post->create_time = benchWireTime(2015y / March / 20, stamp);
        post->author->id = 7 + index % 50;
        post->author->nickname = "小林";
        switch (index % 8) {
            case 1:
            case 5: {
                std::vector<std::shared_ptr<QVMediaFile>> pictures;
                for (int picture = 0; picture < 1 + index % 9; ++picture) {
                    pictures.push_back(pictureFile(index + picture));
                }
                post->media_files = pictures;
                break;
            }
            case 2: {
                auto clip = std::make_shared<QVMediaFile>();
                clip->id = 9000 + index;
                clip->type = "2";
                clip->duration = 12000;
                post->media_files = std::vector{clip};
                break;
            }
            case 3:
                post->parent = std::make_shared<QVPublishAtom>();
                post->parent->type = QVPublishAtom::kTypeActivity;
                post->parent->title = benchStamped("周末活动", stamp);
                break;
            case 4:
                makeVote(*post, index, stamp);
                break;
            case 6:
                makeActivity(*post, index, stamp);
                break;
            default:
                break;
        }
        posts.push_back(post);
    }
    return posts;
}

// A show list with its table built and no posts (no stored list: there is no database).
std::shared_ptr<FindShowViewController> emptyList(RunLoop& loop) {
    auto list = std::make_shared<FindShowViewController>();
    list->view()->setFrame(CGRectMake(0, 0, 320, 568));
    loop.runUntil([&] { return list->getTableView() != nullptr; });
    return list;
}

// A feed no iteration of either benchmark has shown.
std::vector<std::shared_ptr<QVPublishAtom>> freshFeed() {
    static int generation = 0;
    return mixedFeed(generation++);
}

void BM_RowHeightCallbacks(benchmark::State& state) {
    const BenchHome home("feed-list-heights");
    keepPicturesInMemory();
    const auto list = emptyList(home.context.mainRunLoop());
    UITableView* table = list->getTableView();
    for (auto _ : state) {
        state.PauseTiming();
        list->atomArray->replaceAllObjects(freshFeed());
        state.ResumeTiming();
        double total = 0;
        for (std::size_t row = 0; row < kPosts; ++row) {
            total += *list->tableViewHeightForRowAtIndexPath(table,
                                                             NSIndexPath::indexPathForRow(row, 0));
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_RowHeightCallbacks)->Unit(benchmark::kMillisecond);

void BM_ScrollTheListTopToBottom(benchmark::State& state) {
    const BenchHome home("feed-list-scrolling");
    keepPicturesInMemory();
    RunLoop& loop = home.context.mainRunLoop();
    const auto list = emptyList(loop);
    UITableView* table = list->getTableView();
    std::size_t rowsShown = 0;
    for (auto _ : state) {
        // Back at the top with the last feed's rows, then the new page arrives.
        state.PauseTiming();
        table->setContentOffset(CGPointMake(0, 0));
        list->atomArray->replaceAllObjects(freshFeed());
        state.ResumeTiming();
        list->reloadTableView();
        // Half a screen at a time, as a fling moves, a turn of the main loop each.
        for (double y = 0; y < table->contentSize().height; y += table->frame().size.height / 2) {
            table->setContentOffset(CGPointMake(0, y));
            rowsShown += table->visibleCells().size();
            loop.pump();
        }
    }
    benchmark::DoNotOptimize(rowsShown);
}
BENCHMARK(BM_ScrollTheListTopToBottom)->Unit(benchmark::kMillisecond);

}  // namespace
