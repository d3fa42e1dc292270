/*
 * Runs the asset helper against a real picture file in the album folder and an authorization
 * status the test sets itself. One URL is followed from a stored picture to a deleted one and then
 * to refused access. The other tests check that callers on several threads get one and the same
 * library, and that a picker comes in the app's colours.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/ALAssetsHelper.h"
#include "services/ALAssetsLibrary.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/ImageCodec.h"
#include "ui/UIImagePickerController.h"

namespace quelto {
namespace {

using ALAssetsHelperTest = testing::WorldTest;

TEST_F(ALAssetsHelperTest, TheLookupWaitsOnTheMainThreadForTheLibrarysAnswer) {
    ALAssetsHelper::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
    testing::writeFile(ALAssetsLibrary::albumFolder() / "draft.jpg",
                       ImageCodec::encodeJPEG(testing::noiseBitmap(12, 12), 0.9));
    const std::string url = *ALAssetsLibrary::assetURLForFileName("draft.jpg");

    const std::shared_ptr<ALAsset> asset = ALAssetsHelper::retrieveAssetFromAssetURL(url);
    ASSERT_TRUE(asset);
    EXPECT_EQ(asset->defaultRepresentation().url(), url);
    EXPECT_TRUE(ALAssetsHelper::assetExistFromAssetURL(url));

    std::filesystem::remove(ALAssetsLibrary::albumFolder() / "draft.jpg");
    EXPECT_FALSE(ALAssetsHelper::assetExistFromAssetURL(url)) << "a picture removed from the album";

    ALAssetsHelper::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Denied);
    EXPECT_EQ(ALAssetsHelper::retrieveAssetFromAssetURL(url), nullptr) << "a refused access";
}

TEST_F(ALAssetsHelperTest, OneLibraryEvenForConcurrentFirstCalls) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element without a lock and no
    // reallocation moves the elements under them.
    std::vector<const ALAssetsLibrary*> seen(8);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&seen, i] { seen[i] = &ALAssetsHelper::defaultAssetsLibrary(); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(std::set<const ALAssetsLibrary*>(seen.begin(), seen.end()).size(), 1u);
    EXPECT_EQ(seen[0], &ALAssetsLibrary::defaultAssetsLibrary());
}

TEST_F(ALAssetsHelperTest, ThePickerWearsTheAppsBar) {
    const auto picker = ALAssetsHelper::defaultImagePickerController();
    UINavigationBar& bar = picker->navigationBar();
    // The divisors are floating-point: 46 / 255 in integers would be 0, while 46 / 255.0 gives
    // about 0.18.
    const UIColor green = UIColor::colorWithRed(46 / 255.0, 183 / 255.0, 144 / 255.0, 1);
    EXPECT_EQ(bar.backgroundColor(), green);
    EXPECT_EQ(bar.barTintColor(), green);
    EXPECT_FALSE(bar.isTranslucent());
    EXPECT_EQ(bar.tintColor(), UIColor::whiteColor());
    EXPECT_EQ(bar.titleTextAttributes().foregroundColor, UIColor::whiteColor());
    EXPECT_NE(ALAssetsHelper::defaultImagePickerController(), picker) << "a new picker each time";
}

}  // namespace
}  // namespace quelto
