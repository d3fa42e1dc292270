// A program that the outbox durability test runs and kills: it opens user 42's database in the
// given home (which gives the outbox back), then hands the send queue a series of new posts
// against the given server: text, a camera picture, a blog made as the blog editor makes it (the
// album's two pictures and a voice clip), a picture vote whose two options are the album's
// pictures "option-1.jpg" and "option-2.jpg" (put there by the test), and so on.
// After publish() accepts a post it writes one line, "accepted<TAB>uuid<TAB>file", the file
// as PublishingChildFile.h writes it; then it waits to be killed (it ends by itself after a
// minute).
//
//   publishing-child <home> <server base URL> <run number> <posts>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "PublishingChildFile.h"
#include "core/ALAssetsHelper.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/QVFileCache.h"
#include "editors/QVChooseImage.h"
#include "editors/QVPostPreparation.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "foundation/RunLoop.h"
#include "media/AudioFilePaths.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "publishing/QVVoteOption.h"
#include "services/ALAssetsLibrary.h"
#include "services/Reachability.h"
#include "ui/UIImage.h"

namespace {

using namespace quelto;

// A small camera picture, different for each post.
std::shared_ptr<QVMediaFile> cameraPicture(int seed) {
    Bitmap bitmap(40, 30);
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* pixel = bitmap.pixel(x, y);
            pixel[0] = static_cast<std::uint8_t>(x * 6 + seed * 40);
            pixel[1] = static_cast<std::uint8_t>(y * 8);
            pixel[2] = static_cast<std::uint8_t>(seed * 13);
            pixel[3] = 255;
        }
    }
    auto file = std::make_shared<QVMediaFile>();
    file->id = -1;
    file->type = "0";
    file->image_width = 40;
    file->image_height = 30;
    file->localURL = QVFileCache::sharedInstance().cacheImageFromCamera(std::make_shared<UIImage>(std::move(bitmap)));
    return file;
}

// The album picture "option-<n>.jpg".
std::shared_ptr<ALAsset> albumPicture(int n) {
    const std::optional<std::string> url = ALAssetsLibrary::assetURLForFileName("option-" + std::to_string(n) + ".jpg");
    return ALAssetsHelper::retrieveAssetFromAssetURL(*url);
}

// An album picture as a vote option with temporary id -n.
std::shared_ptr<QVVoteOption> albumOption(int n) {
    auto option = std::make_shared<QVVoteOption>();
    option->media_files = QVMediaFile::generateImageMediaFromAssetFile(albumPicture(n));
    option->media_files->id = -n;
    return option;
}

// A blog as the editor makes it: its two album pictures, then a recorded voice clip.
std::shared_ptr<QVPublishAtom> editorBlog(const std::string& run, int n) {
    auto atom = QVPostPreparation::newPost(QVPublishAtom::kTypeBlog, nullptr);
    QVChooseImage::generateMediaFiles(QVChooseImage::mediaFilesFromItems({albumPicture(1), albumPicture(2)}, false),
                                      *atom);
    const std::string clip = (*AudioFilePaths::recordFolder() / ("R" + run + "-" + std::to_string(n) + ".amr")).string();
    std::ofstream(clip, std::ios::binary) << "#!AMR\n";
    QVPostPreparation::attachVoiceClip(*atom, QVMediaFile::generateAudioMediaFile(clip));
    return atom;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::cerr << "usage: publishing-child <home> <server> <run> <posts>\n";
        return 2;
    }
    const std::string run = argv[3];
    const int posts = std::stoi(argv[4]);
    AppContext context(std::make_shared<SystemClock>(), argv[1]);
    // Its log would bury a sanitizer's report in the test's output.
    context.setLogSink([](std::string_view) {});
    AppSettings::sharedInstance().apiBaseURL = argv[2];
    Reachability::sharedInstance().setStatus(Reachability::Status::ReachableViaWiFi);
    ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
    NetWorkCore::sharedInstance().setTokenProvider(
        [] { return std::optional<NetWorkCore::Token>({"Bearer", "secret"}); });
    auto user = std::make_shared<QVUser>();
    user->id = 42;
    GlobalData::sharedInstance().setUser(user);
    QVDBManager::sharedInstance().initWithCurrentUserDB();

    for (int n = 0; n < posts; ++n) {
        auto atom = n % 4 == 2 ? editorBlog(run, n) : std::make_shared<QVPublishAtom>();
        // The editors' provisional id: the second the post was made.
        atom->id = std::chrono::duration_cast<std::chrono::seconds>(context.clock().now().time_since_epoch()).count();
        atom->type = QVPublishAtom::kTypeBlog;
        atom->uuid = "R" + run + "-" + std::to_string(n);
        atom->text_content = "第" + std::to_string(n) + "条 " + *atom->uuid;
        atom->publishState.set(1);
        if (n % 4 == 3) {
            atom->type = QVPublishAtom::kTypeVote;
            atom->title = "which?";
            atom->vote_type = 1;
            atom->options = std::vector{albumOption(1), albumOption(2)};
        } else if (n % 4 == 1) {
            atom->media_files = std::vector{cameraPicture(n)};
        }
        QVPublishManager::sharedInstance().publish(atom);
        std::cout << "accepted\t" << *atom->uuid << '\t' << testing::publishingChildFileOf(*atom) << std::endl;
    }
    context.mainRunLoop().runUntil([] { return false; }, std::chrono::minutes(1));
    return 0;
}
