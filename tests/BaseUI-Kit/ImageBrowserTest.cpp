/*
 * Checks how a screen answers broadcasts by opening the photo browser, and what the browser
 * changes by the time it closes. A broadcast carries the tapped picture, vote option, message or
 * address with its surroundings; the visible screen turns them into a list of photos and presents
 * a browser, which asks the screen for photos, ticks and sizes. Ticks made in the browser end up
 * in the post or vote that was broadcast. A screen must be registered before it can hear a
 * broadcast. Tests that browse several times press Done and pump the loop before the next
 * broadcast.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "ScreenStack.h"
#include "chat/QVConversation.h"
#include "chat/QVMessage.h"
#include "core/QVFileCache.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "media/PBCaptionView.h"
#include "media/PBGridViewController.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowser.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"
#include "services/ALAsset.h"
#include "support/TestWorld.h"
#include "ui/UICollectionView.h"

namespace quelto {
namespace {

using testing::ScreenStack;
using testing::WorldTest;

// A screen that browses.
class BrowsingScreen : public QVViewController {
public:
    // The browser is presented from the controller returned here, which is why the fixture looks
    // for it on the screen itself.
    UIViewController* getImageBrowerContainViewController() override { return this; }
};

// A screen that presents the browser from its navigation stack.
class NavigationBrowsingScreen : public QVViewController {
public:
    // Presenting from the navigation controller lets the browser stay up after this screen has
    // been popped.
    UIViewController* getImageBrowerContainViewController() override { return navigationController(); }
};

// A server picture large enough that its full size is worth offering.
constexpr std::uint64_t kLargePictureBytes = 1'048'576;

// The file has a type but no address. The tests use "0" for a picture and "2" for a voice clip,
// which gets no place among the photos.
std::shared_ptr<QVMediaFile> media(const std::string& type) {
    auto file = std::make_shared<QVMediaFile>();
    file->type = type;
    return file;
}

std::shared_ptr<QVMediaFile> webPicture(std::int64_t id, const std::string& url) {
    auto file = media("0");
    // Well above the 204800 bytes from which the full size is offered; a test that needs another
    // size sets it afterwards.
    file->size = kLargePictureBytes;
    file->id = id;
    file->url = url;
    return file;
}

// The address the browser shows for a large server picture: the image service's thumbnail.
std::string thumbnailOf(const std::string& url) {
    // Asks the same cache that the app uses, so the tests do not spell out the form of a thumbnail
    // address.
    return QVFileCache::sharedInstance().getLargeThumbnailURLForPublish(*webPicture(0, url)).value_or("");
}

std::shared_ptr<QVMediaFile> localPicture(const std::string& path) {
    auto file = media("0");
    file->localURL = path;
    return file;
}

// A library picture whose file has `size` bytes (its content does not matter here).
std::shared_ptr<QVMediaFile> libraryPicture(const std::string& url, std::int64_t size) {
    // Gives each picture its own file name, so that pictures of different sizes do not overwrite
    // each other.
    static int made = 0;
    const auto path = AppContext::current().home().tmp() / ("asset-" + std::to_string(++made) + ".jpg");
    // resize_file works only on a file that exists, so an empty one is created first and then
    // extended without writing any content.
    std::ofstream(path).close();
    std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
    auto file = media("0");
    file->asset = std::make_shared<ALAsset>(path, url);
    // The address is stored on the file as well as in the asset; the send size test clears this
    // one and leaves the asset in place.
    file->assetURL = url;
    return file;
}

// The same shared files go into the post, so a test can later compare its list with the pointers
// it passed in.
std::shared_ptr<QVPublishAtom> makePost(std::int32_t type, std::vector<std::shared_ptr<QVMediaFile>> files) {
    auto atom = std::make_shared<QVPublishAtom>();
    atom->id = 7;
    atom->type = type;
    atom->media_files = std::move(files);
    return atom;
}

// A photo without an address stays in the result as an empty string, so positions can be compared
// along with addresses.
std::vector<std::string> addresses(const std::vector<std::shared_ptr<PBPhoto>>& photos) {
    std::vector<std::string> result;
    for (const auto& photo : photos) {
        result.push_back(photo->address());
    }
    return result;
}

class ImageBrowserTest : public WorldTest {
protected:
    // The screen is declared before the stack and so is built first; the stack then takes it as
    // its root, which makes it the visible screen.
    ImageBrowserTest() : screen(std::make_shared<BrowsingScreen>()), shown(screen) {
        screen->setupImageBrowerNotification();
    }

    static void post(const char* name, std::any object) {
        // std::any gives a value back only as the exact type that was put in, so callers must pass
        // the type that the broadcast's receiver expects.
        NotificationCenter::defaultCenter().post(Notification{name, std::move(object), nullptr, {}});
    }

    // Looked up anew on each call, because a later broadcast can open another browser. The result
    // is owned by the navigation stack, so it is not to be used once that stack is gone.
    PBPhotoBrowser* browser() const {
        return screen->browserNav() ? dynamic_cast<PBPhotoBrowser*>(screen->browserNav()->topViewController())
                                    : nullptr;
    }
    // True for any presented controller, not just a browser, so the test with a modal asks only
    // after dismissing it.
    bool browserOnShow() const { return screen->presentedViewController() != nullptr; }

    std::shared_ptr<BrowsingScreen> screen;
    ScreenStack shown;
};

TEST_F(ImageBrowserTest, ABrowseBroadcastOpensTheBrowserOnlyOnTheVisibleScreen) {
    // Three registered screens hear the same broadcast: the fixture's, now covered, this one on
    // top, and one that is on no stack.
    auto covering = std::make_shared<BrowsingScreen>();
    covering->setupImageBrowerNotification();
    shown.stack->pushViewController(covering, false);
    auto offScreen = std::make_shared<BrowsingScreen>();
    offScreen->setupImageBrowerNotification();
    auto picture = webPicture(1, "http://img/1.jpg");

    post(QVViewController::kImageBrowerAction, QVViewController::PostPictureObject{picture, makePost(2, {picture})});

    EXPECT_NE(covering->presentedViewController(), nullptr);
    // Only the top screen has built a list, and it shows a large server picture by its thumbnail
    // address.
    EXPECT_EQ(addresses(covering->photosArray()), (std::vector<std::string>{thumbnailOf("http://img/1.jpg")}));
    EXPECT_EQ(screen->browserNav(), nullptr);
    EXPECT_TRUE(screen->photosArray().empty());
    EXPECT_EQ(offScreen->browserNav(), nullptr);
}

TEST_F(ImageBrowserTest, AScreenUnderAFullScreenModalIsNotVisibleAndIgnoresBrowseBroadcasts) {
    auto modal = std::make_shared<UIViewController>();
    screen->presentViewController(modal, false);
    EXPECT_FALSE(screen->isViewVisable());
    auto picture = webPicture(1, "http://img/1.jpg");
    // The same payload is posted twice, so the modal is the only difference between being ignored
    // and being answered.
    const QVViewController::PostPictureObject tap{picture, makePost(2, {picture})};

    post(QVViewController::kImageBrowerAction, tap);
    // The list has to stay empty too: the screen must drop the broadcast before it builds any
    // photos, not merely fail to present.
    EXPECT_TRUE(screen->photosArray().empty());
    EXPECT_EQ(screen->browserNav(), nullptr);

    modal->dismissViewControllerAnimated(false);
    EXPECT_TRUE(screen->isViewVisable());
    post(QVViewController::kImageBrowerAction, tap);
    EXPECT_TRUE(browserOnShow());
}

TEST_F(ImageBrowserTest, DoneOnABrowserWhoseScreenWasPoppedOnlyDismissesIt) {
    // The screen that opened the browser is popped while the browser shows (logout's pop to
    // the root); the browser stays presented over the stack.
    auto opener = std::make_shared<NavigationBrowsingScreen>();
    opener->setupImageBrowerNotification();
    shown.stack->pushViewController(opener, false);
    auto picture = webPicture(1, "http://img/1.jpg");
    post(QVViewController::kImageBrowerAction, QVViewController::PostPictureObject{picture, makePost(2, {picture})});
    ASSERT_NE(shown.stack->presentedViewController(), nullptr);
    // This reference keeps the browser alive after its screen is gone, so the raw pointer taken
    // from it stays valid to the end of the test.
    std::shared_ptr<UINavigationController> browserStack = opener->browserNav();
    auto* opened = dynamic_cast<PBPhotoBrowser*>(browserStack->topViewController());
    ASSERT_NE(opened, nullptr);
    std::weak_ptr<QVViewController> gone = opener;
    // From here the navigation stack is what keeps the screen alive, so the pop below can destroy
    // it.
    opener.reset();
    shown.stack->popToRootViewControllerAnimated(false);
    // Lets work queued by the pop finish, since it may still hold the screen.
    world.loop().pump();
    ASSERT_TRUE(gone.expired());

    EXPECT_EQ(opened->numberOfPhotos(), 1u);  // asked before the screen went
    // The link to the screen must not own it and must read as null afterwards; Done then has to
    // close the browser without asking anyone.
    EXPECT_EQ(opened->delegate(), nullptr);
    opened->doneButtonPressed();
    EXPECT_EQ(shown.stack->presentedViewController(), nullptr);
    EXPECT_TRUE(screen->isViewVisable());
}

TEST_F(ImageBrowserTest, APictureWithoutAnyAddressKeepsItsPlaceSoTheTappedPictureOpensAtItsOwn) {
    auto tapped = localPicture("/docs/Camera_Cache/B.jpg");
    // The voice clip gets no place, but the picture without an address keeps one, so the photos
    // are web, empty, tapped, library. The tapped picture is therefore photo 2; with the empty one
    // left out, index 2 would open the library picture.
    auto atom = makePost(2, {webPicture(1, "http://img/1.jpg"), media("2"), media("0"), tapped,
                                   libraryPicture("assets-library://C", 10)});
    post(QVViewController::kImageBrowerAction, QVViewController::PostPictureObject{tapped, atom});

    ASSERT_TRUE(browserOnShow());
    EXPECT_EQ(addresses(screen->photosArray()),
              (std::vector<std::string>{thumbnailOf("http://img/1.jpg"), "", "/docs/Camera_Cache/B.jpg",
                                        "assets-library://C"}));
    EXPECT_EQ(browser()->currentIndex(), 2u);
    EXPECT_EQ(screen->browserType(), QVViewController::kBrowserView);
    EXPECT_TRUE(browser()->displayActionButton());
    EXPECT_FALSE(browser()->displaySelectionButtons());
    EXPECT_FALSE(browser()->alwaysShowControls());
    EXPECT_TRUE(browser()->displayDownloadOriginImageButtons());
    EXPECT_TRUE(browser()->zoomPhotosToFill());
    EXPECT_TRUE(browser()->enableGrid());
    EXPECT_FALSE(browser()->startOnGrid());
    // Viewing: the screen counts every photo as selected, but the browser shows no ticks.
    EXPECT_TRUE(screen->photoBrowserIsPhotoSelectedAtIndex(browser(), 0));
    EXPECT_FALSE(browser()->photoIsSelectedAtIndex(0));
}

TEST_F(ImageBrowserTest, ClosingTheSelectBrowserKeepsTheVoiceClipFirstThenTheTickedPictures) {
    struct Case {
        // Positions among the photos, which leave out the voice clip at file 1: photos 0, 1 and 2
        // are files 0, 2 and 3.
        std::vector<std::size_t> ticked;
        std::vector<std::size_t> expectedMedia;  // positions in the original list
        bool expectedSendOrigin;
    };
    // Ticking photos 0 and 2 keeps files 0 and 3, placed after the voice clip: 1, 0, 3. With
    // nothing ticked only the clip stays and the full-size choice is switched off.
    for (const Case& test : {Case{{0, 2}, {1, 0, 3}, true}, Case{{}, {1}, false}}) {
        auto voice = media("2");
        std::vector<std::shared_ptr<QVMediaFile>> files{libraryPicture("assets-library://A", 1000), voice,
                                                        libraryPicture("assets-library://B", 2000),
                                                        libraryPicture("assets-library://C", 3000)};
        auto blog = makePost(2, files);
        // Starts as true, so the case without ticks shows that closing really changes it.
        blog->sendOriginFile = true;
        post(QVViewController::kImageBrowerSelectionAction, QVViewController::PostPictureObject{files[0], blog});

        ASSERT_TRUE(browserOnShow());
        PBPhotoBrowser* selecting = browser();
        EXPECT_TRUE(selecting->displaySelectionButtons());
        EXPECT_TRUE(selecting->alwaysShowControls());
        EXPECT_FALSE(selecting->displayActionButton());
        EXPECT_TRUE(selecting->displaySendOriginButtons());
        EXPECT_TRUE(selecting->needSendOriginImage());  // starts as the post's choice
        for (std::size_t index : test.ticked) {
            selecting->setPhotoSelectedAtIndex(true, index);
        }
        EXPECT_EQ(selecting->photoIsSelectedAtIndex(0), !test.ticked.empty());
        EXPECT_FALSE(selecting->photoIsSelectedAtIndex(1));
        // There are only three photos; an index past the end must answer false.
        EXPECT_FALSE(selecting->photoIsSelectedAtIndex(9));

        // Done writes to the broadcast post itself, as the payload holds a shared pointer to the
        // same object that the test checks next.
        selecting->doneButtonPressed();

        std::vector<std::shared_ptr<QVMediaFile>> expected;
        for (std::size_t position : test.expectedMedia) {
            expected.push_back(files[position]);
        }
        // Compares pointers, so the post must keep the very same files and not equal copies.
        EXPECT_EQ(blog->media_files, expected);
        EXPECT_EQ(blog->sendOriginFile, test.expectedSendOrigin);
        EXPECT_FALSE(browserOnShow());
        // Lets the closing finish before the next case opens a browser on the same screen.
        world.loop().pump();
    }
}

TEST_F(ImageBrowserTest, FullSizeTextsGiveBytesKilobytesAndMegabytes) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // The unit changes at 1024 and at 1024 * 1024 = 1048576: 1023 stays in bytes, 1024 becomes 1KB
    // and 1048576 becomes 1.0M. Zero bytes give no text at all.
    for (const Case& test : {Case{0, ""}, Case{1023, "(1023B)"}, Case{1024, "(1KB)"}, Case{1048576, "(1.0M)"}}) {
        SCOPED_TRACE(test.bytes);
        auto picked = libraryPicture("assets-library://A", test.bytes);
        auto blog = makePost(2, {picked});
        post(QVViewController::kImageBrowerSelectionAction, QVViewController::PostPictureObject{picked, blog});
        // The size text adds up ticked pictures only, so the picture has to be ticked first.
        browser()->setPhotoSelectedAtIndex(true, 0);
        EXPECT_EQ(screen->photoBrowserSendOriginFileSize(browser()), test.text);
        EXPECT_EQ(browser()->sendOriginImageLabelText(), "GLOBAL_SEND_ORIGIN");  // the toggle is off
        // Switches the toggle on, which adds the size to the label; with zero bytes the label
        // stays the same.
        browser()->sendOriginImageButtonPressed();
        EXPECT_EQ(browser()->sendOriginImageLabelText(), std::string("GLOBAL_SEND_ORIGIN") + test.text);
        browser()->doneButtonPressed();
        world.loop().pump();

        // A server picture offers its full size only when it is larger than 200 KB.
        auto shownPicture = webPicture(1, "http://img/1.jpg");
        shownPicture->size = static_cast<std::uint64_t>(test.bytes);
        post(QVViewController::kImageBrowerAction,
             QVViewController::PostPictureObject{shownPicture, makePost(2, {shownPicture})});
        // Of the four sizes only 1048576 is above 204800, so the other three must give an empty
        // text.
        EXPECT_EQ(browser()->downloadOriginImageFileSizeText(), test.bytes > 204800 ? test.text : "");
        browser()->doneButtonPressed();
        world.loop().pump();
    }
}

TEST_F(ImageBrowserTest, TheSendSizeCountsOnlyTickedLibraryPicturesWithAnAddress) {
    auto noAddress = libraryPicture("assets-library://B", 5000);
    // The asset and its 5000 bytes remain; only the address is missing, which is enough to leave
    // the picture out of the sum.
    noAddress->assetURL.reset();
    auto blog = makePost(2, {libraryPicture("assets-library://A", 1024), noAddress,
                                   libraryPicture("assets-library://C", 2048), webPicture(4, "http://img/4.jpg")});
    post(QVViewController::kImageBrowerSelectionAction, QVViewController::PostPictureObject{noAddress, blog});
    // Ticks photos 0, 1 and 3. Photo 1 has no address, photo 2 is not ticked and photo 3 comes
    // from the server, so only the 1024 bytes of photo 0 count and the text is "(1KB)".
    for (std::size_t index = 0; index < 4; ++index) {
        browser()->setPhotoSelectedAtIndex(index != 2, index);
    }
    EXPECT_EQ(screen->photoBrowserSendOriginFileSize(browser()), "(1KB)");
}

TEST_F(ImageBrowserTest, ChoosingASecondVoteOptionUnticksTheFirstAndOptionsWithoutPicturesKeepTheirPlace) {
    auto vote = std::make_shared<QVPublishAtom>();
    vote->type = 3;
    // With this value a vote takes one choice at a time, as the ticks below show.
    vote->vote_type = 1;
    std::vector<std::shared_ptr<QVVoteOption>> options;
    for (std::int64_t id : {11, 12, 13}) {
        auto option = std::make_shared<QVVoteOption>();
        option->id = id;
        options.push_back(option);
    }
    // Despite its plural name this member holds a single file, unlike the list of the same name in
    // a post.
    options[0]->media_files = webPicture(1, "http://img/a.jpg");
    options[0]->media_files->file_description = "Lake";
    options[2]->media_files = localPicture("/docs/Camera_Cache/c.jpg");  // the middle one has none
    vote->options = options;

    post(QVViewController::kImageBrowerFromImageVoteOption, QVViewController::VoteOptionObject{options[2], vote});

    EXPECT_EQ(screen->browserType(), QVViewController::kBrowserChoose);
    // There is one photo for each option, so a photo's index is also its option's index. The
    // server picture appears under its own address here, not under a thumbnail as in a post.
    EXPECT_EQ(addresses(screen->photosArray()),
              (std::vector<std::string>{"http://img/a.jpg", "", "/docs/Camera_Cache/c.jpg"}));
    PBPhotoBrowser* choosing = browser();
    EXPECT_EQ(choosing->currentIndex(), 2u);
    EXPECT_TRUE(choosing->displaySelectionButtons());
    EXPECT_FALSE(choosing->alwaysShowControls());
    ASSERT_TRUE(choosing->captionViewForPhotoAtIndex(0));
    // The caption comes from the file's description; an option without a picture has none, and the
    // browser then returns null.
    EXPECT_EQ(choosing->captionViewForPhotoAtIndex(0)->label()->text(), "Lake");
    EXPECT_EQ(choosing->captionViewForPhotoAtIndex(1), nullptr);

    choosing->setPhotoSelectedAtIndex(true, 0);
    // Ticking photo 2 must also take back the tick on photo 0.
    choosing->setPhotoSelectedAtIndex(true, 2);
    EXPECT_FALSE(choosing->photoIsSelectedAtIndex(0));
    EXPECT_FALSE(choosing->photoIsSelectedAtIndex(1));
    EXPECT_TRUE(choosing->photoIsSelectedAtIndex(2));
    // The choice is stored on the options themselves, so it outlasts the browser; the option given
    // up is set to false.
    EXPECT_EQ(options[2]->choosed.get(), true);
    EXPECT_EQ(options[0]->choosed.get(), false);
    EXPECT_FALSE(choosing->photoIsSelectedAtIndex(7));
    choosing->doneButtonPressed();
    world.loop().pump();

    // Once the vote is cast, the same broadcast opens a browser for viewing only.
    vote->voted.set(true);
    post(QVViewController::kImageBrowerFromImageVoteOption, QVViewController::VoteOptionObject{options[0], vote});
    EXPECT_EQ(screen->browserType(), QVViewController::kBrowserView);
}

TEST_F(ImageBrowserTest, AvatarAndConversationBrowsesDoNotConsultAnEarlierPost) {
    auto picture = webPicture(1, "http://img/1.jpg");
    post(QVViewController::kImageBrowerAction, QVViewController::PostPictureObject{picture, makePost(2, {picture})});
    // The first browse leaves behind a post whose large picture offers its full size, which is
    // what the avatar browse must not pick up.
    EXPECT_TRUE(browser()->showsDownloadOriginImageButton());
    browser()->doneButtonPressed();
    world.loop().pump();

    post(QVViewController::kImageBrowerFromAvatar, std::string{});
    EXPECT_FALSE(browserOnShow());
    // Wrapped in std::string because a bare literal would be stored in the std::any as a different
    // type.
    post(QVViewController::kImageBrowerFromAvatar, std::string("http://img/avatar.jpg"));
    ASSERT_TRUE(browserOnShow());
    EXPECT_EQ(addresses(screen->photosArray()), (std::vector<std::string>{"http://img/avatar.jpg"}));
    EXPECT_EQ(screen->photoBrowserAtom(), nullptr);
    EXPECT_FALSE(browser()->showsDownloadOriginImageButton());
    // Without a post there is nothing to download, so the press must leave the photo as it was.
    browser()->downloadOriginImageButtonPressed();
    EXPECT_EQ(addresses(screen->photosArray()), (std::vector<std::string>{"http://img/avatar.jpg"}));
}

TEST_F(ImageBrowserTest, AChatBrowseListsThePictureMessagesThatHaveAPicture) {
    auto conversation = std::make_shared<QVConversation>();
    // Appends to the conversation in call order and returns the message, so that one of them can
    // be broadcast as the tapped one. Content type 1 marks a picture message here, and 0 one that
    // is passed over.
    auto message = [&](std::int32_t contentType, const std::string& id, std::shared_ptr<QVMediaFile> file) {
        auto made = std::make_shared<QVMessage>();
        made->msg_id = id;
        made->content_type = contentType;
        if (file) {
            made->media_files.push_back(file);
        }
        conversation->messages.push_back(made);
        return made;
    };
    message(0, "T", nullptr);
    message(1, "A", webPicture(1, "http://img/a.jpg"));
    message(1, "N", media("0"));  // a picture message without a picture adds nothing
    auto tapped = message(1, "B", localPicture("/docs/Camera_Cache/b.jpg"));
    message(1, "C", libraryPicture("assets-library://c", 10));

    post(QVViewController::kImageBrowerFromConversation, QVViewController::MessagePictureObject{tapped, conversation->messages.entries()});

    EXPECT_EQ(addresses(screen->photosArray()),
              (std::vector<std::string>{"http://img/a.jpg", "/docs/Camera_Cache/b.jpg", "assets-library://c"}));
    // The tapped message is fourth in the chat, but T and N add no photo, so it is photo 1. A chat
    // thus drops a picture without an address, where a post would keep its place.
    EXPECT_EQ(browser()->currentIndex(), 1u);
}

TEST_F(ImageBrowserTest, TheFullSizeDownloadReplacesThePhotoAndReloadsTheBrowser) {
    auto picture = webPicture(1, "http://img/1.jpg");
    post(QVViewController::kImageBrowerAction, QVViewController::PostPictureObject{picture, makePost(2, {picture})});
    PBPhotoBrowser* viewing = browser();
    EXPECT_EQ(viewing->photoAtIndex(0)->address(), thumbnailOf("http://img/1.jpg"));

    viewing->downloadOriginImageButtonPressed();

    // The photo is fetched again, as the press replaces it. The loop is not pumped in between, so
    // the replacement must be in place when the press returns.
    EXPECT_EQ(viewing->photoAtIndex(0)->address(), "http://img/1.jpg");
}

// The grid shows each picture's thumbnail address when it has one, else the picture itself,
// whoever opened the browser; a tap on a thumbnail leaves it on that photo.
TEST_F(ImageBrowserTest, TheGridOfAnyBrowseShowsThumbnailsAndATapOpensThatPhoto) {
    // Three kinds of picture: one with a thumbnail address of its own, one that falls back to the
    // address the browser would show, and a local file that is its own thumbnail.
    auto withThumbnail = webPicture(1, "http://img/1.jpg");
    withThumbnail->thumbnail_url = "http://img/1-small.jpg";
    auto withoutThumbnail = webPicture(2, "http://img/2.jpg");
    auto local = localPicture("/docs/Camera_Cache/3.jpg");
    auto conversation = std::make_shared<QVConversation>();
    for (const auto& [id, picture] : {std::pair{"A", withThumbnail}, std::pair{"B", local}}) {
        auto message = std::make_shared<QVMessage>();
        message->msg_id = id;
        message->content_type = 1;
        message->media_files.push_back(picture);
        conversation->messages.push_back(message);
    }
    struct Case {
        const char* name;
        const char* broadcast;
        // Held as std::any because each kind of broadcast carries a payload of another type.
        std::any object;
        std::vector<std::string> thumbnails;
    };
    // The post opens at its third photo, the chat at its first, and the avatar at its only one, so
    // the tap below is tried from different starting points.
    const Case cases[] = {
        {"a post's pictures",
         QVViewController::kImageBrowerAction,
         QVViewController::PostPictureObject{local, makePost(2, {withThumbnail, withoutThumbnail, local})},
         {"http://img/1-small.jpg", thumbnailOf("http://img/2.jpg"), "/docs/Camera_Cache/3.jpg"}},
        {"a chat's pictures",
         QVViewController::kImageBrowerFromConversation,
         QVViewController::MessagePictureObject{conversation->messages[0], conversation->messages.entries()},
         {"http://img/1-small.jpg", "/docs/Camera_Cache/3.jpg"}},
        {"an avatar", QVViewController::kImageBrowerFromAvatar, std::string("http://img/a.jpg"), {"http://img/a.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        post(c.broadcast, c.object);
        PBPhotoBrowser* viewing = browser();
        ASSERT_TRUE(viewing);
        std::vector<std::string> thumbnails;
        for (std::size_t index = 0; index < viewing->numberOfPhotos(); ++index) {
            thumbnails.push_back(viewing->thumbPhotoAtIndex(index)->address());
        }
        EXPECT_EQ(thumbnails, c.thumbnails);

        viewing->showGrid(false);
        ASSERT_TRUE(viewing->gridController()) << "the grid is on";
        UICollectionView* grid = viewing->gridController()->collectionView();
        ASSERT_EQ(grid->numberOfItemsInSection(0), c.thumbnails.size());
        // Picks a photo other than the current one where there is one: from index 2 of the post it
        // goes to 0, from index 0 of the chat to 1. The avatar has one photo, so 1 - 1 = 0 is
        // tapped again.
        const std::size_t other = viewing->currentIndex() == 0 ? c.thumbnails.size() - 1 : 0;
        grid->tapItemAtIndexPath(NSIndexPath::indexPathForItem(other, 0));
        // The tap takes the grid away, so the collection view pointer must not be used after this
        // point.
        EXPECT_FALSE(viewing->gridController());
        EXPECT_EQ(viewing->currentIndex(), other);
        viewing->doneButtonPressed();
        // The same screen serves all the cases, so this one has to finish closing before the next
        // broadcast.
        world.loop().pump();
    }
}

}  // namespace
}  // namespace quelto
