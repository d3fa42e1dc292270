/*
 * Edits a friend's alias in one text field and saves it with a PATCH request. Each edit is first
 * judged by acceptsEdit; once it is in, textFieldDidChange applies the limit again and recolours
 * the save button. The button and the Return key both end in saveAction, which repeats the checks
 * itself. The answer updates the shared friend record first, then saveFinished closes the screen
 * or shows an alert.
 */
#include "people/FriendAliasViewController.h"

#include <optional>

#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVFormField.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UIButton.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr double kAliasTitleInset = 50;
constexpr double kAliasFieldTop = 84;

}  // namespace

std::size_t FriendAliasViewController::aliasLimit(const std::string& text) {
    return QVUtils::IsChinese(text) ? kChineseAliasMaxLength : kAliasMaxLength;
}

bool FriendAliasViewController::isUnchanged(const std::string& text, const std::string& alias) {
    // Empty text is never unchanged, because clearing the field is how an alias is removed. White
    // space alone does count as unchanged, so a few stray blanks cannot remove an alias.
    return !text.empty() && (text == alias || QVUtils::trimmed(text).empty());
}

bool FriendAliasViewController::acceptsEdit(const UITextField& field, NSRange range, const std::string& replacement) {
    if (replacement.empty() || replacement.find('\n') != std::string::npos || field.markedTextRange()) {
        return true;
    }
    const std::string after = QVUtils::trimmed(UTF16::replace(field.text(), range, replacement));
    // The limit comes from the text before the edit. With 12 Latin letters in the field, adding
    // one Chinese character gives 13, which passes against 20; textFieldDidChange then applies the
    // new text's limit of 12. Lengths are UTF-16 units, so a character outside the basic plane,
    // such as most emoji, counts as 2.
    return UTF16::length(after) <= aliasLimit(field.text());
}

std::weak_ptr<FriendAliasViewController> FriendAliasViewController::weakSelf() {
    return std::static_pointer_cast<FriendAliasViewController>(shared_from_this());
}

// --- Building ---

void FriendAliasViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    // Creates the save button before the field exists, as every change of the field recolours that
    // button.
    setupNav();
    setupUI();
}

void FriendAliasViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("PERSONAL_ALIAS_TITLE"));
    if (UILabel* title = bar->findViewOfType<UILabel>()) {
        // Keeps the title clear of the buttons at both ends: a bar 320 wide leaves it 320 - 2 * 50
        // = 220.
        title->setFrame(
            CGRectMake(kAliasTitleInset, 24, bar->frame().size.width - 2 * kAliasTitleInset, kTitleBarHeight - 24));
    }
    insertBackButton(bar);
    saveBtn_ = insertBarTextButton(bar, NSLocalizedString("POST_PERMISSION_SAVE"), [this] { saveAction(); });
    saveBtn_->setTitleColor(QVColors::kLightGrey, UIControlStateNormal);
}

void FriendAliasViewController::setupUI() {
    aliasTextField_ = QVFormField::insert(view(), kAliasFieldTop, UIColor::darkGrayColor(), this);
    aliasTextField_->setPlaceholder(NSLocalizedString("PERSONAL_MARK_NAME_TIP"));
    // Read once, so friendInfo must be set before the view loads.
    aliasTextField_->setText(friendInfo ? friendInfo->getAlias() : "");
    aliasTextField_->addTarget(this, &FriendAliasViewController::textFieldDidChange, UIControlEventEditingChanged);
}

// --- Typing ---

bool FriendAliasViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField,
                                                                                        NSRange range,
                                                                                        const std::string& string) {
    return acceptsEdit(*textField, range, string);
}

void FriendAliasViewController::textFieldDidChange(UITextField* textField) {
    QVUtils::limitTextFieldRemoveSpaces(static_cast<std::int32_t>(aliasLimit(textField->text())), textField);
    updateSaveButton();
}

void FriendAliasViewController::updateSaveButton() {
    const bool unchanged = isUnchanged(aliasTextField_->text(), friendInfo ? friendInfo->getAlias() : "");
    // Only the colour changes, the button still takes taps; saveAction's own check is what stops
    // an unchanged alias.
    saveBtn_->setTitleColor(unchanged ? QVColors::kLightGrey : UIColor::whiteColor(), UIControlStateNormal);
}

bool FriendAliasViewController::textFieldShouldReturn(UITextField*) {
    view()->endEditing(true);
    saveAction();
    return true;
}

// --- Saving ---

void FriendAliasViewController::saveAction() {
    // friend_info supplies the id in the request's path, so without it there is nothing to
    // address.
    if (!friendInfo || !friendInfo->friend_info || isUnchanged(aliasTextField_->text(), friendInfo->getAlias()) ||
        !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingView();
    RestCall<QVFriendOperationResponse>{
        .request = {.method = HTTPMethod::PATCH,
                    .url = NetWorkCore::urlWithPath("/friend/" + std::to_string(friendInfo->friend_info->id) + "/"),
                    .parameters = {{"alias", QVUtils::trimmed(aliasTextField_->text())}},
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf(), record = friendInfo](const RestCall<QVFriendOperationResponse>::Result& result) {
                // Only the server's record changes the shared one, also when the editor went meanwhile.
                const bool saved = result.success && result.response && result.response->data;
                if (saved) {
                    // The completion holds the record itself, so it is updated even if the screen
                    // has closed. Copying comes before the re-sort, which would otherwise still
                    // place the friend by the old name.
                    record->copyFriend(*result.response->data);
                    QVContactsManager::sharedInstance().reloadSortFriends();
                }
                if (auto self = weak.lock()) {
                    self->saveFinished(saved);
                }
            },
    }
        .send();
}

void FriendAliasViewController::saveFinished(bool saved) {
    hideWaittingView();
    if (!saved) {
        // The screen stays open with the typed text, and resultHandle is not called.
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PERSONAL_MARK_NAME_UPDATE_FAILED"));
        return;
    }
    if (resultHandle) {
        // Called before the screen closes, and only ever with true.
        resultHandle(true);
    }
    QVViewController::cancelAction();
}

}  // namespace quelto
