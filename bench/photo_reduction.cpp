// Reducing a 4000 x 3000 camera photo to its upload size (the JPEG at quality 1, the redraw
// into 864 x 640, then quality steps of 0.1 until the file fits 200 KB), against the least
// the same work can cost with the same libraries: one decode, one resize and one encode at
// the quality the reduction ends at. Both write their file the same way. The ratio of the two
// is what the quality search costs over that floor.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>

#include "core/QVFileCache.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/FileManager.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"

namespace {

using namespace quelto;

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr std::size_t kUploadBytes = 204'800;

// Smooth shading with fine detail and sensor noise, roughly what a camera gives.
Bitmap photoLikePixels() {
    Bitmap bitmap(kWidth, kHeight);
    std::minstd_rand random(3);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* pixel = bitmap.pixel(x, y);
            const double shade = 0.5 + 0.25 * std::sin(x / 150.0) * std::cos(y / 110.0);
            const double detail = 20 * std::sin(x / 3.0 + y / 7.0);
            for (int channel = 0; channel < 3; ++channel) {
                const double value = 255 * shade * (0.8 + 0.1 * channel) + detail + static_cast<int>(random() % 17) - 8;
                pixel[channel] = static_cast<std::uint8_t>(std::clamp(value, 0.0, 255.0));
            }
            pixel[3] = 255;
        }
    }
    return bitmap;
}

struct Fixture {
    Fixture()
        : home(std::filesystem::temp_directory_path() / ("photo-bench-" + std::to_string(::getpid()))),
          context(std::make_shared<SystemClock>(), home),
          camera(ImageCodec::encodeJPEG(photoLikePixels(), 0.92)) {
        const Bitmap reduced = ImageCodec::decode(camera)->resized(853, 640);
        for (int step = 0; step <= 10; ++step) {
            finalQuality = 1.0 - step * 0.1;
            if (ImageCodec::encodeJPEG(reduced, finalQuality).size() <= kUploadBytes) {
                break;
            }
        }
    }
    ~Fixture() { std::filesystem::remove_all(home); }

    std::filesystem::path home;
    AppContext context;
    std::vector<std::uint8_t> camera;  // the photo as the camera wrote it
    double finalQuality = 1.0;
};

Fixture& fixture() {
    static Fixture shared;
    return shared;
}

void ReduceToUploadSize(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        auto photo = UIImage::imageWithData(f.camera);
        const std::optional<std::string> path = QVFileCache::sharedInstance().cacheImageFromCamera(photo);
        benchmark::DoNotOptimize(path);
        std::filesystem::remove(*path);
    }
}
BENCHMARK(ReduceToUploadSize)->Unit(benchmark::kMillisecond);

void DecodeResizeEncodeOnce(benchmark::State& state) {
    Fixture& f = fixture();
    state.counters["final_quality"] = f.finalQuality;
    for (auto _ : state) {
        const Bitmap reduced = ImageCodec::decode(f.camera)->resized(853, 640);
        const std::vector<std::uint8_t> data = ImageCodec::encodeJPEG(reduced, f.finalQuality);
        const std::optional<std::string> path = QVFileCache::sharedInstance().generateCameraCacheFilePath();
        FileManager::writeAtomically(*path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
        std::filesystem::remove(*path);
    }
}
BENCHMARK(DecodeResizeEncodeOnce)->Unit(benchmark::kMillisecond);

}  // namespace
