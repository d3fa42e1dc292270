/*
 * Checks which picture an image view shows when it may have an album asset, a local copy or a
 * server thumbnail, and how an avatar view builds a badge and a round picture on top of that.
 * Tests set a picture, run the world until the server has a request or the image changes, and then
 * look at the size of what is shown. The source pictures differ in size, so a width tells which
 * one won. The placeholder is compared by pointer, which shows that nothing has been loaded yet.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "services/ALAssetsLibrary.h"
#include "services/ImageDownloader.h"
#include "services/WebImageManager.h"
#include "support/FakeServer.h"
#include "support/TempDir.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/ImageCodec.h"

namespace quelto {
namespace {

using testing::FakeResponse;

// Routes and recorded requests are compared by whole path, so this must match character for
// character what the view appends to the address.
constexpr const char* kThumbnail = "@800w_600h_100q_1e_1x_1o.jpeg";
constexpr const char* kAvatarThumbnail = "@120w_120h_100q_1e_1x_1o.jpeg";

class QVImageViewTest : public testing::WorldTest {
protected:
    // Routes are registered by bare path, while a view needs the full address with the server's
    // base in front.
    std::string url(const std::string& path) const { return server.baseURL() + path; }

    // Every download has ended and its answer has been handed out.
    void settle() {
        // A failed ASSERT inside a helper leaves only the helper, so the calling test still runs
        // on.
        ASSERT_TRUE(world.runUntil(
            [] { return WebImageManager::sharedInstance().imageDownloader().currentDownloadCount() == 0; }));
        // Work queued by the last download may still wait in the loop when the count reaches zero.
        world.loop().pump();
    }

    // The declared size is just data: the picture the server answers with may be far smaller, such
    // as 8 by 6.
    QVMediaFile postPicture(const std::string& path) const {
        QVMediaFile file;
        file.url = url(path);
        file.image_width = 4000;
        file.image_height = 3000;
        return file;
    }

    std::shared_ptr<UIImage> placeholder = UIImage::imageNamed("image_view_default_bg.png");
    testing::FakeServer server;
};

TEST_F(QVImageViewTest, AnAlbumPictureShowsItsThumbnailWithoutAnyDownload) {
    ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
    const auto file = ALAssetsLibrary::albumFolder() / "IMG_7.jpg";
    testing::writeFile(file, ImageCodec::encodeJPEG(testing::noiseBitmap(512, 384), 0.9));
    QVMediaFile picked = postPicture("/p.jpg");
    picked.asset = std::make_shared<ALAsset>(file, *ALAssetsLibrary::assetURLForFileName("IMG_7.jpg"));

    auto view = std::make_shared<QVImageView>(CGRectMake(0, 0, 80, 80));
    view->setImageFile(picked, placeholder);
    ASSERT_TRUE(view->image());
    // Half of 512 by 384 in both directions: neither the full asset nor a picture cut to the 80 by
    // 80 frame.
    EXPECT_EQ(view->image()->size().width, 256);
    EXPECT_EQ(view->image()->size().height, 192);
    // Settling first gives a download started in the background the time to be counted.
    settle();
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(QVImageViewTest, ALocalCopyIsShownAndAMissingOneFallsBackToTheServerThumbnail) {
    server.route("GET", std::string("/p.jpg") + kThumbnail, testing::pictureAnswer(8, 6, true));
    QVMediaFile sent = postPicture("/p.jpg");
    const auto local = world.homeRoot() / "Documents" / "local.jpg";
    testing::writeFile(local, ImageCodec::encodeJPEG(testing::noiseBitmap(30, 20), 0.9));
    sent.localURL = local.string();
    auto view = std::make_shared<QVImageView>(CGRectMake(0, 0, 80, 80));
    view->setImageFile(sent, placeholder);
    // The loop has not run since the picture was set, so the local copy must be shown within the
    // call itself.
    EXPECT_EQ(view->image()->size().width, 30);

    // A copy outside the app home counts as missing, and so does a deleted one.
    testing::TempDir outside;
    testing::writeFile(outside.path() / "x.jpg", ImageCodec::encodeJPEG(testing::noiseBitmap(30, 20), 0.9));
    for (const std::filesystem::path& missing : {outside.path() / "x.jpg", local}) {
        // Harmless on the second pass, when the file is already gone. The file outside still
        // exists, so only its place can make it count as missing.
        std::filesystem::remove(local);
        sent.localURL = missing.string();
        view->setImageFile(sent, placeholder);
        EXPECT_EQ(view->image(), placeholder) << missing;
    }
    // Both passes want the same thumbnail address, and one request is enough to go on.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    server.release();
    ASSERT_TRUE(world.runUntil([&] { return view->image() != placeholder; }));
    EXPECT_EQ(view->image()->size().width, 8);
    EXPECT_EQ(server.requests()[0].path, std::string("/p.jpg") + kThumbnail);
}

TEST_F(QVImageViewTest, AReusedViewNeverShowsTheOldPicture) {
    server.route("GET", "/old.png", testing::pictureAnswer(10, 10, true));
    server.route("GET", "/new.png", testing::pictureAnswer(20, 20));
    auto view = std::make_shared<QVImageView>(CGRectMake(0, 0, 40, 40));
    view->setImageFromURL(url("/old.png"), placeholder);
    // The old request must have reached the server before the view is reused, or there would be no
    // late answer to guard against.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    view->setImageFromURL(url("/new.png"), placeholder);
    ASSERT_TRUE(world.runUntil([&] { return view->image() != placeholder; }));
    // Comes after the new picture is on show, so an old answer arriving now would have to replace
    // it to be noticed: width 10 instead of 20.
    server.release();
    settle();
    EXPECT_EQ(view->image()->size().width, 20);

    // Drops the test's only reference. The destructor's log line proves that no finished download
    // still holds the view.
    view.reset();
    EXPECT_TRUE(world.logContains("QVImageView::~QVImageView"));
}

TEST_F(QVImageViewTest, TheAvatarEffectIsAThinWhiteRing) {
    auto view = std::make_shared<QVImageView>(CGRectMake(0, 0, 50, 50));
    view->modifyToAvatarEffect();
    EXPECT_EQ(view->layer().borderWidth, 1);
    EXPECT_EQ(view->layer().borderColor, UIColor::whiteColor());
    // Half of the 50 point side, which makes the square a circle; clipping is needed to cut the
    // picture to it.
    EXPECT_EQ(view->layer().cornerRadius, 25);
    EXPECT_TRUE(view->clipsToBounds());
}

class QVAvatarViewTest : public QVImageViewTest {
protected:
    // The address goes in without a thumbnail suffix, since the avatar view appends its own. In
    // these tests role 1 brings the badge and role 0 does not.
    QVUser user(const std::string& path, std::int32_t role) const {
        QVUser person;
        person.icon_url = url(path);
        person.role = role;
        return person;
    }
};

TEST_F(QVAvatarViewTest, AnOfficialAccountWearsTheBadgeOnTheRim) {
    server.route("GET", std::string("/official.png") + kAvatarThumbnail, testing::pictureAnswer(120, 120));
    auto avatar = std::make_shared<QVAvatarView>(CGRectMake(0, 0, 40, 40));
    // The inner view does not exist until a user or picture is set, so callers must expect null
    // before that.
    EXPECT_EQ(avatar->getAvatarImageView(), nullptr);

    avatar->setUser(user("/official.png", 1));
    QVImageView* inner = avatar->getAvatarImageView();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->frame(), CGRectMake(0, 0, 40, 40));
    EXPECT_EQ(inner->layer().cornerRadius, 20);
    EXPECT_EQ(inner->contentMode(), UIViewContentMode::ScaleAspectFill);
    // The default picture stands in until the download ends.
    EXPECT_EQ(inner->image()->name(), GlobalData::sharedInstance().defultUserImage);
    ASSERT_TRUE(avatar->authenticateImageView);
    const CGRect badge = avatar->authenticateImageView->frame();
    EXPECT_EQ(badge.size, CGSizeMake(12, 12));
    // The badge's centre lies on the circle at 45 degrees, down and to the right: with radius 20
    // each offset is 20 / sqrt(2) = sqrt(200), about 14.142, which gives 34.142 on both axes.
    EXPECT_NEAR(CGRectGetMidX(badge), 20 + std::sqrt(200.0), 1e-9);
    EXPECT_NEAR(CGRectGetMidY(badge), 34.142, 1e-3);
    EXPECT_EQ(avatar->authenticateImageView->image()->name(), "authentication.png");
    ASSERT_TRUE(world.runUntil([&] { return inner->image()->size().width == 120; }));

    avatar->setUser(user("/ordinary.png", 0));
    EXPECT_EQ(avatar->authenticateImageView, nullptr);
    EXPECT_EQ(avatar->getAvatarImageView(), inner) << "the inner view is made once";
    avatar->setUser(user("/official.png", 1));
    ASSERT_TRUE(avatar->authenticateImageView);
    // A plain picture carries no role, so it must take the badge away as well.
    avatar->setImage(placeholder);
    EXPECT_EQ(avatar->authenticateImageView, nullptr);
    EXPECT_EQ(inner->image(), placeholder);
    world.loop().pump();
    // Just the inner view is left: the badges were taken out of the view tree, not merely
    // forgotten by the member.
    EXPECT_EQ(avatar->subviews().size(), 1u);
}

TEST_F(QVAvatarViewTest, AnAvatarThatCannotBeLoadedKeepsTheDefaultPicture) {
    auto avatar = std::make_shared<QVAvatarView>(CGRectMake(0, 0, 40, 40));
    avatar->setUser(user("/gone.png", 0));
    // Wait for the request first: settle() would return at once while no download has begun.
    ASSERT_TRUE(world.runUntil([&] { return server.requestCount() == 1; }));
    settle();
    EXPECT_EQ(server.requests()[0].path, std::string("/gone.png") + kAvatarThumbnail);
    EXPECT_EQ(avatar->getAvatarImageView()->image()->name(), GlobalData::sharedInstance().defultUserImage);
}

}  // namespace
}  // namespace quelto
