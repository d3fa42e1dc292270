// Measuring text as labels and cells do: a Chinese post with emoji and Latin words wrapped in a
// cell's width, and a short Latin name on one line.

#include <benchmark/benchmark.h>

#include <string>

#include "ui/NSStringDrawing.h"

namespace {

using namespace quelto;

std::string post() {
    std::string text;
    for (int i = 0; i < 8; ++i) {
        text += "今天和朋友们一起去爬山了，天气很好 👨‍👩‍👧 Great hike today! 🇨🇳👍🏽 风景太美了。";
    }
    return text;
}

void BM_WrapAPost(benchmark::State& state) {
    const std::string text = post();
    const UIFont font = UIFont::systemFontOfSize(15);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            NSStringDrawing::boundingRectWithSize(text, CGSizeMake(300, CGFLOAT_MAX), font, NSStringDrawing::Layout{}));
    }
}
BENCHMARK(BM_WrapAPost);

void BM_WidthOfAName(benchmark::State& state) {
    const UIFont font = UIFont::systemFontOfSize(15);
    for (auto _ : state) {
        benchmark::DoNotOptimize(NSStringDrawing::widthOfText("Zhang Wei", font));
    }
}
BENCHMARK(BM_WidthOfAName);

void BM_WidthOfAChineseName(benchmark::State& state) {
    const UIFont font = UIFont::systemFontOfSize(15);
    for (auto _ : state) {
        benchmark::DoNotOptimize(NSStringDrawing::widthOfText("张伟的朋友们", font));
    }
}
BENCHMARK(BM_WidthOfAChineseName);

}  // namespace
