// The vote editor: its defaults, the checks of saving in their order, the option limits and
// typing rules, option ids and deletion, the two option lists behind the picture switch, picture
// options from the album and the camera and the image browser, the long-description screen,
// leaving, and a draft's road with its text or picture options.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "core/ALAssetsHelper.h"
#include "core/IOS8601.h"
#include "editors/EditorTestWorld.h"
#include "foundation/AppHome.h"
#include "editors/PictureVoteItemView.h"
#include "editors/PickerImageView.h"
#include "editors/PostDescriptionViewController.h"
#include "editors/PostVoteViewController.h"
#include "editors/QVMultiImageChooser.h"
#include "editors/QVPostEditors.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "media/PBPhoto.h"
#include "media/PBPhotoBrowser.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "publishing/QVVoteOption.h"
#include "shell/ViewController.h"
#include "support/Screenshots.h"
#include "ui/ActionSheet.h"
#include "ui/AssetsPickerController.h"
#include "ui/AssetsPickerPageViewController.h"
#include "ui/ImageCodec.h"
#include "ui/UIImagePickerController.h"
#include "ui/ScreenOutline.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UISwitch.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;

// Drives the vote editor through its own fields, buttons and pickers, then checks the vote it
// builds, the publish queue and the draft box. Most cases open an editor, fill it, save or leave,
// and pump so that pending screen work is done before reading. The editor works on one vote atom
// with separate lists of text and picture options, and saving sends the list of the current mode.
// Draft cases go on to reopen what was kept and compare it by value. The queue is shared, so tests
// compare its count with one taken beforehand.
class VoteEditorTest : public testing::EditorTestWorld {
protected:
    VoteEditorTest() { useVisibilityGroups(); }

    // Returns shared ownership, so a test can still read the editor and its vote after saving or
    // leaving has taken it off the stack. The result is null if the top screen is not a vote
    // editor.
    std::shared_ptr<PostVoteViewController> open() {
        QVPostEditors::pushVoteEditor(*stack, PostVoteViewController::kMainFlowPost, nullptr, nullptr);
        pump();
        return std::dynamic_pointer_cast<PostVoteViewController>(stack->viewControllers().back());
    }
    // The pointer does not own the field. Callers look the field up again by index instead of
    // keeping it across a change of options or mode, and at() throws for an index without a row.
    static UITextField* optionField(PostVoteViewController& editor, std::size_t index) {
        return editor.optionFields().at(index).second.get();
    }
    // A vote that may be sent but for what a case breaks.
    static void fill(PostVoteViewController& editor) {
        editor.voteTitleField()->setText("周末去哪");
        optionField(editor, 0)->insertText("爬山");
        optionField(editor, 1)->insertText("看电影");
        // The description goes straight into the vote, which spares the other cases a trip through
        // the description screen.
        editor.atomForPublish()->text_content = "选一个";
    }
    void pickFromAlbum(PostVoteViewController& editor, const std::vector<std::string>& names) {
        editor.addOptionBtn()->tap();
        // Row 0 of the sheet is the album; row 1, used in the browser case, is the camera.
        window->findViewOfType<ActionSheet>()->tapButtonAtIndexPath(NSIndexPath{0, 0});
        pump();
        AssetsPickerController* picker = editor.imageChooser()->imagePicker();
        // A failed ASSERT leaves just this helper, and the calling test runs on, so callers check
        // the number of options afterwards.
        ASSERT_TRUE(picker);
        auto* page = dynamic_cast<AssetsPickerPageViewController*>(picker->topViewController());
        ASSERT_TRUE(page);
        for (const std::string& name : names) {
            for (const auto& row : page->pictureRows()) {
                // Rows are found by file name, and a name without a row is passed over silently.
                // Tapping a row does not guarantee a tick: the picker refuses ticks beyond the
                // room left.
                if (row->titleForState(UIControlStateNormal) == name + ".jpg") {
                    row->tap();
                }
            }
        }
        page->doneRow()->tap();
        pump();
    }
    // A shake is recognised by the animation stored on the layer under the key "position". A null
    // view counts as still, so a missing view fails where a shake is expected.
    static bool shakes(UIView* view) { return view && view->layer().animationForKey("position"); }
    std::size_t queued() { return QVPublishManager::sharedInstance().getPublishArray().count(); }
};

TEST_F(VoteEditorTest, ANewVoteHasTwoEmptyTextOptionsAndIsSentWithTrimmedNames) {
    std::vector<std::string> broadcasts;
    // Observing starts before the editor opens, so a broadcast sent too early or twice would also
    // be counted.
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        ViewController::kGoToVoteAfterPost, [&](const Notification& note) { broadcasts.push_back(note.name); });
    auto editor = open();
    ASSERT_TRUE(editor);
    const QVPublishAtom& vote = *editor->atomForPublish();
    EXPECT_EQ(vote.type, QVPublishAtom::kTypeVote);
    EXPECT_EQ(vote.vote_type, 0);
    // 24h * 7 is 168 hours. The strings can only be equal because the editor and the test read the
    // same test clock.
    EXPECT_EQ(vote.end_time, IOS8601::toIOS8601String(world.clock().now() + 24h * 7));
    EXPECT_EQ(editor->optionFields().size(), 2u);
    EXPECT_FALSE(editor->votePicSwitch()->isOn());
    // In the main flow the vote has a visibility row and no members switch; inside an activity it
    // is the other way round, as a later case checks.
    EXPECT_TRUE(editor->votePermissionField());
    EXPECT_FALSE(editor->voteJoinedVisableSwitch());

    editor->voteTitleField()->setText("  周末去哪 ");
    // These names differ by a leading space, and saving accepts them. Trimming then makes both
    // "A", so the comparison for equal options sees the text as typed. Two names typed exactly
    // alike are refused, as the next case shows.
    optionField(*editor, 0)->insertText(" A");
    optionField(*editor, 1)->insertText("A");
    editor->atomForPublish()->text_content = "选一个";
    const std::size_t before = queued();
    editor->saveButton()->tap();
    pump();
    ASSERT_EQ(queued(), before + 1);
    EXPECT_EQ(vote.title, "周末去哪");
    ASSERT_EQ(vote.options->size(), 2u);
    EXPECT_EQ((*vote.options)[0]->name, "A");
    EXPECT_EQ((*vote.options)[1]->name, "A");
    EXPECT_EQ(broadcasts.size(), 1u);
}

// Each case breaks several checks of a filled form at once: only the first in the order shakes
// its views, the later ones stay still, and nothing is sent.
TEST_F(VoteEditorTest, SavingChecksInOrderAndShakesTheFirstFaultyView) {
    // breakIt spoils one thing in a filled editor, and shaken names the views that should move if
    // that fault is the first one found.
    struct Fault {
        const char* name;
        std::function<void(PostVoteViewController&)> breakIt;
        std::function<std::vector<UIView*>(PostVoteViewController&)> shaken;
    };
    // These values index the faults table, so both must keep the same order.
    enum { kTitle, kOneLeft, kEmptyOption, kEqualOptions, kClosingNow, kNoDescription };
    const Fault faults[] = {
        {"a title of spaces", [](auto& e) { e.voteTitleField()->setText("   "); },
         [](auto& e) { return std::vector<UIView*>{e.voteTitleField()}; }},
        {"one option left", [](auto& e) { e.removeOption(e.textOptionArray().back()); },
         [](auto& e) { return std::vector<UIView*>{e.addOptionBtn()}; }},
        {"an empty option", [](auto& e) { optionField(e, 0)->setText(" "); },
         [](auto& e) { return std::vector<UIView*>{optionField(e, 0)}; }},
        {"two equal options", [](auto& e) { optionField(e, 1)->setText("爬山"); },
         [](auto& e) { return std::vector<UIView*>{optionField(e, 0), optionField(e, 1)}; }},
        {"a closing time now",
         [this](auto& e) { e.atomForPublish()->end_time = IOS8601::toIOS8601String(world.clock().now()); },
         [](auto& e) { return std::vector<UIView*>{e.voteDeadlineField()}; }},
        {"no description", [](auto& e) { e.atomForPublish()->text_content = ""; },
         [](auto& e) { return std::vector<UIView*>{e.voteDescriptionField()}; }},
    };
    // The first fault of each case speaks; the others come later in the order.
    const std::vector<std::vector<int>> cases = {
        {kTitle, kEmptyOption, kClosingNow, kNoDescription},
        {kTitle, kEqualOptions},
        {kOneLeft, kEmptyOption, kClosingNow, kNoDescription},
        {kEmptyOption, kClosingNow, kNoDescription},
        {kEqualOptions, kClosingNow, kNoDescription},
        {kClosingNow, kNoDescription},
        {kNoDescription},
    };
    // No case combines the empty option with the equal options: both involve the first field,
    // which would then have to shake and stay still at once. One option left is not combined with
    // equal options either, since the second field is gone by then.
    for (const std::vector<int>& broken : cases) {
        SCOPED_TRACE(faults[broken.front()].name);
        // Shakes and broken values would carry over, so every case gets an editor of its own.
        auto editor = open();
        fill(*editor);
        for (const int fault : broken) {
            faults[fault].breakIt(*editor);
        }
        const std::size_t before = queued();
        editor->saveButton()->tap();
        pump();
        EXPECT_EQ(queued(), before);
        for (const int fault : broken) {
            for (UIView* view : faults[fault].shaken(*editor)) {
                // For one option left plus an empty option, the add button must shake while the
                // first field, the description and the deadline stay still.
                EXPECT_EQ(shakes(view), fault == broken.front()) << faults[fault].name;
            }
        }
        // Removes the refused editor, so the next round opens on the root again.
        stack->popToRootViewControllerAnimated(false);
        pump();
    }
}

TEST_F(VoteEditorTest, TitlesAndOptionsRefuseTypingPastTheirLimits) {
    auto editor = open();
    editor->voteTitleField()->setText(std::string(18, 'a'));
    // The title holds 18 characters, so the insertion of one more is refused.
    EXPECT_FALSE(editor->voteTitleField()->insertText("b")) << "a 19th character";
    UITextField* option = optionField(*editor, 0);
    option->setText(std::string(18, 'a'));
    // An option holds 20 characters, not counting spaces at the end. 18 + 3 letters make 21 and
    // are refused as a whole, whereas "bc " also makes 21 but only 20 once trimmed, so it is
    // taken. The stored name keeps the space until saving.
    EXPECT_FALSE(option->insertText("bcd")) << "a paste past the limit is refused whole";
    EXPECT_TRUE(option->insertText("bc "));
    EXPECT_EQ(editor->textOptionArray()[0]->name, std::string(18, 'a') + "bc ") << "kept as typed";
}

TEST_F(VoteEditorTest, TheAddButtonStopsAtTwentyTextOptions) {
    auto editor = open();
    // A new vote starts with two options, so this loop taps 17 times and stops one short of the
    // limit.
    while (editor->textOptionArray().size() < 19) {
        editor->addOptionBtn()->tap();
    }
    EXPECT_FALSE(editor->addOptionBtn()->isHidden());
    editor->addOptionBtn()->tap();
    EXPECT_EQ(editor->textOptionArray().size(), 20u);
    EXPECT_TRUE(editor->addOptionBtn()->isHidden());
    // Calls the action directly, past the hidden button: the limit has to hold in the action
    // itself.
    editor->addVoteOptionAction();
    EXPECT_EQ(editor->textOptionArray().size(), 20u);
}

// Twelve picture options at most: the album picker takes only what fits, the add button goes
// at twelve, and what a picker hands over past twelve is not taken.
TEST_F(VoteEditorTest, PictureOptionsStopAtTwelve) {
    std::vector<std::string> names;
    // Fifteen pictures are three more than fit, so both the picker and the editor get something to
    // refuse.
    for (int n = 0; n < 15; ++n) {
        names.push_back("p" + std::to_string(n));
        albumPicture(names.back(), static_cast<unsigned>(n + 1));
    }
    auto editor = open();
    // A tap flips the switch and runs its action. Cases that use setOn call picAction themselves
    // to change the mode.
    editor->votePicSwitch()->tap();
    ASSERT_TRUE(editor->isImageMode());
    pickFromAlbum(*editor, std::vector<std::string>(names.begin(), names.begin() + 10));
    ASSERT_EQ(editor->imageOptionArray().size(), 10u);
    EXPECT_FALSE(editor->addOptionBtn()->isHidden());
    // Ten options leave room for two. All five remaining names are tapped, p10 and p11 get ticks,
    // and p12 to p14 do not.
    pickFromAlbum(*editor, std::vector<std::string>(names.begin() + 10, names.end()));
    EXPECT_EQ(editor->imageOptionArray().size(), 12u) << "two more ticks, no third";
    EXPECT_EQ(editor->pictureItems().size(), 12u);
    EXPECT_TRUE(editor->addOptionBtn()->isHidden());
    EXPECT_EQ(editor->imageOptionArray().back()->media_files->assetURL, ALAssetsLibrary::assetURLForFileName("p11.jpg"));

    editor->addVoteOptionAction();
    pump();
    EXPECT_FALSE(window->findViewOfType<ActionSheet>()) << "no chooser past twelve";
    // Deleting one leaves eleven, so of the two pictures handed over next just one fits. Going
    // through insertImageOption skips the picker's own limit and tests the editor's.
    editor->deleteImageOption(editor->imageOptionArray().front());
    const auto asset = [](const char* file) {
        // The address is dereferenced without a check, so the name must belong to a picture
        // created above.
        return ALAssetsHelper::retrieveAssetFromAssetURL(*ALAssetsLibrary::assetURLForFileName(file));
    };
    editor->insertImageOption({asset("p12.jpg"), asset("p13.jpg")});
    EXPECT_EQ(editor->imageOptionArray().size(), 12u);
}

// A reopened draft holds only what this editor could have made and can still send: a picture
// option whose picture left the album goes, and neither kind of option passes its bound.
TEST_F(VoteEditorTest, AReopenedDraftDropsGonePicturesAndKeepsWithinTheBounds) {
    // Everything but the options is filled in and the closing time lies a day ahead, so a send can
    // fail only because of the options.
    const auto draftWith = [&](std::int32_t voteType, std::vector<std::shared_ptr<QVVoteOption>> options) {
        auto draft = std::make_shared<QVPublishAtom>();
        draft->id = 1;
        draft->type = QVPublishAtom::kTypeVote;
        draft->vote_type = voteType;
        draft->title = "周末去哪";
        draft->text_content = "选一个";
        draft->end_time = IOS8601::toIOS8601String(world.clock().now() + 24h);
        draft->options = std::move(options);
        return draft;
    };
    std::vector<std::shared_ptr<QVVoteOption>> pictures;
    std::vector<std::string> expected;
    for (int n = 0; n < 14; ++n) {
        auto option = std::make_shared<QVVoteOption>();
        option->id = n + 1;
        const std::string name = "p" + std::to_string(n);
        QVMediaFile::fillImageMediaFromAssetFile(
            ALAssetsHelper::retrieveAssetFromAssetURL(albumPicture(name, static_cast<unsigned>(n + 1))),
            *option->media_files);
        pictures.push_back(option);
        // p0 is left out because its file is removed below. That leaves p1 to p13, thirteen
        // pictures, and the bound of twelve cuts off p13, so the expected list runs from p1 to p12
        // in order.
        if (n != 0 && expected.size() < 12) {
            expected.push_back(*option->media_files->assetURL);
        }
    }
    // The file goes after the option has taken its address, so the draft still names a picture
    // that the album can no longer deliver.
    std::filesystem::remove(ALAssetsLibrary::albumFolder() / "p0.jpg");
    auto* reopened = reopen<PostVoteViewController>(draftWith(1, pictures));
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->pictureItems().size(), 12u);
    EXPECT_TRUE(reopened->addOptionBtn()->isHidden());
    // Comparing the sent vote, and not just the rows on screen, shows that dropped options do not
    // come back on the way to the queue.
    const std::shared_ptr<QVPublishAtom> sent = send(*reopened);
    ASSERT_TRUE(sent);
    std::vector<std::string> sentPictures;
    for (const auto& option : *sent->options) {
        sentPictures.push_back(option->media_files->assetURL.value_or(""));
    }
    EXPECT_EQ(sentPictures, expected);
    stack->popToRootViewControllerAnimated(false);
    pump();

    std::vector<std::shared_ptr<QVVoteOption>> texts;
    // Of 25 options the first 20 stay, numbered 0 to 19, so the last field shows 选项19.
    for (int n = 0; n < 25; ++n) {
        auto option = std::make_shared<QVVoteOption>();
        option->id = n + 1;
        option->name = "选项" + std::to_string(n);
        texts.push_back(option);
    }
    reopened = reopen<PostVoteViewController>(draftWith(0, texts));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->optionFields().size(), 20u);
    EXPECT_EQ(optionField(*reopened, 19)->text(), "选项19");
    EXPECT_TRUE(reopened->addOptionBtn()->isHidden());
}

TEST_F(VoteEditorTest, PictureOptionsComeFromTheAlbumAndTheSwitchKeepsBothLists) {
    albumPicture("one", 1);
    albumPicture("two", 2);
    auto editor = open();
    fill(*editor);
    // A third text option makes this list differ in length from the two pictures, so mixing up the
    // lists would show.
    editor->addOptionBtn()->tap();
    optionField(*editor, 2)->insertText("游泳");
    editor->votePicSwitch()->setOn(true);
    editor->picAction();
    EXPECT_EQ(editor->atomForPublish()->vote_type, 1);
    // The text rows leave the screen, but their options are kept aside and return when the switch
    // goes back.
    EXPECT_TRUE(editor->optionFields().empty());
    pickFromAlbum(*editor, {"one", "two"});
    ASSERT_EQ(editor->pictureItems().size(), 2u);
    // Both options are made in one go, within the same second, so the time alone could not tell
    // them apart.
    EXPECT_NE(editor->imageOptionArray()[0]->id, editor->imageOptionArray()[1]->id);
    // A caption behaves unlike a text option: 25 characters are cut to the first 20 and not
    // refused as a whole.
    editor->pictureItems()[0]->imageDescTextView()->insertText(std::string(25, 'c'));
    EXPECT_EQ(editor->imageOptionArray()[0]->media_files->file_description, std::string(20, 'c'));

    editor->votePicSwitch()->setOn(false);
    editor->picAction();
    ASSERT_EQ(editor->optionFields().size(), 3u);
    EXPECT_EQ(optionField(*editor, 2)->text(), "游泳");
    editor->votePicSwitch()->setOn(true);
    editor->picAction();

    // Unticked in the browser, an option is deleted when the browser closes.
    editor->pictureItems()[1]->showImageAction();
    pump();
    ASSERT_TRUE(editor->browserNav());
    auto* browser = dynamic_cast<PBPhotoBrowser*>(editor->browserNav()->topViewController());
    ASSERT_TRUE(browser);
    EXPECT_EQ(editor->numberOfPhotosInPhotoBrowser(browser), 2u);
    EXPECT_TRUE(editor->photoBrowserIsPhotoSelectedAtIndex(browser, 1));
    // Unticking alone deletes nothing yet. The option goes when the done button closes the
    // browser, which leaves "one".
    browser->setPhotoSelectedAtIndex(false, 1);
    browser->doneButtonPressed();
    pump();
    ASSERT_EQ(editor->imageOptionArray().size(), 1u);
    editor->saveButton()->tap();
    pump();
    EXPECT_TRUE(shakes(editor->addOptionBtn())) << "one picture option is too few";

    // Picks the picture that is already an option, which brings the count to two but makes both
    // options the same.
    pickFromAlbum(*editor, {"one"});
    ASSERT_EQ(editor->pictureItems().size(), 2u);
    // Taken before the refused save and used again after the good one, so the count shows that the
    // two saves together queued a single vote.
    const std::size_t before = queued();
    editor->saveButton()->tap();
    pump();
    EXPECT_EQ(queued(), before) << "the same album picture twice";
    EXPECT_TRUE(shakes(editor->pictureItems()[0].get()));
    EXPECT_TRUE(shakes(editor->pictureItems()[1].get()));
    // Takes away the second copy and adds a different picture, which clears the last fault. The
    // three text options still exist, yet the vote carries just the two pictures.
    editor->deleteImageOption(editor->imageOptionArray()[1]);
    pickFromAlbum(*editor, {"two"});
    editor->saveButton()->tap();
    pump();
    ASSERT_EQ(queued(), before + 1);
    const QVPublishAtom& vote = *editor->atomForPublish();
    EXPECT_TRUE(vote.isImageVote());
    EXPECT_EQ(vote.options->size(), 2u) << "only the options of the mode in force";
    // Its uploads are refused here; the vote waits in the outbox.
    EXPECT_TRUE(world.runUntil([&] { return vote.publishState.get() == 2; }));
}

// An id is now in seconds plus the count plus one; after a deletion that sum repeats within the
// second, yet every option keeps an id of its own and each delete button takes only its option,
// also in a draft holding two options of one id.
TEST_F(VoteEditorTest, EachOptionHasItsOwnIdAndItsDeleteButtonRemovesOnlyIt) {
    auto editor = open();
    optionField(*editor, 0)->insertText("A");
    optionField(*editor, 1)->insertText("B");
    const auto a = editor->textOptionArray()[0];
    const auto b = editor->textOptionArray()[1];
    // Say the second is t. By that sum the two first options get t + 1 and t + 2. With one
    // deleted, the count is 1 and the sum gives t + 2 again, the id of b, so the new option needs
    // another.
    editor->removeOption(a);
    editor->addOptionBtn()->tap();
    const auto added = editor->textOptionArray().back();
    EXPECT_NE(added->id, b->id);
    editor->removeOption(added);
    // The lists hold shared pointers, so this compares objects: b itself must be left, not an
    // option that looks like it.
    EXPECT_EQ(editor->textOptionArray(), PostVoteViewController::OptionList{b});

    auto draft = fromJsonText<QVPublishAtom>(
        R"({"id": 1, "type": 3, "vote_type": 0, "title": "周末去哪", "options": [{"id": 5, "name": "甲"}, {"id": 5, "name": "乙"}]})");
    auto* reopened = reopen<PostVoteViewController>(draft);
    ASSERT_TRUE(reopened);
    // Both options have id 5, so a removal by id could take the first or both. The name 甲 below
    // proves that the object passed in is what goes.
    const auto second = reopened->textOptionArray()[1];
    reopened->removeOption(second);
    ASSERT_EQ(reopened->textOptionArray().size(), 1u);
    EXPECT_EQ(reopened->textOptionArray()[0]->name, "甲");
    reopened->addOptionBtn()->tap();
    EXPECT_NE(reopened->textOptionArray().back()->id, 5);
}

// Kept, reopened, edited and left with the cancel answer, then reopened and sent: the draft box
// holds what was kept, whatever the editor did to its own options.
TEST_F(VoteEditorTest, ADraftsTextOptionsStayAsKeptUntilSent) {
    // Reads the names out as plain text, so a kept draft and a sent vote can be compared without
    // sharing objects. Missing options give an empty list.
    const auto names = [](const QVPublishAtom& vote) {
        std::vector<std::string> shown;
        for (const auto& option : vote.options.value_or(PostVoteViewController::OptionList{})) {
            shown.push_back(option->name.value_or(""));
        }
        return shown;
    };
    const std::vector<std::string> kept = {"爬山", "看电影"};
    auto editor = open();
    fill(*editor);
    leave(*editor, PostVoteViewController::kDraftSaveButton);
    ASSERT_EQ(drafts().size(), 1u);

    auto* reopened = reopen<PostVoteViewController>(drafts()[0]);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->optionFields().size(), 2u);
    EXPECT_EQ(optionField(*reopened, 1)->text(), "看电影");
    // Inserting adds to what is there, so the field is emptied first to replace 爬山 with 游泳.
    optionField(*reopened, 0)->setText("");
    optionField(*reopened, 0)->insertText("游泳");
    // Between them these edits change a name, remove an option and add one. If the editor shared
    // its options with the kept draft, the comparison after cancelling would show it.
    reopened->removeOption(reopened->textOptionArray()[1]);
    reopened->addOptionBtn()->tap();
    leave(*reopened, PostVoteViewController::kDraftCancelButton);
    ASSERT_EQ(drafts().size(), 1u);
    EXPECT_EQ(names(*drafts()[0]), kept);

    // The raw pointer belongs to an editor on the stack, so it is set anew from this reopening and
    // not reused from the one that was left.
    reopened = reopen<PostVoteViewController>(drafts()[0]);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->optionFields().size(), 2u);
    EXPECT_EQ(optionField(*reopened, 0)->text(), "爬山");
    const std::shared_ptr<QVPublishAtom> sent = send(*reopened);
    ASSERT_TRUE(sent);
    EXPECT_EQ(names(*sent), kept);
    // Sending the reopened draft also takes it out of the draft box.
    EXPECT_TRUE(drafts().empty());
}

// The same road with pictures: a picture ticked off in the browser and a caption changed in an
// editor left with the cancel answer stay in that editor; the draft's next opening finds every
// option ticked and the browser's next close deletes none.
TEST_F(VoteEditorTest, ADraftsPictureOptionsStayAsKeptUntilSent) {
    const std::string one = albumPicture("one", 1);
    albumPicture("two", 2);
    // Turns each option into one line of address, caption and tick, for example the address
    // followed by " 香山 ticked". Comparing these lines covers the tick as well, which decides what
    // the browser deletes on closing.
    const auto shown = [](const QVPublishAtom& vote) {
        std::vector<std::string> options;
        for (const auto& option : vote.options.value_or(PostVoteViewController::OptionList{})) {
            const QVMediaFile& picture = *option->media_files;
            options.push_back(picture.assetURL.value_or("") + " " + picture.file_description.value_or("") +
                              (picture.localCacheSelected.value_or(false) ? " ticked" : ""));
        }
        return options;
    };
    // Opens the browser at the first picture, unticks the given index if there is one, and closes
    // it with the done button. Passing std::nullopt tests that closing by itself deletes nothing.
    const auto browseAndClose = [&](PostVoteViewController& editor, std::optional<std::size_t> untick) {
        editor.pictureItems()[0]->showImageAction();
        pump();
        ASSERT_TRUE(editor.browserNav());
        auto* browser = dynamic_cast<PBPhotoBrowser*>(editor.browserNav()->topViewController());
        ASSERT_TRUE(browser);
        if (untick) {
            browser->setPhotoSelectedAtIndex(false, *untick);
        }
        browser->doneButtonPressed();
        pump();
    };
    auto editor = open();
    editor->voteTitleField()->setText("周末去哪");
    editor->votePicSwitch()->setOn(true);
    editor->picAction();
    pickFromAlbum(*editor, {"one", "two"});
    ASSERT_EQ(editor->pictureItems().size(), 2u);
    editor->pictureItems()[0]->imageDescTextView()->insertText("香山");
    editor->atomForPublish()->text_content = "选一个";
    leave(*editor, PostVoteViewController::kDraftSaveButton);
    ASSERT_EQ(drafts().size(), 1u);
    const std::vector<std::string> kept = shown(*drafts()[0]);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0], one + " 香山 ticked");

    auto* reopened = reopen<PostVoteViewController>(drafts()[0]);
    ASSERT_TRUE(reopened);
    ASSERT_EQ(reopened->pictureItems().size(), 2u);
    // Index 1 is "two", so this editor keeps just "one", while the draft must keep both with their
    // ticks.
    browseAndClose(*reopened, 1);
    ASSERT_EQ(reopened->imageOptionArray().size(), 1u);
    // The new text joins the caption already there, so a caption shared with the draft would no
    // longer read 香山.
    reopened->pictureItems()[0]->imageDescTextView()->insertText("红叶");
    leave(*reopened, PostVoteViewController::kDraftCancelButton);
    EXPECT_EQ(shown(*drafts()[0]), kept);

    reopened = reopen<PostVoteViewController>(drafts()[0]);
    ASSERT_TRUE(reopened);
    // If the earlier untick had reached the draft, this closing would delete the second option.
    browseAndClose(*reopened, std::nullopt);
    EXPECT_EQ(reopened->imageOptionArray().size(), 2u) << "no option was ticked off in this editor";
    const std::shared_ptr<QVPublishAtom> sent = send(*reopened);
    ASSERT_TRUE(sent);
    EXPECT_EQ(shown(*sent), kept);
    EXPECT_TRUE(drafts().empty());
}

// Every picture shows in the browser from where it is, its caption under it: an album or camera
// picture from the album, a picture file from its file.
TEST_F(VoteEditorTest, TheBrowserShowsEachPictureFromWhereItIs) {
    albumPicture("one", 1);
    // The file lies in the documents folder, outside the album, so it can be shown only by its
    // path.
    const std::filesystem::path file = world.context().home().documents() / "local.jpg";
    testing::writeFile(file, ImageCodec::encodeJPEG(testing::noiseBitmap(40, 30, 3), 0.9));
    auto editor = open();
    editor->votePicSwitch()->setOn(true);
    editor->picAction();
    pickFromAlbum(*editor, {"one"});
    editor->addOptionBtn()->tap();
    window->findViewOfType<ActionSheet>()->tapButtonAtIndexPath(NSIndexPath{0, 1});
    pump();
    ASSERT_TRUE(editor->imageChooser()->cameraPicker());
    // The second button on the camera screen takes the picture. The index depends on the order of
    // the buttons there.
    editor->imageChooser()->cameraPicker()->topViewController()->view()->findViewsOfType<UIButton>()[1]->tap();
    // The shot arrives some time after the tap, so the test waits until it has become the second
    // option before adding the file as the third.
    ASSERT_TRUE(world.runUntil([&] { return editor->imageOptionArray().size() == 2; }));
    pump();
    editor->insertImageOption({file.string()});
    ASSERT_EQ(editor->pictureItems().size(), 3u);
    editor->pictureItems()[0]->imageDescTextView()->insertText("香山");

    editor->pictureItems()[0]->showImageAction();
    pump();
    ASSERT_TRUE(editor->browserNav());
    auto* browser = dynamic_cast<PBPhotoBrowser*>(editor->browserNav()->topViewController());
    ASSERT_TRUE(browser);
    const auto& options = editor->imageOptionArray();
    // The expected order is the order of insertion: album, camera, file. The camera picture counts
    // as an album picture and is addressed by its asset address.
    const struct {
        PBPhoto::Source source;
        std::string address;
    } expected[] = {{PBPhoto::Source::Album, *options[0]->media_files->assetURL},
                    {PBPhoto::Source::Album, *options[1]->media_files->assetURL},
                    {PBPhoto::Source::File, file.string()}};
    ASSERT_EQ(editor->numberOfPhotosInPhotoBrowser(browser), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::shared_ptr<PBPhoto> photo = editor->photoBrowserPhotoAtIndex(browser, i);
        ASSERT_TRUE(photo);
        EXPECT_EQ(photo->source(), expected[i].source);
        EXPECT_EQ(photo->address(), expected[i].address);
        // Only the first picture got a caption; the others must give an empty text.
        EXPECT_EQ(photo->caption(), i == 0 ? "香山" : "");
        photo->loadUnderlyingImageAndNotify();
        // Loading can end without an image, so the end of loading and the presence of the picture
        // are checked separately.
        ASSERT_TRUE(world.runUntil([&] { return !photo->isLoading(); }));
        EXPECT_TRUE(photo->underlyingImage()) << "a page with its picture";
    }
}

TEST_F(VoteEditorTest, TheDescriptionScreenWritesItsTrimmedTextWhenLeft) {
    auto editor = open();
    editor->voteDescriptionField()->becomeFirstResponder();
    pump();
    auto* screen = dynamic_cast<PostDescriptionViewController*>(top());
    ASSERT_TRUE(screen) << "the field opens the description instead of a keyboard";
    EXPECT_EQ(screen->nav_title(), "PUBLIC_VOTE_DESCRIPTION");
    UITextView& input = *screen->inputTextView();
    input.becomeFirstResponder();
    // The insertion is cut at 2500 characters, not refused as a whole, and the counter shows the
    // length after the cut.
    input.insertText(std::string(3000, 'x'));
    EXPECT_EQ(input.text().size(), 2500u);
    EXPECT_EQ(screen->numLable()->text(), "2500/2500");
    // Spaces and line breaks surround the text on both sides, to show that trimming covers both
    // kinds.
    input.setText(" \n 一起选一个地方 \n");
    EXPECT_EQ(editor->atomForPublish()->text_content, "") << "the text waits for leaving";
    // Leaving is what writes the text: the vote is still empty before this call, and afterwards
    // the vote and the field in the editor both hold the trimmed text.
    screen->cancelAction();
    pump();
    EXPECT_EQ(top(), editor.get());
    EXPECT_EQ(editor->atomForPublish()->text_content, "一起选一个地方");
    EXPECT_EQ(editor->voteDescriptionField()->text(), "一起选一个地方");
}

TEST_F(VoteEditorTest, LeavingWithOnlyOptionsAsksNothingAndTheMembersSwitchSetsItsFlag) {
    auto editor = open();
    optionField(*editor, 0)->insertText("爬山");
    // Text in an option does not count as something worth keeping, so the editor closes without
    // offering a draft.
    editor->cancelAction();
    pump();
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(top(), root.get());

    auto activity = fromJsonText<QVPublishAtom>(R"({"id": 7002, "type": 4})");
    QVPostEditors::pushVoteEditor(*stack, PostVoteViewController::kPostInActivity, activity, nullptr);
    pump();
    auto* inside = dynamic_cast<PostVoteViewController*>(top());
    ASSERT_TRUE(inside);
    EXPECT_FALSE(inside->votePermissionField());
    // The flag has three states. It is unset until the switch is touched, then follows it, and
    // switching off gives false and does not return to unset.
    EXPECT_EQ(inside->atomForPublish()->allow_joiner, std::nullopt);
    inside->voteJoinedVisableSwitch()->tap();
    EXPECT_TRUE(inside->voteJoinedVisableSwitch()->isOn());
    EXPECT_EQ(inside->atomForPublish()->allow_joiner, true);
    inside->voteJoinedVisableSwitch()->tap();
    EXPECT_EQ(inside->atomForPublish()->allow_joiner, false) << "on and off: false, no longer unset";
    // The editor needs a complete vote here, or saving would stop at the first faulty view and the
    // screen would stay open.
    fill(*inside);
    inside->saveButton()->tap();
    pump();
    EXPECT_EQ(top(), root.get()) << "inside an activity the editor closes itself";
}

// A tap on a row's label reaches its switch or field, as the outline names them by it; a
// picture option's caption goes by its number, and the options are listed where they show,
// above the rows under them; the description's field goes by the title above it.
TEST_F(VoteEditorTest, ARowsLabelNamesItsSwitchOrField) {
    // The names looked up below are the Chinese texts, which appear only once the table stops
    // showing its keys.
    LocalizedStringTable::current().setShowsKeys(false);
    albumPicture("one", 1);
    albumPicture("two", 2);
    auto editor = open();
    const auto tapNamed = [&](const std::string& name, const char* kind) {
        // The outline is taken afresh for every tap, because the tap before may have changed the
        // rows or opened another screen.
        const ScreenOutline outline = ScreenOutline::of(*window);
        std::string problem;
        const ScreenOutline::Item* item = outline.find(name, problem);
        ASSERT_TRUE(item) << problem;
        EXPECT_EQ(item->kind, kind) << name;
        EXPECT_TRUE(item->tap());
        pump();
    };
    tapNamed("图片投票", "switch");
    EXPECT_TRUE(editor->isImageMode());
    pickFromAlbum(*editor, {"one", "two"});
    tapNamed("图片2的说明", "field");
    EXPECT_TRUE(editor->pictureItems()[1]->imageDescTextView()->isFirstResponder());
    const std::string shown = ScreenOutline::of(*window).text();
    // Earlier in the outline means listed first, so the caption of the first picture has to come
    // ahead of the label of the description row.
    EXPECT_LT(shown.find("named \"图片1的说明\""), shown.find("label \"投票说明\"")) << shown;
    tapNamed("投票说明", "field");
    auto* description = dynamic_cast<PostDescriptionViewController*>(top());
    ASSERT_TRUE(description);
    // The description's field goes by the title above it.
    tapNamed(description->desc_lable_title(), "field");
    EXPECT_TRUE(description->inputTextView()->isFirstResponder());
}

TEST_F(VoteEditorTest, Draws) {
    LocalizedStringTable::current().setShowsKeys(false);  // drawn in Chinese
    albumPicture("one", 1);
    albumPicture("two", 2);
    auto editor = open();
    editor->voteTitleField()->setText("周末去哪");
    editor->votePicSwitch()->setOn(true);
    editor->picAction();
    pickFromAlbum(*editor, {"one", "two"});
    // The caption gives the first option a text while the second keeps an empty one, so the
    // drawing holds both kinds.
    editor->pictureItems()[0]->imageDescTextView()->insertText("香山");
    const testing::Drawing drawing = testing::saveScreenshot(*window, "pictures");
    EXPECT_TRUE(drawing.showsText("周末去哪"));
    // Looks for the second picture in the drawing itself, since a view can exist in the editor
    // without being visible.
    EXPECT_TRUE(drawing.shows(*editor->pictureItems()[1]->imageView()));
}

}  // namespace
}  // namespace quelto
