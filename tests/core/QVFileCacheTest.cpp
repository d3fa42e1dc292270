/*
 * Tests how pictures become JPEG files in the camera cache, and how picture addresses become
 * thumbnail addresses. The first tests give QVFileCache images, album assets and photo bytes, then
 * compare the written file with the size or the exact bytes that ImageCodec gives for the expected
 * quality. They use noise, which compresses badly, to get files over the limit. The later tests
 * run on a fixture that sets the address rewrites, and check the addresses and when a full-size
 * download is offered.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "core/AppSettings.h"
#include "core/QVFileCache.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/Bundle.h"
#include "foundation/NSUUID.h"
#include "media/QVMediaFile.h"
#include "services/ALAssetsLibrary.h"
#include "services/ImageCache.h"
#include "services/WebImageManager.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/ImageCodec.h"
#include "ui/UIImage.h"

namespace quelto {
namespace {

using testing::noiseBitmap;
using testing::readFile;

// 200 times 1024. The limit is inclusive: a JPEG of just this many bytes is not reduced.
constexpr std::size_t kReducedBytes = 204'800;

// A picture whose JPEG at quality 1 has exactly `bytes` bytes: grey with noise in its first k
// pixels (row by row), k the most that stays within `bytes`, and the next pixel's grey level
// chosen for the last few bytes.
Bitmap pictureWithJPEGSize(std::size_t bytes) {
    constexpr int kSide = 340;
    const Bitmap noise = noiseBitmap(kSide, kSide, 7);
    Bitmap picture(kSide, kSide);
    // Pixels take four bytes each. The noise goes into the first `noisy` pixels, the rest is
    // filled with 128, and `grey` then goes into the three colour bytes of the next pixel. That
    // pixel must exist, so `noisy` has to stay below the number of pixels.
    const auto paint = [&](std::size_t noisy, int grey) {
        auto& pixels = picture.rgba();
        std::copy(noise.rgba().begin(), noise.rgba().begin() + noisy * 4, pixels.begin());
        std::fill(pixels.begin() + noisy * 4, pixels.end(), 128);
        std::fill(pixels.begin() + noisy * 4, pixels.begin() + noisy * 4 + 3, grey);
    };
    // Repaints `picture` each time, so after a call the picture is the one just measured.
    const auto size = [&](std::size_t noisy, int grey) {
        paint(noisy, grey);
        return ImageCodec::encodeJPEG(picture, 1.0).size();
    };
    std::size_t low = 0;
    // One less than the 115,600 pixels, which leaves room for the grey pixel after the noise.
    std::size_t high = static_cast<std::size_t>(kSide) * kSide - 1;
    // A binary search: `low` stands for an amount of noise that fits and `high` for one that does
    // not, until they are neighbours. It relies on the JPEG growing as more pixels turn to noise.
    while (high - low > 1) {
        const std::size_t middle = (low + high) / 2;
        (size(middle, 128) <= bytes ? low : high) = middle;
    }
    // One more noisy pixel would be too much, so the remaining bytes are sought by trying the 256
    // grey levels. On a match `picture` is already painted with the right one.
    for (int grey = 0; grey < 256; ++grey) {
        if (size(low, grey) == bytes) {
            return picture;
        }
    }
    ADD_FAILURE() << "no picture of exactly " << bytes << " JPEG bytes";
    return picture;
}

// The scale is 1.0, so the picture's size in points equals its size in pixels.
std::shared_ptr<UIImage> image(Bitmap bitmap, UIImageOrientation orientation = UIImageOrientation::Up) {
    return std::make_shared<UIImage>(std::move(bitmap), 1.0, orientation);
}

// Gives an empty bitmap when there is no path or the file cannot be decoded, so a caller's size
// checks fail in place of a dereference of nothing.
Bitmap decoded(const std::optional<std::string>& path) {
    if (!path) {
        ADD_FAILURE() << "no file";
        return {};
    }
    return ImageCodec::decodeFile(*path).value_or(Bitmap());
}

class QVFileCacheTest : public testing::WorldTest {
protected:
    static QVFileCache& cache() { return QVFileCache::sharedInstance(); }
    static std::filesystem::path cameraCache() { return AppContext::current().home().documents() / "Camera_Cache"; }
};

TEST_F(QVFileCacheTest, AJPEGOfExactly204800BytesIsWrittenUnchangedAndOneByteMoreIsReduced) {
    const Bitmap exact = pictureWithJPEGSize(kReducedBytes);
    const std::vector<std::uint8_t> exactJPEG = ImageCodec::encodeJPEG(exact, 1.0);
    ASSERT_EQ(exactJPEG.size(), kReducedBytes);
    const std::optional<std::string> unchanged = cache().cacheImageFromCamera(image(exact));
    ASSERT_TRUE(unchanged);
    EXPECT_EQ(readFile(*unchanged), exactJPEG);

    const Bitmap over = pictureWithJPEGSize(kReducedBytes + 1);
    ASSERT_EQ(ImageCodec::encodeJPEG(over, 1.0).size(), kReducedBytes + 1);
    const std::optional<std::string> reduced = cache().cacheImageFromCamera(image(over));
    ASSERT_TRUE(reduced);
    // At 340 x 340 the picture needs no scaling, so only the quality drops, straight from 1.0 to
    // 0.9.
    EXPECT_EQ(readFile(*reduced), ImageCodec::encodeJPEG(over, 0.9)) << "inside the box: same size, next quality";
}

TEST_F(QVFileCacheTest, PredictedSizes) {
    // `fileSize` decides whether there is a reduction: at 204,800 the size only loses its
    // fractions. Above that, 4000 x 3000 is scaled to 640 high, and 4000 * 640 / 3000 = 853.3 is
    // cut to 853. The wider 1000 x 600 is scaled to 864 wide, and 518.4 becomes 518. Extreme
    // proportions go by the shorter side: 6000 x 2000 becomes 1920 x 640 and not 864 x 288, and
    // 1000 x 3000 becomes 864 x 2592.
    const struct {
        CGSize size;
        std::int64_t fileSize;
        CGSize expected;
    } cases[] = {
        {{4000, 3000}, 3'000'000, {853, 640}},
        {{3000, 4000}, 3'000'000, {480, 640}},
        {{1000, 600}, 204'801, {864, 518}},
        {{6000, 2000}, 3'000'000, {1920, 640}},
        {{1000, 3000}, 3'000'000, {864, 2592}},
        {{1728, 1280}, 3'000'000, {864, 640}},  // exactly 1.35
        {{800, 600}, 3'000'000, {800, 600}},    // inside the box
        {{4000.7, 3000.2}, 204'800, {4000, 3000}},
    };
    for (const auto& c : cases) {
        const CGSize predicted = cache().getCacheImageDestSize(c.size, c.fileSize);
        EXPECT_EQ(predicted.width, c.expected.width) << c.size.width << "x" << c.size.height;
        EXPECT_EQ(predicted.height, c.expected.height) << c.size.width << "x" << c.size.height;
    }
}

TEST_F(QVFileCacheTest, TheReductionDrawsAtThePredictedSizeWithinItsByteLimit) {
    // The expected sizes are upright ones: 600 x 1000 at 640 high is 600 * 640 / 1000 = 384 wide.
    // The 900 x 300 picture grows to 1920 x 640, and 400 x 1200 grows to 864 x 2592. For such
    // shapes the byte limit is 4 times 1024 times 1024 in place of the usual one.
    const struct {
        Bitmap pixels;
        UIImageOrientation orientation;
        int width;
        int height;
        std::size_t maxBytes;
    } cases[] = {
        {noiseBitmap(1000, 600), UIImageOrientation::Up, 864, 518, kReducedBytes},
        {noiseBitmap(1000, 600), UIImageOrientation::Right, 384, 640, kReducedBytes},  // upright 600 x 1000
        // Extreme proportions are drawn at the new size even when it is larger.
        {noiseBitmap(900, 300), UIImageOrientation::Up, 1920, 640, 4'194'304},
        {noiseBitmap(400, 1200), UIImageOrientation::Up, 864, 2592, 4'194'304},
    };
    for (const auto& c : cases) {
        const std::shared_ptr<UIImage> picture = image(c.pixels, c.orientation);
        // The file size given here is just a number over the limit, so that the prediction follows
        // the same path as the real reduction and can be compared with it.
        const CGSize predicted = cache().getCacheImageDestSize(picture->size(), 3'000'000);
        const std::optional<std::string> path = cache().cacheImageFromCamera(picture);
        const Bitmap written = decoded(path);
        EXPECT_EQ(written.width(), c.width);
        EXPECT_EQ(written.height(), c.height);
        EXPECT_EQ(predicted.width, c.width);
        EXPECT_EQ(predicted.height, c.height);
        EXPECT_LE(std::filesystem::file_size(*path), c.maxBytes);
    }
    // Drawn 640 pixels high, a thin strip would be wider than any JPEG: that picture fails.
    EXPECT_EQ(cache().cacheImageFromCamera(image(noiseBitmap(60000, 8))), std::nullopt);
}

TEST_F(QVFileCacheTest, TheFullSizeStoreStepsDownAndEndsWhenNothingFits) {
    const Bitmap pixels = noiseBitmap(1000, 600);
    const std::vector<std::uint8_t> atEighty = ImageCodec::encodeJPEG(pixels, 0.8);
    // The limit is the exact size of the JPEG at 0.8, so that quality fits by equality and the
    // higher ones do not.
    const std::optional<std::string> fitted = cache().cacheImageFromCameraWithoutHandle(image(pixels), atEighty.size());
    ASSERT_TRUE(fitted);
    EXPECT_EQ(readFile(*fitted), atEighty) << "1.0, 0.95, 0.9, 0.85, then 0.8 fits; never redrawn";

    // Not even quality 0.0 gets 1000 x 600 pixels of noise under 1000 bytes. The limit is
    // therefore a goal: the file written may be larger than asked.
    const std::optional<std::string> smallest = cache().cacheImageFromCameraWithoutHandle(image(pixels), 1000);
    ASSERT_TRUE(smallest);
    EXPECT_EQ(readFile(*smallest), ImageCodec::encodeJPEG(pixels, 0.0)) << "the lowest quality is kept";

    // A null image and one without pixels both give no path.
    EXPECT_EQ(cache().cacheImageFromCamera(nullptr), std::nullopt);
    EXPECT_EQ(cache().cacheImageFromCamera(image(Bitmap())), std::nullopt);
}

TEST_F(QVFileCacheTest, AlbumPicturesAreStoredUpright) {
    const Bitmap stored = noiseBitmap(600, 400);
    const auto file = ALAssetsLibrary::albumFolder() / "IMG_0002.jpg";
    // Orientation 6 means a quarter turn, so the 600 x 400 pixels stored in the file stand upright
    // as 400 x 600.
    testing::writeFile(file, testing::jpegWithOrientation(stored, 6, 1.0));
    ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
    const auto asset = std::make_shared<ALAsset>(file, *ALAssetsLibrary::assetURLForFileName("IMG_0002.jpg"));

    const std::shared_ptr<UIImage> upright = cache().getCacheImageFromAssets(asset);
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->imageOrientation(), UIImageOrientation::Up);
    // Built from the decoded file and not from `stored`, because JPEG loses detail and the pixels
    // are compared exactly.
    const Bitmap expected = UIImage(*ImageCodec::decodeFile(file), 1.0, UIImageOrientation::Right).uprightBitmap();
    EXPECT_EQ(upright->bitmap().rgba(), expected.rgba());
    EXPECT_EQ(upright->bitmap().width(), 400);

    const std::optional<std::string> fullSize = cache().cacheImageFromAssetsWithOutHandle(asset);
    EXPECT_EQ(decoded(fullSize).width(), 400);
    EXPECT_EQ(decoded(fullSize).height(), 600);
    // The full-size copy may not take more bytes than the album file it came from.
    EXPECT_LE(std::filesystem::file_size(*fullSize), std::filesystem::file_size(file));
    const std::optional<std::string> reduced = cache().cacheImageFromAssets(asset);
    // 400 x 600 already lies inside the box, so the reduced copy keeps its size and gives up only
    // quality.
    EXPECT_EQ(decoded(reduced).height(), 600);
    EXPECT_LE(std::filesystem::file_size(*reduced), kReducedBytes);
    EXPECT_EQ(cache().cacheImageFromAssets(nullptr), std::nullopt);
}

// Red, green, blue and white quarters with noise: large as a JPEG, and which way up it stands
// shows after any reduction.
Bitmap quarteredPhoto(int width, int height) {
    static constexpr std::uint8_t kColours[4][3] = {{220, 30, 30}, {30, 220, 30}, {30, 30, 220}, {230, 230, 230}};
    const Bitmap noise = noiseBitmap(width, height, 5);
    Bitmap photo(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The integer divisions give 0 or 1 for the half, and the row half counts double. In a
            // 1200 x 900 photo, x = 900 and y = 100 give 0 * 2 + 1, the green quarter at the top
            // right.
            const std::uint8_t* colour = kColours[(y * 2 / height) * 2 + x * 2 / width];
            for (int channel = 0; channel < 3; ++channel) {
                // A fifth of the noise is 0 to 51, so less 25 it moves the colour by -25 to +26.
                // The clamp keeps 230 + 26 from wrapping round in a byte. The cast only allows a
                // call of pixel(), and the noise is not changed.
                photo.pixel(x, y)[channel] = static_cast<std::uint8_t>(
                    std::clamp(colour[channel] + const_cast<Bitmap&>(noise).pixel(x, y)[channel] / 5 - 25, 0, 255));
            }
            photo.pixel(x, y)[3] = 255;
        }
    }
    return photo;
}

TEST_F(QVFileCacheTest, APhotoFileIsReducedFromAScaledDecodeWithinTheRulesInEveryOrientation) {
    const Bitmap stored = quarteredPhoto(1200, 900);
    // EXIF numbers its eight orientations from 1 to 8, mirrored ones included.
    for (int exif = 1; exif <= 8; ++exif) {
        const UIImageOrientation orientation = UIImage::orientationFromExif(exif);
        const std::optional<std::string> path =
            cache().cacheImageFromPhotoData(testing::jpegWithOrientation(stored, exif), orientation);
        Bitmap written = decoded(path);
        // With a quarter turn the 1200 x 900 pixels stand as 900 x 1200 and come out 480 x 640;
        // otherwise they come out 853 x 640.
        const bool quarter = UIImage::isQuarterTurn(orientation);
        ASSERT_EQ(written.width(), quarter ? 480 : 853) << exif;
        ASSERT_EQ(written.height(), 640) << exif;
        EXPECT_LE(std::filesystem::file_size(*path), kReducedBytes) << exif;
        // Each quarter's middle has the colour of the upright picture's same place.
        Bitmap upright = UIImage(stored, 1.0, orientation).uprightBitmap();
        for (const auto& [fx, fy] : {std::pair{0.25, 0.25}, {0.75, 0.25}, {0.25, 0.75}, {0.75, 0.75}}) {
            const std::uint8_t* got = written.pixel(static_cast<int>(fx * written.width()), static_cast<int>(fy * written.height()));
            const std::uint8_t* want = upright.pixel(static_cast<int>(fx * upright.width()), static_cast<int>(fy * upright.height()));
            for (int channel = 0; channel < 3; ++channel) {
                // The margin allows for noise, scaling and JPEG loss. Two different quarters are
                // about 190 apart in at least one channel, so a wrong orientation cannot pass.
                EXPECT_NEAR(got[channel], want[channel], 60) << "orientation " << exif << " at " << fx << "," << fy;
            }
        }
    }
    // A large picture whose JPEG at quality 1 is small stays as it is, at full size.
    Bitmap flat(1000, 800);
    std::fill(flat.rgba().begin(), flat.rgba().end(), 200);
    const std::vector<std::uint8_t> flatFile = ImageCodec::encodeJPEG(flat, 0.9);
    const std::optional<std::string> kept = cache().cacheImageFromPhotoData(flatFile, UIImageOrientation::Up);
    ASSERT_TRUE(kept);
    // The photo's own bytes, made at 0.9, are not copied. They are decoded and encoded again at
    // quality 1, still at 1000 x 800 although that is outside the box.
    EXPECT_EQ(readFile(*kept), ImageCodec::encodeJPEG(*ImageCodec::decode(flatFile), 1.0));
}

TEST_F(QVFileCacheTest, PhotoPathsAreMadeAndReRootedOnlyForNamesMadeHere) {
    const std::optional<std::string> made = cache().generateCameraCacheFilePath();
    ASSERT_TRUE(made);
    const std::filesystem::path madePath(*made);
    EXPECT_EQ(madePath.parent_path(), cameraCache());
    EXPECT_TRUE(std::filesystem::is_directory(cameraCache()));
    const std::string name = madePath.filename().string();
    // A UUID as text has 36 characters, and ".jpg" adds 4.
    EXPECT_EQ(name.size(), 36u + 4u);
    EXPECT_TRUE(name.ends_with(".jpg"));
    // The short form drops the path of the documents folder and keeps the leading slash, so it can
    // outlive a change of the app's home.
    EXPECT_EQ(cache().getShortCameraCacheFilePath(*made), "/Camera_Cache/" + name);
    // The right folder name and file name are not enough; the path must lie under the current
    // home.
    EXPECT_EQ(cache().getShortCameraCacheFilePath("/elsewhere/Camera_Cache/" + name), std::nullopt);

    // Removed so that the last check of this test can show that the folder is made again. None of
    // the files named below exist either, so the new path is worked out from the name alone.
    std::filesystem::remove_all(cameraCache());
    const std::string uuid = NSUUID().UUIDString();
    // UUIDString() gives upper-case letters, so the same UUID in lower case is not a name made
    // here.
    std::string lower = uuid;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    const std::string current = (cameraCache() / (uuid + ".jpg")).string();
    const struct {
        std::string stored;
        std::optional<std::string> expected;
    } cases[] = {
        {"/old/app/Documents/Camera_Cache/" + uuid + ".jpg", current},
        {"Camera_Cache/" + uuid + ".jpg", current},
        {"/old/app/Documents/Camera_Cache/../" + uuid + ".jpg", std::nullopt},  // one plain name only
        {"/old/app/Documents/Pictures/" + uuid + ".jpg", std::nullopt},
        {"/old/app/Documents/Camera_Cache/../../../etc/passwd", std::nullopt},
        {"/old/app/Documents/Camera_Cache/" + uuid + ".jpg/../../x", std::nullopt},
        {"/old/app/Documents/Camera_Cache/" + lower + ".jpg", std::nullopt},
        {"/old/app/Documents/Camera_Cache/" + uuid + ".png", std::nullopt},
        {"/old/app/Documents/Camera_Cache/", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cache().generateNewCameraCacheFilePath(c.stored), c.expected) << c.stored;
    }
    EXPECT_TRUE(std::filesystem::is_directory(cameraCache())) << "re-rooting makes the folder again";
}

// Adds a known list of address rewrites to the fixture. Their order matters, because the first
// entry that matches is the one applied.
class QVFileCacheAddressTest : public QVFileCacheTest {
protected:
    QVFileCacheAddressTest() {
        AppSettings::sharedInstance().imageServiceRewrites = {
            {"http://pub.store-access.example/", "http://img-pub.example/"},
            {"http://stage.store-access.example/", "http://img-stage.example/"},
            {"http://pub.store.example/", "http://img-pub.example/"},
        };
    }

    static QVMediaFile picture(std::optional<std::string> url, int width = 0, int height = 0) {
        QVMediaFile file;
        file.url = std::move(url);
        file.image_width = width;
        file.image_height = height;
        return file;
    }
};

TEST_F(QVFileCacheAddressTest, StorageAddressesAreRewrittenByTheFirstMatchingEntry) {
    // An entry matches anywhere in the address, and each place where it occurs is replaced, as the
    // second case shows. In the third the stage entry comes earlier in the list and matches the
    // query, so it alone is applied and the address keeps its own host. An address with a space or
    // a broken percent escape comes back as it was.
    const struct {
        std::optional<std::string> url;
        std::optional<std::string> expected;
    } cases[] = {
        {"http://pub.store-access.example/a.jpg", "http://img-pub.example/a.jpg"},
        {"http://pub.store.example/a.jpg?from=http://pub.store.example/", "http://img-pub.example/a.jpg?from=http://img-pub.example/"},
        {"http://pub.store.example/x?http://stage.store-access.example/", "http://pub.store.example/x?http://img-stage.example/"},
        {"http://other.example/a.jpg", "http://other.example/a.jpg"},
        {"http://pub.store.example/a b.jpg", "http://pub.store.example/a b.jpg"},  // not an address
        {"http://pub.store.example/%zz.jpg", "http://pub.store.example/%zz.jpg"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cache().getImageCNDURL(picture(c.url)), c.expected) << c.url.value_or("none");
    }
    // Read from the sample settings file and not from the list that the fixture set.
    EXPECT_EQ(AppSettings(Bundle::resourcePath() / "settings.sample.json").imageServiceRewrites.size(), 6u);
}

TEST_F(QVFileCacheAddressTest, ThumbnailSuffixes) {
    const std::string base = "http://pub.store.example/p.jpg";
    const std::string rewritten = "http://img-pub.example/p.jpg";
    // The suffix goes onto the rewritten address, so each expected value joins this one and a
    // suffix.
    const struct {
        int width;
        int height;
        std::string suffix;
    } cases[] = {
        {4000, 3000, "@800w_600h_100q_1e_1x_1o.jpeg"},
        {3000, 4000, "@450w_600h_100q_1e_1x_1o.jpeg"},
        {5000, 1000, "@4096w_819h_100q_1e_1x_1o.jpeg"},
        {1330, 1000, "@800w_600h_100q_1e_1x_1o.jpeg"},  // exactly 1.33
        {700, 500, "@700w_500h_100q_1e_1x_1o.jpeg"},
        {0, 0, "@0w_0h_100q_1e_1x_1o.jpeg"},
    };
    // 3000 x 4000 is brought to 600 high, which makes it 450 wide. 5000 x 1000 is limited to 4096
    // wide, and 4096 / 5 = 819.2 is cut to 819. 700 x 500 is small enough to keep its size, and an
    // unknown size of 0 x 0 gives zeros and no failed division.
    for (const auto& c : cases) {
        EXPECT_EQ(cache().getThumbnailURLForPublish(picture(base, c.width, c.height)), rewritten + c.suffix)
            << c.width << "x" << c.height;
    }
    EXPECT_EQ(cache().getThumbnailURLForPublish(picture(std::nullopt, 10, 10)), std::nullopt);
    EXPECT_EQ(cache().getThumbnailURLForAvtar(base), rewritten + "@120w_120h_100q_1e_1x_1o.jpeg");
    EXPECT_EQ(cache().getThumbnailURLForAvtar(std::nullopt), std::nullopt);
}

TEST_F(QVFileCacheAddressTest, TheFullSizeDownloadIsOfferedForLargePicturesNotYetCached) {
    const std::string url = "http://pub.store.example/big.jpg";
    QVMediaFile file = picture(url, 4000, 3000);
    // At exactly the limit nothing is offered, and the large thumbnail is the stored address
    // itself, without rewrite or suffix. One byte more, set below, turns both round.
    file.size = 204'800;
    EXPECT_FALSE(cache().needDownloadOriginImage(file));
    EXPECT_EQ(cache().getLargeThumbnailURLForPublish(file), url);
    file.size = 204'801;
    EXPECT_TRUE(cache().needDownloadOriginImage(file));
    EXPECT_EQ(cache().getLargeThumbnailURLForPublish(file), "http://img-pub.example/big.jpg@800w_600h_100q_1e_1x_1o.jpeg");
    // A copy, because `file` keeps its address for the steps that follow.
    QVMediaFile withoutAddress = file;
    withoutAddress.url.reset();
    EXPECT_FALSE(cache().needDownloadOriginImage(withoutAddress));

    // A local copy outside the app home is never read.
    testing::TempDir outside;
    const std::vector<std::uint8_t> jpeg = ImageCodec::encodeJPEG(noiseBitmap(20, 10), 0.9);
    testing::writeFile(outside.path() / "p.jpg", jpeg);
    file.localURL = (outside.path() / "p.jpg").string();
    cache().cacheImageToWebImageDiskCache(file);
    // Still offered, so the attempt to seed the cache from outside the home left nothing in it.
    EXPECT_TRUE(cache().needDownloadOriginImage(file));

    // Seeded from the sender's own copy, the picture is never downloaded again.
    file.localURL = (cameraCache() / "p.jpg").string();
    std::filesystem::create_directories(cameraCache());
    testing::writeFile(*file.localURL, jpeg);
    cache().cacheImageToWebImageDiskCache(file);
    EXPECT_FALSE(cache().needDownloadOriginImage(file));
    // With the full picture in the cache, its own address is shown again and the reduced one is no
    // longer needed.
    EXPECT_EQ(cache().getLargeThumbnailURLForPublish(file), url);
    ImageCache& images = WebImageManager::sharedInstance().imageCache();
    // Empties the memory cache, so the next answer has to come from the file on disk.
    images.clearMemory();
    EXPECT_FALSE(cache().needDownloadOriginImage(file)) << "the disk copy counts too";
    // The cache key is the stored address, not the rewritten one, and the file holds the sender's
    // bytes without encoding them again.
    EXPECT_EQ(readFile(images.defaultCachePathForKey(url)), jpeg);
}

}  // namespace
}  // namespace quelto
