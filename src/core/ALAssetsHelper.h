#pragma once
// The app's access to the photo album: the shared library, the picture pickers in the app's
// colours, and a lookup of an album picture by its address that waits for the library.

#include <memory>
#include <string>

namespace quelto {

class ALAsset;
class ALAssetsLibrary;
class AssetsPickerController;
class UIImagePickerController;

class ALAssetsHelper {
public:
    static ALAssetsLibrary& defaultAssetsLibrary();
    // The caller chooses the album or the camera.
    static std::shared_ptr<UIImagePickerController> defaultImagePickerController();
    // Several album photos at once, in the same colours, photos only, without counts; the
    // picker's delegate decides each tick.
    static std::shared_ptr<AssetsPickerController> defaultAssetsPickerController();
    // Blocks the calling thread, the main thread included, until the library answers; none
    // when the picture is gone or access fails.
    static std::shared_ptr<ALAsset> retrieveAssetFromAssetURL(const std::string& assetURL);
    static bool assetExistFromAssetURL(const std::string& assetURL);
};

}  // namespace quelto
