// Reducing a 4000 x 3000 camera photo to its upload size (the JPEG at quality 1, the redraw
// into 864 x 640, then quality steps of 0.1 until the file fits 200 KB), against the least
// the same work can cost with the same libraries: one decode, one resize and one encode at
// the quality the reduction ends at. Both write their file the same way. The ratio of the two
// is what the quality search costs over that floor.
//
// A post's nine photos from their files, as album pictures go up: the reduction decodes only
// the top rows at full size (to know the photo must be reduced) and the rest at the smallest
// scale that covers 853 x 640, against nine times that floor. The same nine recorded as turned
// a quarter (portrait photos) show the cost of the turned top rows.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>

#include "core/QVFileCache.h"
#include "BenchHome.h"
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
        : camera(ImageCodec::encodeJPEG(photoLikePixels(), 0.92)) {
        const Bitmap pixels = *ImageCodec::decode(camera);
        const Bitmap reduced = pixels.resized(853, 640);
        for (int step = 0; step <= 10; ++step) {
            finalQuality = 1.0 - step * 0.1;
            if (ImageCodec::encodeJPEG(reduced, finalQuality).size() <= kUploadBytes) {
                break;
            }
        }
        for (int k = 0; k < kPostPhotos; ++k) {
            photos.push_back(ImageCodec::encodeJPEG(rolled(pixels, k * 397), 0.92));
        }
    }

    static constexpr int kPostPhotos = 9;

    // The picture moved `shift` pixels to the left, wrapping round: another photo as dense.
    static Bitmap rolled(const Bitmap& pixels, int shift) {
        Bitmap moved(pixels.width(), pixels.height());
        const auto rowBytes = static_cast<std::ptrdiff_t>(pixels.width()) * 4;
        for (int y = 0; y < pixels.height(); ++y) {
            const auto row = pixels.rgba().begin() + y * rowBytes;
            std::rotate_copy(row, row + shift * 4, row + rowBytes, moved.pixel(0, y));
        }
        return moved;
    }
    BenchHome bench{"photo-bench"};
    std::vector<std::uint8_t> camera;  // the photo as the camera wrote it
    double finalQuality = 1.0;
    std::vector<std::vector<std::uint8_t>> photos;  // nine photos of the same kind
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

// The photos' files reduced, their pixels stored with `orientation`.
void reduceFiles(benchmark::State& state, const std::vector<std::vector<std::uint8_t>>& files,
                 UIImageOrientation orientation) {
    for (auto _ : state) {
        for (const std::vector<std::uint8_t>& file : files) {
            const std::optional<std::string> path = QVFileCache::sharedInstance().cacheImageFromPhotoData(file, orientation);
            benchmark::DoNotOptimize(path);
            std::filesystem::remove(*path);
        }
    }
}

void ReduceNinePhotoFiles(benchmark::State& state) { reduceFiles(state, fixture().photos, UIImageOrientation::Up); }
BENCHMARK(ReduceNinePhotoFiles)->Unit(benchmark::kMillisecond);

void ReduceNineTurnedPhotoFiles(benchmark::State& state) {
    reduceFiles(state, fixture().photos, UIImageOrientation::Right);
}
BENCHMARK(ReduceNineTurnedPhotoFiles)->Unit(benchmark::kMillisecond);

void NinePhotosOnePassFloor(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        for (const std::vector<std::uint8_t>& file : f.photos) {
            const Bitmap reduced = ImageCodec::decode(file)->resized(853, 640);
            const std::vector<std::uint8_t> data = ImageCodec::encodeJPEG(reduced, f.finalQuality);
            const std::optional<std::string> path = QVFileCache::sharedInstance().generateCameraCacheFilePath();
            FileManager::writeAtomically(*path, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
            std::filesystem::remove(*path);
        }
    }
}
BENCHMARK(NinePhotosOnePassFloor)->Unit(benchmark::kMillisecond);

}  // namespace
