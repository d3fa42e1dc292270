/*
 * Sends a short message as a friend request, a group application or an application for an
 * activity, depending on which of user, group and atom the screen was given. saveAction() checks
 * the network and the text, puts up the waiting view and hands over to one of three senders. Each
 * answer takes the waiting view down and either shows a toast or closes the screen. The answers
 * hold the screen weakly, so one that arrives after it has gone does not touch it.
 */
#include "people/AddFriendRequestViewController.h"

#include <optional>
#include <utility>

#include "BaseUI-Kit/QVFormField.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVTextResponse.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "people/QVContactsManager.h"
#include "people/QVSearchStrip.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishingQueue.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr std::int32_t kActivityApplicationWaits = 2;

void showRequestToast(const char* key) {
    QVUtils::showAlert(std::nullopt, NSLocalizedString(key));
}

// The toast for a group application the server answered, if its code says why it was not taken.
const char* groupApplicationToast(std::int32_t code) {
    // A null result means the code names no known reason; groupApplicationAnswered() uses this
    // both to pick the toast and to decide whether to close.
    switch (code) {
        case AddFriendRequestViewController::kGroupAlreadyApplied:
            return "GROUP_ALREADY_APPLIED";
        case AddFriendRequestViewController::kGroupAlreadyJoined:
            return "GROUP_ALREADY_JOINED";
        case AddFriendRequestViewController::kGroupNotExist:
            return "GROUP_NOT_EXIST";
        default:
            return nullptr;
    }
}

}  // namespace

std::shared_ptr<AddFriendRequestViewController> AddFriendRequestViewController::friendRequest(
    std::shared_ptr<QVUser> user, std::function<void()> sent) {
    auto request = std::make_shared<AddFriendRequestViewController>();
    request->user = std::move(user);
    // The handle is stored in the screen itself, so capturing a shared pointer would make a cycle
    // and the screen would never be freed. A failure returns early and leaves the screen open with
    // its text. After a success the locked pointer keeps the screen alive through the pop, and
    // `sent` runs last.
    request->addResultHandle = [weak = std::weak_ptr<AddFriendRequestViewController>(request),
                                sent = std::move(sent)](bool success) {
        auto self = weak.lock();
        if (!success || !self) {
            return;
        }
        if (UINavigationController* navigation = self->navigationController()) {
            navigation->popViewControllerAnimated(true);
        }
        if (sent) {
            sent();
        }
    };
    return request;
}

std::weak_ptr<AddFriendRequestViewController> AddFriendRequestViewController::weakSelf() {
    // Works only while a shared_ptr owns the screen, so it must not be called from a constructor.
    return std::static_pointer_cast<AddFriendRequestViewController>(shared_from_this());
}

void AddFriendRequestViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB(244, 244, 244));
    setupNav();
    setupUI();
}

void AddFriendRequestViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("FRIEND_ADD_REQUEST_TITLE"));
    insertBackButton(bar);
    sendButton_ = insertBarTextButton(bar, NSLocalizedString("GLOBAL_SAVE"), [this] { saveAction(); });
}

void AddFriendRequestViewController::setupUI() {
    const double width = view()->frame().size.width;
    const std::string tip = NSLocalizedString("FRIEND_ADD_REQUEST_TIP");
    const UIFont font = UIFont::systemFontOfSize(15);
    // Measured at the width the label gets, so the wrapped tip fits: a view 320 wide gives 300 for
    // the text. The field is placed from this height, and a tip 36 high puts it at 84 + 36 + 10 =
    // 130.
    const double tipHeight = QVUtils::computeTextSize(tip, font, CGSizeMake(width - 20, CGFLOAT_MAX)).height;
    tipLable_ = QVUtils::insertLabel(CGRectMake(10, 84, width - 20, tipHeight), tip, view());
    tipLable_->setFont(font);
    tipLable_->setNumberOfLines(0);
    tipLable_->setTextColor(UIColor::darkGrayColor());

    requestTextField_ = QVFormField::insert(view(), 84 + tipHeight + 10, UIColor::fromRGB(50, 50, 50), this);
    // The user's nickname completes the default message; a user without one leaves just the
    // default text.
    requestTextField_->setText(NSLocalizedString("FRIEND_ADD_DEFAULT_MESSAGE") +
                               GlobalData::sharedInstance().user()->nickname.value_or(""));
    requestTextField_->addTarget(this, &AddFriendRequestViewController::textFieldDidChange,
                                 UIControlEventEditingChanged);
    requestTextField_->becomeFirstResponder();
}

// --- The message ---

bool AddFriendRequestViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange range, const std::string& string) {
    // The limit concerns the message field alone; for another field the first test is true and the
    // edit goes through.
    return textField != requestTextField_.get() ||
           QVSearchStrip::acceptsEdit(*textField, range, string, kMessageMaxLength);
}

void AddFriendRequestViewController::textFieldDidChange(UITextField* textField) {
    // The check above judges an edit before it is made; this one cuts the text that is there after
    // a change, so the limit also holds for text that came in another way.
    QVSearchStrip::cutToLimit(*textField, kMessageMaxLength);
}

bool AddFriendRequestViewController::textFieldShouldClear(UITextField* textField) {
    textField->setText("");
    // The field has been emptied by hand, and false tells it not to do its own clearing.
    return false;
}

bool AddFriendRequestViewController::textFieldShouldReturn(UITextField* textField) {
    // Return in the message field puts the keyboard away and sends, just as the bar button does.
    if (textField == requestTextField_.get()) {
        view()->endEditing(true);
        saveAction();
    }
    return true;
}

// --- Sending ---

void AddFriendRequestViewController::saveAction() {
    // Both early returns come before the waiting view is shown, so they have nothing to take down.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    const std::string message = requestTextField_->text();
    if (message.empty()) {
        return;
    }
    showWaittingView();
    // The order decides when more than one target is set: a group wins over a user, and a user
    // over an activity. With none set there will be no answer to hide the waiting view, so the
    // last branch does it at once.
    if (group) {
        sendGroupApplication(message);
    } else if (user) {
        sendFriendRequest(message);
    } else if (atom) {
        applyForActivity();
    } else {
        hideWaittingView();
    }
}

void AddFriendRequestViewController::sendGroupApplication(const std::string& message) {
    // The group is dereferenced without a check; saveAction() has tested it before calling.
    QVContactsManager::sharedInstance().requestApplyForGroup(*group, message,
                                                             [weak = weakSelf()](bool success, std::int32_t code) {
                                                                 if (auto self = weak.lock()) {
                                                                     self->groupApplicationAnswered(success, code);
                                                                 }
                                                             });
}

// The screen closes once the application went in, or when the service says why it cannot
// (the group gone, joined or applied already); any other refusal leaves the message to retry.
void AddFriendRequestViewController::groupApplicationAnswered(bool success, std::int32_t code) {
    hideWaittingView();
    const char* refusal = groupApplicationToast(code);
    // A failure with a code outside the table stops here with the screen open. A failure with
    // kGroupAlreadyJoined, for example, passes on, shows its own toast and closes the screen; a
    // success closes it too, without a toast unless its code is in the table.
    if (!success && !refusal) {
        showRequestToast("GROUP_APPLY_FAILED");
        return;
    }
    if (refusal) {
        showRequestToast(refusal);
    }
    // The qualified name calls the base class's version directly, even where a subclass overrides
    // it.
    QVViewController::cancelAction();
}

void AddFriendRequestViewController::sendFriendRequest(const std::string& message) {
    QVContactsManager::sharedInstance().inviteFriendToServer(user, message, [weak = weakSelf()](bool success) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        // The waiting view goes before addResultHandle is called, since that handle may pop the
        // screen. This method does not close the screen itself: without a handle it stays open
        // after a success as well.
        self->hideWaittingView();
        if (!success) {
            showRequestToast("FRIEND_SEND_INVITE_FAILED");
        }
        if (self->addResultHandle) {
            self->addResultHandle(success);
        }
    });
}

void AddFriendRequestViewController::applyForActivity() {
    // The call below is sent with its own network check turned off, so the check is made here. The
    // waiting view is already up by now and has to be hidden on the way out.
    if (!QVUtils::checkNetWorkEnable(true)) {
        hideWaittingView();
        return;
    }
    RestCall<QVTextResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/activity/" + std::to_string(atom->id) + "/apply/check/"),
                    .parameters = {{"comment", requestTextField_->text()}},
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf(), activity = atom](const RestCall<QVTextResponse>::Result& result) {
                // The activity shows the application waiting also when the screen went meanwhile.
                if (result.success) {
                    onPublishingQueue([&activity] { activity->apply_status.set(kActivityApplicationWaits); });
                }
                if (auto self = weak.lock()) {
                    // The code is compared only when the HTTP exchange itself worked; after an
                    // HTTP failure the user gets the general failure toast.
                    self->activityApplicationAnswered(result.success,
                                                      !result.httpFailure && result.code == kActivityApplyRepeat);
                }
            },
    }
        .send();
}

void AddFriendRequestViewController::activityApplicationAnswered(bool success, bool repeated) {
    hideWaittingView();
    // Either failure leaves the screen and its message in place, unlike a group application, where
    // a known refusal closes it.
    if (!success) {
        showRequestToast(repeated ? "PUBLIC_ATOM_APPLY_REPEAT" : "PUBLIC_ATOM_APPLY_FAILED");
        return;
    }
    QVViewController::cancelAction();
}

}  // namespace quelto
