/*
 * Exercises ALAssetsLibrary with real picture files: the tests write into the album folder, turn a
 * file name into an asset address and resolve that address back to an asset. Lookups answer
 * asynchronously through one of two callbacks, so the fixture wraps them in a blocking call that
 * also notes which thread answered. Three outcomes are kept apart: an asset, an answer without an
 * asset, and a failure. The fixture grants photo access first, so the test about refusal resets
 * the status itself.
 */
#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <future>

#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/DispatchQueue.h"
#include "services/ALAssetsLibrary.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/ImageCodec.h"

namespace quelto {
namespace {

// A null asset with failed unset means the library answered but found nothing; failed means the
// other callback ran.
struct Lookup {
    std::shared_ptr<ALAsset> asset;
    bool failed = false;
    bool onMainThread = false;
};

class AssetsLibraryTest : public testing::WorldTest {
protected:
    // GoogleTest builds a new fixture for each test, so a status changed by one test is set back
    // here before the next.
    AssetsLibraryTest() { library().photosQuestion().setStatus(ALAuthorizationStatus::Authorized); }

    static ALAssetsLibrary& library() { return ALAssetsLibrary::defaultAssetsLibrary(); }

    static Lookup lookup(const std::string& url) {
        // Both callbacks share the promise, which also keeps it alive if an answer comes after the
        // wait below has given up.
        auto answer = std::make_shared<std::promise<Lookup>>();
        library().assetForURL(
            url,
            [answer](std::shared_ptr<ALAsset> asset) {
                answer->set_value({std::move(asset), false, DispatchQueue::main().isCurrent()});
            },
            [answer](const std::string&) { answer->set_value({nullptr, true, DispatchQueue::main().isCurrent()}); });
        std::future<Lookup> result = answer->get_future();
        // The bound turns a lookup whose callbacks never run into a test failure; get() alone
        // would block for good.
        if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the library never answered";
            return {};
        }
        return result.get();
    }
};

TEST_F(AssetsLibraryTest, AnAlbumPictureDescribesItsFileAndOrientation) {
    const auto file = ALAssetsLibrary::albumFolder() / "IMG_0001.jpg";
    testing::writeFile(file, testing::jpegWithOrientation(testing::noiseBitmap(600, 300), 6));
    const std::optional<std::string> url = ALAssetsLibrary::assetURLForFileName("IMG_0001.jpg");
    // The id is the file's stem and the extension is put in upper case, although the file on disk
    // ends in .jpg. The assertion stops the test before an empty optional is dereferenced.
    ASSERT_EQ(url, "assets-library://asset/asset.JPG?id=IMG_0001&ext=JPG");

    const Lookup found = lookup(*url);
    ASSERT_TRUE(found.asset);
    EXPECT_FALSE(found.onMainThread) << "the library answers from its own thread";
    const ALAssetRepresentation& representation = found.asset->defaultRepresentation();
    EXPECT_EQ(representation.size(), static_cast<std::int64_t>(std::filesystem::file_size(file)));
    EXPECT_EQ(representation.orientation(), ALAssetOrientation::Right);
    EXPECT_EQ(representation.url(), *url);
    EXPECT_EQ(representation.scale(), 1.0);
    const auto stored = representation.fullResolutionImage();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->bitmap().width(), 600) << "the full-resolution pixels are not turned";
    EXPECT_EQ(std::any_cast<ALAssetOrientation>(found.asset->valueForProperty(ALAssetPropertyOrientation)),
              ALAssetOrientation::Right);
    EXPECT_EQ(std::any_cast<std::string>(found.asset->valueForProperty(ALAssetPropertyAssetURL)), *url);

    const auto thumbnail = found.asset->aspectRatioThumbnail();
    ASSERT_TRUE(thumbnail);
    // Turned upright, 600 × 300 becomes 300 × 600; bringing the long side down to 256 leaves a
    // width of 300 * 256 / 600 = 128.
    EXPECT_EQ(thumbnail->size().width, 128);
    EXPECT_EQ(thumbnail->size().height, 256);
}

TEST_F(AssetsLibraryTest, APictureWithoutOrientationIsUpright) {
    testing::writeFile(ALAssetsLibrary::albumFolder() / "flat.png", ImageCodec::encodePNG(testing::noiseBitmap(30, 10)));
    const Lookup found = lookup("assets-library://asset/asset.png?ext=png&id=flat");
    ASSERT_TRUE(found.asset);
    // Without a stored orientation the property is an empty any, which an any_cast would reject
    // with an exception, while the representation falls back to Up.
    EXPECT_FALSE(found.asset->valueForProperty(ALAssetPropertyOrientation).has_value());
    EXPECT_EQ(found.asset->defaultRepresentation().orientation(), ALAssetOrientation::Up);
    EXPECT_EQ(found.asset->aspectRatioThumbnail()->size().width, 30);
}

TEST_F(AssetsLibraryTest, AddressesReachOnlyTheAlbumFolder) {
    const AppHome& home = AppContext::current().home();
    const std::vector<std::uint8_t> jpeg = ImageCodec::encodeJPEG(testing::noiseBitmap(8, 8), 0.9);
    // Pictures are put outside the album folder and in a folder below it, so that an address
    // leading there would have a file to find.
    testing::writeFile(home.documents() / "outside.jpg", jpeg);
    testing::writeFile(home.root() / "outside.jpg", jpeg);
    std::filesystem::create_directories(ALAssetsLibrary::albumFolder() / "sub");
    testing::writeFile(ALAssetsLibrary::albumFolder() / "sub" / "inner.jpg", jpeg);

    for (const std::string url : {
             "assets-library://asset/asset.JPG?id=../outside&ext=JPG",
             "assets-library://asset/asset.JPG?id=../Documents/outside&ext=JPG",
             "assets-library://asset/asset.JPG?id=sub/inner&ext=JPG",
             "assets-library://asset/asset.JPG?id=outside&ext=JPG/../../outside.jpg",
             "assets-library://asset/asset.JPG?id=%2E%2E%2Foutside&ext=JPG",
             "assets-library://asset/asset.JPG?ext=JPG",
             "file:///etc/passwd",
             "",
         }) {
        const Lookup found = lookup(url);
        EXPECT_EQ(found.asset, nullptr) << url;
        // Finding nothing is an ordinary answer here: the success callback runs with a null asset,
        // unlike a refused access.
        EXPECT_FALSE(found.failed) << url;
    }
    EXPECT_EQ(ALAssetsLibrary::assetURLForFileName("../outside.jpg"), std::nullopt);
    EXPECT_EQ(ALAssetsLibrary::assetURLForFileName("a b.jpg"), std::nullopt);
}

TEST_F(AssetsLibraryTest, AccessIsAskedOnceAndARefusalFailsTheLookup) {
    testing::writeFile(ALAssetsLibrary::albumFolder() / "p.jpg", ImageCodec::encodeJPEG(testing::noiseBitmap(8, 8), 0.9));
    const std::string url = *ALAssetsLibrary::assetURLForFileName("p.jpg");

    library().photosQuestion().setStatus(ALAuthorizationStatus::NotDetermined);
    library().photosQuestion().setUserGrantsAccess(false);
    EXPECT_TRUE(lookup(url).failed);
    EXPECT_EQ(ALAssetsLibrary::authorizationStatus(), ALAuthorizationStatus::Denied);
    // The second lookup fails on the stored refusal, so the count of questions stays at one.
    EXPECT_TRUE(lookup(url).failed);
    EXPECT_EQ(library().photosQuestion().questionsAsked(), 1);

    library().photosQuestion().setStatus(ALAuthorizationStatus::NotDetermined);
    library().photosQuestion().setUserGrantsAccess(true);
    EXPECT_NE(lookup(url).asset, nullptr);
    EXPECT_EQ(ALAssetsLibrary::authorizationStatus(), ALAuthorizationStatus::Authorized);
}

}  // namespace
}  // namespace quelto
