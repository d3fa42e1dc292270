// Scrolling a discover list of 10,000 mixed posts (blogs with text, pictures or a voice clip,
// blogs inside an activity, text and picture votes, activities) from top to bottom, its rows
// real feed cells laid out as they come into sight, against the floor of asking the list's
// row-height callback for every row once.

#include <benchmark/benchmark.h>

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

std::string textOf(int index) { return benchFeedText(index, 10); }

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

void makeVote(QVPublishAtom& post, int index) {
    post.type = QVPublishAtom::kTypeVote;
    post.title = "周末去哪儿玩？";
    post.vote_type = index % 2;
    post.end_time = "2099-01-01T00:00:00";
    post.voted.set(false);
    std::vector<std::shared_ptr<QVVoteOption>> options;
    for (int i = 0; i < 2 + index % 3; ++i) {
        auto option = std::make_shared<QVVoteOption>();
        option->id = i + 1;
        option->name = textOf(index + i).substr(0, 30 + 9 * static_cast<std::size_t>(i));
        option->count = i;
        if (*post.vote_type == 1) {
            option->media_files = pictureFile(index + i);
        }
        options.push_back(option);
    }
    post.options = options;
}

void makeActivity(QVPublishAtom& post, int index) {
    post.type = QVPublishAtom::kTypeActivity;
    post.title = "周六一起去香山看红叶";
    post.address = "北京市海淀区买卖街40号香山公园东门";
    post.start_time = "2099-01-01T08:00:00";
    post.end_time = "2099-01-01T18:00:00";
    post.deadline = "2098-12-31T08:00:00";
    post.status.set(0);
    post.max_count = 20;
    post.joined_count.set(index % 20);
    post.media_files = std::vector{pictureFile(index)};
}

std::vector<std::shared_ptr<QVPublishAtom>> mixedFeed() {
    std::vector<std::shared_ptr<QVPublishAtom>> posts;
    for (int index = 0; index < kPosts; ++index) {
        auto post = std::make_shared<QVPublishAtom>();
        post->id = 1000000 + index;
        post->type = QVPublishAtom::kTypeBlog;
        post->text_content = textOf(index);
        post->create_time = "2015-03-20T08:00:00";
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
                post->parent->title = "周末活动";
                break;
            case 4:
                makeVote(*post, index);
                break;
            case 6:
                makeActivity(*post, index);
                break;
            default:
                break;
        }
        posts.push_back(post);
    }
    return posts;
}

// A show list holding the feed, its table built (no stored list: there is no database).
std::shared_ptr<FindShowViewController> listOf(
    const std::vector<std::shared_ptr<QVPublishAtom>>& posts, RunLoop& loop) {
    auto list = std::make_shared<FindShowViewController>();
    list->view()->setFrame(CGRectMake(0, 0, 320, 568));
    loop.runUntil([&] { return list->getTableView() != nullptr; });
    list->atomArray->replaceAllObjects(posts);
    return list;
}

void BM_RowHeightCallbacks(benchmark::State& state) {
    const BenchHome home("feed-list-heights");
    keepPicturesInMemory();
    const auto list = listOf(mixedFeed(), home.context.mainRunLoop());
    UITableView* table = list->getTableView();
    for (auto _ : state) {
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
    const auto list = listOf(mixedFeed(), loop);
    UITableView* table = list->getTableView();
    std::size_t rowsShown = 0;
    for (auto _ : state) {
        table->setContentOffset(CGPointMake(0, 0));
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
