// The draft box screen and its rows.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "core/QVDBManager.h"
#include "core/QVImageLoadTaskManager.h"
#include "editors/PostActivityViewController.h"
#include "editors/PostBlogViewController.h"
#include "editors/PostVoteViewController.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/PublishDraftBoxViewController.h"
#include "publishing/PublishDraftCell.h"
#include "publishing/QVDraftManager.h"
#include "publishing/QVPublishAtom.h"
#include "services/ALAsset.h"
#include "support/Screenshots.h"
#include "ui/ImageCodec.h"
#include "support/TestPictures.h"
#include "support/TestWorld.h"
#include "ui/ActionSheet.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UITableView.h"
#include "ui/UIWindow.h"

namespace quelto {
namespace {

using Editor = PublishDraftBoxViewController::DraftEditor;

// A text that doesn't parse is reported with the text itself, but the check doesn't stop the test:
// the null pointer still goes back to the caller.
std::shared_ptr<QVPublishAtom> draftFromJson(const std::string& text) {
    auto atom = fromStoredJsonText<QVPublishAtom>(text);
    EXPECT_TRUE(atom) << text;
    return atom;
}

// Has neither an asset nor a localURL. A test that cares where the picture comes from sets one of
// them afterwards.
std::shared_ptr<QVMediaFile> picture() {
    auto file = std::make_shared<QVMediaFile>();
    file->type = "0";
    return file;
}

// The length is in milliseconds, while the row shows minutes and seconds: 65'000 is drawn as 1'5"
// and 4'200 as 5", a started second counting whole.
std::shared_ptr<QVMediaFile> voiceClip(std::int32_t milliseconds) {
    auto file = std::make_shared<QVMediaFile>();
    file->type = "2";
    file->duration = milliseconds;
    return file;
}

// The uuid is pasted into the JSON unescaped, so it must hold no quote or backslash. An empty text
// leaves text_content as the JSON left it instead of storing an empty string, while media_files is
// replaced even by an empty list.
std::shared_ptr<QVPublishAtom> blogDraft(const std::string& uuid, std::vector<std::shared_ptr<QVMediaFile>> media,
                                         const std::string& text = "") {
    auto atom = draftFromJson(R"({"id":1,"type":2,"uuid":")" + uuid + R"(","create_time":"2026-03-04T05:06:07Z"})");
    if (!text.empty()) {
        atom->text_content = text;
    }
    atom->media_files = std::move(media);
    return atom;
}

// SetUp gives each test a signed-in user and that user's database. Tests of the whole screen
// insert their drafts and then call show(); tests of a single row make a PublishDraftCell
// themselves and need no window.
class DraftBoxTest : public testing::WorldTest {
protected:
    void SetUp() override {
        auto user = std::make_shared<QVUser>();
        user->id = 42;
        // The user has to be in place before the next line, which opens the database of whoever is
        // signed in at that moment.
        GlobalData::sharedInstance().setUser(user);
        QVDBManager::sharedInstance().initWithCurrentUserDB();
    }

    // The screen on a navigation stack in the key window, its list laid out.
    void show() {
        screen = std::make_shared<PublishDraftBoxViewController>();
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        // The plain controller at the root gives the screen something to be popped back to.
        stack = std::make_shared<UINavigationController>(std::make_shared<UIViewController>());
        stack->setNavigationBarHidden(true, false);  // the app's screens draw their own bars
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        stack->pushViewController(screen, false);
        pump();
    }

    // Goes on until a pass finds nothing to run, because a block may queue another one. A block
    // that kept queueing itself would hang the test here.
    void pumpMainQueue() {
        while (world.loop().pump() > 0) {
        }
    }
    // Runs the queued work first, so that the layout sees the list after any reload. It uses the
    // screen, so a test that has let the screen go must call pumpMainQueue() instead.
    void pump() {
        pumpMainQueue();
        screen->view()->layoutIfNeeded();
    }

    std::size_t rows() const { return screen->tableView()->numberOfRowsInSection(0); }
    // Null when the table gives no cell for the row or one of another type, so a row should be in
    // view before its cell is used.
    PublishDraftCell* cellAt(std::size_t row) const {
        return dynamic_cast<PublishDraftCell*>(
            screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0)));
    }
    // An empty view that exists but is hidden counts as not showing, the same as none at all.
    bool emptyStateShows() {
        auto* empty = screen->view()->findViewOfType<EmptyDataSetView>();
        return empty && !empty->isHidden();
    }

    // Bound while the fixture is constructed, so before SetUp signs the user in.
    QVDraftManager& drafts = QVDraftManager::sharedInstance();
    // This and the two below are null until a test calls show() or makes the screen itself.
    std::shared_ptr<PublishDraftBoxViewController> screen;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> stack;
};

TEST_F(DraftBoxTest, RowsShowTheKindTextVoiceAndDateCentredInTheRow) {
    // The title is the kind's name with the draft's title, or else its text, directly after it. A
    // row with a content line or a voice clip has a middle line and starts at 17; a row with
    // neither starts at 28.
    struct Case {
        std::shared_ptr<QVPublishAtom> draft;
        std::string title;
        bool hasContent;
        double top;  // of the first line
        std::string voice;
    };
    // Made with the same conversion from the stored ISO date, so the test doesn't fix how a date
    // is written.
    const std::string date = IOS8601::dateStringFromDate(*IOS8601::dateFromISO8601("2026-03-04T05:06:07Z"));
    const std::vector<Case> cases = {
        {draftFromJson(R"({"id":1,"type":4,"uuid":"A","title":"Run","text_content":"Sunday",)"
                       R"("create_time":"2026-03-04T05:06:07Z"})"),
         "DRAFT_BOX_ACTIVITYRun", true, 17, ""},
        // No title and no text: the bare kind, lines 11 pt lower.
        {draftFromJson(R"({"id":1,"type":3,"uuid":"B","create_time":"2026-03-04T05:06:07Z"})"), "DRAFT_BOX_VOTE", false,
         28, ""},
        {blogDraft("C", {voiceClip(65'000)}, "hi"), "DRAFT_BOX_BLOGhi", false, 17, "1'5\""},
        {blogDraft("D", {voiceClip(4'200)}), "DRAFT_BOX_BLOG", false, 17, "5\""},
        {blogDraft("E", {}, "hello"), "DRAFT_BOX_BLOGhello", false, 28, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new cell for each case, so nothing laid out for the case before can make this one
        // pass.
        auto cell = std::make_shared<PublishDraftCell>();
        cell->setTableViewWidth(320);
        cell->setDraft(c.draft);
        // The table's 320 less a margin of 6 on either side leaves 308.
        EXPECT_EQ(cell->draftContainView()->frame(), CGRectMake(6, 0, 308, 100));
        ASSERT_TRUE(cell->titleLable());
        EXPECT_EQ(cell->titleLable()->text(), c.title);
        EXPECT_EQ(cell->titleLable()->frame().origin.y, c.top);
        EXPECT_EQ(cell->contentLable() != nullptr, c.hasContent);
        // A row without a voice clip may have no label at all, which is compared as an empty text.
        EXPECT_EQ(cell->audioTimeLable() ? cell->audioTimeLable()->text() : "", c.voice);
        ASSERT_TRUE(cell->timeLable());
        EXPECT_EQ(cell->timeLable()->text(), date);
        // The last line ends as far from the bottom of the 100 pt box as the first starts from its
        // top: with top 17 the lines fill 17 to 83, with top 28 they fill 28 to 72. That is what
        // centres them.
        EXPECT_EQ(cell->timeLable()->frame().origin.y + PublishDraftCell::kLineHeight, 100 - c.top);
    }
}

// One cell takes three drafts in turn: a library picture, a file that is gone and a file that is
// there. Each step therefore also checks that the previous draft's picture doesn't stay.
TEST_F(DraftBoxTest, ABlogRowShowsItsFirstPictureOnlyFromTheLibraryOrAFileStillInTheHome) {
    const auto libraryFile = AppContext::current().home().tmp() / "library.png";
    const auto cachedFile = AppContext::current().home().tmp() / "cached.png";
    testing::writeFile(libraryFile, ImageCodec::encodePNG(testing::redBlueBitmap(40, 30)));
    testing::writeFile(cachedFile, ImageCodec::encodePNG(testing::redBlueBitmap(60, 60)));

    auto fromLibrary = picture();
    fromLibrary->asset = std::make_shared<ALAsset>(libraryFile, "assets-library://asset/1");
    auto cached = picture();
    cached->localURL = cachedFile.string();
    auto deleted = picture();
    deleted->localURL = (AppContext::current().home().tmp() / "gone.png").string();

    auto cell = std::make_shared<PublishDraftCell>();
    cell->setTableViewWidth(320);
    cell->setDraft(blogDraft("A", {fromLibrary}));
    // The library picture is there as soon as setDraft() returns, without a turn of the loop.
    ASSERT_TRUE(cell->imageView() && cell->imageView()->image());
    // The box's height of 100 less 6 above and below gives the 88 pt square; the title starts 6 pt
    // to its right, at 94.
    EXPECT_EQ(cell->imageView()->frame(), CGRectMake(0, 6, 88, 88));
    EXPECT_EQ(cell->titleLable()->frame().origin.x, 94);

    cell->setDraft(blogDraft("B", {deleted}));
    ASSERT_TRUE(cell->imageView());
    // The view keeps its place but shows nothing: neither the picture of draft A nor a
    // placeholder.
    EXPECT_FALSE(cell->imageView()->image());

    cell->setDraft(blogDraft("C", {cached}));
    // A cached file is read in the background, so the named default picture shows first. The
    // picture read from the file has no name, which is how the wait below knows that it has
    // arrived.
    EXPECT_EQ(cell->imageView()->image()->name(), GlobalData::sharedInstance().defultImage);
    EXPECT_TRUE(world.runUntil([&] { return cell->imageView()->image()->name().empty(); }));
}

// Rows are reused: the cached picture read for one draft must not land on the next.
TEST_F(DraftBoxTest, APictureReadForAnEarlierDraftOfTheRowIsDropped) {
    const auto cachedFile = AppContext::current().home().tmp() / "cached.png";
    testing::writeFile(cachedFile, ImageCodec::encodePNG(testing::redBlueBitmap(60, 60)));
    const auto libraryFile = AppContext::current().home().tmp() / "library.png";
    testing::writeFile(libraryFile, ImageCodec::encodePNG(testing::redBlueBitmap(40, 30)));
    auto cached = picture();
    cached->localURL = cachedFile.string();
    auto fromLibrary = picture();
    fromLibrary->asset = std::make_shared<ALAsset>(libraryFile, "assets-library://asset/1");

    auto cell = std::make_shared<PublishDraftCell>();
    cell->setTableViewWidth(320);
    cell->setDraft(blogDraft("A", {cached}));
    // The loop doesn't run between the two drafts, so the result of A's read can't have reached
    // the cell before B takes it over.
    cell->setDraft(blogDraft("B", {fromLibrary}));
    const std::shared_ptr<UIImage> shown = cell->imageView()->image();
    // Waiting for the reads to end before the main queue is emptied makes sure that A's late
    // result has had its chance. Without the wait the check could pass just because the read was
    // slow.
    QVImageLoadTaskManager::sharedInstance().opQueue().waitUntilAllOperationsAreFinished();
    pumpMainQueue();
    // Compares the pointers, so even an equal picture set anew would fail.
    EXPECT_EQ(cell->imageView()->image(), shown);
}

TEST_F(DraftBoxTest, ATapOpensTheEditorOfTheDraftsKind) {
    const std::vector<std::pair<std::shared_ptr<QVPublishAtom>, std::optional<Editor>>> cases = {
        {draftFromJson(R"({"id":1,"type":3,"uuid":"vote"})"), Editor::Vote},
        {draftFromJson(R"({"id":1,"type":4,"uuid":"activity"})"), Editor::Activity},
        {blogDraft("text", {}, "words"), Editor::Blog},
        {blogDraft("picture", {picture()}), Editor::Blog},
        {blogDraft("voice", {voiceClip(1000)}), Editor::Blog},
        // Nothing to edit: opens nothing.
        {blogDraft("empty", {}), std::nullopt},
    };
    for (const auto& [draft, editor] : cases) {
        // The choice of editor is checked directly here and again below through a real tap. An
        // empty optional in the table stands for Editor::None.
        EXPECT_EQ(PublishDraftBoxViewController::editorForDraft(*draft), editor.value_or(Editor::None));
        drafts.insertDraft(draft);
    }
    show();
    ASSERT_EQ(rows(), cases.size());
    for (std::size_t row = 0; row < rows(); ++row) {
        // The last draft inserted is the top row: with six cases, row 0 is cases[5], "empty", and
        // row 5 is cases[0], "vote".
        const auto& [draft, editor] = cases[cases.size() - 1 - row];  // newest first
        SCOPED_TRACE(*draft->uuid);
        // Brings the row into view first, so that the tap also works for rows further down.
        screen->tableView()->scrollToRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0),
                                                    UITableViewScrollPosition::Top, false);
        pump();
        screen->tableView()->tapRowAtIndexPath(NSIndexPath::indexPathForRow(row, 0));
        pumpMainQueue();
        // The editor of the draft's kind opens on it.
        auto* opened = dynamic_cast<QVPostEditorViewController*>(stack->topViewController());
        // An empty optional equals none of the kinds, so that case falls through to the last line.
        // There the top controller is still the draft box, which is no post editor, and the cast
        // gives null.
        const bool right = editor == Editor::Blog     ? dynamic_cast<PostBlogViewController*>(opened) != nullptr
                           : editor == Editor::Vote     ? dynamic_cast<PostVoteViewController*>(opened) != nullptr
                           : editor == Editor::Activity ? dynamic_cast<PostActivityViewController*>(opened) != nullptr
                                                        : opened == nullptr;
        EXPECT_TRUE(right);
        if (opened) {
            EXPECT_TRUE(opened->isDraftPublish());
            EXPECT_EQ(opened->atomForPublish()->uuid, draft->uuid);
            // Back to the list, since the next row's tap needs the draft box on top again.
            stack->popViewControllerAnimated(false);
            pumpMainQueue();
        }
        EXPECT_EQ(stack->topViewController(), screen.get());
        // A row left selected would stay highlighted after the return from the editor.
        EXPECT_FALSE(screen->tableView()->indexPathForSelectedRow());
    }
    EXPECT_EQ(drafts.getDraftArray().count(), cases.size());  // opening keeps the draft
}

TEST_F(DraftBoxTest, TheSwipesButtonDeletesTheDraftAndTheLastOneLeavesTheEmptyState) {
    drafts.insertDraft(blogDraft("A", {}, "one"));
    drafts.insertDraft(blogDraft("B", {}, "two"));
    show();
    EXPECT_TRUE(screen->clearDraftBtn()->isEnabled());
    EXPECT_EQ(screen->tableView()->backgroundColor(), UIColor::whiteColor());
    EXPECT_FALSE(emptyStateShows());

    // B was inserted last, so it is row 0; once it is gone, A moves up to row 0.
    for (const char* uuid : {"B", "A"}) {
        ASSERT_TRUE(screen->tableView()->swipeRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
        UIButton* button = cellAt(0)->deleteConfirmationButton();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->frame().size.width, PublishDraftCell::kDeleteButtonWidth);
        EXPECT_EQ(button->backgroundColor(), UIColor::fromRGB(241, 122, 93));
        EXPECT_EQ(button->titleForState(UIControlStateNormal).value_or(""), "");
        button->tap();
        // Read before pump(): the draft must leave the store with the tap itself, while the list
        // is checked only after the queue has run.
        const auto left = drafts.getDraftArray().allObjects();
        EXPECT_TRUE(std::none_of(left.begin(), left.end(), [&](const auto& draft) { return draft->uuid == uuid; }));
        pump();
    }
    EXPECT_EQ(rows(), 0u);
    EXPECT_TRUE(emptyStateShows());
    EXPECT_FALSE(screen->clearDraftBtn()->isEnabled());
    // The background turns from white to grey together with the empty state.
    EXPECT_EQ(screen->tableView()->backgroundColor(), UIColor::fromRGB(242, 242, 242));
    testing::saveScreenshot(*window, "empty");
}

TEST_F(DraftBoxTest, ClearAsksFirstAndOKRemovesEveryDraftAlsoThoseOutOfView) {
    for (int i = 0; i < 12; ++i) {
        drafts.insertDraft(blogDraft("draft-" + std::to_string(i), {}, "text " + std::to_string(i)));
    }
    show();
    ASSERT_EQ(rows(), 12u);

    screen->clearDraftBtn()->tap();
    ASSERT_TRUE(screen->clearSheet());
    // The sheet's rows are its buttons: row 0 is OK and row 1 is Cancel.
    screen->clearSheet()->tapButtonAtIndexPath(NSIndexPath::indexPathForRow(1, 0));  // Cancel
    pump();
    EXPECT_FALSE(screen->clearSheet());
    EXPECT_EQ(rows(), 12u);

    // Cancelling must leave the button usable, so a second tap has to bring up a new sheet.
    screen->clearDraftBtn()->tap();
    screen->clearSheet()->tapButtonAtIndexPath(NSIndexPath::indexPathForRow(0, 0));  // OK
    pump();
    EXPECT_FALSE(screen->clearSheet());
    EXPECT_EQ(drafts.getDraftArray().count(), 0u);
    EXPECT_EQ(rows(), 0u);
    EXPECT_TRUE(emptyStateShows());
    EXPECT_FALSE(screen->clearDraftBtn()->isEnabled());
}

TEST_F(DraftBoxTest, ADraftsChangeHeardAfterTheScreenWentTouchesNothing) {
    drafts.insertDraft(blogDraft("A", {}, "one"));
    screen = std::make_shared<PublishDraftBoxViewController>();
    // Asking for the view loads it. No window or navigation stack holds this screen, so the test
    // has the only lasting reference to it.
    screen->view();
    // The change is heard now, its reload waits on the main queue.
    drafts.insertDraft(blogDraft("B", {}, "two"));
    std::weak_ptr<PublishDraftBoxViewController> gone = screen;
    screen.reset();
    // The reload still waiting on the main queue must not keep the screen alive, or the rest of
    // the test would prove nothing.
    ASSERT_TRUE(gone.expired());
    pumpMainQueue();
    EXPECT_TRUE(gone.expired());
}

TEST_F(DraftBoxTest, TheBackButtonPopsTheScreen) {
    show();
    screen->cancelAction();
    pump();
    // The fixture still holds the popped screen, so its address can't have been reused by another
    // controller.
    EXPECT_EQ(stack->topViewController() == screen.get(), false);
}

TEST_F(DraftBoxTest, DrawsItsRows) {
    const auto libraryFile = AppContext::current().home().tmp() / "library.jpg";
    testing::writeFile(libraryFile, testing::jpegWithOrientation(testing::redBlueBitmap(120, 90), 1));
    auto fromLibrary = picture();
    fromLibrary->asset = std::make_shared<ALAsset>(libraryFile, "assets-library://asset/1");
    drafts.insertDraft(draftFromJson(R"({"id":1,"type":4,"uuid":"A","title":"周末爬山","text_content":"带上水和午饭",)"
                                     R"("create_time":"2026-03-04T05:06:07Z"})"));
    drafts.insertDraft(draftFromJson(R"({"id":1,"type":3,"uuid":"B","create_time":"2026-03-05T05:06:07Z"})"));
    // The picture and the voice clip are in one draft, so this row draws the image, the text and
    // the clip's time together.
    drafts.insertDraft(blogDraft("C", {fromLibrary, voiceClip(65'000)},
                                 "今天天气很好，我们去公园散步，看到了很多花，还拍了几张照片留作纪念。"));
    show();
    EXPECT_EQ(rows(), 3u);
    const auto drawn = testing::saveScreenshot(*window, "rows");
    EXPECT_TRUE(drawn.showsText("周末爬山"));
    // Looks for the opening words only, so the check holds wherever the line cuts the long text
    // off.
    EXPECT_TRUE(drawn.showsText("今天天气很好，我们去公园散步"));
    // The library picture: red on its left, blue on its right.
    const CGRect screen = CGRectMake(0, 0, drawn.size().width, drawn.size().height);
    // Counts pixels close to the colour, not equal to it, because JPEG compression shifts colours
    // slightly.
    EXPECT_GT(drawn.pixelsNear(UIColor::redColor(), screen), 50);
    EXPECT_GT(drawn.pixelsNear(UIColor::blueColor(), screen), 50);
}

}  // namespace
}  // namespace quelto
