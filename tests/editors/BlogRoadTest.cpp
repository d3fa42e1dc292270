// Writing posts through the whole app: the plus button's chooser, a blog with two album
// pictures and a held voice clip sent to the top of the shows list, and a text kept as a
// draft and reopened from the draft box of the Me tab.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVRedPointBtn.h"
#include "discover/FindShowViewController.h"
#include "editors/PostBlogViewController.h"
#include "editors/PostChooseViewController.h"
#include "editors/QVMultiImageChooser.h"
#include "media/QVMediaFile.h"
#include "profile/FriendsHomePageCell.h"
#include "profile/FriendsHomePageViewController.h"
#include "publishing/PublishDraftBoxViewController.h"
#include "publishing/QVPublishAtom.h"
#include "services/ALAssetsLibrary.h"
#include "shell/ViewController.h"
#include "support/AppHarness.h"
#include "support/TestPictures.h"
#include "ui/ActionSheet.h"
#include "ui/AssetsPickerController.h"
#include "ui/AssetsPickerPageViewController.h"
#include "ui/ImageCodec.h"
#include "ui/TouchScreen.h"
#include "ui/UIAlertView.h"
#include "ui/UIButton.h"
#include "ui/UITableView.h"
#include "ui/UITextView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::FakeResponse;
using nlohmann::json;

// The signed-in user's id, shared by the profile answer, the saved sign-in and the author of the
// created post, so that the three agree.
constexpr std::int64_t kMe = 42;

// Wraps a payload the way the fake server answers a single object: a meta block with code 200
// beside the data.
json envelope(const json& data) { return {{"meta", {{"code", 200}}}, {"data", data}}; }

// Like envelope, with paging fields added. The page total is fixed at 1 whatever the size of
// items, so an empty array gives count 0 and still one page.
json listOf(const json& items) {
    return {{"meta", {{"code", 200}}}, {"count", items.size()}, {"page", {{"total_page", 1}}}, {"data", items}};
}

// Each test gets its own fixture object, so the app is launched and signed in afresh for each. The
// helpers drive the real screens and pump the loop after taps, so that queued work has run before
// the next screen is looked up.
class BlogRoadTest : public ::testing::Test {
protected:
    BlogRoadTest() {
        // The routes and the saved sign-in come before launch, so that the app finds them when it
        // starts.
        harness.server().route("GET", "/account/user/profile/",
                               FakeResponse::json(envelope({{"id", kMe}, {"nickname", "林小雨"}}).dump()));
        harness.server().route("GET", "/publish/", FakeResponse::json(listOf(json::array()).dump()));
        harness.saveSignIn(kMe, "token-1");
        harness.launch();
        EXPECT_TRUE(harness.runUntilStarted());
        // Permission is settled up front, so the picker can be used without a test having to
        // answer the photo question.
        ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
        // Different seeds give the two files different pixels, so the album holds two distinct
        // pictures.
        for (const auto& [name, seed] : std::vector<std::pair<std::string, unsigned>>{{"sunset", 1}, {"beach", 2}}) {
            testing::writeFile(ALAssetsLibrary::albumFolder() / (name + ".jpg"),
                               ImageCodec::encodeJPEG(testing::noiseBitmap(64, 48, seed), 0.9));
        }
    }

    // The plus button's chooser, then its blog button.
    PostBlogViewController& openBlogEditor() {
        harness.mainScreen().tabItem(ViewController::kPlusTabTag)->tap();
        harness.world().loop().pump();
        auto* chooser = dynamic_cast<PostChooseViewController*>(harness.topScreen());
        EXPECT_TRUE(chooser);
        // The blog button is the third in the chooser, index 2.
        chooser->kindButtons()[2]->tap();
        harness.world().loop().pump();
        auto* editor = dynamic_cast<PostBlogViewController*>(harness.topScreen());
        // EXPECT_TRUE rather than ASSERT_TRUE, because the ASSERT macros return without a value
        // and this function has to return a reference.
        EXPECT_TRUE(editor);
        return *editor;
    }
    // Picks the whole album through the editor's action sheet. A failed ASSERT here leaves only
    // this helper, not the test, so the caller checks the number of pictures itself.
    void pickFromAlbum(PostBlogViewController& editor) {
        editor.addImageAction();
        UIWindow::keyWindow()->findViewOfType<ActionSheet>()->tapButtonAtIndexPath(NSIndexPath{0, 0});
        harness.world().loop().pump();
        auto* page = dynamic_cast<AssetsPickerPageViewController*>(editor.imageChooser()->imagePicker()->topViewController());
        ASSERT_TRUE(page);
        // Taps every row, so the number picked follows the files written in the constructor: two
        // files, two pictures.
        for (const auto& row : page->pictureRows()) {
            row->tap();
        }
        page->doneRow()->tap();
        harness.world().loop().pump();
    }
    void holdToRecord(PostBlogViewController& editor, std::chrono::seconds held) {
        const CGRect bounds = editor.recordBtn()->bounds();
        // The middle of the button is computed in its own bounds, then converted with a null view,
        // which in UIKit terms means window coordinates.
        TouchScreen::current().touchDown(
            editor.recordBtn()->convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), nullptr));
        // The clock is moved by hand between touch down and touch up, so a three-second clip takes
        // no real waiting.
        harness.world().clock().advance(held);
        TouchScreen::current().touchUp();
        harness.world().loop().pump();
    }
    // The upload and creation answers for the post's files as they are now.
    void answerTheSend(const QVPublishAtom& post) {
        // Call this after the last file is added and before the save tap, since both answers are
        // built from the current media_files. With three files the paths run from /store/1 to
        // /store/3 and the stored ids from 501 to 503.
        json granted = json::array();
        json stored = json::array();
        int n = 0;
        for (const auto& file : *post.media_files) {
            const std::string path = "/store/" + std::to_string(++n);
            harness.server().routeUpload(path);
            // The grant repeats the file's own id, which pairs each upload address with its file.
            // Its address carries a query, while the stored one below is the bare path.
            granted.push_back({{"id", *file->id}, {"url", harness.server().baseURL() + path + "?sig=1"}});
            stored.push_back({{"id", 500 + n}, {"type", *file->type}, {"url", harness.server().baseURL() + path}});
        }
        harness.server().route("POST", "/file/upload/", FakeResponse::json(envelope(granted).dump()));
        // The answer repeats the post's uuid and gives it id 9001, the value the test waits for.
        harness.server().route(
            "POST", "/publish/",
            FakeResponse::json(envelope({{"id", 9001}, {"type", 2}, {"uuid", *post.uuid}, {"text_content", "海边的日落"},
                                         {"author", {{"id", kMe}, {"nickname", "林小雨"}}}, {"media_files", stored}})
                                   .dump()));
    }

    testing::AppHarness harness;
};

TEST_F(BlogRoadTest, ABlogWithTwoAlbumPicturesAndAClipReachesTheTopOfTheShows) {
    PostBlogViewController& editor = openBlogEditor();
    EXPECT_EQ(editor.postType(), PostBlogViewController::kMainFlowPost);
    editor.inputTextView()->insertText("海边的日落");
    pickFromAlbum(editor);
    holdToRecord(editor, 3s);
    // Holding the shared pointer keeps the post alive after the editor is gone, so its id can
    // still be read once the send is done.
    const std::shared_ptr<QVPublishAtom> post = editor.atomForPublish();
    ASSERT_EQ(post->getMultiImagesAtom().size(), 2u);
    ASSERT_TRUE(post->getSingleAudioAtom());
    answerTheSend(*post);

    editor.saveButton()->tap();
    ASSERT_TRUE(harness.runUntil([&] { return dynamic_cast<FindShowViewController*>(harness.topScreen()); }));
    auto* shows = dynamic_cast<FindShowViewController*>(harness.topScreen());
    // The shows screen can appear before the creation answer arrives, so the id gets a wait of its
    // own.
    ASSERT_TRUE(harness.runUntil([&] { return post->id == 9001; }));
    ASSERT_TRUE(harness.runUntil([&] { return shows->atomArray && shows->atomArray->count() > 0; }));
    EXPECT_EQ(shows->atomArray->objectAtIndex(0)->uuid, post->uuid) << "at the top of the shows";
    EXPECT_EQ(shows->atomArray->objectAtIndex(0)->id, 9001);
    const auto requests = harness.server().requests();
    // The method is compared too, because the list is fetched from the same path with GET.
    const auto created = std::find_if(requests.begin(), requests.end(),
                                      [](const auto& request) { return request.method == "POST" && request.path == "/publish/"; });
    ASSERT_NE(created, requests.end());
    const json body = json::parse(created->body);
    EXPECT_EQ(body["text_content"], "海边的日落");
    ASSERT_EQ(body["media_files"].size(), 3u);
    // The pictures take indexes 0 and 1, which leaves index 2 for the clip. The type is compared
    // as a string, not a number.
    EXPECT_EQ(body["media_files"][2]["type"], "2") << "the clip after the pictures";
    EXPECT_FALSE(body["media_files"][2].contains("localURL"));
}

TEST_F(BlogRoadTest, ATextKeptAsADraftReopensFromTheDraftBox) {
    PostBlogViewController& editor = openBlogEditor();
    editor.inputTextView()->insertText("还没写完的游记");
    // Copied out as a string, so the comparison at the end does not depend on this editor still
    // existing.
    const std::string uuid = *editor.atomForPublish()->uuid;
    harness.command("back");
    ASSERT_TRUE(harness.runUntil([] { return !UIAlertView::visibleAlerts().empty(); }));
    UIAlertView::visibleAlerts().back()->tapButtonAtIndex(PostBlogViewController::kDraftSaveButton);
    // Compares addresses: the main screen itself must be on top again, with neither the editor nor
    // the chooser left above it.
    ASSERT_TRUE(harness.runUntil([&] { return harness.topScreen() == &harness.mainScreen(); }));

    ViewController& main = harness.mainScreen();
    main.tabItem(ViewController::kSetTabTag)->tap();
    FriendsHomePageViewController* me = main.meViewController();
    ASSERT_TRUE(me);
    auto* row = dynamic_cast<FriendsHomePageCell*>(me->tableView()->cellForRowAtIndexPath(NSIndexPath{0, 2}));
    ASSERT_TRUE(row);
    row->itemButton(FriendsHomePageCell::kDrafts)->tap();
    auto* box = dynamic_cast<PublishDraftBoxViewController*>(harness.topScreen());
    ASSERT_TRUE(box);
    harness.world().loop().pump();
    // Exactly one row shows that the text was kept, and kept once.
    ASSERT_EQ(box->tableView()->numberOfRowsInSection(0), 1u);
    box->tableView()->tapRowAtIndexPath(NSIndexPath{0, 0});
    auto* reopened = dynamic_cast<PostBlogViewController*>(harness.topScreen());
    ASSERT_TRUE(reopened);
    EXPECT_TRUE(reopened->isDraftPublish());
    // The same uuid shows that the draft is the original post and not a new one with equal text.
    EXPECT_EQ(reopened->atomForPublish()->uuid, uuid);
    EXPECT_EQ(reopened->inputTextView()->text(), "还没写完的游记");
}

}  // namespace
}  // namespace quelto
