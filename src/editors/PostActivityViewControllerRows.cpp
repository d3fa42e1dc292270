// The activity editor's choosers, its checks and sending.

#include <chrono>

#include "BaseUI-Kit/ActionSheetBridge.h"
#include "ui/ActionSheetDatePicker.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/AnalyticsManager.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "editors/ChooseActivityCallViewController.h"
#include "editors/ChooseActivityMemberViewController.h"
#include "editors/ChooseAddressViewController.h"
#include "editors/PermissionViewController.h"
#include "editors/PostActivityViewController.h"
#include "services/LocationService.h"
#include "editors/QVChooseImage.h"
#include "foundation/AppContext.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "shell/ViewController.h"
#include "ui/UILabel.h"
#include "ui/UINavigationController.h"
#include "ui/UISwitch.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"

namespace quelto {

namespace {

// Colour of an address that has been chosen; showAddress swaps it for light grey while there is
// none.
constexpr UIColor kActivityRowText = UIColor::fromRGB(50, 50, 50);

}  // namespace

// Dates.

void PostActivityViewController::showDates() {
    // Rewrites all three rows from the dates, so one call is right whichever date changed. The
    // rows leave out the seconds, and a picked date has none to lose, since chooseDate cuts it to
    // the whole minute.
    beginRow_.value->setText(IOS8601::stringWithoutSecondFromDate(beginDate_));
    endRow_.value->setText(IOS8601::stringWithoutSecondFromDate(endDate_));
    enrollRow_.value->setText(IOS8601::stringWithoutSecondFromDate(enrollEndDate_));
}

// Passes the member itself by reference, so the pick lands straight in beginDate_. The dates are
// not compared with each other here; validate does that on saving.
void PostActivityViewController::chooseBeginDate() {
    chooseDate(beginDate_, *beginRow_.value, "PUBLIC_ACTIVITY_START_TIME");
}
void PostActivityViewController::chooseEndDate() { chooseDate(endDate_, *endRow_.value, "PUBLIC_ACTIVITY_ENDD_TIME"); }
void PostActivityViewController::chooseEnrollEndDate() {
    chooseDate(enrollEndDate_, *enrollRow_.value, "PUBLIC_ACTIVITY_END_TIME");
}

// Serves all three dates and returns at once; the pick arrives later in the callback. The date
// passed in must be a member of this editor, because its address is kept after the call and
// written to only while the editor can still be locked. The label goes unused, as showDates
// rewrites every date row.
void PostActivityViewController::chooseDate(Date& date, UILabel& /*value*/, const char* nameKey) {
    view()->endEditing(true);
    Date* const chosen = &date;
    // Held in a member so that the bridge outlives this call while its picker is up; the next
    // choice replaces it.
    datePicker_ = std::make_shared<ActionSheetBridge>();
    datePicker_->showDateTimePicker(static_cast<std::int64_t>(UIDatePickerMode::DateAndTime), date, AppContext::current().clock().now(), std::nullopt, view(),
                                    [weak = weakEditor<PostActivityViewController>(), chosen](std::optional<Date> picked) {
                                        const auto self = weak.lock();
                                        // The lock has to succeed before chosen is touched, since
                                        // it points into the editor. An empty pick leaves the date
                                        // as it was.
                                        if (!self || !picked) {
                                            return;
                                        }
                                        *chosen = std::chrono::floor<std::chrono::minutes>(*picked);
                                        // The date now holds whole minutes: a pick of 10:05:42 has
                                        // been stored as 10:05:00.
                                        self->showDates();
                                    },
                                    NSLocalizedString(nameKey));
}

// The address.

void PostActivityViewController::chooseAddress() {
    view()->endEditing(true);
    auto chooser = std::make_shared<ChooseAddressViewController>();
    chooser->setOriginString(addressText_);
    chooser->setAddressHandle([weak = weakEditor<PostActivityViewController>()](const std::string& text, bool hasCoordinate, double latitude,
                                                        double longitude) {
        // The chooser may answer after the editor is gone; the answer is then dropped.
        if (const auto self = weak.lock()) {
            self->setAddress(text, hasCoordinate, latitude, longitude);
        }
    });
    // With no navigation controller nothing is pushed and the address stays as it is.
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(chooser), true);
    }
}

// The coordinate is kept as the post keeps it, in single precision; one out of range is not.
void PostActivityViewController::setAddress(const std::string& text, bool hasCoordinate, double latitude,
                                            double longitude) {
    // The text is stored and shown whatever comes with it; only the coordinate has to pass a check
    // before it reaches the post.
    addressText_ = text;
    showAddress();
    if (hasCoordinate && LocationService::isValidCoordinate({latitude, longitude})) {
        atomForPublish()->loc_latitude = static_cast<float>(latitude);
        atomForPublish()->loc_longitude = static_cast<float>(longitude);
    }
}

// The placeholder is written as the row's ordinary text, so a row with text does not prove that an
// address was chosen. Test addressText_ for that.
void PostActivityViewController::showAddress() {
    const bool none = addressText_.empty();
    addressRow_.value->setText(none ? NSLocalizedString("PUBLIC_ACTIVITY_ADDRESS_PLACEHODLE") : addressText_);
    addressRow_.value->setTextColor(none ? QVColors::kLightGrey : kActivityRowText);
}

// The people limit, the phone and who may see it.

void PostActivityViewController::chooseMemberCount() {
    view()->endEditing(true);
    auto chooser = std::make_shared<ChooseActivityMemberViewController>();
    // A post with no limit set opens the chooser at 0, the same value that showMemberCount shows
    // as no limit.
    chooser->setMemberCount(atomForPublish()->max_count.value_or(0));
    chooser->setMemberHandle([weak = weakEditor<PostActivityViewController>()](std::int32_t count) {
        if (const auto self = weak.lock()) {
            self->setMemberCount(count);
        }
    });
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(chooser), true);
    }
}

// Takes any count, 1 included; validate is what refuses a limit of 1 when the post is saved.
void PostActivityViewController::setMemberCount(std::int32_t count) {
    atomForPublish()->max_count = count;
    showMemberCount();
}

// Reads the count back from the post, so the row shows what will be sent: unset and 0 both give
// the no-limit text, 20 gives "20".
void PostActivityViewController::showMemberCount() {
    const std::int32_t count = atomForPublish()->max_count.value_or(0);
    memberRow_.value->setText(count == 0 ? NSLocalizedString("无限制") : std::to_string(count));
}

void PostActivityViewController::chooseCallNumber() {
    view()->endEditing(true);
    auto chooser = std::make_shared<ChooseActivityCallViewController>();
    chooser->setCallNumber(atomForPublish()->activityDetails.get().phone_no.value_or(""));
    chooser->setNumberHandle([weak = weakEditor<PostActivityViewController>()](const std::string& number) {
        if (const auto self = weak.lock()) {
            self->setCallNumber(number);
        }
    });
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(chooser), true);
    }
}

// The post's details and the row change together here, so the row needs no show method of its own.
void PostActivityViewController::setCallNumber(const std::string& number) {
    atomForPublish()->activityDetails.edit().phone_no = number;
    callRow_.value->setText(number);
}

void PostActivityViewController::permissionAction() {
    view()->endEditing(true);
    auto chooser = std::make_shared<PermissionViewController>();
    // A post with no groups set starts the chooser with an empty selection.
    chooser->setSelectGroupArray(atomForPublish()->for_groups.value_or(std::vector<std::shared_ptr<QVGroup>>{}));
    chooser->setResultHandle([weak = weakEditor<PostActivityViewController>()](const std::vector<std::shared_ptr<QVGroup>>& groups) {
        if (const auto self = weak.lock()) {
            // The groups go into the post first, because showPermission builds its text from the
            // post.
            self->atomForPublish()->for_groups = groups;
            self->showPermission();
        }
    });
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::move(chooser), true);
    }
}

void PostActivityViewController::showPermission() {
    permissionRow_.value->setText(QVContactsManager::sharedInstance().getPermissionString(*atomForPublish()));
}

// Pictures: one cropped picture per pass, while there are fewer than nine.

void PostActivityViewController::addImageAction() {
    // With nine pictures the tap does nothing, and the keyboard stays as it was.
    if (atomForPublish()->getMultiImagesAtom().size() >= kMaxPictures) {
        return;
    }
    view()->endEditing(true);
    chooseImageHandle_ = std::make_shared<QVChooseImage>();
    chooseImageHandle_->chooseImageWidthCrop(
        *this, [weak = weakEditor<PostActivityViewController>()](const std::vector<std::shared_ptr<QVMediaFile>>& files) {
            const auto self = weak.lock();
            // The count is tested again because the picture arrives later than the test made
            // before the chooser opened. The post is also read afresh through the editor, not
            // captured.
            if (!self || self->atomForPublish()->getMultiImagesAtom().size() >= kMaxPictures) {
                return;
            }
            QVChooseImage::generateMediaFiles(files, *self->atomForPublish());
            self->refreshPictures();
        });
}

// Saving: the checks in their order, the first fault shown.

bool PostActivityViewController::validate() {
    view()->endEditing(true);
    QVPublishAtom& post = *atomForPublish();
    // Has to come before the checks: they read the title, the address and the description from the
    // post and dereference them without asking whether they are set. The texts are trimmed first,
    // so a title of spaces alone counts as empty.
    captureForm(QVUtils::trimmed(activityNameField_->text()), QVUtils::trimmedWhiteSpace(descriptionTextView_->text()));
    // Both helpers return false, so a check can report its fault and leave validate in one
    // statement.
    const auto fail = [](UIView* view) {
        QVUtils::shakeX(view);
        return false;
    };
    const auto toast = [](const char* key) {
        QVUtils::showAlert(NSLocalizedString(key), "");
        return false;
    };
    if (post.title->empty()) {
        return fail(activityNameField_.get());
    }
    if (post.address->empty()) {
        return fail(addressRow_.view.get());
    }
    for (const ValueRow* row : {&beginRow_, &endRow_, &enrollRow_}) {
        if (row->value->text().empty()) {
            return fail(row->view.get());
        }
    }
    if (post.text_content->empty()) {
        return fail(descriptionTextView_.get());
    }
    // The author already takes one place (joined_count is sent as 1), so a limit of 1 would let
    // nobody else in. An unset limit or 0 passes. This fault both shakes the row and shows a
    // message; the result of fail is dropped because toast returns the same false.
    if (post.max_count == 1) {
        fail(memberRow_.view.get());
        return toast("PUBLIC_ACTIVITY_INVALID_ONE_PEOPLE_COUNT");
    }
    // Times are compared as times, to the second.
    const Date now = std::chrono::floor<std::chrono::seconds>(AppContext::current().clock().now());
    // A start equal to the current second is already too late: with a start of 10:05:00, saving at
    // 10:04:59.9 passes and saving at 10:05:00.2 does not.
    if (beginDate_ <= now) {
        return toast("PUBLIC_ACTIVITY_INVALID_START_TIME");
    }
    if (endDate_ <= beginDate_ || endDate_ <= now) {
        return toast("PUBLIC_ACTIVITY_INVALID_ENDD_TIME");
    }
    // The deadline is measured against the end, not the start, so people may still enroll while
    // the activity runs. For one from 10:00 to 12:00, deadlines of 11:00 and 12:00 pass and 12:01
    // is refused.
    if (enrollEndDate_ <= now || enrollEndDate_ > endDate_) {
        return toast("PUBLIC_ACTIVITY_INVALID_DEADLINE");
    }
    return true;
}

void PostActivityViewController::saveAction() {
    if (validate()) {
        sendPublishActivityCommandToServer();
    }
}

// Checks nothing itself, so call it only after validate has returned true. The type and the
// author's own membership are set before publish, so that the post is handed over with them.
void PostActivityViewController::sendPublishActivityCommandToServer() {
    QVPublishAtom& post = *atomForPublish();
    post.type = QVPublishAtom::kTypeActivity;
    post.joined.set(true);
    post.joined_count.set(1);  // the author is the first member
    const std::shared_ptr<QVPublishAtom> queued = QVPublishManager::sharedInstance().publish(atomForPublish());
    // The event is built from the post that publish returned, not from the editor's own.
    AnalyticsManager::sharedInstance().postActivityEvent(*queued);
    finishPublishing(ViewController::kGoToActivityAfterPost);
}

}  // namespace quelto
