// Laying out a long feed and scrolling through it, against the floor of asking every row's
// height once. The height callback measures one of three texts, as a feed row measures its
// post's; the text-layout memo keeps the three layouts, so after the first three rows each
// measurement is a look-up. The floor therefore holds 10,000 callbacks answered from the memo,
// not text layout, and the scroll's time above it is the table's own work: placing the rows
// and reusing their cells. Measuring texts never seen before is timed by the feed benchmarks
// (feed_row_heights, feed_list_scrolling).

#include <benchmark/benchmark.h>

#include <string>

#include "ui/NSStringDrawing.h"
#include "ui/UITableView.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace {

using namespace quelto;

constexpr std::size_t kRows = 10000;

double heightOfRow(std::size_t row) {
    static const std::string texts[] = {"今天和朋友们一起去爬山了，天气很好", "Great hike today! 风景太美了。",
                                        "周末有人一起打球吗？"};
    const CGRect rect = NSStringDrawing::boundingRectWithSize(texts[row % 3], CGSizeMake(300, CGFLOAT_MAX),
                                                              UIFont::systemFontOfSize(15), NSStringDrawing::Layout{});
    return rect.size.height + 20;
}

class Feed : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::size_t tableViewNumberOfRowsInSection(UITableView*, std::size_t) override { return kRows; }
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath) override {
        auto cell = tableView->dequeueReusableCellWithIdentifier("post");
        return cell ? cell : std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "post");
    }
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView*, NSIndexPath indexPath) override {
        return heightOfRow(indexPath.row);
    }
};

void BM_AskEveryRowHeight(benchmark::State& state) {
    for (auto _ : state) {
        double total = 0;
        for (std::size_t row = 0; row < kRows; ++row) {
            total += heightOfRow(row);
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_AskEveryRowHeight)->Unit(benchmark::kMillisecond);

void BM_LayOutAndScrollThrough(benchmark::State& state) {
    Feed feed;
    for (auto _ : state) {
        UITableView table(CGRectMake(0, 0, 320, 568));
        table.setDataSource(&feed);
        table.setDelegate(&feed);
        table.reloadData();
        // A screen's worth at a time, as a fling moves.
        for (double y = 0; y < table.contentSize().height; y += 284) {
            table.setContentOffset(CGPointMake(0, y));
        }
        benchmark::DoNotOptimize(table.visibleCells().size());
    }
}
BENCHMARK(BM_LayOutAndScrollThrough)->Unit(benchmark::kMillisecond);

}  // namespace
