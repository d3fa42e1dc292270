/*
 * Keeps the ticked pictures in the order of their ticking and passes the result to a weakly held
 * delegate. The page calls toggleAsset for taps and finishPicking or cancelPicking at the end;
 * cancelling dismisses the picker here, while finishing only reports.
 */
#include "ui/AssetsPickerController.h"

#include <algorithm>

#include "services/ALAsset.h"
#include "ui/AssetsPickerPageViewController.h"

namespace quelto {

namespace {

// Compares asset URLs, not pointers, so two objects for the same picture count as one. Both must
// hold the URL as a std::string, or any_cast throws.
bool isSameAlbumAsset(const ALAsset& a, const ALAsset& b) {
    return std::any_cast<std::string>(a.valueForProperty(ALAssetPropertyAssetURL)) ==
           std::any_cast<std::string>(b.valueForProperty(ALAssetPropertyAssetURL));
}

}  // namespace

void AssetsPickerController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    // A stack that already has a page keeps it.
    if (viewControllers().empty()) {
        pushViewController(std::make_shared<AssetsPickerPageViewController>(), false);
    }
}

bool AssetsPickerController::isSelected(const ALAsset& asset) const {
    return std::any_of(selected_.begin(), selected_.end(), [&](const auto& ticked) { return isSameAlbumAsset(*ticked, asset); });
}

bool AssetsPickerController::toggleAsset(const std::shared_ptr<ALAsset>& asset) {
    if (!asset) {
        return false;
    }
    const auto ticked = std::find_if(selected_.begin(), selected_.end(),
                                     [&](const auto& candidate) { return isSameAlbumAsset(*candidate, *asset); });
    // Unticking does not ask the delegate.
    if (ticked != selected_.end()) {
        selected_.erase(ticked);
        return false;
    }
    const auto delegate = delegate_.lock();
    // With no delegate left, the tick is allowed.
    if (delegate && !delegate->assetsPickerControllerShouldSelectAsset(this, *asset)) {
        return false;
    }
    selected_.push_back(asset);
    return true;
}

void AssetsPickerController::finishPicking() {
    if (const auto delegate = delegate_.lock()) {
        delegate->assetsPickerControllerDidFinishPickingAssets(this, selected_);
    }
}

void AssetsPickerController::cancelPicking() {
    // Locked before the dismissal, so the delegate stays alive until it has been told.
    const auto delegate = delegate_.lock();
    dismissViewControllerAnimated(true);
    if (delegate) {
        delegate->assetsPickerControllerDidCancel(this);
    }
}

}  // namespace quelto
