// The activity editor: its defaults, the checks of saving in their order, its rows and their
// choosers (dates, address, people limit, phone), the advanced box, the first-use guide, the
// description limit, leaving, and a draft's road with its pictures and clip.

#include <gtest/gtest.h>

#include <chrono>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/ALAssetsHelper.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVGuideManager.h"
#include "editors/ChooseActivityCallViewController.h"
#include "editors/ChooseActivityMemberViewController.h"
#include "editors/ChooseAddressViewController.h"
#include "editors/EditorTestWorld.h"
#include "editors/PickerImageGridView.h"
#include "editors/PostActivityViewController.h"
#include "editors/QVChooseImage.h"
#include "editors/QVPostEditors.h"
#include "editors/QVPostPreparation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "media/AudioFilePaths.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVDraftManager.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "services/UsageAnalytics.h"
#include "shell/ViewController.h"
#include "support/Screenshots.h"
#include "ui/AbstractActionSheetPicker.h"
#include "ui/ActionSheet.h"
#include "ui/ActionSheetDatePicker.h"
#include "ui/TouchScreen.h"
#include "ui/UIBarButtonItem.h"
#include "ui/UILabel.h"
#include "ui/UIScrollView.h"
#include "ui/UISwitch.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;


// 2015-03-20T10:17:42Z
const Date kActivityOpenedAt{std::chrono::seconds{1426846662}};

// The tests share an editor opened at a fixed time on the fixture's navigation stack. A test opens
// the editor, fills or breaks its form, acts through its rows and buttons, and then reads the
// outcome from the shared publish queue, the draft box, the toasts or the page on top of the
// stack. The clock moves only when a test moves it, so the dates compared below can be worked out
// by hand.
class ActivityEditorTest : public testing::EditorTestWorld {
protected:
    ActivityEditorTest() {
        // The clock is set before any editor opens, because the editor takes its default dates
        // from it. The guide is marked as seen, since it would otherwise show on every opening;
        // the test of the guide turns this back.
        useVisibilityGroups();
        world.clock().setNow(kActivityOpenedAt);
        QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kPublishActivity, true);
    }

    // Gives the page pushed last, or null when that is not an activity editor.
    std::shared_ptr<PostActivityViewController> open() {
        QVPostEditors::pushActivityEditor(*stack, nullptr);
        pump();
        return std::dynamic_pointer_cast<PostActivityViewController>(stack->viewControllers().back());
    }
    // The form filled so that it may be sent.
    void fill(PostActivityViewController& editor) {
        editor.activityNameField()->setText("周末爬山");
        editor.descriptionTextView()->setText("一起去香山看红叶");
        editor.setAddress("香山公园", true, 39.99, 116.19);
    }
    // Taps the middle of the view at its place on the screen, so the touch finds its target as a
    // finger's would. Tests that call a chooser method of the editor directly skip this path.
    void tapOn(UIView& view) {
        const CGRect bounds = view.bounds();
        TouchScreen::current().tap(view.convertPointToView(CGPointMake(CGRectGetMidX(bounds), CGRectGetMidY(bounds)), nullptr));
        pump();
    }
    // A refused field is known by the animation under the key "position" on its layer; a null view
    // counts as not shaking.
    static bool shakes(UIView* view) { return view && view->layer().animationForKey("position"); }
    // The picker opened last, or null when none is visible or the last one picks no date. It is
    // looked up anew for each step, so it must still be open when used.
    static std::shared_ptr<ActionSheetDatePicker> datePicker() {
        const auto pickers = AbstractActionSheetPicker::visiblePickers();
        return pickers.empty() ? nullptr : std::dynamic_pointer_cast<ActionSheetDatePicker>(pickers.back());
    }
    // The queue is shared by the whole app, so tests compare this count with the one taken before
    // the tap.
    std::size_t queued() { return QVPublishManager::sharedInstance().getPublishArray().count(); }
    // The text a date row is expected to show, made with the same formatter, so that no test
    // spells out a local time.
    static std::string local(Date date) { return IOS8601::stringWithoutSecondFromDate(date); }
};

TEST_F(ActivityEditorTest, ANewActivityStartsHalfAnHourOnAndSavingAtOnceSendsIt) {
    std::vector<std::string> broadcasts;
    ObserverToken token = NotificationCenter::defaultCenter().addObserver(
        ViewController::kGoToActivityAfterPost, [&](const Notification& note) { broadcasts.push_back(note.name); });
    auto editor = open();
    ASSERT_TRUE(editor);
    // The editor opens at 10:17:42. The seconds are dropped, giving 10:17:00, and half an hour is
    // added; the end and the enrolment deadline both lie a day after that.
    const Date start = Date{std::chrono::seconds{1426846620}} + 30min;  // 10:47:00
    EXPECT_EQ(editor->beginDate(), start);
    EXPECT_EQ(editor->endDate(), start + 24h);
    EXPECT_EQ(editor->enrollEndDate(), start + 24h);
    EXPECT_EQ(editor->beginRow().value->text(), local(start));
    EXPECT_EQ(editor->enrollRow().value->text(), local(start + 24h));
    EXPECT_EQ(editor->memberRow().value->text(), "无限制");
    EXPECT_EQ(editor->countLable()->text(), "0/2500");
    EXPECT_TRUE(editor->inviteRow().control->isOn());
    EXPECT_TRUE(editor->recommendRow().control->isOn());
    EXPECT_FALSE(editor->approveRow().control->isOn());
    EXPECT_TRUE(editor->enrollRow().view->isHidden()) << "the advanced box starts closed";

    fill(*editor);
    const std::size_t before = queued();
    editor->saveButton()->tap();
    pump();
    ASSERT_EQ(queued(), before + 1);
    const auto sent = QVPublishManager::sharedInstance().getPublishArray().allObjects().back();
    // The pointers are compared: what waits in the queue is the editor's own post, not a copy of
    // it.
    EXPECT_EQ(sent, editor->atomForPublish());
    EXPECT_EQ(sent->type, QVPublishAtom::kTypeActivity);
    EXPECT_EQ(sent->title, "周末爬山");
    EXPECT_EQ(sent->address, "香山公园");
    // The times go out in UTC, while the rows above show them through local().
    EXPECT_EQ(sent->start_time, "2015-03-20T10:47:00Z");
    EXPECT_EQ(sent->end_time, "2015-03-21T10:47:00Z");
    EXPECT_EQ(sent->activityDetails.get().deadline, "2015-03-21T10:47:00Z");
    // Zero stands for no limit, which the row shows as "无限制".
    EXPECT_EQ(sent->max_count, 0);
    // The author takes part from the start, so the count of people joined begins at one.
    EXPECT_EQ(sent->joined.get(), true);
    EXPECT_EQ(sent->joined_count.get(), 1);
    EXPECT_EQ(sent->allow_invite, true);
    EXPECT_EQ(sent->check_applicant, false);
    // 39.99 rounded to a float and widened again is about 39.9900017, so comparing with the plain
    // double 39.99 would fail.
    EXPECT_EQ(sent->loc_latitude, static_cast<double>(39.99f)) << "kept in single precision";
    EXPECT_EQ(sent->loc_longitude, static_cast<double>(116.19f));
    EXPECT_EQ(broadcasts.size(), 1u);
    const auto records = UsageAnalytics::sharedInstance().records();
    // Other events may be recorded as well, so the test looks for this one among them and does not
    // compare the whole list.
    EXPECT_TRUE(std::any_of(records.begin(), records.end(),
                            [](const auto& record) { return record.name == "create_activity"; }));
}

// Each case breaks one check of a filled form and every later one with it: only the first
// speaks (its shake or toast), the later ones stay quiet, and nothing is sent.
TEST_F(ActivityEditorTest, SavingChecksInOrderAndStopsAtTheFirstFault) {
    using Editor = PostActivityViewController;
    // One way to spoil a filled form, with the sign expected for it. A null from `shaken` means
    // that no view shakes, and a null `toast` that no toast may appear; the limit of one has both
    // signs.
    struct Fault {
        const char* name;
        std::function<void(Editor&)> breakIt;
        std::function<UIView*(Editor&)> shaken;
        const char* toast;
    };
    const auto none = [](Editor&) -> UIView* { return nullptr; };
    // The order of the entries is the order of the checks under test. A new check in the editor
    // needs its entry at the same place here, or the rounds below expect the wrong sign.
    const Fault faults[] = {
        {"a name of spaces", [](Editor& e) { e.activityNameField()->setText("  \t "); },
         [](Editor& e) -> UIView* { return e.activityNameField(); }, nullptr},
        {"no address", [](Editor& e) { e.setAddress("", false, 0, 0); },
         [](Editor& e) -> UIView* { return e.addressRow().view.get(); }, nullptr},
        {"a description of line breaks", [](Editor& e) { e.descriptionTextView()->setText("\n\n"); },
         [](Editor& e) -> UIView* { return e.descriptionTextView(); }, nullptr},
        {"a limit of one", [](Editor& e) { e.setMemberCount(1); },
         [](Editor& e) -> UIView* { return e.memberRow().view.get(); }, "PUBLIC_ACTIVITY_INVALID_ONE_PEOPLE_COUNT"},
        {"a start equal to now", [this](Editor& e) { world.clock().setNow(e.beginDate()); }, none,
         "PUBLIC_ACTIVITY_INVALID_START_TIME"},
        {"an end before the start",
         [](Editor& e) {
             // The end goes to 10:46, one minute before the start at 10:47. The date is set
             // through the picker, as a user would set it.
             e.chooseEndDate();
             datePicker()->selectDate(e.beginDate() - 1min);
             datePicker()->doneButton()->press();
         },
         none, "PUBLIC_ACTIVITY_INVALID_ENDD_TIME"},
        {"a deadline after the end",
         [](Editor& e) {
             // This runs before the end is spoiled, so the deadline becomes 10:48 on the next day.
             // It stays behind the end also after that moves to 10:46 on the first day, which
             // keeps both faults in place together.
             e.chooseEnrollEndDate();
             datePicker()->selectDate(e.endDate() + 1min);
             datePicker()->doneButton()->press();
         },
         none, "PUBLIC_ACTIVITY_INVALID_DEADLINE"},
    };
    const std::size_t count = std::size(faults);
    // Round `first` spoils that entry and all after it: round 0 has all seven faults, round 6 only
    // the late deadline.
    for (std::size_t first = 0; first < count; ++first) {
        SCOPED_TRACE(faults[first].name);
        // An earlier round may have moved the clock to the start time; each round begins again at
        // 10:17:42.
        world.clock().setNow(kActivityOpenedAt);
        auto editor = open();
        fill(*editor);
        // The last first: the start becomes "now" only after the end and the deadline were picked.
        for (std::size_t fault = count; fault-- > first;) {
            // The index is lowered in the loop's condition, so the unsigned value is never used
            // below `first`. With `first` at 5, entry 6 is spoiled and then entry 5.
            faults[fault].breakIt(*editor);
        }
        const std::size_t before = queued();
        editor->saveButton()->tap();
        pump();
        EXPECT_EQ(queued(), before);
        for (std::size_t fault = first; fault < count; ++fault) {
            if (UIView* view = faults[fault].shaken(*editor)) {
                // The first fault's view must shake, and the views of the later faults, though
                // spoiled too, must not. Entries that name no view are passed over.
                EXPECT_EQ(shakes(view), fault == first) << faults[fault].name;
            }
        }
        const char* toast = faults[first].toast;
        // The whole list is compared, so a second toast from a later check fails the round, as
        // does any toast where only a shake is expected.
        EXPECT_EQ(toastTexts(), toast ? std::vector<std::string>{toast} : std::vector<std::string>{});
        // Toasts left standing would be counted in the next round's list.
        letToastsGo();
        // Popping the page directly goes around cancelAction(), which would ask about the filled
        // form.
        stack->popToRootViewControllerAnimated(false);
        pump();
    }
}

TEST_F(ActivityEditorTest, ADeadlineBeforeTheStartOrEqualToTheEndPasses) {
    // Only the sign of the shift is used: the negative one picks a deadline at 10:37, ten minutes
    // before the start, and zero picks exactly the end. Together with the fault "a deadline after
    // the end" this fixes the rule: the deadline is measured against the end alone, and equality
    // passes.
    for (const Duration shift : {Duration(-24h), Duration(0)}) {
        auto editor = open();
        fill(*editor);
        editor->chooseEnrollEndDate();
        datePicker()->selectDate(shift < Duration(0) ? editor->beginDate() - 10min : editor->endDate());
        datePicker()->doneButton()->press();
        const std::size_t before = queued();
        editor->saveButton()->tap();
        pump();
        EXPECT_EQ(queued(), before + 1);
        stack->popToRootViewControllerAnimated(false);
        pump();
    }
}

TEST_F(ActivityEditorTest, APickedDateLosesItsSecondsAndACancelledOneChangesNothing) {
    auto editor = open();
    tapOn(*editor->beginRow().view);
    ASSERT_TRUE(datePicker());
    EXPECT_EQ(datePicker()->datePickerMode(), UIDatePickerMode::DateAndTime);
    // 10:17:42 plus two hours and 33 seconds is 12:18:15. Cut to the minute it is 12:18:00, which
    // is the opening time plus two hours and 18 seconds, as expected below.
    datePicker()->selectDate(kActivityOpenedAt + 2h + 33s);
    datePicker()->doneButton()->press();
    EXPECT_EQ(editor->beginDate(), kActivityOpenedAt + 2h + 18s);
    EXPECT_EQ(editor->beginRow().value->text(), local(kActivityOpenedAt + 2h + 18s));
    tapOn(*editor->endRow().view);
    datePicker()->selectDate(kActivityOpenedAt + 5h);
    datePicker()->cancelButton()->press();
    // Still the default end, 10:47 on the next day: the date turned to in the picker counts only
    // with the done button.
    EXPECT_EQ(editor->endDate(), Date{std::chrono::seconds{1426846620}} + 30min + 24h);
}

TEST_F(ActivityEditorTest, ThePeopleLimitPageRefusesOneAndHandsBackTheLeadingNumber) {
    // `handed` is the limit the editor's post holds afterwards. Where the page stays, nothing was
    // handed back and the limit is still the 0 it opened with.
    struct Case {
        const char* typed;
        bool stays;
        std::int32_t handed;
        const char* row;
    };
    const Case cases[] = {
        {"", false, 0, "无限制"},
        {"1", true, 0, "无限制"},
        {"10", false, 10, "10"},
        {"01", false, 1, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto editor = open();
        editor->chooseMemberCount();
        pump();
        auto* page = dynamic_cast<ChooseActivityMemberViewController*>(top());
        ASSERT_TRUE(page);
        EXPECT_EQ(page->field()->text(), "") << "0 opens an empty field";
        EXPECT_TRUE(page->field()->isFirstResponder());
        page->field()->insertText(c.typed);
        page->saveBtn()->tap();
        pump();
        // After a successful save the page has left the stack, so from here on its pointer is only
        // compared and not followed.
        EXPECT_EQ(top() == page, c.stays);
        EXPECT_EQ(toastTexts(), c.stays ? std::vector<std::string>{"PUBLIC_ACTIVITY_INVALID_ONE_PEOPLE_COUNT"}
                                        : std::vector<std::string>{});
        letToastsGo();
        EXPECT_EQ(editor->atomForPublish()->max_count, c.handed);
        EXPECT_EQ(editor->memberRow().value->text(), c.row);
        stack->popToRootViewControllerAnimated(false);
        pump();
    }
}

TEST_F(ActivityEditorTest, ThePeopleLimitFieldTakesAtMostFourCharacters) {
    auto editor = open();
    editor->setMemberCount(25);
    editor->chooseMemberCount();
    pump();
    auto* page = dynamic_cast<ChooseActivityMemberViewController*>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->field()->text(), "25");
    // "25" and "00" make exactly four characters, the most the field takes.
    EXPECT_TRUE(page->field()->insertText("00"));
    EXPECT_FALSE(page->field()->insertText("1")) << "a fifth character";
    // With all four characters selected, typing "9" would leave one. The check still counts four
    // and one, makes it five, and refuses.
    page->field()->setSelectedRange(NSRange{0, 4});
    EXPECT_FALSE(page->field()->insertText("9")) << "the check adds to the whole text";
    page->field()->setText("12");
    // Text that ends in a line break is taken and cut: "12" and "345" make "12345", of which the
    // first four characters stay and the line break goes.
    EXPECT_TRUE(page->field()->insertText("345\n"));
    EXPECT_EQ(page->field()->text(), "1234");
    // The back button hands nothing back.
    page->cancelAction();
    pump();
    EXPECT_EQ(editor->atomForPublish()->max_count, 25);
}

TEST_F(ActivityEditorTest, ThePhonePageSavesAnEmptyOrLongEnoughNumberTrimmed) {
    auto editor = open();
    // A new activity starts with the phone number of the signed-in user's account.
    EXPECT_EQ(editor->atomForPublish()->activityDetails.get().phone_no,
              GlobalData::sharedInstance().user()->phone_account);
    editor->chooseCallNumber();
    pump();
    auto* page = dynamic_cast<ChooseActivityCallViewController*>(top());
    ASSERT_TRUE(page);
    struct Case {
        const char* text;
        bool enabled;
    };
    // The length is counted without the spaces around it: " 1234567 " has nine characters but
    // seven digits and keeps the button off, while eight digits turn it on. An empty number is
    // allowed, which lets the user remove it.
    for (const Case& c : {Case{"", true}, Case{"1", false}, Case{" 1234567 ", false}, Case{"12345678", true}}) {
        SCOPED_TRACE(c.text);
        // The field is emptied from code and then filled with insertText(), so that the text
        // arrives as typed text and the button follows it.
        page->field()->setText("");
        page->field()->insertText(c.text);
        EXPECT_EQ(page->saveBtn()->isEnabled(), c.enabled);
    }
    page->field()->setText("");
    // A space and 25 digits go in; the space is dropped and the first twenty digits stay.
    page->field()->insertText(" 0123456789012345678901234");
    EXPECT_EQ(page->field()->text(), "01234567890123456789");
    page->field()->setText(" 010-8888 6666 ");
    page->saveBtn()->tap();
    pump();
    EXPECT_EQ(top(), editor.get());
    // Only the spaces at the ends are trimmed on saving; the hyphen and the space inside the
    // number stay.
    EXPECT_EQ(editor->atomForPublish()->activityDetails.get().phone_no, "010-8888 6666");
    EXPECT_EQ(editor->callRow().value->text(), "010-8888 6666");
}

TEST_F(ActivityEditorTest, TheAddressPageReturnsATypedTextWithoutACoordinate) {
    auto editor = open();
    editor->setAddress("香山公园", true, 39.99, 116.19);
    tapOn(*editor->addressRow().view);
    auto* page = dynamic_cast<ChooseAddressViewController*>(top());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->searchTextField()->text(), "香山公园");
    // Blank text is refused: the page stays on top and its field shakes, and the editor's address
    // is left alone.
    page->searchTextField()->setText("   ");
    page->saveAction();
    pump();
    EXPECT_EQ(top(), page);
    EXPECT_TRUE(shakes(page->searchTextField()));
    page->searchTextField()->setText("");
    // Typed text is cut at forty characters, so the last of the 41 letters is lost.
    page->searchTextField()->insertText(std::string(41, 'a'));
    EXPECT_EQ(page->searchTextField()->text(), std::string(40, 'a'));
    page->searchTextField()->setText(" 北京植物园 ");
    page->saveAction();
    pump();
    EXPECT_EQ(top(), editor.get());
    // The spaces around the name are trimmed. The page hands back the text alone, so the post
    // keeps the coordinate set at the beginning.
    EXPECT_EQ(editor->addressText(), "北京植物园");
    EXPECT_EQ(editor->atomForPublish()->loc_latitude, static_cast<double>(39.99f)) << "the coordinate stays";
}

TEST_F(ActivityEditorTest, TheAdvancedBoxOpensAndClosesAndTheGuideShowsUntilDismissed) {
    // Takes back what the fixture's constructor set, before the editor opens and looks at it.
    QVGuideManager::sharedInstance().updateGuide(QVGuideManager::kPublishActivity, false);
    auto editor = open();
    ASSERT_TRUE(editor->guideView());
    // Left without touching the guide, which must not count as having seen it.
    stack->popToRootViewControllerAnimated(false);
    pump();
    editor = open();
    ASSERT_TRUE(editor->guideView()) << "shown on every opening until dismissed";
    // The tap both removes the guide and records it as seen.
    tapOn(*editor->guideView());
    EXPECT_FALSE(editor->guideView());
    EXPECT_TRUE(QVGuideManager::sharedInstance().isGuide(QVGuideManager::kPublishActivity));

    const double closedHeight = editor->scrollView()->contentSize().height;
    // The scrolled area ends 90 points below the last visible row: the advanced row while the box
    // is closed, the approval row once it is open. A row added at the end of the box moves this
    // reference.
    EXPECT_EQ(closedHeight, CGRectGetMaxY(editor->advanceRow()->frame()) + 90);
    editor->scrollView()->setContentOffset(CGPointMake(0, 0));
    tapOn(*editor->advanceRow());
    EXPECT_TRUE(editor->expandAdvance());
    // Gives the opening animation time to end before the rows and the height are read.
    world.clock().advance(1s);
    pump();
    EXPECT_FALSE(editor->approveRow().view->isHidden());
    EXPECT_EQ(editor->scrollView()->contentSize().height, CGRectGetMaxY(editor->approveRow().view->frame()) + 90);
    editor->toggleAdvance();
    // Closing hides the rows at once, without any time passing.
    EXPECT_TRUE(editor->enrollRow().view->isHidden());
}

TEST_F(ActivityEditorTest, TheDescriptionIsCutAtItsLimitOnceTheCompositionIsCommitted) {
    auto editor = open();
    UITextView& text = *editor->descriptionTextView();
    // The letters are ASCII, so the size in bytes checked below is also the number of characters.
    text.setText(std::string(2499, 'a'));
    text.becomeFirstResponder();
    // Marked text is still being composed by the input method, so it is counted but not cut: 2499
    // and 4 make 2503. Cutting here would break the composition. Once committed, only the "z" fits
    // and the text ends at 2500.
    text.setMarkedText("zhon");
    EXPECT_EQ(editor->countLable()->text(), "2503/2500");
    text.unmarkText();
    EXPECT_EQ(text.text().size(), 2500u);
    EXPECT_EQ(editor->countLable()->text(), "2500/2500");
}

TEST_F(ActivityEditorTest, LeavingAsksOnlyWhenTheNameDescriptionOrAddressHoldsSomething) {
    auto editor = open();
    editor->cancelAction();
    pump();
    // The form is untouched, so the page closes without a question; the default dates and the
    // default phone number do not count as content.
    EXPECT_FALSE(shownAlert());
    EXPECT_EQ(top(), root.get());

    editor = open();
    editor->activityNameField()->setText("周末爬山");
    editor->cancelAction();
    pump();
    ASSERT_TRUE(shownAlert());
    // The save answer closes the page and puts exactly one draft in the box.
    shownAlert()->tapButtonAtIndex(PostActivityViewController::kDraftSaveButton);
    pump();
    EXPECT_EQ(top(), root.get());
    const auto drafts = QVDraftManager::sharedInstance().getDraftArray().allObjects();
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0]->title, "周末爬山");

    // Reopened and sent, the draft leaves the draft box.
    QVPostEditors::pushDraftEditor(*stack, drafts[0]);
    pump();
    auto* reopened = dynamic_cast<PostActivityViewController*>(top());
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->activityNameField()->text(), "周末爬山");
    // The draft holds only the name, so the description and an address are added to pass the
    // checks of saving. An address without a coordinate is enough.
    reopened->descriptionTextView()->setText("一起去");
    reopened->setAddress("香山", false, 0, 0);
    reopened->saveButton()->tap();
    pump();
    EXPECT_EQ(QVDraftManager::sharedInstance().getDraftArray().count(), 0u);
}

// Kept with two pictures and a clip, reopened, edited and left with the cancel answer, then
// reopened and sent: the pictures and the clip come back each time and go out with it.
TEST_F(ActivityEditorTest, ADraftsPicturesAndClipComeBackAndGoOutWithIt) {
    albumPicture("hill", 1);
    albumPicture("lake", 2);
    auto editor = open();
    fill(*editor);
    for (const char* name : {"hill.jpg", "lake.jpg"}) {
        // Each picture arrives some time after the choose button is tapped, so the loop waits for
        // the count to grow past this value before it adds the next.
        const std::size_t before = editor->atomForPublish()->getMultiImagesAtom().size();
        editor->addImageAction();
        window->findViewOfType<ActionSheet>()->tapButtonAtIndexPath(NSIndexPath{0, 0});
        pump();
        auto* picker = dynamic_cast<UINavigationController*>(editor->presentedViewController());
        ASSERT_TRUE(picker);
        tapButton(*picker->topViewController(), name);
        pump();
        tapButton(*picker->topViewController(), "IMAGE_PICKER_CHOOSE");
        ASSERT_TRUE(world.runUntil([&] { return editor->atomForPublish()->getMultiImagesAtom().size() > before; }));
        pump();
    }
    const std::filesystem::path clipFile = *AudioFilePaths::recordFolder() / "clip.amr";
    // Only the opening bytes of an AMR file are written; the test follows the file's path and
    // plays no sound.
    testing::writeFile(clipFile, {'#', '!', 'A', 'M', 'R', '\n'});
    QVPostPreparation::attachVoiceClip(*editor->atomForPublish(), QVMediaFile::generateAudioMediaFile(clipFile));
    // Describes each attachment by its type and local path, in order, so comparing two of these
    // lists finds a lost, swapped or replaced file. A post without a media list gives an empty
    // one.
    const auto media = [](const QVPublishAtom& post) {
        std::vector<std::string> files;
        for (const auto& file : post.media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{})) {
            files.push_back(*file->type + ":" + file->localURL.value_or(""));
        }
        return files;
    };
    const std::vector<std::string> kept = media(*editor->atomForPublish());
    // Two pictures and the clip. Without this check the comparisons below could pass on empty
    // lists.
    ASSERT_EQ(kept.size(), 3u);
    leave(*editor, PostActivityViewController::kDraftSaveButton);
    ASSERT_EQ(drafts().size(), 1u);

    auto* reopened = reopen<PostActivityViewController>(drafts()[0]);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(media(*reopened->atomForPublish()), kept);
    EXPECT_EQ(reopened->imageGridView()->imageCells().size(), 2u);
    // The name and the clip are changed in the reopened editor only. After the cancel answer the
    // stored draft must still have both, so the editor may not work on the draft's own data.
    reopened->activityNameField()->setText("改了名字");
    QVPostPreparation::removeVoiceClip(*reopened->atomForPublish());
    leave(*reopened, PostActivityViewController::kDraftCancelButton);
    ASSERT_EQ(drafts().size(), 1u);
    EXPECT_EQ(drafts()[0]->title, "周末爬山");
    EXPECT_EQ(media(*drafts()[0]), kept);

    reopened = reopen<PostActivityViewController>(drafts()[0]);
    ASSERT_TRUE(reopened);
    EXPECT_EQ(media(*reopened->atomForPublish()), kept);
    EXPECT_EQ(reopened->activityNameField()->text(), "周末爬山");
    const std::shared_ptr<QVPublishAtom> sent = send(*reopened);
    ASSERT_TRUE(sent);
    EXPECT_EQ(media(*sent), kept);
    // Sending takes the draft out of the box.
    EXPECT_TRUE(drafts().empty());
}

// Nine pictures at most: at nine the add icon opens no chooser, and a draft holding more
// reopens with its first nine.
TEST_F(ActivityEditorTest, PicturesStopAtNine) {
    // Puts a picture of its own name into the album and wraps it as a media file, as if it had
    // been picked there.
    const auto pictureOf = [&](int n) {
        return QVMediaFile::generateImageMediaFromAssetFile(ALAssetsHelper::retrieveAssetFromAssetURL(
            albumPicture("p" + std::to_string(n), static_cast<unsigned>(n + 1))));
    };
    albumPicture("ninth", 20);
    auto editor = open();
    std::vector<std::shared_ptr<QVMediaFile>> eight;
    for (int n = 0; n < 8; ++n) {
        eight.push_back(pictureOf(n));
    }
    // The eight pictures are put on the post without the picker, so the grid has to be told to
    // read them again.
    QVChooseImage::generateMediaFiles(eight, *editor->atomForPublish());
    editor->refreshPictures();
    tapOn(*editor->addImageIcon());
    window->findViewOfType<ActionSheet>()->tapButtonAtIndexPath(NSIndexPath{0, 0});
    pump();
    auto* picker = dynamic_cast<UINavigationController*>(editor->presentedViewController());
    ASSERT_TRUE(picker);
    tapButton(*picker->topViewController(), "ninth.jpg");
    pump();
    tapButton(*picker->topViewController(), "IMAGE_PICKER_CHOOSE");
    // With eight pictures the chooser still opens, and the ninth comes in by the usual way,
    // through the album.
    ASSERT_TRUE(world.runUntil([&] { return editor->atomForPublish()->getMultiImagesAtom().size() == 9; }));
    pump();
    EXPECT_EQ(editor->imageGridView()->imageCells().size(), 9u);
    tapOn(*editor->addImageIcon());
    EXPECT_FALSE(window->findViewOfType<ActionSheet>()) << "no chooser past nine";
    EXPECT_FALSE(editor->presentedViewController());

    auto draft = std::make_shared<QVPublishAtom>();
    draft->type = QVPublishAtom::kTypeActivity;
    draft->title = "周末爬山";
    std::vector<std::shared_ptr<QVMediaFile>> twelve;
    for (int n = 0; n < 12; ++n) {
        twelve.push_back(pictureOf(n));
    }
    // Set directly on the draft, since the editor itself would not let more than nine in.
    draft->media_files = twelve;
    auto* reopened = reopen<PostActivityViewController>(draft);
    ASSERT_TRUE(reopened);
    // The post and the grid are both checked: the three pictures too many must be gone from what
    // would be sent, not merely left undrawn.
    EXPECT_EQ(reopened->atomForPublish()->getMultiImagesAtom().size(), 9u);
    EXPECT_EQ(reopened->imageGridView()->imageCells().size(), 9u);
}

TEST_F(ActivityEditorTest, Draws) {
    LocalizedStringTable::current().setShowsKeys(false);  // drawn in Chinese
    auto editor = open();
    fill(*editor);
    // fill() sets the description from code, so the notice that typing would bring is given by
    // hand before the picture is taken.
    editor->textViewDidChange(editor->descriptionTextView());
    editor->toggleAdvance();
    // Lets the box finish opening, so that the screenshot shows it at rest.
    world.clock().advance(1s);
    pump();
    const testing::Drawing drawing = testing::saveScreenshot(*window, "filled");
    EXPECT_TRUE(drawing.showsText("香山公园"));
    EXPECT_TRUE(drawing.shows(*editor->advanceRow()));
}

}  // namespace
}  // namespace quelto
