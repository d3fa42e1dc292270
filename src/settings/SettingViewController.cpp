/*
 * Builds the settings menu as a scroller of tappable rows, most of which push another screen. The
 * avatar row is fed by updateUserImage, called once while the row is built and again whenever the
 * observer set up in initKVO sees a new picture address. Signing out runs from the row to a
 * confirmation sheet, then either straight to the logout broadcast or through the password alert.
 * Callbacks that need the controller hold it weakly, so an open sheet or a late notification does
 * not keep it alive.
 */
#include "settings/SettingViewController.h"

#include "BaseUI-Kit/KDAlertView.h"
#include "account/BindAccountViewController.h"
#include "account/CPasswordViewController.h"
#include "account/PDataViewController.h"
#include "BaseUI-Kit/QVImageView.h"
#include "chat/MRemindViewController.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "settings/AboutUsViewController.h"
#include "settings/NormalSettingViewController.h"
#include "shell/ViewController.h"
#include "ui/MGBox.h"
#include "ui/MGLine.h"
#include "ui/MGScrollView.h"
#include "ui/UIImage.h"
#include "ui/UINavigationController.h"

namespace quelto {

SettingViewController::SettingViewController() = default;

SettingViewController::~SettingViewController() = default;

namespace {

constexpr double kProfileRowHeight = 56;
constexpr double kAvatarSide = 46;
constexpr double kRedDotSide = 30;

std::shared_ptr<UIImage> defaultAvatar() { return UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage); }

}  // namespace

void SettingViewController::viewDidLoad() {
    BaseSetViewController::viewDidLoad();
    initKVO();
}

void SettingViewController::viewWillAppear(bool animated) {
    BaseSetViewController::viewWillAppear(animated);
    // The screens pushed from here show only their own bars.
    if (UINavigationController* navigation = navigationController()) {
        // Done at each appearance rather than once at load, so the bar is hidden again if a pushed
        // screen had shown it.
        navigation->setNavigationBarHidden(true, false);
    }
}

void SettingViewController::viewWillDisappear(bool animated) {
    BaseSetViewController::viewWillDisappear(animated);
    // Dismisses the keyboard if a field in this view still has the focus when the screen goes
    // away.
    view()->endEditing(true);
}

// Boxes stack in the order they are added: the account group, the reminder and general group,
// about, then signing out, with a spacer before each. The final layout() positions them, so a row
// added later needs another layout() to show up properly.
void SettingViewController::setupUI() {
    insertSettingNavigationBar(NSLocalizedString("SETTING"));
    scrollerView_ = insertPageScroller();
    scrollerView_->setShowsVerticalScrollIndicator(false);

    scrollerView_->addBox(getFreeDetailLine());
    scrollerView_->addBox(groupOf(
        {profileLine(),
         getNormalMGLine(NSLocalizedString("SETTING_CHANGE_PASSWORD"), weakAction(&SettingViewController::changePasswordAction)),
         getNormalMGLine(NSLocalizedString("SETTING_BIND_ACCOUNT"), weakAction(&SettingViewController::openAccountBinding))}));
    scrollerView_->addBox(getFreeDetailLine());
    scrollerView_->addBox(groupOf(
        {getNormalMGLine(NSLocalizedString("SETTING_MESSAGE_REMIND"), weakAction(&SettingViewController::openMessageReminders)),
         getNormalMGLine(NSLocalizedString("SETTING_NORMAL_SETTING"), weakAction(&SettingViewController::openNormalSettings))}));
    scrollerView_->addBox(getFreeDetailLine());
    aboutLine_ = getNormalMGLine(NSLocalizedString("SETTING_ABOUT_US"), weakAction(&SettingViewController::openAbout));
    // This row stands outside groupOf, which gives a group's first row its top border, so it sets
    // its own.
    aboutLine_->setTopBorder(kBorderColor, kBorderHeight);
    // The dot shows the flag as it was when the menu was built.
    if (GlobalData::sharedInstance().needShowUpdateRedPoint.get().value_or(false)) {
        auto dot = std::make_shared<UIImageView>(CGRectMake(0, 0, kRedDotSide, kRedDotSide));
        dot->setImage(QVUtils::resizeImage(UIImage::imageNamed("new_version_can_update"), CGSizeMake(kRedDotSide, kRedDotSide)));
        aboutLine_->setMiddleItems({dot});
        aboutLine_->setMiddleItemsAlignment(MGLine::MiddleAlignment::Right);
    }
    scrollerView_->addBox(aboutLine_);
    scrollerView_->addBox(getFreeDetailLine());
    logoutLine_ = logoutRow();
    scrollerView_->addBox(logoutLine_);
    scrollerView_->layout();
}

// Needs at least one line, because the box takes its width from the first one without checking.
// The height starts at 0, as the rows added below determine it.
std::shared_ptr<UIView> SettingViewController::groupOf(std::initializer_list<std::shared_ptr<MGLine>> lines) {
    auto box = std::make_shared<MGBox>(CGSizeMake(lines.begin()[0]->frame().size.width, 0));
    bool first = true;
    for (const auto& line : lines) {
        if (first) {
            line->setTopBorder(kBorderColor, kBorderHeight);
            first = false;
        }
        box->addBox(line);
    }
    return box;
}

std::shared_ptr<MGLine> SettingViewController::profileLine() {
    auto line = std::make_shared<MGLine>(CGSizeMake(view()->frame().size.width, kProfileRowHeight));
    userImage_ = std::make_shared<QVImageView>(CGRectMake(0, 0, kAvatarSide, kAvatarSide));
    userImage_->modifyToAvatarEffect();
    // The image view must exist by now: updateUserImage does nothing while userImage_ is null, and
    // the row would start without a picture.
    updateUserImage();
    line->setFont(UIFont::systemFontOfSize(15));
    line->setTextColor(kRowTextColor);
    line->setLeftItems({NSLocalizedString("SETTING_PERSON_DATA")});
    line->setRightItems({userImage_, getDetailImageView()});
    line->setTopBorder(kBorderColor, kBorderHeight);
    line->setBottomBorder(kBorderColor, kBorderHeight);
    line->setBackgroundColor(UIColor::whiteColor());
    line->setLeftPadding(16);
    line->setOnTap(weakAction(&SettingViewController::openProfileEditor));
    return line;
}

// Assembled by hand instead of with getNormalMGLine, as its caption goes in the middle slot and it
// has neither left text nor a detail arrow.
std::shared_ptr<MGLine> SettingViewController::logoutRow() {
    auto line = std::make_shared<MGLine>(CGSizeMake(view()->frame().size.width, kRowHeight));
    line->setMiddleFont(UIFont::systemFontOfSize(17));
    line->setMiddleTextColor(kAccentColor);
    line->setMiddleItems({NSLocalizedString("SETTING_LOGIN_OUT")});
    line->setTopBorder(kBorderColor, kBorderHeight);
    line->setBottomBorder(kBorderColor, kBorderHeight);
    line->setBackgroundColor(UIColor::whiteColor());
    line->setOnTap(weakAction(&SettingViewController::loginOut));
    return line;
}

// The base observers are cleared and set up again before the avatar observer is added, so that the
// clearing cannot take the new one with it.
void SettingViewController::initKVO() {
    base_cleanKVO();
    base_setupKVO();
    // A new avatar swaps in a new user object, on any thread; the picture changes on the main one.
    kvoController()->keep(GlobalData::sharedInstance().observeUser(
        [weak = std::weak_ptr<SettingViewController>(std::static_pointer_cast<SettingViewController>(shared_from_this()))](
            const QVUser& before, const QVUser& after) {
            // The observer hears of user changes that have nothing to do with the picture; with an
            // equal icon_url there is nothing to reload.
            if (before.icon_url == after.icon_url) {
                return;
            }
            // The weak pointer is locked inside the main-queue block, not before it, so the
            // controller may go away in between and is not kept alive by the queue. The block
            // reads the current user afresh, so after two quick changes both runs show the latest
            // picture.
            DispatchQueue::main().async([weak] {
                if (const auto self = weak.lock()) {
                    self->updateUserImage();
                }
            });
        }));
}

// Reads the signed-in user at the time of the call and asks for the thumbnail address of its
// picture, with the default avatar as the stand-by image. Without a profile row yet there is
// nothing to update.
void SettingViewController::updateUserImage() {
    if (userImage_) {
        userImage_->setImageFromURL(
            QVFileCache::sharedInstance().getThumbnailURLForAvtar(GlobalData::sharedInstance().user()->icon_url),
            defaultAvatar());
    }
}

void SettingViewController::loginOut() {
    showConfirmationSheet(NSLocalizedString("SETTING_LOGIN_OUT_SHEET_TITLE"), NSLocalizedString("SETTING_LOGIN_OUT_SHEET_YES"),
                          NSLocalizedString("SETTING_LOGIN_OUT_SHEET_NO"), [weak = weak_from_this()] {
                              // Casting an empty pointer gives an empty pointer, so the check
                              // below also covers a controller that is gone.
                              const auto self = std::static_pointer_cast<SettingViewController>(weak.lock());
                              if (!self) {
                                  return;
                              }
                              // Looked up on confirmation, not when the sheet opens. True posts
                              // the logout at once; false and unset both lead to the password
                              // alert.
                              if (GlobalData::sharedInstance().user()->password_init.value_or(false)) {
                                  NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage);
                              } else {
                                  self->showChangePasswordAlert();
                              }
                          });
}

// The alert is kept in a member so that it outlives this call, and a further call replaces the
// earlier one. Setting a password now opens that screen and posts no logout, so signing out has to
// be asked for again. Ignoring posts the broadcast, and that callback captures nothing, so it does
// not depend on this controller.
void SettingViewController::showChangePasswordAlert() {
    passwordAlert_ = std::make_unique<KDAlertView>(
        "", NSLocalizedString("THIRD_PARTY_LOGOUT_ALERT"), NSLocalizedString("THIRD_PARTY_LOGOUT_SET_PSD_NOW"),
        NSLocalizedString("THIRD_PARTY_LOGOUT_SET_PSD_IGNORE"), weakAction(&SettingViewController::changePasswordAction),
        [] { NotificationCenter::defaultCenter().post(ViewController::kLogoutMessage); });
}

// Serves both the password row of the menu and the first button of the sign-out alert.
void SettingViewController::changePasswordAction() { pushScreen(std::make_shared<CPasswordViewController>()); }

void SettingViewController::openProfileEditor() { pushScreen(std::make_shared<PDataViewController>()); }

void SettingViewController::openAccountBinding() { pushScreen(std::make_shared<BindAccountViewController>()); }

void SettingViewController::openMessageReminders() { pushScreen(std::make_shared<MRemindViewController>()); }

void SettingViewController::openNormalSettings() { pushScreen(std::make_shared<NormalSettingViewController>()); }

void SettingViewController::openAbout() { pushScreen(std::make_shared<AboutUsViewController>()); }

}  // namespace quelto
