/*
 * Checks how media records are built from sound files, picture files and album assets, and how
 * they pass through JSON. The factories read a real file and fill in duration, size and picture
 * dimensions; the tests write such files under the test home and compare the fields. For album
 * photos the declared dimensions are also held against the file that the shared cache makes for
 * sending, since the two are computed on separate calls and must agree. The last test covers the
 * server's answer that grants upload addresses.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "VoiceTestSupport.h"
#include "core/JsonMapper.h"
#include "core/QVFileCache.h"
#include "media/QVMediaFile.h"
#include "media/QVUploadFile.h"
#include "services/ALAsset.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/ImageCodec.h"

namespace quelto {
namespace {

class QVMediaFileTest : public testing::WorldTest {
protected:
    // A JPEG of noise, large enough for the upload to reduce it.
    std::filesystem::path picture(const std::string& name, int width, int height) {
        const std::filesystem::path path = world.homeRoot() / name;
        testing::writeFile(path, testing::jpegWithOrientation(testing::noiseBitmap(width, height), 1, 0.95));
        return path;
    }
};

TEST_F(QVMediaFileTest, VoiceFactoryTruncatesTheLengthToMilliseconds) {
    const std::filesystem::path wav = world.homeRoot() / "a.wav";
    // At 8000 samples a second this is 2999.625 ms. Rounding would give 3000, so the expected 2999
    // shows that the fraction is dropped.
    testing::writeTone(wav, 23997);  // 2.999625 s
    const auto first = QVMediaFile::generateAudioMediaFile(wav.string());
    const auto second = QVMediaFile::generateAudioMediaFile(wav.string());
    EXPECT_EQ(first->duration, 2999);
    EXPECT_EQ(first->type, "2");
    EXPECT_EQ(first->localURL, wav.string());
    EXPECT_EQ(first->size, std::filesystem::file_size(wav));
    ASSERT_LT(*first->id, 0);
    // Records made locally get negative ids that count down by one, so two records made from the
    // same file still differ.
    EXPECT_EQ(*second->id, *first->id - 1);

    const std::filesystem::path amr = world.homeRoot() / "b.amr";
    // 12000 samples are 75 whole AMR frames of 160, so no padding lengthens the 1500 ms.
    testing::writeToneAMR(amr, 12000);
    EXPECT_EQ(QVMediaFile::generateAudioMediaFile(amr.string())->duration, 1500);
    // A missing file still yields a record, with zero duration and size, so callers get no null to
    // test for.
    const auto missing = QVMediaFile::generateAudioMediaFile((world.homeRoot() / "none.amr").string());
    EXPECT_EQ(missing->duration, 0);
    EXPECT_EQ(missing->size, 0u);
}

TEST_F(QVMediaFileTest, PictureFactoriesReduceOrKeepTheSize) {
    const std::filesystem::path path = picture("p.jpg", 1600, 800);
    // Noise compresses badly, which keeps this file large. The check stops the test early if the
    // picture were too small to take the reducing path.
    ASSERT_GT(std::filesystem::file_size(path), 204800u);
    const auto reduced = QVMediaFile::generateImageMediaFromLocalFile(path.string());
    EXPECT_EQ(reduced->type, "0");
    EXPECT_EQ(reduced->localCacheSelected, true);
    // The size is that of the file on disk, while the width and height below are those of the
    // reduced picture.
    EXPECT_EQ(reduced->size, std::filesystem::file_size(path));
    EXPECT_EQ(reduced->image_width, 1280);  // ratio 2: height 640
    EXPECT_EQ(reduced->image_height, 640);
    const auto full = QVMediaFile::generateImageMediaFromLocalFileWithOutHandle(path.string());
    EXPECT_EQ(full->image_width, 1600);
    EXPECT_EQ(full->image_height, 800);

    const auto asset = std::make_shared<ALAsset>(path, "assets-library://asset/asset.JPG?id=1");
    const auto fromAlbum = QVMediaFile::generateImageMediaFromAssetFile(asset);
    EXPECT_EQ(fromAlbum->assetURL, "assets-library://asset/asset.JPG?id=1");
    EXPECT_EQ(fromAlbum->asset, asset);
    EXPECT_EQ(fromAlbum->image_width, 1280);
    EXPECT_FALSE(fromAlbum->size);  // an album picture has no size until its file is made
    EXPECT_EQ(QVMediaFile::generateImageMediaFromAssetFileWithOutHandle(asset)->image_width, 1600);

    // A picture that cannot be read gives zero dimensions and size, again in a record that can be
    // dereferenced.
    const auto broken = QVMediaFile::generateImageMediaFromLocalFile((world.homeRoot() / "none.jpg").string());
    EXPECT_EQ(broken->image_width, 0);
    EXPECT_EQ(broken->size, 0u);
}

TEST_F(QVMediaFileTest, AnAlbumPhotoDeclaresTheSizeOfTheUprightFileSentForIt) {
    const struct {
        int width, height;
        std::vector<int> orientations;
    } cases[] = {
        {60, 30, {1, 2, 3, 4, 5, 6, 7, 8}},  // sent as it is, turned upright
        {900, 600, {3, 6}},                    // reduced for the upload
    };
    // Any failure on the way, be it no file, unreadable data or no dimensions, becomes (-1, -1).
    // No declared size equals that, so it shows up as a mismatch and not as a crash on an empty
    // optional.
    const auto sentSize = [](const std::optional<std::string>& file) {
        const auto data = file ? ImageCodec::readFile(*file) : std::nullopt;
        const auto sizes = data ? ImageCodec::dimensions(*data) : std::nullopt;
        return sizes ? sizes->stored : std::pair(-1, -1);
    };
    const QVFileCache& cache = QVFileCache::sharedInstance();
    for (const auto& c : cases) {
        for (const int orientation : c.orientations) {
            SCOPED_TRACE(std::to_string(c.width) + " wide, orientation " + std::to_string(orientation));
            const std::filesystem::path path = world.homeRoot() / "photo.jpg";
            // The same path and asset URL serve all the passes, so a cached copy left from an
            // earlier orientation would appear below as a wrong size.
            testing::writeFile(path, testing::jpegWithOrientation(testing::noiseBitmap(c.width, c.height), orientation, 0.95));
            const auto asset = std::make_shared<ALAsset>(path, "assets-library://asset/asset.JPG?id=photo");
            const auto reduced = QVMediaFile::generateImageMediaFromAssetFile(asset);
            const auto full = QVMediaFile::generateImageMediaFromAssetFileWithOutHandle(asset);
            // EXIF orientations 5 to 8 include a quarter turn, so the sides swap: a 60 by 30 photo
            // with orientation 6 is declared as 30 by 60. Orientations 1 to 4 only mirror or turn
            // by 180 degrees.
            const bool quarter = orientation >= 5;
            EXPECT_EQ(std::pair(*full->image_width, *full->image_height),
                      quarter ? std::pair(c.height, c.width) : std::pair(c.width, c.height));
            // Compares with the stored size of the file, so its pixels must really be turned. A
            // copy that kept the old pixels and relied on its orientation tag would fail for 5 to
            // 8.
            EXPECT_EQ(std::pair(*full->image_width, *full->image_height), sentSize(cache.cacheImageFromAssetsWithOutHandle(asset)));
            EXPECT_EQ(std::pair(*reduced->image_width, *reduced->image_height), sentSize(cache.cacheImageFromAssets(asset)));
            // A picture file is sent as it is, and declared as it stands.
            const auto local = QVMediaFile::generateImageMediaFromLocalFileWithOutHandle(path.string());
            EXPECT_EQ(std::pair(*local->image_width, *local->image_height), std::pair(*full->image_width, *full->image_height));
        }
    }
}

TEST_F(QVMediaFileTest, FillingKeepsTheOtherFields) {
    QVMediaFile option;
    // Filling replaces the id, 42 here, with a fresh local one, but leaves fields it does not
    // derive from the file, such as the description.
    option.id = 42;
    option.file_description = "option text";
    QVMediaFile::fillImageMediaFromLocalFile(picture("small.jpg", 40, 30).string(), option);
    EXPECT_LT(*option.id, 0);
    EXPECT_EQ(option.file_description, "option text");
    EXPECT_EQ(option.image_width, 40);  // small files keep their size
}

TEST_F(QVMediaFileTest, JsonKeysAndFieldsNeverStored) {
    // The input names the transfer fields on purpose: reading must skip them, so a record starts
    // with no retries and no result whatever the text says. The string given for the asset must
    // not make the parse fail either.
    const auto read = fromJsonText<QVMediaFile>(
        R"({"id": 7, "description": "x", "uploadFailRetry": 3, "uploadResult": true, "asset": "y"})");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->file_description, "x");
    EXPECT_EQ(read->uploadFailRetry, 0);
    EXPECT_FALSE(read->uploadResult);

    QVMediaFile media;
    media.file_description = "x";
    media.localURL = "/l";
    media.uploadURL = "/u";
    media.downloadUUID = "d";
    media.progress = 0.5;
    media.assetURL = "a";
    media.localCacheSelected = true;
    media.uploadFailRetry = 2;
    media.uploadResult = true;
    const nlohmann::json written = toJson(media);
    // value() falls back to an empty string when the key is absent, so a wrong key name fails the
    // comparison and throws nothing.
    EXPECT_EQ(written.value("description", ""), "x");
    EXPECT_FALSE(written.contains("file_description"));
    for (const char* never : {"uploadFailRetry", "uploadResult", "asset"}) {
        EXPECT_FALSE(written.contains(never)) << never;
    }
    // These describe local state too, yet they are written. A field added to the record has to be
    // placed deliberately on one side or the other.
    for (const char* local : {"localURL", "uploadURL", "downloadUUID", "progress", "assetURL", "localCacheSelected"}) {
        EXPECT_TRUE(written.contains(local)) << local;
    }
}

TEST(QVUploadFileTest, AnItemWithoutIdFailsTheAnswer) {
    // The second item has no url and is still accepted, so url is optional while id is required.
    const auto granted = fromJsonText<QVUploadFileResponse>(
        R"({"meta": {"code": 200}, "data": [{"id": -5, "url": "https://oss/x?sig=1"}, {"id": -6}]})");
    ASSERT_TRUE(granted);
    ASSERT_EQ(granted->data.size(), 2u);
    EXPECT_EQ(granted->data[0]->id, -5);
    EXPECT_EQ(granted->data[0]->url, "https://oss/x?sig=1");
    // One item without an id rejects the answer as a whole; the item is not dropped quietly.
    EXPECT_FALSE(fromJsonText<QVUploadFileResponse>(R"({"meta": {"code": 200}, "data": [{"url": "u"}]})"));
}

}  // namespace
}  // namespace quelto
