// The blog and notice editor: its kinds, the text limit, sending and its refusal of an empty
// post, the draft question and reopening drafts, the members-only switch and the visibility
// row, choosing pictures from the album and the camera, and the voice clip held to record.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/ALAssetsHelper.h"
#include "core/QVDBManager.h"
#include "editors/EditorTestWorld.h"
#include "editors/PermissionViewController.h"
#include "editors/PickerImageView.h"
#include "editors/PostBlogViewController.h"
#include "editors/QVMultiImageChooser.h"
#include "media/AudioFilePaths.h"
#include "media/AudioManager.h"
#include "media/QVAudioCard.h"
#include "media/QVMediaFile.h"
#include "foundation/UTF16.h"
#include "publishing/QVDraftManager.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "services/AVAudioSession.h"
#include "services/AVCaptureDevice.h"
#include "services/UsageAnalytics.h"
#include "shell/ViewController.h"
#include "foundation/LocalizedStringTable.h"
#include "support/Screenshots.h"
#include "ui/ActionSheet.h"
#include "ui/AssetsPickerController.h"
#include "ui/AssetsPickerPageViewController.h"
#include "ui/MGLine.h"
#include "ui/ProgressHUD.h"
#include "ui/PullToRefreshView.h"
#include "ui/UITableView.h"
#include "ui/TouchScreen.h"
#include "ui/UIButton.h"
#include "ui/UIImagePickerController.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UISwitch.h"
#include "ui/UITextView.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using Editor = PostBlogViewController;

// Tests push an editor onto the stack, work it through taps, the album picker and a held finger,
// and read the result from the post it is building. Recording time is the world's clock moved by
// hand, so a clip of minutes takes no waiting. The draft box, the send queue, the album and the
// recordings folder outlive a single editor, so tests that loop over cases return to the root and
// clear toasts or files where the next case would see them.
class BlogEditorTest : public testing::EditorTestWorld {
protected:
    BlogEditorTest() { useVisibilityGroups(); }

    // The kind and the parent are set before the push, so the editor already has them when it
    // comes on screen. A main-flow post has no parent.
    std::shared_ptr<Editor> open(std::uint64_t kind, std::shared_ptr<QVPublishAtom> parent = nullptr) {
        auto editor = std::make_shared<Editor>();
        editor->setPostType(kind);
        editor->setParentPublish(std::move(parent));
        push(editor);
        return editor;
    }
    // Hands over nothing but the draft. The kind is not set, so the editor has to work it out from
    // the draft itself, as the activity draft test checks.
    std::shared_ptr<Editor> reopen(const std::shared_ptr<QVPublishAtom>& draft) {
        auto editor = std::make_shared<Editor>();
        editor->setDraftPublish(draft);
        push(editor);
        return editor;
    }
    // An activity made from JSON, just enough to be a parent. Its default id is the one looked for
    // later on the sent post's parent.
    static std::shared_ptr<QVPublishAtom> activity(std::int64_t id = 7002) {
        return fromJsonText<QVPublishAtom>(R"({"id": )" + std::to_string(id) + R"(, "type": 4, "title": "周末爬山"})");
    }
    // Album pictures added through the album picker, by their file names.
    void pickFromAlbum(Editor& editor, const std::vector<std::string>& names) {
        // Row 0 of the sheet is the album and row 1 the camera. The action is called directly, so
        // this works even when the editor shows no cell for adding pictures.
        editor.addImageAction();
        window->findViewOfType<ActionSheet>()->tapButtonAtIndexPath(NSIndexPath{0, 0});
        pump();
        AssetsPickerController* picker = editor.imageChooser()->imagePicker();
        // In a helper a failed assertion ends only the helper. The test is marked as failed but
        // goes on after the call.
        ASSERT_TRUE(picker);
        auto* page = dynamic_cast<AssetsPickerPageViewController*>(picker->topViewController());
        ASSERT_TRUE(page);
        // The names are the outer loop, so pictures are ticked in the caller's order and not the
        // album's. A name without a row ticks nothing and raises no failure here.
        for (const std::string& name : names) {
            for (const auto& row : page->pictureRows()) {
                if (row->titleForState(UIControlStateNormal) == name + ".jpg") {
                    row->tap();
                }
            }
        }
        page->doneRow()->tap();
        pump();
    }
    // A clip recorded by holding the button for `seconds`, the finger kept on it.
    void holdToRecord(Editor& editor, double seconds) {
        TouchScreen& finger = TouchScreen::current();
        finger.touchDown(onRecordButton(editor));
        // Passes through seconds as a double, so parts of a second survive until the cast to the
        // clock's own unit.
        world.clock().advance(std::chrono::duration_cast<Duration>(std::chrono::duration<double>(seconds)));
        finger.touchUp();
        pump();
    }
    // The button's middle in window coordinates, used both to press it and to bring a finger that
    // slid away back onto it.
    CGPoint onRecordButton(Editor& editor) const {
        const CGRect bounds = editor.recordBtn()->bounds();
        return editor.recordBtn()->convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), nullptr);
    }
    // Lists all files in the recordings folder, the clip as well as the .wav it was made from. The
    // order of a directory listing is not specified, so sort before comparing.
    static std::vector<std::filesystem::path> recordings() {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(*AudioFilePaths::recordFolder())) {
            files.push_back(entry.path());
        }
        return files;
    }
    // One entry for each media file, in the post's order; pictures read as "0" and the voice clip
    // as "2". A post without a media list gives an empty result, and a file without a type gives
    // an empty string.
    static std::vector<std::string> mediaTypes(const QVPublishAtom& post) {
        std::vector<std::string> types;
        for (const auto& media : post.media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{})) {
            types.push_back(media->type.value_or(""));
        }
        return types;
    }
    std::size_t drafts() { return QVDraftManager::sharedInstance().getDraftArray().count(); }
};

TEST_F(BlogEditorTest, EachKindMakesItsPostAndShowsItsRow) {
    // toTop is optional because unset and false are different answers: the two blog kinds must
    // leave it unset, and only the notice sets it.
    struct Case {
        std::uint64_t kind;
        const char* title;
        std::int32_t type;
        std::optional<bool> toTop;
        bool visibilityRow;
        bool membersRow;
    };
    const Case cases[] = {
        {Editor::kMainFlowPost, "POST_BLOG_TITLE", QVPublishAtom::kTypeBlog, std::nullopt, true, false},
        {Editor::kPostInActivity, "POST_BLOG_TITLE", QVPublishAtom::kTypeBlog, std::nullopt, false, true},
        {Editor::kActivityNotice, "PUBLIC_MENU_NOTICE", QVPublishAtom::kTypeActivityNotice, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The same parent is kept in a variable so that it can be compared by identity with the
        // one the post carries.
        const auto parent = c.kind == Editor::kMainFlowPost ? nullptr : activity();
        auto editor = open(c.kind, parent);
        const QVPublishAtom& post = *editor->atomForPublish();
        EXPECT_EQ(post.type, c.type);
        EXPECT_EQ(post.to_top, c.toTop);
        EXPECT_EQ(post.parent, parent);
        EXPECT_EQ(post.publishState.get(), 1);
        ASSERT_TRUE(post.for_groups) << "the default group for every kind";
        EXPECT_EQ(post.for_groups->front()->id, 1);
        EXPECT_FALSE(post.allow_joiner);
        EXPECT_EQ(editor->navigationBar()->findViewOfType<UILabel>()->text(), c.title);
        // A row that does not belong to the kind is not built at all, so it is null. The voice
        // clip's box is different: it exists for all three kinds and is merely hidden while there
        // is no clip.
        EXPECT_EQ(editor->permissionBox() != nullptr, c.visibilityRow);
        EXPECT_EQ(editor->joinedVisableBox() != nullptr, c.membersRow);
        EXPECT_EQ(editor->numLable()->text(), "0/1000");
        EXPECT_EQ(editor->inputTextView()->placeholder(), "POST_TEXT_PLACE_HOLDER");
        EXPECT_TRUE(editor->audioBox()->isHidden());
        // The three frames depend on one another. The scroll view starts at 88 and is 479 high, so
        // it ends at 567, exactly where the 100-point record button begins. The picture view is
        // 355 wide: 355 less 20, divided by 5, is 67, and 30 more makes it 97 high.
        EXPECT_EQ(editor->recordBtn()->frame(), CGRectMake(0, 567, 375, 100));
        EXPECT_EQ(editor->scrollView()->frame(), CGRectMake(0, 88, 375, 479));
        EXPECT_EQ(editor->pickView()->frame(), CGRectMake(10, 110, 355, (355 - 20) / 5.0 + 10 + 20));
        stack->popToRootViewControllerAnimated(false);
        pump();
    }
    EXPECT_EQ(drafts(), 0u) << "nothing written, nothing asked";
}

TEST_F(BlogEditorTest, TheTextStopsAtAThousandUnitsWithoutCuttingACharacter) {
    auto editor = open(Editor::kMainFlowPost);
    UITextView& input = *editor->inputTextView();
    // before is set in code, typed then goes in as a person's input, taken is whether the input
    // was accepted, and counter is the length afterwards in UTF-16 units.
    struct Case {
        const char* name;
        std::string before;
        std::string typed;
        bool taken;
        std::size_t counter;
    };
    // One unit short of the limit: a "b" still fits and makes 1000, while the emoji needs two
    // units and would make 1001.
    const std::string almost(999, 'a');
    const Case cases[] = {
        {"the last unit", almost, "b", true, 1000},
        {"one past", std::string(1000, 'a'), "b", false, 1000},
        {"a character of two units at 999", almost, "😀", false, 999},
        {"a paste past the limit goes whole or not at all", std::string(995, 'a'), "123456", false, 995},
        {"a paste to the limit", std::string(995, 'a'), "12345", true, 1000},
        {"Chinese counts one unit each", std::string(998, 'a'), "中文", true, 1000},
        {"a composition to the limit", std::string(998, 'a'), "zh", true, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input.setText(c.before);
        // The case's name decides the path: one that begins with "a composition" is put in as
        // marked text, as an input method does. Renaming that case would quietly turn it into
        // plain typing.
        const bool composing = std::string(c.name).starts_with("a composition");
        EXPECT_EQ(composing ? input.setMarkedText(c.typed) : input.insertText(c.typed), c.taken);
        EXPECT_EQ(UTF16::length(input.text()), c.counter);
        // The label is compared only after an accepted change. For a refused one the length of the
        // text is the whole check.
        if (c.taken) {
            EXPECT_EQ(editor->numLable()->text(), std::to_string(c.counter) + "/1000");
        }
        if (composing) {
            // 998 and three letters would be 1001, so the longer composition is refused and the
            // earlier "zh" stays. Ending it leaves 1000, and size() can be used because these
            // letters take one byte each.
            EXPECT_FALSE(input.setMarkedText("zho")) << "the composition stops at the limit too";
            input.unmarkText();
            EXPECT_EQ(input.text().size(), 1000u);
        }
    }
    // A text past the limit (set in code) is cut at the next change, never inside a character,
    // and a deletion is always taken.
    input.setText(almost + "😀" + "bb");
    EXPECT_TRUE(input.deleteBackward());
    EXPECT_EQ(input.text(), almost);
    EXPECT_EQ(editor->numLable()->text(), "999/1000");
}

TEST_F(BlogEditorTest, SavingRefusesAPostWithoutTextOrMediaAndSendsAnyOther) {
    // An unset sentText means the post must be refused. An empty one means it must be sent with an
    // empty text, which is the picture case.
    struct Case {
        const char* name;
        std::string text;
        std::size_t pictures;
        std::optional<std::string> sentText;
    };
    // The blank case also holds a full-width space as typed in Chinese, so trimming has to take
    // more than the ASCII ones.
    const Case cases[] = {
        {"nothing", "", 0, std::nullopt},
        {"only spaces and line breaks", " \n\t　\n ", 0, std::nullopt},
        {"text, trimmed", "  周末去爬山\n", 0, "周末去爬山"},
        {"spaces and a picture", "   ", 1, ""},
    };
    // The picture must be in the album before the picker opens and lists it.
    albumPicture("mountain");
    std::vector<std::string> broadcasts;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        ViewController::kGoToShowAfterPost, [&](const Notification& note) { broadcasts.push_back(note.name); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so the single broadcast counted below belongs to this post and
        // not to an earlier one.
        broadcasts.clear();
        auto editor = open(Editor::kMainFlowPost);
        editor->inputTextView()->setText(c.text);
        if (c.pictures > 0) {
            pickFromAlbum(*editor, {"mountain"});
        }
        // Posts of earlier cases may still be queued, so the check is one more than before and not
        // a fixed number.
        const std::size_t queued = QVPublishManager::sharedInstance().getPublishArray().count();
        editor->saveButton()->tap();
        pump();
        if (!c.sentText) {
            EXPECT_EQ(toastTexts(), (std::vector<std::string>{"POST_EMPTY"}));
            EXPECT_EQ(QVPublishManager::sharedInstance().getPublishArray().count(), queued);
            EXPECT_TRUE(broadcasts.empty());
        } else {
            // Stops the test if nothing was queued, because back() below needs an entry.
            ASSERT_EQ(QVPublishManager::sharedInstance().getPublishArray().count(), queued + 1);
            const auto sent = QVPublishManager::sharedInstance().getPublishArray().allObjects().back();
            EXPECT_EQ(sent, editor->atomForPublish()) << "the very post goes to the send queue";
            EXPECT_EQ(sent->text_content, c.sentText);
            EXPECT_EQ(sent->author->id, testing::kEditorTestUser);
            EXPECT_EQ(broadcasts.size(), 1u);
            EXPECT_EQ(top(), editor.get()) << "the main screen closes a main-flow editor";
            const auto records = UsageAnalytics::sharedInstance().records();
            EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const auto& record) {
                return record.name == "create_blog";
            }));
        }
        // Toasts are compared as a whole list, so the refusal shown in one case must be gone
        // before the next one looks.
        letToastsGo();
        stack->popToRootViewControllerAnimated(false);
        pump();
    }
}

TEST_F(BlogEditorTest, PostsInsideAnActivityPopTheirEditorAndCarryTheirFlags) {
    auto editor = open(Editor::kPostInActivity, activity());
    editor->inputTextView()->setText("集合地点改了");
    // The switch has three outcomes for the post: unset while untouched, true after one tap, false
    // after two. The notice at the end checks the first of them.
    editor->joinedVisableSwitch()->tap();
    EXPECT_EQ(editor->atomForPublish()->allow_joiner, true);
    editor->joinedVisableSwitch()->tap();
    EXPECT_EQ(editor->atomForPublish()->allow_joiner, false) << "on and off: false, no longer unset";
    // The post is held on its own, because saving pops the editor and the checks come after that.
    const auto post = editor->atomForPublish();
    editor->saveButton()->tap();
    pump();
    // Unlike the main-flow editor, which stays on top until something else closes it, this kind
    // leaves by itself.
    EXPECT_EQ(top(), root.get());
    EXPECT_EQ(post->parent->id, 7002);

    editor = open(Editor::kActivityNotice, activity());
    editor->inputTextView()->setText("明天八点出发");
    const auto notice = editor->atomForPublish();
    editor->saveButton()->tap();
    pump();
    EXPECT_EQ(top(), root.get());
    EXPECT_EQ(notice->type, QVPublishAtom::kTypeActivityNotice);
    EXPECT_EQ(notice->to_top, true);
    EXPECT_FALSE(notice->allow_joiner) << "never touched: unset";
}

TEST_F(BlogEditorTest, LeavingAsksToKeepADraftOnlyWhenThereIsTextOrMedia) {
    // asked says whether leaving must raise the question. Spaces alone do not count as text, in
    // line with what saving refuses.
    struct Case {
        const char* name;
        std::string text;
        bool picture;
        bool asked;
    };
    const Case cases[] = {
        {"untouched", "", false, false},
        {"only spaces", "   \n ", false, false},
        {"text", "写了一半", false, true},
        {"a picture", "", true, true},
    };
    albumPicture("lake");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto editor = open(Editor::kMainFlowPost);
        editor->inputTextView()->setText(c.text);
        if (c.picture) {
            pickFromAlbum(*editor, {"lake"});
        }
        editor->cancelAction();
        pump();
        // Null when no question is on the screen. In those cases the editor must already be gone,
        // which the check for the root below covers.
        const auto alert = shownAlert();
        EXPECT_EQ(alert != nullptr, c.asked);
        if (alert) {
            EXPECT_EQ(alert->title(), "DRAFT_BOX_SAVE_ALERT_TITLE");
            EXPECT_EQ(alert->buttonTitleAtIndex(0), "GLOBAL_CANCEL");
            EXPECT_EQ(alert->buttonTitleAtIndex(1), "GLOBAL_OK");
            EXPECT_EQ(top(), editor.get()) << "the question comes first";
            // The first button declines the draft but still leaves the editor; it does not return
            // to writing.
            alert->tapButtonAtIndex(0);
            pump();
        }
        EXPECT_EQ(top(), root.get());
        EXPECT_EQ(drafts(), 0u) << "cancel keeps nothing";
    }
}

TEST_F(BlogEditorTest, AKeptDraftReopensWithItsPicturesAndClipAndStaysOneEntry) {
    albumPicture("sunset", 1);
    albumPicture("beach", 2);
    auto editor = open(Editor::kMainFlowPost);
    editor->inputTextView()->setText("  海边的日落  ");
    pickFromAlbum(*editor, {"sunset", "beach"});
    holdToRecord(*editor, 2);
    // Copied before the editor changes. The uuid follows the post through the draft box, the
    // reopened form and storage, and is how the test knows it is the same entry.
    const std::string uuid = *editor->atomForPublish()->uuid;
    editor->cancelAction();
    // Answers the question with the button that keeps the draft; the other button would leave the
    // box empty.
    shownAlert()->tapButtonAtIndex(Editor::kDraftSaveButton);
    pump();
    ASSERT_EQ(drafts(), 1u);
    const auto draft = QVDraftManager::sharedInstance().getDraftArray().objectAtIndex(0);
    EXPECT_NE(draft, editor->atomForPublish()) << "a copy is kept";
    EXPECT_EQ(draft->text_content, "海边的日落");
    // The order is part of the check: the pictures as they were ticked, then the clip.
    EXPECT_EQ(mediaTypes(*draft), (std::vector<std::string>{"0", "0", "2"}));

    // Reopened: the form is the draft's; saving again replaces the same entry.
    editor = reopen(draft);
    EXPECT_TRUE(editor->isDraftPublish());
    // The reopened post keeps the draft's uuid. With a new one, keeping it again would add a
    // second entry where the count must stay at one.
    EXPECT_EQ(editor->atomForPublish()->uuid, uuid);
    EXPECT_EQ(editor->inputTextView()->text(), "海边的日落");
    // Nine units were typed, two spaces on each side of five characters. The spaces were dropped
    // when the draft was kept, so the counter starts at five.
    EXPECT_EQ(editor->numLable()->text(), "5/1000");
    EXPECT_EQ(editor->pickView()->imageCells().size(), 2u);
    EXPECT_FALSE(editor->audioBox()->isHidden());
    // With a clip present the form is a column: pictures, clip, visibility row, each five points
    // below the one before. Without a clip the visibility row moves up under the pictures.
    EXPECT_EQ(editor->audioBox()->frame().origin.y, CGRectGetMaxY(editor->pickView()->frame()) + 5);
    EXPECT_EQ(editor->permissionBox()->frame().origin.y, CGRectGetMaxY(editor->audioBox()->frame()) + 5);
    editor->inputTextView()->setText("海边的日落，改过");
    editor->cancelAction();
    shownAlert()->tapButtonAtIndex(Editor::kDraftSaveButton);
    pump();
    ASSERT_EQ(drafts(), 1u);
    EXPECT_EQ(QVDraftManager::sharedInstance().getDraftArray().objectAtIndex(0)->text_content, "海边的日落，改过");

    // Stored: the user's next start reads it back whole.
    QVDraftManager::sharedInstance().clean();
    QVDBManager::sharedInstance().releaseCurrentUserDB();
    QVDBManager::sharedInstance().initWithCurrentUserDB();
    ASSERT_EQ(drafts(), 1u);
    const auto stored = QVDraftManager::sharedInstance().getDraftArray().objectAtIndex(0);
    EXPECT_EQ(stored->uuid, uuid);
    EXPECT_EQ(mediaTypes(*stored), (std::vector<std::string>{"0", "0", "2"}));

    // Published: the draft leaves the draft box at once.
    editor = reopen(stored);
    // Held past the save, because the state of this very post is watched after the editor has done
    // its part.
    const auto sent = editor->atomForPublish();
    editor->saveButton()->tap();
    pump();
    EXPECT_EQ(drafts(), 0u);
    // Its upload is refused; the post waits in the outbox.
    EXPECT_TRUE(world.runUntil([&] { return sent->publishState.get() == 2; }));
}

TEST_F(BlogEditorTest, AReopenedDraftDropsWhatIsGoneAndAnActivityDraftReopensInsideIt) {
    albumPicture("kept", 1);
    albumPicture("deleted", 2);
    auto editor = open(Editor::kPostInActivity, activity());
    pickFromAlbum(*editor, {"kept", "deleted"});
    holdToRecord(*editor, 2);
    editor->cancelAction();
    shownAlert()->tapButtonAtIndex(Editor::kDraftSaveButton);
    pump();
    // The files go after the draft was kept, so the draft still names a picture and a clip that no
    // longer exist when it is opened again.
    std::filesystem::remove(ALAssetsLibrary::albumFolder() / "deleted.jpg");
    for (const auto& file : recordings()) {
        std::filesystem::remove(file);
    }
    const auto draft = QVDraftManager::sharedInstance().getDraftArray().objectAtIndex(0);
    editor = reopen(draft);
    // reopen() gave no kind, so this one was worked out from the draft, and with it came the
    // members-only row.
    EXPECT_EQ(editor->postType(), Editor::kPostInActivity);
    EXPECT_TRUE(editor->joinedVisableBox());
    // Of three media files only the picture still in the album is left. The editor dropped the
    // others from its own copy, which is why the draft checked at the end still has all three.
    EXPECT_EQ(mediaTypes(*editor->atomForPublish()), std::vector<std::string>{"0"});
    EXPECT_TRUE(editor->audioBox()->isHidden());
    EXPECT_TRUE(world.logContains("is gone; dropped"));
    EXPECT_EQ(mediaTypes(*draft), (std::vector<std::string>{"0", "0", "2"})) << "the draft box's copy is untouched";
}

// A draft holding more pictures than the editor takes reopens with the first nine, and only
// those go out.
TEST_F(BlogEditorTest, AReopenedDraftKeepsNoMoreThanNinePictures) {
    // Put together by hand, because the album picker does not let more than nine pictures through
    // and could not make such a draft.
    auto draft = std::make_shared<QVPublishAtom>();
    draft->type = QVPublishAtom::kTypeBlog;
    draft->text_content = "四十张照片";
    std::vector<std::shared_ptr<QVMediaFile>> pictures;
    for (int n = 0; n < 40; ++n) {
        const std::string address = albumPicture("p" + std::to_string(n), static_cast<unsigned>(n + 1));
        // The picture is made from the address that albumPicture returned, so all forty really
        // exist and none is dropped for being gone.
        pictures.push_back(QVMediaFile::generateImageMediaFromAssetFile(ALAssetsHelper::retrieveAssetFromAssetURL(address)));
    }
    draft->media_files = pictures;
    auto editor = reopen(draft);
    ASSERT_EQ(editor->atomForPublish()->getMultiImagesAtom().size(), 9u);
    // Names count from p0, so p8 is the ninth: the first nine were kept in order and the rest cut
    // from the end.
    EXPECT_EQ(editor->atomForPublish()->getMultiImagesAtom().back()->assetURL,
              ALAssetsLibrary::assetURLForFileName("p8.jpg"));
    EXPECT_EQ(editor->pickView()->imageCells().size(), 9u);
    // At nine pictures the cell for adding more is gone, as it is after nine picks from the album.
    EXPECT_FALSE(editor->pickView()->addCell());
    const std::shared_ptr<QVPublishAtom> sent = send(*editor);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->getMultiImagesAtom().size(), 9u);
    EXPECT_EQ(draft->getMultiImagesAtom().size(), 40u) << "the draft box's copy is untouched";
}

TEST_F(BlogEditorTest, TheVisibilityRowOpensTheChooserAndShowsWhatWasSaved) {
    // The request for the groups fails, so the chooser has to work with the groups that the
    // fixture prepared.
    server.route("GET", "/friend/group/", testing::FakeResponse::json(R"({"meta": {"code": 500}})", 500));
    auto editor = open(Editor::kMainFlowPost);
    EXPECT_EQ(editor->permissionBox()->middleViews().size(), 1u);
    // The row's middle views come as plain views. The cast is unchecked and relies on the first
    // one being a label.
    EXPECT_EQ(static_cast<UILabel&>(*editor->permissionBox()->middleViews()[0]).text(), "POST_PERMISSION_PUBLIC");
    editor->permissionBox()->tap();
    pump();
    auto* chooser = dynamic_cast<PermissionViewController*>(top());
    ASSERT_TRUE(chooser);
    // Waits until the failed refresh has ended before tapping, so that the table does not change
    // under the chosen row.
    ASSERT_TRUE(world.runUntil([&] { return !chooser->pullToRefreshView()->isAnimating(); }));
    chooser->tableView()->tapRowAtIndexPath(NSIndexPath{0, 3});  // 同事
    chooser->saveButton()->tap();
    pump();
    EXPECT_EQ(top(), editor.get());
    // The default group with id 1 is replaced and not added to: one group remains, the one that
    // was ticked.
    ASSERT_EQ(editor->atomForPublish()->for_groups->size(), 1u);
    EXPECT_EQ(editor->atomForPublish()->for_groups->front()->id, 11);
    editor->permissionBox()->layoutIfNeeded();
    EXPECT_EQ(static_cast<UILabel&>(*editor->permissionBox()->middleViews()[0]).text(), "POST_PERMISSION_PART_FRIEND");
}

TEST_F(BlogEditorTest, TheAlbumTakesOnlyWhatFitsInNinePictures) {
    // Eleven pictures, two more than a post takes, so that it is the limit and not the album that
    // runs out.
    for (int n = 0; n < 11; ++n) {
        albumPicture("p" + std::to_string(n), static_cast<unsigned>(n + 1));
    }
    auto editor = open(Editor::kMainFlowPost);
    pickFromAlbum(*editor, {"p0", "p1", "p2", "p3", "p4", "p5", "p6"});
    EXPECT_EQ(editor->atomForPublish()->getMultiImagesAtom().size(), 7u);
    EXPECT_EQ(editor->pickView()->imageCells().size(), 7u);
    // Seven are in already and three more are ticked, which would make ten. The ticks for p7 and
    // p8 fill the post and the one for p9 is refused.
    pickFromAlbum(*editor, {"p7", "p8", "p9"});
    EXPECT_EQ(editor->atomForPublish()->getMultiImagesAtom().size(), 9u) << "two more ticks, no third";
    EXPECT_FALSE(editor->pickView()->addCell());
    EXPECT_EQ(editor->atomForPublish()->getMultiImagesAtom().back()->assetURL,
              ALAssetsLibrary::assetURLForFileName("p8.jpg"));
    // A refused album opens nothing.
    ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Denied);
    // The sheet still opens; the refusal comes once the album is chosen from it, as a toast in
    // place of the picker.
    editor->addImageAction();
    window->findViewOfType<ActionSheet>()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    pump();
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Permission_Photo"}));
    EXPECT_FALSE(editor->presentedViewController());
}

TEST_F(BlogEditorTest, ACameraPhotoGoesIntoTheAlbumAndThenIntoThePost) {
    auto editor = open(Editor::kMainFlowPost);
    editor->addImageAction();
    // Row 1 of the sheet, the camera.
    window->findViewOfType<ActionSheet>()->tapButtonAtIndexPath(NSIndexPath{0, 1});
    pump();
    UIImagePickerController* camera = editor->imageChooser()->cameraPicker();
    ASSERT_TRUE(camera);
    EXPECT_EQ(camera->sourceType(), UIImagePickerControllerSourceType::Camera);
    EXPECT_EQ(camera->cropMode(), PhotoCropMode::None);
    // The shutter is found by its place, the second button of the camera screen. Adding or moving
    // a button there breaks this line.
    camera->topViewController()->view()->findViewsOfType<UIButton>()[1]->tap();  // the shutter
    // The photo is stored in the album first and reaches the post later, so the test runs the
    // world until it is there. The pump after it lets the camera screen finish closing.
    ASSERT_TRUE(world.runUntil([&] { return editor->atomForPublish()->getMultiImagesAtom().size() == 1; }));
    pump();
    EXPECT_FALSE(editor->presentedViewController());
    // Either outcome is fine: the progress view was removed, or it is still there but no longer
    // shown.
    EXPECT_FALSE(editor->progressView() && editor->progressView()->isShown());
    const auto picture = editor->atomForPublish()->getMultiImagesAtom().front();
    ASSERT_TRUE(picture->asset);
    // Takes whichever file the folder lists first. That is the photo as long as it is the only one
    // there, so this test puts no picture of its own into the album.
    const std::string name = std::filesystem::directory_iterator(ALAssetsLibrary::albumFolder())->path().filename().string();
    EXPECT_EQ(picture->assetURL, ALAssetsLibrary::assetURLForFileName(name)) << "the photo is in the album";
}

TEST_F(BlogEditorTest, HoldingTheButtonRecordsOneClipAndOnlyAKeptOne) {
    // moves is a small script run between pressing and lifting: "wait" with seconds, "away",
    // "back" or "interrupt". attached says whether a clip must end up in the post, and toasts
    // lists exactly what may be shown.
    struct Hold {
        const char* name;
        std::vector<std::string> moves;
        bool attached;
        std::vector<std::string> toasts;
    };
    const Hold holds[] = {
        {"held 2 s", {"wait 2"}, true, {}},
        {"a tap", {"wait 0.5"}, false, {"RECORD_ERROR_SHORT"}},
        {"slid away", {"wait 2", "away"}, false, {}},
        {"slid away and back", {"wait 1", "away", "wait 1", "back"}, true, {}},
        {"interrupted", {"wait 2", "interrupt"}, false, {"RECORD_ERROR_OCCUR"}},
    };
    TouchScreen& finger = TouchScreen::current();
    for (const Hold& hold : holds) {
        SCOPED_TRACE(hold.name);
        auto editor = open(Editor::kMainFlowPost);
        finger.touchDown(onRecordButton(*editor));
        // Checked right after the press, with no pump between: the recording view must appear at
        // once. The lines below read through it, so the test stops if it is missing.
        ASSERT_TRUE(editor->recordProgressHUD());
        EXPECT_EQ(editor->recordProgressHUD()->superview(), window.get()) << "over the bar too";
        EXPECT_EQ(editor->recordProgressHUD()->labelText, "RECORD_COMMENT_AUDIO_BTN_MOVE_CANCEL");
        EXPECT_EQ(editor->recordBtn()->currentTitle(), "RECORD_COMMENT_AUDIO_BTN_PRESS");
        EXPECT_EQ(editor->recordBtn()->currentImage()->name(), "btn_publish_voice_pressed");
        // This flag decides the clip's fate when the finger lifts. It is true from the press on,
        // turns false when the finger slides off and true again when it returns.
        EXPECT_TRUE(editor->needSendFile());
        for (const std::string& move : hold.moves) {
            if (move == "away") {
                // The button begins at y 567, so a finger at 300 is well above it.
                finger.touchMove(CGPointMake(187, 300));
                EXPECT_EQ(editor->recordBtn()->currentTitle(), "RECORD_COMMENT_AUDIO_BTN_CANCEL");
                EXPECT_EQ(editor->recordProgressHUD()->labelText, "RECORD_COMMENT_AUDIO_BTN_CANCEL");
                EXPECT_EQ(editor->recordProgressHUD()->labelBackgroundColor, UIColor::fromRGB(241, 122, 93));
                EXPECT_FALSE(editor->needSendFile());
            } else if (move == "back") {
                finger.touchMove(onRecordButton(*editor));
                EXPECT_EQ(editor->recordProgressHUD()->labelText, "RECORD_COMMENT_AUDIO_BTN_MOVE_CANCEL");
                EXPECT_TRUE(editor->needSendFile());
            } else if (move == "interrupt") {
                // The finger is still down at this point. The lift that follows must add neither a
                // clip nor a second toast.
                AVAudioSession::sharedInstance().beginInterruption();
            } else {
                // Skips the five characters of "wait " and reads the rest as seconds, so "wait
                // 0.5" moves the clock by half a second.
                world.clock().advance(
                    std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::stod(move.substr(5)))));
            }
        }
        finger.touchUp();
        pump();
        EXPECT_FALSE(editor->recordProgressHUD());
        EXPECT_EQ(editor->recordBtn()->currentTitle(), "RECORD_COMMENT_AUDIO_BTN_NORMAL");
        EXPECT_EQ(toastTexts(), hold.toasts);
        // One lookup serves all five holds: null stands for a recording that was not kept.
        const auto clip = editor->atomForPublish()->getSingleAudioAtom();
        EXPECT_EQ(clip != nullptr, hold.attached);
        EXPECT_EQ(editor->audioBox()->isHidden(), !hold.attached);
        if (clip) {
            // The clip and its source recording share a name and differ in the extension, so the
            // second path is derived from the first. Both lists are sorted because the folder's
            // order is not fixed.
            std::vector<std::filesystem::path> clipFiles = {std::filesystem::path(*clip->localURL).replace_extension(".wav"),
                                                            *clip->localURL};
            auto files = recordings();
            std::sort(files.begin(), files.end());
            std::sort(clipFiles.begin(), clipFiles.end());
            EXPECT_EQ(files, clipFiles) << "only the clip and the recording it was made from";
            // Durations are in milliseconds. Both kept clips ran for two seconds, and the check
            // leaves 100 ms of room below that.
            EXPECT_GE(clip->duration.value_or(0), 1900);
            EXPECT_EQ(editor->audioCard()->frame().size, CGSizeMake(325, 50));
        } else {
            EXPECT_TRUE(recordings().empty()) << "a recording not kept leaves no file";
        }
        letToastsGo();
        // The folder is shared by all rounds, and the checks above compare its whole contents, so
        // each round has to leave it empty.
        for (const auto& file : recordings()) {
            std::filesystem::remove(file);
        }
        stack->popToRootViewControllerAnimated(false);
        pump();
    }
}

TEST_F(BlogEditorTest, TheTimeLimitKeepsTheClipWhileTheFingerIsDownAndANewClipReplacesIt) {
    auto editor = open(Editor::kMainFlowPost);
    TouchScreen& finger = TouchScreen::current();
    finger.touchDown(onRecordButton(*editor));
    // Longer than a clip may be. By now the recording must have ended on its own, and the clip
    // must still hold at least 359 of the 361 seconds.
    world.clock().advance(361s);
    pump();
    EXPECT_FALSE(editor->recordProgressHUD()) << "stopped by itself";
    const auto first = editor->atomForPublish()->getSingleAudioAtom();
    ASSERT_TRUE(first);
    EXPECT_GE(first->duration.value_or(0), 359000);
    finger.touchUp();
    pump();
    // Compared by identity: lifting the finger after the limit must not attach a second clip or
    // make the first one anew.
    EXPECT_EQ(editor->atomForPublish()->getSingleAudioAtom(), first) << "the later lift changes nothing";

    albumPicture("after");
    pickFromAlbum(*editor, {"after"});
    // The picture was added after the clip, so it stands second. This sets up the next check,
    // where the new clip goes to the end instead of taking the old one's place.
    EXPECT_EQ(mediaTypes(*editor->atomForPublish()), (std::vector<std::string>{"2", "0"}));
    holdToRecord(*editor, 3);
    EXPECT_EQ(mediaTypes(*editor->atomForPublish()), (std::vector<std::string>{"0", "2"})) << "one clip, last";
    EXPECT_NE(editor->atomForPublish()->getSingleAudioAtom(), first);

    editor->removeAudioBtn()->tap();
    pump();
    EXPECT_EQ(mediaTypes(*editor->atomForPublish()), std::vector<std::string>{"0"});
    EXPECT_TRUE(editor->audioBox()->isHidden());
    // With the clip removed its box no longer takes up room, so the visibility row sits five
    // points below the pictures again.
    EXPECT_EQ(editor->permissionBox()->frame().origin.y, CGRectGetMaxY(editor->pickView()->frame()) + 5);
}

TEST_F(BlogEditorTest, WithoutTheMicrophoneNothingRecordsAndLeavingWhileRecordingKeepsNoFile) {
    auto editor = open(Editor::kMainFlowPost);
    // The person will answer no when asked. The press below brings up the refusal, and neither the
    // recording view nor a recording may start.
    AVAudioSession::sharedInstance().microphoneQuestion().setUserGrantsAccess(false);
    TouchScreen& finger = TouchScreen::current();
    finger.touchDown(onRecordButton(*editor));
    EXPECT_EQ(toastTexts(), (std::vector<std::string>{"Permission_Microphone"}));
    EXPECT_FALSE(editor->recordProgressHUD());
    EXPECT_FALSE(AudioManager::sharedInstance().isRecording());
    // The touch is ended even though nothing was recorded, so the next press starts from a lifted
    // finger.
    finger.touchUp();
    letToastsGo();

    // Sets the permission itself, because the question was already answered with no in the first
    // half.
    AVAudioSession::sharedInstance().microphoneQuestion().setStatus(AVAuthorizationStatus::Authorized);
    finger.touchDown(onRecordButton(*editor));
    world.clock().advance(2s);
    // The recording must really be running, or finding none after leaving would prove nothing.
    ASSERT_TRUE(AudioManager::sharedInstance().isRecording());
    editor->popViewController();  // the edge swipe's leaving, under the finger
    // Gives up the test's own hold on the editor, so that leaving can destroy it in the middle of
    // the recording.
    editor.reset();
    pump();
    EXPECT_FALSE(AudioManager::sharedInstance().isRecording());
    EXPECT_TRUE(recordings().empty());
    // The finger lifts only now, after the editor has been left, so the end of the touch must cope
    // with a screen that is no longer there.
    finger.touchUp();
}

TEST_F(BlogEditorTest, Draws) {
    LocalizedStringTable::current().setShowsKeys(false);  // drawn in Chinese
    // The fixture made its groups before the switch to Chinese, so they are cleared and made again
    // after it.
    QVContactsManager::sharedInstance().clean();
    useVisibilityGroups();
    albumPicture("one", 1);
    albumPicture("two", 2);
    auto editor = open(Editor::kMainFlowPost);
    editor->inputTextView()->setText("周末和朋友去爬山，山顶的风景太美了！");
    // The text was set in code, so the change is reported by hand and the form is drawn as it
    // looks after typing.
    editor->textViewDidChange(editor->inputTextView());
    pickFromAlbum(*editor, {"one", "two"});
    holdToRecord(*editor, 4);
    ASSERT_FALSE(editor->audioBox()->isHidden());
    EXPECT_EQ(editor->pickView()->imageCells().size(), 2u);
    // The picture is only saved, not inspected. The checks just above make sure that the clip and
    // both pictures are in the form when it is drawn.
    testing::saveScreenshot(*window, "blog");
}

}  // namespace
}  // namespace quelto
