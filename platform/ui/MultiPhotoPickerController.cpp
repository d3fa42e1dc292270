/*
 * Lets the user tick album photos and hands the ticked ones to the caller. The page builds its
 * rows once, as it loads, and keeps no selection of its own: a tap goes to the picker above it,
 * which changes its list, and the row then shows what the picker answers. Photos are told apart by
 * their asset address. Finishing and cancelling only call the caller's blocks.
 */
#include "ui/MultiPhotoPickerController.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "foundation/LocalizedStringTable.h"
#include "services/ALAsset.h"
#include "services/ALAssetsLibrary.h"
#include "ui/ImagePickerSourceViewController.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"

namespace quelto {

namespace {

constexpr double kPickerRowHeight = ImagePickerSourceViewController::kRowHeight;
constexpr double kPageTop = ImagePickerSourceViewController::kTop;
constexpr const char* kTickMark = "\u2713 ";

// The page: a cancel row, a choose row, then one row per album photo, ticked in the picker's
// order. The rows scroll under the bar.
class MultiPhotoPickerPage : public UIViewController {
public:
    // `top` is the y of the next row and, after the last one, the height of all rows, which
    // becomes the content height.
    void viewDidLoad() override {
        UIViewController::viewDidLoad();
        view()->setBackgroundColor(UIColor::whiteColor());
        setTitle(NSLocalizedString("IMAGE_PICKER_PHOTOS_TITLE"));
        const CGSize size = view()->bounds().size;
        rows_ = std::make_shared<UIScrollView>(CGRectMake(0, kPageTop, size.width, size.height - kPageTop));
        view()->addSubview(rows_);
        double top = 0;
        addRow(NSLocalizedString("IMAGE_PICKER_CANCEL"), top, [this](UIButton&) {
            if (auto* picker = this->picker()) {
                picker->cancel();
            }
        });
        top += kPickerRowHeight;
        addRow(NSLocalizedString("IMAGE_PICKER_CHOOSE"), top, [this](UIButton&) {
            if (auto* picker = this->picker()) {
                picker->finish();
            }
        });
        top += kPickerRowHeight;
        for (const std::filesystem::path& path : ImagePickerSourceViewController::albumPictures()) {
            const std::optional<std::string> address = ALAssetsLibrary::assetURLForFileName(path.filename().string());
            // A picture without an asset address gets no row. `top` moves on only after a row is
            // added, so no gap is left.
            if (!address) {
                continue;
            }
            auto asset = std::make_shared<ALAsset>(path, *address);
            // The action shares ownership of the asset, keeping it alive as long as the row can be
            // tapped.
            UIButton& row = addRow(path.filename().string(), top, [this, asset](UIButton& tapped) {
                if (auto* picker = this->picker()) {
                    picker->toggle(asset);
                    // Asks the picker instead of flipping the state, since toggle refuses a new
                    // tick at the maximum and the row must then stay unticked.
                    tapped.setSelected(picker->isSelected(*asset));
                }
            });
            // The tick is simply the title of the selected state, so setSelected is enough to show
            // or hide it.
            row.setTitle(kTickMark + path.filename().string(), UIControlStateSelected);
            top += kPickerRowHeight;
        }
        rows_->setContentSize(CGSizeMake(size.width, top));
    }

private:
    // Null when the page stands in no navigation stack or in one of another class, so the row
    // actions check it first.
    MultiPhotoPickerController* picker() const { return dynamic_cast<MultiPhotoPickerController*>(navigationController()); }

    // The reference given back stays good because rows_ holds the button as its subview.
    UIButton& addRow(const std::string& title, double top, std::function<void(UIButton&)> action) {
        auto row = UIButton::buttonWithType(UIButtonType::Custom);
        row->setFrame(CGRectMake(0, top, rows_->bounds().size.width, kPickerRowHeight));
        row->setTitle(title, UIControlStateNormal);
        row->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
        row->titleLabel()->setFont(UIFont::systemFontOfSize(16));
        row->addTarget(
            this,
            [action = std::move(action)](UIControl* sender) {
                if (auto* button = dynamic_cast<UIButton*>(sender)) {
                    action(*button);
                }
            },
            UIControlEventTouchUpInside);
        rows_->addSubview(row);
        return *row;
    }

    std::shared_ptr<UIScrollView> rows_;
};

}  // namespace

// Pushes the page only onto an empty stack, so controllers put there before loading are kept.
void MultiPhotoPickerController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    if (viewControllers().empty()) {
        pushViewController(std::make_shared<MultiPhotoPickerPage>(), false);
    }
}

// Compares addresses, not pointers, so another ALAsset made for the same photo counts as ticked
// too.
bool MultiPhotoPickerController::isSelected(const ALAsset& asset) const {
    const std::string& address = asset.defaultRepresentation().url();
    return std::any_of(selected_.begin(), selected_.end(),
                       [&](const auto& ticked) { return ticked->defaultRepresentation().url() == address; });
}

// True means the selection changed, whether a tick was set or taken off; isSelected tells which. A
// null asset changes nothing and gives false.
bool MultiPhotoPickerController::toggle(const std::shared_ptr<ALAsset>& asset) {
    if (!asset) {
        return false;
    }
    const std::string& address = asset->defaultRepresentation().url();
    const auto ticked = std::find_if(selected_.begin(), selected_.end(),
                                     [&](const auto& held) { return held->defaultRepresentation().url() == address; });
    // Looked at before the maximum, so a tick can be taken off when the picker is full. With a
    // maximum of 3 and three ticked, a fourth is refused; after one is taken off, the next photo
    // goes in at the end. A photo ticked again also loses its old place.
    if (ticked != selected_.end()) {
        selected_.erase(ticked);
        return true;
    }
    // Guards new ticks only: a maximum lowered below the present count takes none off.
    if (maximum_ != 0 && selected_.size() >= maximum_) {
        return false;
    }
    selected_.push_back(asset);
    return true;
}

// Runs with nothing ticked as well, giving an empty list. The block receives the picker's own list
// by reference, so it needs a copy of what it keeps.
void MultiPhotoPickerController::finish() {
    if (finish_) {
        finish_(selected_);
    }
}

void MultiPhotoPickerController::cancel() {
    if (cancellation_) {
        cancellation_();
    }
}

}  // namespace quelto
