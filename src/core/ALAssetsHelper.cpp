/*
 * Gives the app its photo album access: it hands out the shared library, builds the two pickers in
 * one look, and turns the library's callback lookup into a plain call that returns the asset. Both
 * pickers get their bar colours from one helper before they are returned. The existence check is
 * the same lookup with the result tested against null, so it blocks just as long.
 */
#include "core/ALAssetsHelper.h"

#include <semaphore>

#include "foundation/DispatchQueue.h"
#include "services/ALAssetsLibrary.h"
#include "ui/AssetsPickerController.h"
#include "ui/UIImagePickerController.h"

namespace quelto {

namespace {

constexpr UIColor kBarGreen = UIColor::fromRGB(46, 183, 144);

// The app's pickers: an opaque green bar with white buttons and title.
void useAppBar(UINavigationBar& bar) {
    bar.setBackgroundColor(kBarGreen);
    bar.setBarTintColor(kBarGreen);
    bar.setTranslucent(false);
    bar.setTintColor(UIColor::whiteColor());
    TextAttributes title;
    title.foregroundColor = UIColor::whiteColor();
    bar.setTitleTextAttributes(title);
}

}  // namespace

ALAssetsLibrary& ALAssetsHelper::defaultAssetsLibrary() { return ALAssetsLibrary::defaultAssetsLibrary(); }

std::shared_ptr<UIImagePickerController> ALAssetsHelper::defaultImagePickerController() {
    auto picker = std::make_shared<UIImagePickerController>();
    useAppBar(picker->navigationBar());
    return picker;
}

std::shared_ptr<AssetsPickerController> ALAssetsHelper::defaultAssetsPickerController() {
    auto picker = std::make_shared<AssetsPickerController>();
    picker->assetsFilter = AssetsPickerFilter::AllPhotos;
    picker->showsNumberOfAssets = false;
    useAppBar(picker->navigationBar());
    return picker;
}

// The library answers on its own queue, never on the waiting thread.
std::shared_ptr<ALAsset> ALAssetsHelper::retrieveAssetFromAssetURL(const std::string& assetURL) {
    struct Answer {
        std::binary_semaphore signal{0};
        std::shared_ptr<ALAsset> asset;
    };
    // Shared by the waiting thread and both callbacks, so the semaphore outlives a callback that
    // is still inside release() when the waiting thread wakes and returns.
    auto answer = std::make_shared<Answer>();
    ALAssetsLibrary& library = defaultAssetsLibrary();
    DispatchQueue::global().async([&library, assetURL, answer] {
        library.assetForURL(
            assetURL,
            [answer](std::shared_ptr<ALAsset> asset) {
                // Stored before the release: the waiting thread reads the asset after acquire()
                // and so sees it complete. The failure callback releases without storing, which
                // leaves null as the answer.
                answer->asset = std::move(asset);
                answer->signal.release();
            },
            [answer](const std::string&) { answer->signal.release(); });
    });
    // Waits without a time limit until one of the two callbacks runs.
    answer->signal.acquire();
    return answer->asset;
}

bool ALAssetsHelper::assetExistFromAssetURL(const std::string& assetURL) {
    return retrieveAssetFromAssetURL(assetURL) != nullptr;
}

}  // namespace quelto
