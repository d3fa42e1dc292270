#pragma once
// The multi-photo picker: a navigation stack whose page lists the album's photos (those
// ImagePickerSourceViewController lists) with a cancel row and a choose row. The user ticks
// photos and the picker keeps the order they were ticked in; a photo can be ticked only while
// fewer than the maximum are, and taking a tick off frees its place. The caller hears the finish
// (the ticked album items, in the order ticked) or the cancellation, and dismisses the picker
// itself. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "ui/UINavigationController.h"

namespace quelto {

class ALAsset;

class MultiPhotoPickerController : public UINavigationController {
public:
    using Finish = std::function<void(const std::vector<std::shared_ptr<ALAsset>>& assets)>;
    using Cancellation = std::function<void()>;

    // 0: as many as the album holds.
    std::size_t maximumNumberOfSelection() const { return maximum_; }
    void setMaximumNumberOfSelection(std::size_t maximum) { maximum_ = maximum; }
    void setFinishBlock(Finish block) { finish_ = std::move(block); }
    void setCancellationBlock(Cancellation block) { cancellation_ = std::move(block); }

    void viewDidLoad() override;

    // The ticked album items, in the order ticked.
    const std::vector<std::shared_ptr<ALAsset>>& selectedAssets() const { return selected_; }
    // From the page: ticks the photo, or takes its tick off; false when it stays as it was
    // because the maximum is reached.
    bool toggle(const std::shared_ptr<ALAsset>& asset);
    bool isSelected(const ALAsset& asset) const;
    void finish();
    void cancel();

private:
    std::size_t maximum_ = 0;
    std::vector<std::shared_ptr<ALAsset>> selected_;
    Finish finish_;
    Cancellation cancellation_;
};

}  // namespace quelto
