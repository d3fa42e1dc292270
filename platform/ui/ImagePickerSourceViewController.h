#pragma once
// The picker's first page. Album: one row per picture of the album folder, by file name.
// Camera: a shutter button; the headless device's camera sees a fixed test scene.

#include <filesystem>
#include <memory>
#include <vector>

#include "ui/UIViewController.h"

namespace quelto {

class UIImage;
class UIImagePickerController;

class ImagePickerSourceViewController : public UIViewController {
public:
    // At most this many album pictures are listed.
    static constexpr std::size_t kMaxPictures = 60;
    // The pickers' rows, from below the bar.
    static constexpr double kRowHeight = 44;
    static constexpr double kTop = 64;

    void viewDidLoad() override;

    // The album's pictures, by name.
    static std::vector<std::filesystem::path> albumPictures();
    // What the camera sees.
    static std::shared_ptr<UIImage> cameraPicture();

private:
    // The picker holding this page; none once it let the page go.
    UIImagePickerController* picker() const;
    void addRow(const std::string& title, double top, std::function<void()> action);
};

}  // namespace quelto
