#pragma once
// What the multi-photo picker asks and tells its delegate.

#include <memory>
#include <vector>

namespace quelto {

class ALAsset;
class AssetsPickerController;

class AssetsPickerControllerDelegate {
public:
    virtual ~AssetsPickerControllerDelegate() = default;

    // Whether one more picture may be ticked; the picker's ticks so far are `selectedAssets()`.
    virtual bool assetsPickerControllerShouldSelectAsset(AssetsPickerController* /*picker*/,
                                                         const ALAsset& /*asset*/) {
        return true;
    }
    // The ticked pictures, in the order they were ticked. The delegate dismisses the picker.
    virtual void assetsPickerControllerDidFinishPickingAssets(AssetsPickerController* picker,
                                                              const std::vector<std::shared_ptr<ALAsset>>& assets) = 0;
    // The user gave up; the picker dismisses itself.
    virtual void assetsPickerControllerDidCancel(AssetsPickerController* /*picker*/) {}
};

}  // namespace quelto
