/*
 * Shows a picture behind a fixed mask and cuts the matching part out of its pixels when the user
 * accepts. One height-by-width ratio, read from the owning picker, shapes both the mask built on
 * loading and the crop made on choosing, so the picker's crop settings must not change in between.
 * The picker is looked up anew at each use, and without one both buttons do nothing.
 */
#include "ui/PhotoCropViewController.h"

#include <algorithm>
#include <string>

#include "foundation/LocalizedStringTable.h"
#include "ui/Bitmap.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UIImagePickerController.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kCropTop = 64;
constexpr double kButtonHeight = 44;

}  // namespace

std::shared_ptr<UIImage> PhotoCropViewController::croppedPicture(const UIImage& picture) {
    return croppedPicture(picture, 1.0);
}

// Tries the full width first and falls back to the full height when that is too tall. A 400 by 300
// picture at aspect 1 first asks for 400 by 400, so it becomes 300 by 300 with left 50 and top 0.
std::shared_ptr<UIImage> PhotoCropViewController::croppedPicture(const UIImage& picture, double aspect) {
    // Put as a negation so that NaN is refused along with zero and negative ratios.
    if (!(aspect > 0)) {
        return nullptr;
    }
    const Bitmap upright = picture.uprightBitmap();
    int width = upright.width();
    int height = static_cast<int>(width * aspect);
    if (height > upright.height()) {
        height = upright.height();
        width = std::min(upright.width(), static_cast<int>(height / aspect));
    }
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    const int left = (upright.width() - width) / 2;
    const int top = (upright.height() - height) / 2;
    Bitmap part(width, height);
    for (int y = 0; y < height; ++y) {
        // Rows are packed at four bytes a pixel: the offset skips `top` whole rows, then `left`
        // pixels. The cast comes first so that the product is not computed in int.
        const auto* row = upright.rgba().data() +
                          (static_cast<std::size_t>(y + top) * upright.width() + left) * 4;
        std::copy(row, row + static_cast<std::size_t>(width) * 4, part.pixel(0, y));
    }
    return std::make_shared<UIImage>(std::move(part));
}

double PhotoCropViewController::maskAspect() const {
    const UIImagePickerController* owner = picker();
    // A custom size without a positive width falls back to the square, which also avoids a
    // division by zero.
    if (owner && owner->cropMode() == PhotoCropMode::Custom && owner->cropSize().width > 0) {
        return owner->cropSize().height / owner->cropSize().width;
    }
    return 1.0;
}

void PhotoCropViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(NSLocalizedString("IMAGE_PICKER_CROP_TITLE"));
    view()->setBackgroundColor(UIColor::blackColor());
    const double width = view()->bounds().size.width;
    const double height = width * maskAspect();
    auto pictureView = std::make_shared<UIImageView>(CGRectMake(0, kCropTop, width, height));
    // Filling the frame and clipping the overflow shows the centred part of the picture, the same
    // part that croppedPicture cuts out.
    pictureView->setContentMode(UIViewContentMode::ScaleAspectFill);
    pictureView->layer().masksToBounds = true;
    pictureView->setImage(picture_);
    view()->addSubview(pictureView);

    // The mask's edge: what lies inside is what the choose button keeps.
    auto mask = std::make_shared<UIView>(CGRectMake(0, kCropTop, width, height));
    mask->setUserInteractionEnabled(false);
    mask->layer().borderWidth = 2;
    mask->layer().borderColor = UIColor::whiteColor();
    if (const UIImagePickerController* owner = picker();
        owner && owner->cropMode() == PhotoCropMode::Circular) {
        // Half the width gives a true circle because the ratio is 1 in this mode, so the frame is
        // square.
        mask->layer().cornerRadius = width / 2;
    }
    view()->addSubview(mask);

    const double buttonTop = kCropTop + height + 20;
    const auto addButton = [&](const std::string& title, double left, std::function<void()> action) {
        auto button = UIButton::buttonWithType(UIButtonType::Custom);
        button->setFrame(CGRectMake(left, buttonTop, width / 2, kButtonHeight));
        button->setTitle(title, UIControlStateNormal);
        button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
        button->titleLabel()->setFont(UIFont::systemFontOfSize(17));
        button->addTarget(
            this, [action = std::move(action)](UIControl*) { action(); },
            UIControlEventTouchUpInside);
        view()->addSubview(button);
    };
    addButton(NSLocalizedString("IMAGE_PICKER_CANCEL"), 0, [this] {
        if (auto* picker = this->picker()) {
            picker->cancel();
        }
    });
    addButton(NSLocalizedString("IMAGE_PICKER_CHOOSE"), width / 2, [this] { chooseAction(); });
}

void PhotoCropViewController::chooseAction() {
    // When the crop is null the picker is not told and the page stays as it is.
    if (auto edited = croppedPicture(*picture_, maskAspect())) {
        if (auto* picker = this->picker()) {
            picker->finish(picture_, std::move(edited));
        }
    }
}

UIImagePickerController* PhotoCropViewController::picker() const {
    return dynamic_cast<UIImagePickerController*>(navigationController());
}

}  // namespace quelto
