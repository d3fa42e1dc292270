/*
 * Builds an image picker's source page as a column of full-width buttons and hands the chosen
 * picture to the picker that holds the page. viewDidLoad reads the picker's source type once, then
 * puts under the cancel row either a shutter row or one row per album file. The album is listed at
 * that point, but a picture is loaded only when its row is tapped. Each row looks the picker up
 * again at tap time, because the page may have left its navigation stack by then.
 */
#include "ui/ImagePickerSourceViewController.h"

#include <algorithm>

#include "foundation/LocalizedStringTable.h"
#include "services/ALAssetsLibrary.h"
#include "ui/Bitmap.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UIImage.h"
#include "ui/UIImagePickerController.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

bool isPictureFile(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // The parameter is unsigned char because tolower is undefined for negative values, which a
    // plain char can hold in a non-ASCII name.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".jpg" || extension == ".jpeg" || extension == ".png";
}

}  // namespace

std::vector<std::filesystem::path> ImagePickerSourceViewController::albumPictures() {
    std::vector<std::filesystem::path> pictures;
    std::error_code error;
    // With the error-code overloads a folder that can't be opened gives an empty list instead of
    // an exception, and a failing step ends the walk with what was found so far.
    for (std::filesystem::directory_iterator it(ALAssetsLibrary::albumFolder(), error), end;
         !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error) && isPictureFile(it->path())) {
            pictures.push_back(it->path());
        }
    }
    // Directory order is unspecified, so sorting has to come before the cut: of 75 pictures the
    // first 60 by path stay.
    std::sort(pictures.begin(), pictures.end());
    if (pictures.size() > kMaxPictures) {
        pictures.resize(kMaxPictures);
    }
    return pictures;
}

std::shared_ptr<UIImage> ImagePickerSourceViewController::cameraPicture() {
    // A sky over a meadow, 640 by 480.
    Bitmap scene(640, 480);
    for (int y = 0; y < scene.height(); ++y) {
        for (int x = 0; x < scene.width(); ++x) {
            std::uint8_t* pixel = scene.pixel(x, y);
            const bool sky = y < 300;
            // The sums stay within a byte: at y = 299 red is 120 + 74 = 194 and green 170 + 37 =
            // 207, while the meadow's green runs from 140 to 179.
            pixel[0] = static_cast<std::uint8_t>(sky ? 120 + y / 4 : 60);
            pixel[1] = static_cast<std::uint8_t>(sky ? 170 + y / 8 : 140 + (x % 40));
            pixel[2] = static_cast<std::uint8_t>(sky ? 230 : 70);
            pixel[3] = 255;
        }
    }
    return std::make_shared<UIImage>(std::move(scene));
}

void ImagePickerSourceViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    const UIImagePickerController* owner = picker();
    // Without a picker the page falls back to the album.
    const bool camera = owner && owner->sourceType() == UIImagePickerControllerSourceType::Camera;
    setTitle(NSLocalizedString(camera ? "IMAGE_PICKER_CAMERA_TITLE" : "IMAGE_PICKER_PHOTOS_TITLE"));
    double top = kTop;
    addRow(NSLocalizedString("IMAGE_PICKER_CANCEL"), top, [this] {
        if (auto* picker = this->picker()) {
            picker->cancel();
        }
    });
    top += kRowHeight;
    if (camera) {
        addRow(NSLocalizedString("IMAGE_PICKER_TAKE_PHOTO"), top, [this] {
            if (auto* picker = this->picker()) {
                picker->pictureChosen(cameraPicture());
            }
        });
        return;
    }
    for (const std::filesystem::path& path : albumPictures()) {
        // The path is captured by value, since the loop's reference is gone when the row is
        // tapped.
        addRow(path.filename().string(), top, [this, path] {
            if (auto* picker = this->picker()) {
                picker->pictureChosen(UIImage::imageWithContentsOfFile(path));
            }
        });
        top += kRowHeight;
    }
}

void ImagePickerSourceViewController::addRow(const std::string& title, double top,
                                             std::function<void()> action) {
    auto row = UIButton::buttonWithType(UIButtonType::Custom);
    row->setFrame(CGRectMake(0, top, view()->bounds().size.width, kRowHeight));
    row->setTitle(title, UIControlStateNormal);
    row->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    row->titleLabel()->setFont(UIFont::systemFontOfSize(16));
    row->addTarget(
        this, [action = std::move(action)](UIControl*) { action(); }, UIControlEventTouchUpInside);
    view()->addSubview(row);
}

UIImagePickerController* ImagePickerSourceViewController::picker() const {
    // Null also when the navigation controller is of another kind; the rows then ignore taps.
    return dynamic_cast<UIImagePickerController*>(navigationController());
}

}  // namespace quelto
