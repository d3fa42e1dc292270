#pragma once
// The multi-photo picker: a navigation stack whose page lists the album's pictures by file
// name, each ticked or unticked by a tap, with a cancel and a done row above them. A tick is
// taken only when the delegate allows it; done hands the ticked pictures, in the order they
// were ticked, to the delegate, which dismisses the picker. The delegate is held weakly: a
// picker whose delegate has gone reports nothing. Main thread only.

#include <memory>
#include <vector>

#include "ui/AssetsPickerControllerDelegate.h"
#include "ui/UINavigationController.h"

namespace quelto {

class ALAsset;

enum class AssetsPickerFilter { AllAssets, AllPhotos };

class AssetsPickerController : public UINavigationController {
public:
    AssetsPickerFilter assetsFilter = AssetsPickerFilter::AllAssets;
    bool showsNumberOfAssets = true;

    void setDelegate(std::weak_ptr<AssetsPickerControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    const std::vector<std::shared_ptr<ALAsset>>& selectedAssets() const { return selected_; }

    void viewDidLoad() override;

    // From the page: a tap on a picture's row (whether it is ticked now), done and cancel.
    bool toggleAsset(const std::shared_ptr<ALAsset>& asset);
    bool isSelected(const ALAsset& asset) const;
    void finishPicking();
    void cancelPicking();

private:
    std::weak_ptr<AssetsPickerControllerDelegate> delegate_;
    std::vector<std::shared_ptr<ALAsset>> selected_;
};

}  // namespace quelto
