/*
 * Shows further details of one person and offers the one operation that fits the relation: delete
 * a friend, or follow or unfollow an official account. setupUI stacks the rows and the button, and
 * updateOperationBtn picks the button's title and handler. The requests go through the contacts
 * manager, and their answers reach the screen through a weak pointer, so it may close meanwhile.
 * After a success the opener hears of it through operationBlock, or, when a friend is deleted with
 * no friend list on the stack, a notification is posted instead.
 */
#include "people/FriendsMoreOperationViewController.h"

#include <optional>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVConfirmSheet.h"
#include "account/AuthenticationViewController.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "people/ContactsViewController.h"
#include "people/FriendAliasViewController.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "profile/FriendsHomePageViewController.h"
#include "shell/ViewController.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"

namespace quelto {

namespace {

constexpr UIColor kMoreOperationGrey = UIColor::fromRGB(242, 242, 242);
// Taken from the confirm sheet's OK colours, so the button and the sheet it opens keep matching
// when those change.
constexpr UIColor kMoreOperationColor =
    UIColor::fromRGB(QVConfirmSheet::kOkRed, QVConfirmSheet::kOkGreen, QVConfirmSheet::kOkBlue);
constexpr UIColor kMoreOperationPressed =
    UIColor::fromRGB(QVConfirmSheet::kOkPressedRed, QVConfirmSheet::kOkPressedGreen, QVConfirmSheet::kOkPressedBlue);
// Space between the value's right edge and the row's. In a row 320 wide the value ends at 290 and
// the arrow spans 296 to 308, which leaves 6 points between them.
constexpr double kMoreArrowValueInset = 30;
constexpr double kMorePlainValueInset = 6;
constexpr double kMoreButtonGap = 60;
constexpr double kMoreButtonHeight = 48;
constexpr double kMoreButtonInset = 18;

// An absent role counts as 0, so such a user is not taken for an official account.
bool isOfficialAccountUser(const QVUser& user) {
    return user.role.value_or(0) == 1;
}

}  // namespace

// For callbacks that may outlive the screen. shared_from_this needs a shared_ptr that already owns
// the object, so this cannot be used in the constructor or destructor.
std::weak_ptr<FriendsMoreOperationViewController> FriendsMoreOperationViewController::weakSelf() {
    return std::static_pointer_cast<FriendsMoreOperationViewController>(shared_from_this());
}

// --- Building ---

void FriendsMoreOperationViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kMoreOperationGrey);
    // The rows and the operations dereference user unchecked, so an opener that set none gets an
    // empty one before setupUI runs.
    if (!user) {
        user = std::make_shared<QVUser>();
    }
    setupNav();
    setupUI();
}

void FriendsMoreOperationViewController::setupNav() {
    insertBackButton(insertTitleBar(NSLocalizedString("GLOBAL_MORE")));
}

// The relation is read once: the rows stay what they were made.
void FriendsMoreOperationViewController::setupUI() {
    QVContactsManager& contacts = QVContactsManager::sharedInstance();
    // The top of the next row; it grows only when a row is added, so a row left out leaves no gap.
    // A friend who is no official account has two rows, and the button then starts at kRowsTop + 2
    // * kRowHeight + 60.
    double y = kRowsTop;
    if (const auto record = contacts.getFriendByID(user->id)) {
        Row alias = insertRow(y, "PERSONAL_MARK_NAME", record->getAlias(), kMoreArrowValueInset, true);
        // insertRow draws a line at the bottom only, so this row, the first when present, adds its
        // own at the top.
        QVUtils::insertSPLine(CGRectMake(0, 0, alias.view->frame().size.width, 0.5), UIColor::lightGrayColor(),
                              alias.view.get());
        QVUtils::addTapGestureTarget(
            this, [this](UIGestureRecognizer*) { aliasAction(); }, alias.view.get());
        // Both members stay null for someone who is not a friend.
        aliasRow_ = alias.view;
        aliasLable_ = alias.value;
        y += kRowHeight;
    }
    birthdayLable_ = insertRow(y, "PERSONAL_BIRTHDAY", user->birthday.value_or(""), kMorePlainValueInset, false).value;
    y += kRowHeight;
    if (isOfficialAccountUser(*user)) {
        authenticationRow_ = insertRow(y, "PERSONAL_AUTHENTICATION", "", kMoreArrowValueInset, true).view;
        QVUtils::addTapGestureTarget(
            this, [this](UIGestureRecognizer*) { authenticationAction(); }, authenticationRow_.get());
        y += kRowHeight;
    }
    const double width = view()->frame().size.width;
    operationBtn_ = QVUtils::insertTextBtn(
        CGRectMake(kMoreButtonInset, y + kMoreButtonGap, width - 2 * kMoreButtonInset, kMoreButtonHeight), "", view());
    operationBtn_->layer().cornerRadius = 5;
    // The button's colour comes from background images, which the corner radius rounds off only
    // when the content is clipped.
    operationBtn_->setClipsToBounds(true);
    operationBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    operationBtn_->setUniqueTextColor(UIColor::whiteColor());
    // One image for each state gives the pressed colour without any touch handling; a plain
    // background colour is the same in all states.
    operationBtn_->setBackgroundImage(QVUtils::createImageFromColor(kMoreOperationColor), UIControlStateNormal);
    operationBtn_->setBackgroundImage(QVUtils::createImageFromColor(kMoreOperationPressed), UIControlStateHighlighted);
    updateOperationBtn();
}

// Puts the title in the left half and the right-aligned value in the right half, less valueInset.
// The returned Row gives the caller the view to attach a tap to and the label to change later.
FriendsMoreOperationViewController::Row FriendsMoreOperationViewController::insertRow(double y, const char* titleKey,
                                                                                      const std::string& value,
                                                                                      double valueInset, bool arrow) {
    const double width = view()->frame().size.width;
    Row row;
    row.view = QVUtils::insertView(CGRectMake(0, y, width, kRowHeight), view());
    row.view->setBackgroundColor(UIColor::whiteColor());
    auto title =
        QVUtils::insertLabel(CGRectMake(6, 0, width / 2, kRowHeight), NSLocalizedString(titleKey), row.view.get());
    title->setFont(UIFont::systemFontOfSize(15));
    title->setTextColor(UIColor::fromRGB(50, 50, 50));
    row.value =
        QVUtils::insertLabel(CGRectMake(width / 2, 0, width / 2 - valueInset, kRowHeight), value, row.view.get());
    row.value->setFont(UIFont::systemFontOfSize(15));
    row.value->setTextColor(UIColor::darkGrayColor());
    row.value->setTextAlignment(NSTextAlignment::Right);
    if (arrow) {
        QVUtils::insertImgView(CGRectMake(width - 24, (kRowHeight - 12) / 2, 12, 12),
                               UIImage::imageNamed("detail_next_icon"), row.view.get());
    }
    QVUtils::insertSPLine(CGRectMake(0, kRowHeight - 0.5, width, 0.5), UIColor::lightGrayColor(), row.view.get());
    return row;
}

// --- The operation ---

void FriendsMoreOperationViewController::updateOperationBtn() {
    // Runs again after each follow or unfollow. Without clearing the earlier handlers they would
    // pile up, and one tap could both follow and unfollow.
    operationBtn_->removeTarget(nullptr, UIControlEventTouchUpInside);
    const char* title = nullptr;
    void (FriendsMoreOperationViewController::*action)() = nullptr;
    // Friendship is tested first, so a friend who is also an official account gets the delete
    // operation. An absent `followed` counts as not followed.
    if (QVContactsManager::sharedInstance().checkUserIsMyFriend(*user)) {
        title = "PERSONAL_DELETE_FRIEND";
        action = &FriendsMoreOperationViewController::deleteFriendAction;
    } else if (isOfficialAccountUser(*user) && user->followed.value_or(false)) {
        title = "FRIEND_OFFICIAL_CANCEL_FOLLOW";
        action = &FriendsMoreOperationViewController::unFollowAction;
    } else if (isOfficialAccountUser(*user)) {
        title = "FRIEND_OFFICIAL_FOLLOW";
        action = &FriendsMoreOperationViewController::followAction;
    }
    if (!action) {
        return;  // the button keeps its title and does nothing
    }
    operationBtn_->setUniqueText(NSLocalizedString(title));
    operationBtn_->addTarget(this, action, UIControlEventTouchUpInside);
}

// Nothing is sent until the user confirms in the sheet.
void FriendsMoreOperationViewController::deleteFriendAction() {
    confirmSheet_ = QVConfirmSheet::show("FRIEND_HOMT_PAGE_DELETE_TITLE", view(), [this] { deleteFriend(); });
}

void FriendsMoreOperationViewController::deleteFriend() {
    // Looked up again because the friend may have gone from the contacts while the sheet was open.
    const std::shared_ptr<QVFriend> record = QVContactsManager::sharedInstance().getFriendByID(user->id);
    if (!record) {
        return;  // no longer a friend
    }
    showWaittingView();
    // The callback shares ownership of the record, so deleteFinished can still post it after the
    // contacts manager has let go of it.
    QVContactsManager::sharedInstance().requestDeleteFriendFromserver(user, [weak = weakSelf(), record](bool success) {
        if (auto self = weak.lock()) {
            self->deleteFinished(success, record);
        }
    });
}

// Back to the friend's page when the friend list lies under it, else all the way to the main
// screen, whose stack no longer holds anything about the friend.
void FriendsMoreOperationViewController::deleteFinished(bool success, const std::shared_ptr<QVFriend>& record) {
    // Comes before the result is looked at, so the waiting view goes away after a failure too.
    hideWaittingView();
    if (!success) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("FRIEND_HOMT_PAGE_DELETE_FAILED"));
        return;
    }
    if (friendListOnStack()) {
        // The opener is told before this screen closes. The other way out, below, does not run the
        // block but hands the deleted record to the notification's observers.
        if (operationBlock) {
            operationBlock();
        }
        QVViewController::cancelAction();
        return;
    }
    NotificationCenter::defaultCenter().post(ViewController::kDeleteFriendMessage, record);
}

// False without a navigation controller, which sends deleteFinished down the notification path.
// The cast also matches classes derived from ContactsViewController.
bool FriendsMoreOperationViewController::friendListOnStack() const {
    UINavigationController* navigation = navigationController();
    if (!navigation) {
        return false;
    }
    for (const auto& screen : navigation->viewControllers()) {
        if (dynamic_cast<ContactsViewController*>(screen.get())) {
            return true;
        }
    }
    return false;
}

void FriendsMoreOperationViewController::unFollowAction() {
    confirmSheet_ = QVConfirmSheet::show("FRIEND_OFFICIAL_UNFOLLOW", view(), [this] {
        // Checked when the user confirms, not when the sheet opens, as the connection may change
        // in between.
        if (QVUtils::checkNetWorkEnable(true)) {
            sendFollow(false);
        }
    });
}

void FriendsMoreOperationViewController::followAction() {
    if (QVUtils::checkNetWorkEnable(true)) {
        sendFollow(true);
    }
}

// Serves both directions with one completion. It holds the user strongly and the screen weakly:
// the user's state is updated even if the screen has closed, while the waiting view and button are
// touched only if it still exists.
void FriendsMoreOperationViewController::sendFollow(bool follow) {
    showWaittingView();
    const auto finished = [weak = weakSelf(), account = user, follow](bool success) {
        // The opener's user takes the new state also when this screen went meanwhile.
        if (success) {
            // Must come before the notification and followFinished: updateOperationBtn reads the
            // user's `followed` to choose between follow and unfollow.
            account->takeFollow(follow);
        }
        // Posted after every answer to a follow request, whether it succeeded or not, and not
        // after an unfollow.
        if (follow) {
            NotificationCenter::defaultCenter().post(FriendsHomePageViewController::kPublicAccountRefreshMessage);
        }
        if (auto self = weak.lock()) {
            self->followFinished(success, follow);
        }
    };
    QVContactsManager& contacts = QVContactsManager::sharedInstance();
    if (follow) {
        contacts.requestFollowOfficialAccountToServer(user, finished);
    } else {
        contacts.requestUnFollowOfficialAccountFromServer(user, finished);
    }
}

void FriendsMoreOperationViewController::followFinished(bool success, bool follow) {
    hideWaittingView();
    // Drawn from the user's state, so after a successful follow the button offers to unfollow, and
    // after a failure it offers the same operation again.
    updateOperationBtn();
    if (!success) {
        return;
    }
    if (operationBlock) {
        operationBlock();
    }
    // Following leaves the screen open with its button changed; unfollowing closes it, after
    // operationBlock has run.
    if (!follow) {
        QVViewController::cancelAction();
    }
}

// --- Rows ---

void FriendsMoreOperationViewController::aliasAction() {
    // The row stays on screen even if the friendship ends after setupUI, so the record is looked
    // up at each tap and a missing one ends the action.
    const std::shared_ptr<QVFriend> record = QVContactsManager::sharedInstance().getFriendByID(user->id);
    if (!record) {
        return;
    }
    auto editor = std::make_shared<FriendAliasViewController>();
    editor->friendInfo = record;
    // The editor and this handler share one record, so the alias is read from it when the handler
    // runs, not when the editor opens. The label is left alone if nothing was saved or this screen
    // has gone.
    editor->resultHandle = [weak = weakSelf(), record](bool saved) {
        auto self = weak.lock();
        if (saved && self && self->aliasLable_) {
            self->aliasLable_->setText(record->getAlias());
        }
    };
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(editor, true);
    }
}

void FriendsMoreOperationViewController::authenticationAction() {
    auto page = std::make_shared<AuthenticationViewController>();
    // Set before the push, so the page has its user by the time it is shown. Without a navigation
    // controller the page is simply released at the end of the method.
    page->setUser(user);
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(page, true);
    }
}

}  // namespace quelto
