/*
 * Puts the image picker in a real window and compares the texts a user would see on its album,
 * camera and crop pages. Each page is read as an outline of the window, and the crop page is
 * reached by tapping the camera's shoot item.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/LocalizedStringTable.h"
#include "support/TestWorld.h"
#include "ui/ScreenOutline.h"
#include "ui/UIImagePickerController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

class ImagePickerTest : public testing::WorldTest {
protected:
    // The title and the item texts of the picker's page on top.
    std::vector<std::string> shown() {
        // An outline is read from the window as it stands, so work queued by opening or tapping
        // has to run first.
        world.loop().pump();
        const ScreenOutline outline = ScreenOutline::of(*window);
        std::vector<std::string> texts{outline.title()};
        for (const ScreenOutline::Item& item : outline.items()) {
            texts.push_back(item.text);
        }
        return texts;
    }

    std::shared_ptr<UIImagePickerController> open(UIImagePickerControllerSourceType source) {
        auto picker = std::make_shared<UIImagePickerController>();
        picker->setSourceType(source);
        picker->setCropMode(PhotoCropMode::Square);
        // Replaces the picker opened before, so one test can open several in turn.
        window->setRootViewController(picker);
        window->makeKeyAndVisible();
        return picker;
    }

    std::shared_ptr<UIWindow> window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
};

TEST_F(ImagePickerTest, TheCameraAlbumAndCropPagesShowTheStringTablesTexts) {
    // The expected texts are the table's values; showing keys would fail every comparison.
    LocalizedStringTable::current().setShowsKeys(false);
    open(UIImagePickerControllerSourceType::PhotoLibrary);
    EXPECT_EQ(shown(), (std::vector<std::string>{"照片", "取消"}));

    open(UIImagePickerControllerSourceType::Camera);
    EXPECT_EQ(shown(), (std::vector<std::string>{"相机", "取消", "拍照"}));
    std::string problem;
    const ScreenOutline camera = ScreenOutline::of(*window);
    const ScreenOutline::Item* shoot = camera.find("拍照", problem);
    ASSERT_NE(shoot, nullptr) << problem;
    // The item belongs to the camera outline, which must outlive the tap.
    shoot->tap();
    EXPECT_EQ(shown(), (std::vector<std::string>{"移动和缩放", "取消", "选取"}));
}

}  // namespace
}  // namespace quelto
