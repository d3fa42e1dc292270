/*
 * Lays out two switches and a line for clearing the cache in a scrolling page, all read from and
 * written to the signed-in user or the image cache. Each switch starts from the user's stored
 * value and writes back through changeSignedInUser as soon as it is flipped, with no waiting view.
 * Clearing takes two steps: onClickClearLine asks, and only a confirmation reaches cleanDisk.
 */
#include "settings/NormalSettingViewController.h"

#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "services/ImageCache.h"
#include "services/WebImageManager.h"
#include "ui/MGLine.h"
#include "ui/MGScrollView.h"
#include "ui/UISwitch.h"

namespace quelto {

namespace {

constexpr double kGeneralSpacerHeight = 15;

}  // namespace

void NormalSettingViewController::setupUI() {
    insertSettingNavigationBar(NSLocalizedString("SETTING_NORMAL_SETTING"));
    scroller_ = insertPageScroller();
    const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
    // An unset earpiece value shows as off. The location switch shows the opposite of the stored
    // flag, so an unset autoLocationClose shows as on.
    earpieceSwitch_ = switchWithSel(&NormalSettingViewController::earpieceSwitchChanged, user->earpiece.value_or(false));
    locationSwitch_ = switchWithSel(&NormalSettingViewController::locationSwitchChanged,
                                    !user->autoLocationClose.value_or(false));

    scroller_->addBox(spacer());
    auto earpiece = switchLine(NSLocalizedString("SETTING_EARPIECE"), earpieceSwitch_);
    // Only the first line after each spacer is given a top border here.
    earpiece->setTopBorder(kBorderColor, kBorderHeight);
    scroller_->addBox(earpiece);
    scroller_->addBox(switchLine(NSLocalizedString("SETTING_AUTO_LOCATION"), locationSwitch_));
    scroller_->addBox(spacer());
    clearCacheLine_ = getNormalMGLine(NSLocalizedString("SETTING_CLEAR_CACHE"),
                                      weakAction(&NormalSettingViewController::onClickClearLine));
    clearCacheLine_->setTopBorder(kBorderColor, kBorderHeight);
    scroller_->addBox(clearCacheLine_);
    // Comes after the last box has been added, so that the layout takes in all of them.
    scroller_->layout();
}

std::shared_ptr<MGLine> NormalSettingViewController::getNormalMGLine(const std::optional<std::string>& text,
                                                                     std::function<void()> block) {
    // The base class is named outright; a plain call would be virtual and come back to this
    // override without end. Lines made by switchLine pass through here too and get the same right
    // padding.
    auto line = BaseSetViewController::getNormalMGLine(text, std::move(block));
    line->setRightPadding(16);
    return line;
}

// An empty line that keeps the width it was made with and has only its height set to 15.
std::shared_ptr<MGLine> NormalSettingViewController::spacer() {
    auto line = getFreeDetailLine();
    line->setFrame(CGRectMake(0, 0, line->frame().size.width, kGeneralSpacerHeight));
    return line;
}

std::shared_ptr<MGLine> NormalSettingViewController::switchLine(const std::string& text,
                                                                const std::shared_ptr<UISwitch>& toggle) {
    // A tap on the line itself does nothing; only the switch at its right end acts.
    auto line = getNormalMGLine(text, [] {});
    line->setRightItems({toggle});
    return line;
}

std::shared_ptr<UISwitch> NormalSettingViewController::switchWithSel(
    void (NormalSettingViewController::*action)(UISwitch*), bool on) {
    auto toggle = std::make_shared<UISwitch>();
    toggle->setOnTintColor(kAccentColor);
    toggle->setOn(on);
    toggle->addTarget(this, action, UIControlEventValueChanged);
    return toggle;
}

void NormalSettingViewController::earpieceSwitchChanged(UISwitch* toggle) {
    // The switch is read when the change is made, and the function gets a plain bool rather than
    // the switch.
    QVContactsManager::changeSignedInUser([on = toggle->isOn()](QVUser& user) { user.earpiece = on; });
}

void NormalSettingViewController::locationSwitchChanged(UISwitch* toggle) {
    // Turned round again on the way back: switch on stores autoLocationClose as false, switch off
    // stores it as true.
    QVContactsManager::changeSignedInUser([on = toggle->isOn()](QVUser& user) { user.autoLocationClose = !on; });
}

void NormalSettingViewController::onClickClearLine() {
    showConfirmationSheet(
        NSLocalizedString("SETTING_CLEAR_CACHE_REMIND"), NSLocalizedString("SETTING_CLEAR_CACHE_REMIND_CONFIRM"),
        NSLocalizedString("SETTING_CLEAR_CACHE_REMIND_CANCLE"),
        [weak = weak_from_this()] {
            debugLog("confirm clear cache");
            if (const auto self = std::static_pointer_cast<NormalSettingViewController>(weak.lock())) {
                self->cleanDisk();
            }
        },
        [] { debugLog("cancle clear cache"); });
}

// Only the downloaded pictures go: the pictures in memory, the database, the photo and voice
// files stay.
void NormalSettingViewController::cleanDisk() {
    // The waiting view stays until the cache reports that it has finished. If the page has gone by
    // then, the clearing is still done but no alert appears.
    showWaittingView();
    WebImageManager::sharedInstance().imageCache().clearDiskOnCompletion([weak = weak_from_this()] {
        if (const auto self = std::static_pointer_cast<NormalSettingViewController>(weak.lock())) {
            self->hideWaittingView();
            QVUtils::showAlert(std::nullopt, NSLocalizedString("SETTING_CLEAR_CACHE_REMIND_FEEDBACK"));
        }
    });
}

}  // namespace quelto
