/*
 * Shows alerts and pickers through their wrappers, acts on them as a user would, and compares what
 * reached the callbacks with what was expected. An alert is reached through its wrapper, a picker
 * mostly through the list of visible pickers. Callbacks write into locals captured by reference,
 * so those locals are declared before the alert or bridge that uses them. Lifetimes are tested as
 * well: an owner or a target may go away while its alert or picker is still open, and the later
 * tap must then reach nobody.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/ActionSheetBridge.h"
#include "BaseUI-Kit/KDAlertView.h"
#include "core/IOS8601.h"
#include "foundation/UTF16.h"
#include "support/TestWorld.h"
#include "ui/UIView.h"
#include "ui/UIViewController.h"

namespace quelto {
namespace {

using namespace std::chrono_literals;
using testing::WorldTest;

class AlertsAndPickersTest : public WorldTest {
protected:
    // Gives null for no picker and also for two or more, so a picker left open by an earlier step
    // is not taken for the one under test.
    static std::shared_ptr<AbstractActionSheetPicker> onlyPicker() {
        const auto pickers = AbstractActionSheetPicker::visiblePickers();
        return pickers.size() == 1 ? pickers.front() : nullptr;
    }
};

TEST_F(AlertsAndPickersTest, ThePlainAlertReportsItsTwoButtonsAndASystemCancel) {
    std::vector<std::string> calls;
    // The wrapper has to stay in scope until the tap, because an alert whose wrapper is gone no
    // longer reports.
    KDAlertView alert("TITLE", "MESSAGE", "GLOBAL_CANCEL", "GLOBAL_OK", [&] { calls.push_back("cancel"); },
                      [&] { calls.push_back("other"); });
    ASSERT_EQ(UIAlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(alert.alertView()->tag(), KDAlertView::kPlainAlertTag);
    EXPECT_EQ(alert.alertView()->buttonTitleAtIndex(1), "GLOBAL_OK");
    // Index 1 is the second button and index 0 the cancel button, so this tap records "other".
    alert.alertView()->tapButtonAtIndex(1);

    KDAlertView second("TITLE", "MESSAGE", "GLOBAL_CANCEL", "GLOBAL_OK", [&] { calls.push_back("cancel"); }, {});
    // The confirm callback is left empty here, as only the cancel path is taken.
    second.alertView()->tapButtonAtIndex(0);
    KDAlertView third("TITLE", "MESSAGE", "GLOBAL_CANCEL", "GLOBAL_OK", [&] { calls.push_back("cancel"); }, {});
    // Closing without a tap must end in the same callback as button 0, which gives the second
    // "cancel" in the list.
    third.alertView()->cancel();
    EXPECT_EQ(calls, (std::vector<std::string>{"other", "cancel", "cancel"}));
}

TEST_F(AlertsAndPickersTest, TheTextAlertCutsTheTextToItsLimitAsTheUserTypes) {
    struct Case {
        const char* name;
        std::int64_t limit;
        std::string initial;
        std::string typed;
        std::string expected;
    };
    const std::string twenty = "abcdefghijklmnopqrst";
    // In the first case 20 + 5 letters are cut back to the first 20. In the emoji case 19 letters
    // and one emoji of two UTF-16 units make 21; a cut at 20 would split the pair, so the whole
    // emoji goes and 19 letters remain.
    const Case cases[] = {
        {"25 pasted into a limit of 20", 20, "", twenty + "uvwxy", twenty},
        {"exactly 20 stays whole", 20, "", twenty, twenty},
        {"a negative limit cuts nothing", -1, "", twenty + "uvwxy", twenty + "uvwxy"},
        {"an emoji across the limit goes whole", 20, "", "abcdefghijklmnopqrs\xF0\x9F\x98\x80", "abcdefghijklmnopqrs"},
        {"a long first value is cut at the first edit", 5, "abcdefgh", "i", "abcde"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The optional tells a callback that never ran from one that reported an empty text.
        std::optional<std::string> reported;
        KDAlertView alert("TITLE", "", "HINT", test.initial, test.limit, "GLOBAL_CANCEL", "GLOBAL_OK", {},
                          [&](const std::string& text) { reported = text; });
        UITextField* field = alert.alertView()->textFieldAtIndex(0);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(alert.alertView()->tag(), KDAlertView::kTextAlertTag);
        EXPECT_EQ(field->tag(), KDAlertView::kTextFieldTag);
        EXPECT_EQ(field->placeholder(), "HINT");
        EXPECT_EQ(field->text(), test.initial);  // not cut before an edit
        // The typed text is added after the initial one, and this edit is what triggers the cut:
        // "abcdefgh" plus "i" is nine letters, of which a limit of 5 keeps "abcde".
        field->insertText(test.typed);
        EXPECT_EQ(field->text(), test.expected);
        alert.alertView()->tapButtonAtIndex(1);
        EXPECT_EQ(reported, test.expected);
    }
}

TEST_F(AlertsAndPickersTest, AnAlertWhoseOwnerWentEarlyReportsToNobody) {
    bool called = false;
    // Keeps the alert view alive after its wrapper is destroyed at the end of the block, so that
    // it can still be used.
    std::shared_ptr<UIAlertView> shown;
    {
        KDAlertView alert("TITLE", "", "", "", 20, "GLOBAL_CANCEL", "GLOBAL_OK", [&] { called = true; }, {});
        shown = alert.alertView();
    }
    // Both routes back to the wrapper are tried without it: the edit, which would apply the limit,
    // and the tap, which would run the cancel callback.
    shown->textFieldAtIndex(0)->insertText("abc");
    shown->tapButtonAtIndex(0);
    EXPECT_FALSE(called);
}

// A screen that takes the birthday picker's date.
class BirthdayScreen : public UIViewController {
public:
    // Keeps both arguments so the test can check the date and the view that the picker was opened
    // from.
    void datePickerDoneWithDate(Date date, UIView* element) {
        chosen = date;
        origin = element;
    }
    std::optional<Date> chosen;
    UIView* origin = nullptr;
};

TEST_F(AlertsAndPickersTest, TheBirthdayPickerStaysBetween1900AndTodayAndReportsToAScreenWhileItLives) {
    auto screen = std::make_shared<BirthdayScreen>();
    auto origin = std::make_shared<UIView>();
    ActionSheetBridge::showDatePickerWithtarget(std::weak_ptr<BirthdayScreen>(screen), origin.get());
    // Taking a date leaves the screen its own weak self.
    EXPECT_EQ(screen->weak_from_this().lock(), screen);
    auto picker = std::dynamic_pointer_cast<ActionSheetDatePicker>(onlyPicker());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->title(), "SETIING_SELECT_BIRTHDAY");
    EXPECT_EQ(picker->datePickerMode(), UIDatePickerMode::Date);
    EXPECT_EQ(picker->doneButton()->title(), "SETTING_KEYBOARD_DONE");
    EXPECT_EQ(picker->cancelButton()->title(), "SETTING_KEYBOARD_CANLE");
    EXPECT_EQ(picker->cancelButton()->style(), UIBarButtonItemStyle::Done);
    // The upper bound is compared for equality below, so the clock must read the same here as when
    // the picker took its bound.
    const Date today = world.clock().now();
    const Date earliest = *IOS8601::shortdateFromISO8601("1900-01-01");

    // A date outside the range is moved to the nearest bound, not refused: a day after today gives
    // today, and a day before 1900-01-01 gives 1900-01-01.
    picker->selectDate(today + 24h);
    EXPECT_EQ(picker->selectedDate(), today);
    picker->selectDate(earliest - 24h);
    EXPECT_EQ(picker->selectedDate(), earliest);
    picker->doneButton()->press();
    EXPECT_EQ(screen->chosen, earliest);
    EXPECT_EQ(screen->origin, origin.get());
    EXPECT_TRUE(AbstractActionSheetPicker::visiblePickers().empty());

    // A screen that went before Done hears nothing.
    std::weak_ptr<BirthdayScreen> gone = screen;
    ActionSheetBridge::showDatePickerWithtarget(gone, origin.get());
    // The picker is already open when the screen goes, so the target has to be looked up at the
    // press; the picker must close all the same.
    screen.reset();
    onlyPicker()->doneButton()->press();
    EXPECT_TRUE(AbstractActionSheetPicker::visiblePickers().empty());
}

TEST_F(AlertsAndPickersTest, TheDateTimePickerHasNoUpperBoundWithoutAMaximumAndReportsNoneOnCancel) {
    // An empty entry is a reported cancel, which differs from no entry at all.
    std::vector<std::optional<Date>> reported;
    const Date now = world.clock().now();
    {
        auto bridge = std::make_shared<ActionSheetBridge>();
        bridge->showDateTimePicker(2, now, now - 1h, std::nullopt, nullptr,
                                   [&](std::optional<Date> date) { reported.push_back(date); });
    }  // the caller keeps no reference: the picker holds the bridge
    auto picker = std::dynamic_pointer_cast<ActionSheetDatePicker>(onlyPicker());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->datePickerMode(), UIDatePickerMode::DateAndTime);
    EXPECT_EQ(picker->title(), std::nullopt);
    EXPECT_EQ(picker->maximumDate(), std::nullopt);
    EXPECT_EQ(picker->doneButton()->title(), "GLOBAL_OK");
    // 3650 days ahead is kept as it is, since no maximum was given.
    picker->selectDate(now + 24h * 3650);
    EXPECT_EQ(picker->selectedDate(), now + 24h * 3650);
    picker->selectDate(now - 2h);  // below the minimum
    // Done reports now - 1h, because the selection of now - 2h was raised to the minimum.
    picker->doneButton()->press();

    auto bridge = std::make_shared<ActionSheetBridge>();
    bridge->showDateTimePicker(2, now, std::nullopt, now + 1h, nullptr,
                               [&](std::optional<Date> date) { reported.push_back(date); });
    onlyPicker()->cancelButton()->press();
    EXPECT_EQ(reported, (std::vector<std::optional<Date>>{now - 1h, std::nullopt}));
}

TEST_F(AlertsAndPickersTest, TheNumberPickerReportsTheChosenNumberOrMinusOneWhenNoneIsChosen) {
    std::vector<std::int32_t> reported;
    // Watches the bridge's lifetime without prolonging it.
    std::weak_ptr<ActionSheetBridge> weakBridge;
    {
        auto bridge = std::make_shared<ActionSheetBridge>();
        weakBridge = bridge;
        // Both ends of the range are included, so 3 to 7 gives five rows, and the initial 5 is row
        // 5 - 3 = 2.
        bridge->showNumPicker(3, 7, 5, nullptr, [&](std::int32_t number) { reported.push_back(number); });
    }
    auto picker = std::dynamic_pointer_cast<ActionSheetStringPicker>(onlyPicker());
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->rows(), (std::vector<std::string>{"3", "4", "5", "6", "7"}));
    EXPECT_EQ(picker->selectedIndex(), 2u);
    // Row 4 is the number 3 + 4 = 7, the first value reported.
    picker->selectRow(4);
    picker->doneButton()->press();
    // The picker may still hold the bridge, so the test gives up its own reference before it
    // checks that the bridge is gone.
    picker.reset();
    EXPECT_TRUE(weakBridge.expired());  // let go once its picker reported

    auto bridge = std::make_shared<ActionSheetBridge>();
    bridge->showNumPicker(0, 10, 0, nullptr, [&](std::int32_t number) { reported.push_back(number); });
    // A cancel reports -1 even though a row was preselected; 0 could not serve as the signal,
    // being a number of this range.
    onlyPicker()->cancelButton()->press();
    // A lowest number above the highest gives an empty list of rows.
    bridge->showNumPicker(5, 4, 5, nullptr, [&](std::int32_t number) { reported.push_back(number); });
    EXPECT_TRUE(bridge->numPicker()->rows().empty());
    onlyPicker()->doneButton()->press();  // no row to choose: reported as nothing chosen
    EXPECT_EQ(reported, (std::vector<std::int32_t>{7, -1, -1}));
}

}  // namespace
}  // namespace quelto
