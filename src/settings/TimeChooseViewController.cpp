/*
 * Lets the user pick the start and end of the no-disturb period and saves them. setupUI splits the
 * user's stored period into two text fields and two seed dates; a tap on a field opens a picker,
 * whose result updates the date and the text together. Finishing reads the texts back, not the
 * dates, checks them and sends them to the server. Once that succeeds, saved() updates the
 * signed-in user, tells the delegate and leaves.
 */
#include "settings/TimeChooseViewController.h"

#include <chrono>

#include "BaseUI-Kit/ActionSheetBridge.h"
#include "BaseUI-Kit/QVBtn.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NSCalendar.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "settings/NoDisturbViewController.h"
#include "settings/SettingNavigationBar.h"
#include "ui/MGLine.h"
#include "ui/MGScrollView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr double kChooserSpacerHeight = 15;
constexpr std::int64_t kTimePickerMode = 0;

// `date` moved to the local time of day `hour`:`minute` of its own day.
Date atLocalTime(Date date, int hour, int minute, int second = 0) {
    using namespace std::chrono;
    const NSDateComponents parts = NSCalendar::components(date);
    // Shifts by the difference in each part: for 23:00 from 09:30:20 it adds 14 hours and takes
    // off 30 minutes and 20 seconds, giving 23:00:00 on the same day.
    return date + hours(hour - parts.hour) + minutes(minute - parts.minute) + seconds(second - parts.second);
}

}  // namespace

// Gives the time on the following day, or none if the text is not a time of day. At 10:00, "08:00"
// becomes tomorrow's 08:00. The added day puts the result after the present moment even for
// "00:00", which becomes the coming midnight.
std::optional<Date> TimeChooseViewController::getCustomDate(const std::string& text) {
    const auto time = NoDisturbViewController::timeOfDay(text);
    if (!time) {
        return std::nullopt;
    }
    const Date now = AppContext::current().clock().now();
    return atLocalTime(now, time->first, time->second) + std::chrono::seconds(86400);
}

void TimeChooseViewController::setupUI() {
    const auto bar = insertSettingNavigationBar(NSLocalizedString("SETTING_NOTIFICATION_NODISTURB"));
    const double width = view()->frame().size.width;
    // Ends 6 points from the right edge: in a view 320 wide it spans 260 to 314.
    finishButton_ = QVUtils::insertTextBtn(CGRectMake(width - 54 - 6, 24, 54, 40), NSLocalizedString("SETTING_FINISH"), bar.get());
    finishButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    finishButton_->addTarget(this, &TimeChooseViewController::rightitemAction, UIControlEventTouchUpInside);

    scroller_ = insertPageScroller();
    auto spacer = getFreeDetailLine();
    spacer->setFrame(CGRectMake(0, 0, width, kChooserSpacerHeight));
    scroller_->addBox(spacer);

    // An unset period goes in as empty text, leaving the ends to windowEnds.
    const auto [start, end] = NoDisturbViewController::windowEnds(GlobalData::sharedInstance().user()->noDisturbDateStr.value_or(""));
    startText_ = getQVTextFieldWithText(start);
    endText_ = getQVTextFieldWithText(end);
    endText_->setTextColor(UIColor::fromRGB(33, 33, 33));
    startDate_ = getCustomDate(start);
    endDate_ = getCustomDate(end);

    // The row's own tap does nothing; the text field placed in it reacts through
    // textFieldShouldBeginEditing.
    auto startLine = getNormalMGLine(NSLocalizedString("PUBLIC_ACTIVITY_START_TIME"), [] {});
    startLine->setTopBorder(kBorderColor, kBorderHeight);
    startLine->setRightItems({startText_});
    scroller_->addBox(startLine);
    auto endLine = getNormalMGLine(NSLocalizedString("PUBLIC_ACTIVITY_ENDD_TIME"), [] {});
    endLine->setRightItems({endText_});
    scroller_->addBox(endLine);
    scroller_->layout();
}

// Takes the base row and empties its right side, so that setupUI can put the time field there, 16
// points from the edge.
std::shared_ptr<MGLine> TimeChooseViewController::getNormalMGLine(const std::optional<std::string>& text,
                                                                  std::function<void()> block) {
    auto line = BaseSetViewController::getNormalMGLine(text, std::move(block));
    line->setRightItems({});
    line->setRightPadding(16);
    return line;
}

std::shared_ptr<UITextField> TimeChooseViewController::getQVTextFieldWithText(const std::string& text) {
    auto field = std::make_shared<UITextField>(CGRectMake(0, 0, view()->frame().size.width - 156, kRowHeight));
    field->setText(text);
    field->setBorderStyle(UITextBorderStyle::None);
    field->setTextAlignment(NSTextAlignment::Left);
    field->setFont(UIFont::systemFontOfSize(15));
    // Without this delegate a tap would start ordinary typing instead of opening the picker.
    field->setDelegate(this);
    return field;
}

bool TimeChooseViewController::textFieldShouldBeginEditing(UITextField* textField) {
    if (textField == startText_.get()) {
        chooseBeginDateAction(kTimePickerMode);
    } else if (textField == endText_.get()) {
        chooseEndDateAction(kTimePickerMode);
    }
    // Refusing the edit keeps the keyboard away, so the texts come from the stored period or the
    // picker, not from typing.
    return false;
}

void TimeChooseViewController::chooseBeginDateAction(std::int64_t mode) { chooseDate(mode, startDate_, *startText_); }

void TimeChooseViewController::chooseEndDateAction(std::int64_t mode) { chooseDate(mode, endDate_, *endText_); }

// Opens the picker at the stored date, or at the present moment if there is none. The bridge is
// held in picker_ so that it lasts beyond this call. The callback captures which end is meant as a
// flag, not the two references, since those point into a controller that may be gone when the
// answer comes.
void TimeChooseViewController::chooseDate(std::int64_t mode, std::optional<Date>& stored, UITextField& field) {
    view()->endEditing(true);
    const Date now = AppContext::current().clock().now();
    picker_ = std::make_shared<ActionSheetBridge>();
    const bool start = &field == startText_.get();
    picker_->showDateTimePicker(
        mode, stored.value_or(now), now, std::nullopt, view(),
        [weak = weak_from_this(), start](std::optional<Date> picked) {
            const auto self = std::static_pointer_cast<TimeChooseViewController>(weak.lock());
            // No pick leaves both the date and the text as they were.
            if (!self || !picked) {
                return;
            }
            std::optional<Date>& date = start ? self->startDate_ : self->endDate_;
            const NSDateComponents time = NSCalendar::components(*picked);
            // Keeps the stored day and takes just the time from the pick: tomorrow 08:00 with a
            // pick of today 22:15 becomes tomorrow 22:15. Without a stored date the pick's own day
            // is used.
            date = atLocalTime(date.value_or(*picked), time.hour, time.minute, time.second);
            (start ? self->startText_ : self->endText_)->setText(IOS8601::timeStringFromDate(*date));
        },
        NSLocalizedString(start ? "PUBLIC_ACTIVITY_START_TIME" : "PUBLIC_ACTIVITY_ENDD_TIME"));
}

void TimeChooseViewController::rightitemAction() {
    const auto start = NoDisturbViewController::timeOfDay(startText_->text());
    const auto end = NoDisturbViewController::timeOfDay(endText_->text());
    // Compared as times: "8:00" and "08:00" are the same moment.
    if (!start || !end || *start == *end) {
        QVUtils::showAlert(NSLocalizedString("PUBLIC_ACTIVITY_INVALID_ENDD_TIME"), "");
        return;
    }
    startIOS8601Str_ = NoDisturbViewController::getIOS8601DateString(startText_->text()).value_or("");
    endIOS8601Str_ = NoDisturbViewController::getIOS8601DateString(endText_->text()).value_or("");
    showWaittingView();
    // The leading true switches no-disturb on together with the new period, which saved() mirrors
    // in the local user.
    QVContactsManager::sharedInstance().updateUserSettingDisturbMode(
        true, startIOS8601Str_, endIOS8601Str_, [weak = weak_from_this()](bool success) {
            if (const auto self = std::static_pointer_cast<TimeChooseViewController>(weak.lock())) {
                self->saved(success);
            }
        });
}

void TimeChooseViewController::saved(bool success) {
    // Comes first so that the waiting view goes away on failure too; the screen then stays open
    // with the chosen times for another try.
    hideWaittingView();
    if (!success) {
        QVUtils::showAlert(NSLocalizedString("SETTING_DISTURB_FAILED"), "");
        return;
    }
    // Joined as "23:00-07:00", the form in which setupUI hands the stored period to windowEnds.
    const std::string window = startText_->text() + "-" + endText_->text();
    QVContactsManager::changeSignedInUser([window](QVUser& user) {
        user.noDisturbState = true;
        user.noDisturbDateStr = window;
    });
    // The delegate is held weakly and may be gone; it is told before the screen is left.
    if (const auto listener = delegate.lock()) {
        listener->TimeChooseStr(window);
    }
    cancelAction();
}

}  // namespace quelto
