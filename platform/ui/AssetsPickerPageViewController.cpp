/*
 * Builds the photo list of a multi-picture picker and keeps its ticks and count in step with the
 * picker. viewDidLoad stacks the rows from top to bottom in a scroll view, each through addRow. A
 * tap on a picture goes to the picker, whose answer sets the row's tick, and updateDoneRow then
 * counts again. The selection lives in the picker, looked up through picker() on each use; the
 * page keeps just the rows.
 */
#include "ui/AssetsPickerPageViewController.h"

#include "foundation/LocalizedStringTable.h"
#include "services/ALAsset.h"
#include "services/ALAssetsLibrary.h"
#include "ui/AssetsPickerController.h"
#include "ui/ImagePickerSourceViewController.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"

namespace quelto {

namespace {

constexpr double kAssetsPageRowHeight = ImagePickerSourceViewController::kRowHeight;
constexpr double kAssetsPageTop = ImagePickerSourceViewController::kTop;
constexpr const char* kAssetsTickMark = "✓ ";

}  // namespace

void AssetsPickerPageViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    setTitle(NSLocalizedString("IMAGE_PICKER_PHOTOS_TITLE"));
    const CGSize size = view()->bounds().size;
    // Made before the first addRow call, which reads this view's width and adds the row to it.
    rows_ = std::make_shared<UIScrollView>(CGRectMake(0, kAssetsPageTop, size.width, size.height - kAssetsPageTop));
    view()->addSubview(rows_);
    double top = 0;
    addRow(NSLocalizedString("IMAGE_PICKER_CANCEL"), top)->addTarget(
        this,
        [this](UIControl*) {
            if (auto* owner = picker()) {
                owner->cancelPicking();
            }
        },
        UIControlEventTouchUpInside);
    top += kAssetsPageRowHeight;
    doneRow_ = addRow("", top);
    doneRow_->addTarget(
        this,
        [this](UIControl*) {
            if (auto* owner = picker()) {
                owner->finishPicking();
            }
        },
        UIControlEventTouchUpInside);
    top += kAssetsPageRowHeight;
    for (const std::filesystem::path& path : ImagePickerSourceViewController::albumPictures()) {
        const std::optional<std::string> url = ALAssetsLibrary::assetURLForFileName(path.filename().string());
        // A picture without an asset URL gets no row, and top does not move, so no gap is left.
        if (!url) {
            continue;
        }
        auto asset = std::make_shared<ALAsset>(path, *url);
        auto row = addRow(path.filename().string(), top);
        row->setTitle(kAssetsTickMark + path.filename().string(), UIControlStateSelected);
        row->setAccessibilityTraits(UIAccessibilityTraitToggleButton);
        row->addTarget(
            this,
            [this, asset](UIControl* control) {
                if (auto* owner = picker()) {
                    // The row takes its state from what the picker returns instead of flipping
                    // itself, and the count is read after the change.
                    control->setSelected(owner->toggleAsset(asset));
                    updateDoneRow();
                }
            },
            UIControlEventTouchUpInside);
        pictureRows_.push_back(std::move(row));
        top += kAssetsPageRowHeight;
    }
    // top is now the height of all rows: with three pictures it is five row heights, as cancel and
    // done take the first two.
    rows_->setContentSize(CGSizeMake(size.width, top));
    updateDoneRow();
}

std::shared_ptr<UIButton> AssetsPickerPageViewController::addRow(const std::string& title, double top) {
    auto row = UIButton::buttonWithType(UIButtonType::Custom);
    row->setFrame(CGRectMake(0, top, rows_->bounds().size.width, kAssetsPageRowHeight));
    row->setTitle(title, UIControlStateNormal);
    row->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    row->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    rows_->addSubview(row);
    return row;
}

void AssetsPickerPageViewController::updateDoneRow() {
    const AssetsPickerController* owner = picker();
    // Without a picker the count is 0; with three ticks the title ends in " (3)".
    const std::size_t ticked = owner ? owner->selectedAssets().size() : 0;
    doneRow_->setTitle(NSLocalizedString("IMAGE_PICKER_DONE") + " (" + std::to_string(ticked) + ")",
                       UIControlStateNormal);
}

AssetsPickerController* AssetsPickerPageViewController::picker() const {
    // The cast gives null when the page sits in no navigation controller or in one of another
    // type, so callers must check.
    return dynamic_cast<AssetsPickerController*>(navigationController());
}

}  // namespace quelto
