// The picture choice with the 16:9 crop: the sheet, access refused, the album's picture and the
// camera's photo cut to the frame and kept in the camera cache (never in the album), and the
// crop editor's cancel going back one page.

#include <gtest/gtest.h>

#include <filesystem>

#include "BaseUI-Kit/QVViewController.h"
#include "editors/EditorTestWorld.h"
#include "editors/QVChooseImage.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "services/AVCaptureDevice.h"
#include "ui/ActionSheet.h"
#include "ui/ImagePickerSourceViewController.h"
#include "ui/PhotoCropViewController.h"
#include "ui/UIButton.h"
#include "ui/UIImagePickerController.h"

namespace quelto {
namespace {

// Drives the chooser through its screens as a user would: choose() opens the sheet over `root`,
// taps one of its buttons and returns the picker the chooser then holds, whose pages the tests tap
// in turn. What the chooser hands back is appended to `picked`. That happens some time after the
// last tap, so a test runs the loop until `picked` is filled before it reads a file. The cut file
// is decoded again to check its size, and the album folder is counted to show that nothing was
// added to it.
class PictureChoiceTest : public testing::EditorTestWorld {
protected:
    // The sheet's button, then the picker it opens.
    UIImagePickerController* choose(std::size_t button) {
        chooser->chooseImageWidthCrop(*root, [this](const std::vector<std::shared_ptr<QVMediaFile>>& files) {
            picked.insert(picked.end(), files.begin(), files.end());
        });
        // Button 0 is the album and button 1 the camera. The sheet has to be in the window as soon
        // as the chooser is called, because it is looked up before the loop is pumped.
        window->findViewOfType<ActionSheet>()->tapButtonAtIndexPath(NSIndexPath{0, button});
        pump();
        return chooser->imagePickerController();
    }
    // Counts the files on disk. The folder itself has to exist even when no picture was written,
    // since directory_iterator throws on a missing one.
    std::size_t albumSize() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(ALAssetsLibrary::albumFolder()),
                                                      std::filesystem::directory_iterator()));
    }

    std::shared_ptr<QVChooseImage> chooser = std::make_shared<QVChooseImage>();
    std::vector<std::shared_ptr<QVMediaFile>> picked;
};

TEST_F(PictureChoiceTest, AnAlbumPictureIsCutToSixteenByNineAndKeptInTheCameraCache) {
    albumPicture("wide");
    UIImagePickerController* picker = choose(0);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), UIImagePickerControllerSourceType::PhotoLibrary);
    EXPECT_EQ(picker->cropMode(), PhotoCropMode::Custom);
    // The frame takes the full screen width: 375 * 9 / 16 = 210.9375 high.
    EXPECT_EQ(picker->cropSize(), CGSizeMake(375, 375 * 9.0 / 16));
    // The crop editor's cancel goes back to the album; the album's cancel closes the picker.
    tapButton(*picker->topViewController(), "wide.jpg");
    pump();
    ASSERT_TRUE(dynamic_cast<PhotoCropViewController*>(picker->topViewController()));
    tapButton(*picker->topViewController(), "IMAGE_PICKER_CANCEL");
    pump();
    EXPECT_TRUE(dynamic_cast<ImagePickerSourceViewController*>(picker->topViewController()));
    EXPECT_TRUE(root->presentedViewController());
    tapButton(*picker->topViewController(), "wide.jpg");
    pump();
    tapButton(*picker->topViewController(), "IMAGE_PICKER_CHOOSE");
    ASSERT_TRUE(world.runUntil([&] { return !picked.empty(); }));
    pump();
    EXPECT_FALSE(root->presentedViewController());
    // Either no progress view was ever made or it is hidden again; both count as done.
    EXPECT_FALSE(root->progressView() && root->progressView()->isShown());
    ASSERT_EQ(picked.size(), 1u);
    const QVMediaFile& file = *picked[0];
    EXPECT_EQ(file.type, "0");
    ASSERT_TRUE(file.localURL);
    EXPECT_NE(file.localURL->find("/Documents/Camera_Cache/"), std::string::npos);
    const std::optional<Bitmap> cut = ImageCodec::decodeFile(*file.localURL);
    ASSERT_TRUE(cut);
    // The full width stays and the height follows from it: 64 * 9 / 16 = 36, so 12 of the 48 rows
    // go.
    EXPECT_EQ(cut->width(), 64);
    EXPECT_EQ(cut->height(), 36) << "the middle 16:9 of the 64 by 48 picture";
    EXPECT_EQ(albumSize(), 1u);
}

TEST_F(PictureChoiceTest, ACameraPhotoIsCutTooAndNeverEntersTheAlbum) {
    UIImagePickerController* picker = choose(1);
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->sourceType(), UIImagePickerControllerSourceType::Camera);
    tapButton(*picker->topViewController(), "IMAGE_PICKER_TAKE_PHOTO");
    pump();
    tapButton(*picker->topViewController(), "IMAGE_PICKER_CHOOSE");
    ASSERT_TRUE(world.runUntil([&] { return !picked.empty(); }));
    const std::optional<Bitmap> cut = ImageCodec::decodeFile(*picked[0]->localURL);
    ASSERT_TRUE(cut);
    // Multiplied crosswise, the ratio is compared in whole numbers and needs no knowledge of the
    // photo's size.
    EXPECT_EQ(cut->width() * 9, cut->height() * 16);
    EXPECT_EQ(albumSize(), 0u);

    // The activity editor's handle puts them after the clip and the pictures already there.
    QVPublishAtom post;
    auto clip = std::make_shared<QVMediaFile>();
    clip->type = "2";
    post.media_files = std::vector{clip};
    // The clip is in the post before the pictures come, so it has to stay at the front.
    QVChooseImage::generateMediaFiles(picked, post);
    EXPECT_EQ(post.media_files->front(), clip);
    EXPECT_EQ(post.media_files->back(), picked[0]);
}

TEST_F(PictureChoiceTest, RefusedAccessShowsItsToastAndOpensNothing) {
    AVCaptureDevice::cameraQuestion().setStatus(AVAuthorizationStatus::Denied);
    // The sheet still opens and its button is tapped; the refusal shows only afterwards, as a
    // toast and a null picker.
    EXPECT_FALSE(choose(1));
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Permission_Camera"}));
    // The first toast has to be gone, or the next toastTexts() could list both.
    letToastsGo();
    ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Restricted);
    EXPECT_FALSE(choose(0));
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Permission_Photo"}));
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_TRUE(picked.empty());
}

}  // namespace
}  // namespace quelto
