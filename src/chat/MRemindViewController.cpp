/*
 * Builds the reminder settings screen in code: a table of three switch rows, then a row that shows
 * the no-disturb window. viewDidLoad calls setupUI, which creates the scroll view, the switches
 * and the text field that the other methods later work on. A switch change goes through its
 * handler to QVContactsManager, and only the first handler waits for an answer. The no-disturb
 * text is not kept here: it is read again from the signed-in user whenever the screen appears or
 * the no-disturb screen reports.
 */
#include "chat/MRemindViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UIScrollView.h"
#include "ui/UISwitch.h"
#include "ui/UITextField.h"

namespace quelto {

// Ties a row's title key to its handler and to the user field that gives the starting position.
// The member pointers let one loop in setupUI build the rows, and a row's place in the table is
// also its index in switches_.
struct MRemindViewController::SwitchRow {
    const char* titleKey;
    void (MRemindViewController::*action)(UISwitch*);
    std::optional<bool> QVUser::*field;
};

namespace {

constexpr UIColor kRemindBackground = UIColor::fromRGB(248, 249, 251);
constexpr UIColor kRemindSwitchColor = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kRemindDetailGrey = UIColor::fromRGB(134, 134, 138);
constexpr double kRemindInset = 16;

}  // namespace

// The cast is needed because shared_from_this() comes from a base class. The controller must
// already be owned by a shared_ptr, so this cannot be called from a constructor.
std::weak_ptr<MRemindViewController> MRemindViewController::weakSelf() {
    return std::static_pointer_cast<MRemindViewController>(shared_from_this());
}

void MRemindViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kRemindBackground);
    setupUI();
}

void MRemindViewController::viewWillAppear(bool animated) {
    QVViewController::viewWillAppear(animated);
    updateNoDisturbText();
}

void MRemindViewController::setupUI() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("SETTING_MESSAGE_REMIND"));
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);

    const CGSize size = view()->frame().size;
    scrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight));
    scrollView_->setBounces(true);
    view()->addSubview(scrollView_);

    static const SwitchRow kSwitchRows[] = {
        {"SETTING_NOTIFICATION", &MRemindViewController::notificationSwitch, &QVUser::notification},
        {"SETTING_NOTIFICATION_VOICE", &MRemindViewController::voiceNotificationSwitch, &QVUser::voice},
        {"SETTING_NOTIFICATION_SHAKE", &MRemindViewController::shakeNotificationSwitch, &QVUser::shake},
    };
    // A signed-in user must be present when the screen loads, since the switches read their fields
    // straight from it.
    const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
    double y = kSpacerHeight;
    // Only the first row draws a top line. The bottom line of each row parts it from the next, so
    // no line is doubled.
    for (std::size_t index = 0; index < std::size(kSwitchRows); ++index) {
        const SwitchRow& row = kSwitchRows[index];
        auto line = insertRow(y, NSLocalizedString(row.titleKey), index == 0);
        auto control = std::make_shared<UISwitch>();
        // The switch keeps its own size and only its origin is worked out: the right edge sits 16
        // pt from the screen's edge, centred in the row. A switch 30 pt high starts at (46 - 30) /
        // 2 = 8.
        control->setFrame(CGRectMake(size.width - kRemindInset - control->frame().size.width,
                                     (kRowHeight - control->frame().size.height) / 2, control->frame().size.width,
                                     control->frame().size.height));
        control->setOnTintColor(kRemindSwitchColor);
        // A setting the user has no value for shows as off.
        control->setOn(((*user).*row.field).value_or(false));
        control->addTarget(this, row.action, UIControlEventValueChanged);
        line->addSubview(control);
        // The move empties control, so it has to stay the last use of it in the loop.
        switches_[index] = std::move(control);
        y += kRowHeight;
    }

    // The switch rows start at 23, 69 and 115, which leaves y at 161; this gap puts the no-disturb
    // row at 184, and the content ends at 230.
    y += kSpacerHeight;
    noDisturbRow_ = insertRow(y, NSLocalizedString("SETTING_NOTIFICATION_NODISTURB"), true);
    auto arrow = QVUtils::insertImgView(CGRectMake(size.width - kRemindInset + 4 - 33, (kRowHeight - 43) / 2, 33, 43),
                                        UIImage::imageNamed("arrow_detail"), noDisturbRow_.get());
    // The field ends where the arrow begins. On a 320 pt wide screen the arrow starts at 275 and
    // the field is 199 wide, so it runs from 76 to 275; its left edge is 76 at other widths too.
    noDisturbField_ = std::make_shared<UITextField>(
        CGRectMake(arrow->frame().origin.x - (size.width - 121), 0, size.width - 121, kRowHeight));
    // The field is used as a read-only label, and the tap on the row does the work.
    noDisturbField_->setEnabled(false);
    noDisturbField_->setBorderStyle(UITextBorderStyle::None);
    noDisturbField_->setTextAlignment(NSTextAlignment::Right);
    noDisturbField_->setFont(UIFont::systemFontOfSize(14));
    noDisturbField_->setTextColor(kRemindDetailGrey);
    noDisturbRow_->addSubview(noDisturbField_);
    updateNoDisturbText();
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { noDisturbAction(); }, noDisturbRow_.get());
    scrollView_->setContentSize(CGSizeMake(size.width, y + kRowHeight));
}

// The row goes into scrollView_, which must exist by then, and y is measured in its content. The
// title takes the left half, leaving the right for what the caller adds to the returned row.
std::shared_ptr<UIView> MRemindViewController::insertRow(double y, const std::string& title, bool topBorder) {
    const double width = view()->frame().size.width;
    auto row = QVUtils::insertView(CGRectMake(0, y, width, kRowHeight), scrollView_.get());
    row->setBackgroundColor(UIColor::whiteColor());
    auto label = QVUtils::insertLabel(CGRectMake(kRemindInset, 0, width / 2, kRowHeight), title, row.get());
    label->setFont(UIFont::systemFontOfSize(15));
    if (topBorder) {
        QVUtils::insertTopLayerToView(row.get(), 0.5, UIColor::lightGrayColor());
    }
    QVUtils::insertBottomLayerToView(row.get(), 0.5, UIColor::lightGrayColor());
    return row;
}

// --- The switches ---

void MRemindViewController::notificationSwitch(UISwitch* sender) {
    // Read once here, so the request and a later return to the old position work from the same
    // value.
    const bool wanted = sender->isOn();
    showWaittingView();
    // The reply may come after the screen has been closed, so the callback holds the controller
    // weakly and does nothing once it is gone.
    QVContactsManager::sharedInstance().updateUserSetting(wanted, [weak = weakSelf(), wanted](bool success) {
        const auto self = weak.lock();
        if (!self) {
            return;
        }
        self->hideWaittingView();
        if (!success) {
            // Index 0 is the notification row of the table in setupUI. On success nothing is set,
            // as the switch already shows the wanted position.
            self->switches_[0]->setOn(!wanted);
        }
    });
}

void MRemindViewController::voiceNotificationSwitch(UISwitch* sender) {
    QVContactsManager::changeSignedInUser([on = sender->isOn()](QVUser& user) { user.voice = on; });
}

void MRemindViewController::shakeNotificationSwitch(UISwitch* sender) {
    QVContactsManager::changeSignedInUser([on = sender->isOn()](QVUser& user) { user.shake = on; });
}

// --- The no-disturb window ---

std::string MRemindViewController::getNoDisturbString() {
    const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
    // Both the state and a stored window are needed: a user with the state on but no window still
    // gets the off text.
    if (user->noDisturbState.value_or(false) && user->noDisturbDateStr) {
        return *user->noDisturbDateStr;
    }
    return NSLocalizedString("SETTING_NOTIFICATION_NODISTURB_CLOSE");
}

void MRemindViewController::updateNoDisturbText() {
    // The field does not exist until setupUI has made it, so earlier calls are ignored.
    if (noDisturbField_) {
        noDisturbField_->setText(getNoDisturbString());
    }
}

void MRemindViewController::noDistrubDidSelect(const std::string& /*text*/, std::size_t /*index*/) {
    // The reported text and index are not used. The window is read from the signed-in user, which
    // must hold the new one before this is called.
    updateNoDisturbText();
}

// The no-disturb screen tells this one of a new window; turned off there, the text follows when
// this screen shows again.
void MRemindViewController::noDisturbAction() {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return;
    }
    auto page = std::make_shared<NoDisturbViewController>();
    // The delegate is a weak pointer, so the pushed page does not keep this screen alive.
    page->delegate = weakSelf();
    navigation->pushViewController(std::move(page), true);
}

}  // namespace quelto
