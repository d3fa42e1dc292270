/*
 * Fills one row of the import list from a matched record and hands that record on when its button
 * is tapped. setFriend is the way in: it stores the record, lets the base row show it, then lays
 * out the two name lines over the base's labels, writes the service name and starts following the
 * alias. The button and name code all read the stored record, so a reused row acts for the person
 * it shows now.
 */
#include "people/ImportFriendStatusCell.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "core/LocalizedFormat.h"
#include "core/QVUtils.h"
#include "feed/MainQueueReaction.h"
#include "foundation/LocalizedStringTable.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

// At a table width of 320 the names take x 54 to 242 (320 - 78 - 54 = 188 wide) and the button x
// 242 to 302. Two 27-pt lines fill the 54-pt row, and the 32-pt button starts at y 11.
constexpr double kImportRowNameX = 54;
constexpr double kImportRowLineHeight = 27;
// The button leaves room for the section index at the right edge.
constexpr double kImportRowButtonRightMargin = 78;
constexpr double kImportRowButtonWidth = 60;
constexpr double kImportRowButtonHeight = 32;
constexpr UIColor kImportRowNameColor = UIColor::fromRGB(87, 109, 130);

}  // namespace

ImportFriendStatusCell::ImportFriendStatusCell(double tableViewWidth) : FriendStatusCell(kReuseIdentifier) {
    setTableViewWidth(tableViewWidth);
    // The base's int argument is ignored. The record is read at the tap, so these closures are set
    // once and stay right when the row is reused.
    inviteHandle = [this](int) {
        if (inviteRecordHandle && record_) {
            inviteRecordHandle(record_);
        }
    };
    approveHandle = [this](int) {
        if (approveRecordHandle && record_) {
            approveRecordHandle(record_);
        }
    };
}

ImportFriendStatusCell::~ImportFriendStatusCell() = default;

void ImportFriendStatusCell::setFriend(std::shared_ptr<QVFriend> record) {
    // Copied first, because the next line moves the parameter away.
    record_ = record;
    FriendStatusCell::setFriend(std::move(record));
    layoutLabels();
    updateRuvuNickNameLable();
    setupKVO();
}

// The address-book name over the name on the service, each one line of 27 pt.
void ImportFriendStatusCell::layoutLabels() {
    // Both labels belong to the base row and are restyled here on every setFriend, after the base
    // has shown the record. A missing record or address-book name leaves the upper line blank.
    const double width = tableViewWidth();
    const double nameWidth = width - kImportRowButtonRightMargin - kImportRowNameX;
    UILabel* phoneName = nicknameLable();
    phoneName->setText(record_ ? record_->phone_name.value_or("") : "");
    phoneName->setNumberOfLines(1);
    phoneName->setTextColor(kImportRowNameColor);
    phoneName->setFrame(CGRectMake(kImportRowNameX, 0, nameWidth, kImportRowLineHeight));
    UILabel* serviceName = reasonLable();
    serviceName->setHidden(false);
    serviceName->setNumberOfLines(1);
    serviceName->setFont(UIFont::systemFontOfSize(14));
    serviceName->setTextColor(UIColor::darkGrayColor());
    serviceName->setBackgroundColor(UIColor::whiteColor());
    serviceName->setFrame(CGRectMake(kImportRowNameX, kImportRowLineHeight, nameWidth, kImportRowLineHeight));
    statusBtn()->setFrame(CGRectMake(width - kImportRowButtonRightMargin, (kHeight - kImportRowButtonHeight) / 2,
                                     kImportRowButtonWidth, kImportRowButtonHeight));
    const CGRect line = CGRectMake(0, kHeight - 0.5, width, 0.5);
    // Made once per row; later calls only move it, so a reused row does not collect lines.
    if (!spLineView_) {
        spLineView_ = QVUtils::insertSPLine(line, UIColor::lightGrayColor(), contentView());
    }
    spLineView_->setFrame(line);
}

// Passes true for the two relations the user can act on, a request received and a stranger, and
// false for the rest.
void ImportFriendStatusCell::updateStatusButton() {
    const std::int64_t status = getFriendStatus();
    showStatus(status == kStatusAskedMe || status == kStatusStranger);
}

void ImportFriendStatusCell::updateRuvuNickNameLable() {
    if (!record_) {
        return;
    }
    const std::shared_ptr<QVUser>& user = record_->friend_info;
    // The people manager's own record of this person is preferred, as its display name carries the
    // user's alias. The matched record serves when the manager knows no such friend.
    const std::shared_ptr<QVFriend> known =
        user ? QVContactsManager::sharedInstance().getFriendByID(user->id) : nullptr;
    const std::string name = (known ? known : record_)->getFriendDisplayName().value_or("");
    reasonLable()->setText(LocalizedFormat::fill("%@: %@", {NSLocalizedString("GLOBAL_APP_NAME"), name}));
}

void ImportFriendStatusCell::setupKVO() {
    // Counted up before the new observation starts, so that a change queued for the record shown
    // before is told apart and not drawn on this one.
    ++observation_;
    base_setupKVO();
    const std::shared_ptr<QVUser>& user = record_ ? record_->friend_info : nullptr;
    const std::shared_ptr<QVFriend> known =
        user ? QVContactsManager::sharedInstance().getFriendByID(user->id) : nullptr;
    // Only a person the manager knows has an alias to follow; the name of anyone else stays as
    // setFriend wrote it.
    if (known) {
        kvoController()->keep(known->aliasChanged.observe(mainQueueReaction(
            *this, &ImportFriendStatusCell::observation_, &ImportFriendStatusCell::updateRuvuNickNameLable)));
    }
}

}  // namespace quelto
