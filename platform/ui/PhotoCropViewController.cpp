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
    const Bitmap upright = picture.uprightBitmap();
    const int side = std::min(upright.width(), upright.height());
    if (side <= 0) {
        return nullptr;
    }
    const int left = (upright.width() - side) / 2;
    const int top = (upright.height() - side) / 2;
    Bitmap square(side, side);
    for (int y = 0; y < side; ++y) {
        const auto* row = upright.rgba().data() +
                          (static_cast<std::size_t>(y + top) * upright.width() + left) * 4;
        std::copy(row, row + static_cast<std::size_t>(side) * 4, square.pixel(0, y));
    }
    return std::make_shared<UIImage>(std::move(square));
}

void PhotoCropViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    setTitle(NSLocalizedString("IMAGE_PICKER_CROP_TITLE"));
    view()->setBackgroundColor(UIColor::blackColor());
    const double width = view()->bounds().size.width;
    auto pictureView = std::make_shared<UIImageView>(CGRectMake(0, kCropTop, width, width));
    pictureView->setContentMode(UIViewContentMode::ScaleAspectFill);
    pictureView->layer().masksToBounds = true;
    pictureView->setImage(picture_);
    view()->addSubview(pictureView);

    // The mask's edge: what lies inside is what the choose button keeps.
    auto mask = std::make_shared<UIView>(CGRectMake(0, kCropTop, width, width));
    mask->setUserInteractionEnabled(false);
    mask->layer().borderWidth = 2;
    mask->layer().borderColor = UIColor::whiteColor();
    if (const UIImagePickerController* owner = picker();
        owner && owner->cropMode() == PhotoCropMode::Circular) {
        mask->layer().cornerRadius = width / 2;
    }
    view()->addSubview(mask);

    const double buttonTop = kCropTop + width + 20;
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
    if (auto edited = croppedPicture(*picture_)) {
        if (auto* picker = this->picker()) {
            picker->finish(picture_, std::move(edited));
        }
    }
}

UIImagePickerController* PhotoCropViewController::picker() const {
    return dynamic_cast<UIImagePickerController*>(navigationController());
}

}  // namespace quelto
