/*
 * Runs one screen through two stages. First the pad's tags go through numAction into keysArray_
 * and the digit boxes, and the fourth digit posts the code. A good answer puts the group and the
 * membership into the people manager; setupJoinUI then hides the pad and adds the member grid and
 * the chat button to the same view. From there the grid reads members_, a copy that reloadMembers
 * refreshes when the member count is set. The size of keysArray_ is the only cursor of the typing,
 * and F2FGroup_ is null until a code has been accepted.
 */
#include "groups/F2FViewController.h"

#include <string>

#include "BaseUI-Kit/KeyView.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/ScreenReaction.h"
#include "chat/ConversationViewController.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/KVOController.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "groups/F2FAvatarCollectionCell.h"
#include "groups/F2FNumPadView.h"
#include "groups/QVF2FGroup.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/QVContactsManager.h"
#include "shell/ViewController.h"
#include "ui/UIButton.h"
#include "ui/UICollectionView.h"
#include "ui/UICollectionViewFlowLayout.h"
#include "ui/UIDevice.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kF2FGridInset = 20;
constexpr double kF2FGridSpacing = 10;
constexpr double kF2FTipFontSize = 15;
// Counts the cells in a row of the members' grid; the digit boxes go by kCodeLength instead.
constexpr int kF2FDigitsPerRow = 4;

}  // namespace

F2FViewController::F2FViewController() = default;
F2FViewController::~F2FViewController() = default;

std::weak_ptr<F2FViewController> F2FViewController::weakSelf() {
    // The screen must already be owned by a shared_ptr when this is called, since shared_from_this
    // needs an owner.
    return std::static_pointer_cast<F2FViewController>(shared_from_this());
}

double F2FViewController::gapFor(bool phone, double screenHeight) {
    // A phone 667 high gets 38 and one 568 high gets 18; a device that is not a phone gets 18
    // whatever its height.
    return phone && screenHeight >= 667 ? 38 : 18;
}

void F2FViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::whiteColor());
    keysArray_.clear();
    // Has to be set before setupCreateUI, which spaces the boxes, the tip and the pad by it.
    gap_ = gapFor(UIDevice::currentDevice().userInterfaceIdiom() == UIUserInterfaceIdiom::Phone,
                  QVUtils::screenSize().height);
    setupNav();
    setupCreateUI();
}

void F2FViewController::setupNav() {
    const double width = view()->frame().size.width;
    auto bar = QVUtils::insertView(CGRectMake(0, 0, width, kTitleBarHeight), view());
    bar->setBackgroundColor(QVColors::kAppGreen);
    titleLable_ = QVUtils::insertLabel(CGRectMake(0, 24, width, 40),
                                       NSLocalizedString("FRIEND_CHOOSE_F2F"), bar.get());
    titleLable_->setFont(UIFont::boldSystemFontOfSize(18));
    titleLable_->setTextColor(UIColor::whiteColor());
    titleLable_->setTextAlignment(NSTextAlignment::Center);
    titleLable_->setAccessibilityTraits(UIAccessibilityTraitHeader);
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar.get());
    back->addTarget(
        this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
}

void F2FViewController::setupCreateUI() {
    const double width = view()->frame().size.width;
    // The boxes share the leftover width as five equal spaces, one before each box and one after
    // the last. At a width of 375 that is (375 - 160) / 5 = 43, so the boxes start at 43, 126, 209
    // and 292.
    const double spacing = (width - kCodeLength * kKeyViewSide) / (kCodeLength + 1);
    // Starts with no height, because the height depends on the tip, which is measured further
    // down.
    createBGView_ = QVUtils::insertView(CGRectMake(0, kTitleBarHeight, width, 0), view());
    createBGView_->setBackgroundColor(QVColors::kAppGreen);
    for (std::size_t index = 0; index < kCodeLength; ++index) {
        const double x =
            spacing * static_cast<double>(index + 1) + kKeyViewSide * static_cast<double>(index);
        auto key = std::make_shared<KeyView>(CGRectMake(x, gap_, kKeyViewSide, kKeyViewSide));
        createBGView_->addSubview(key);
        keyViews_.push_back(std::move(key));
    }
    const std::string tip = NSLocalizedString("FRIEND_F2F_TIP");
    const double tipWidth = width - 2 * spacing;
    // Measured with the font the label is given below; if the two differed, the height reserved
    // for the tip would not match its text.
    const double tipHeight =
        QVUtils::computeTextSize(tip, UIFont::systemFontOfSize(kF2FTipFontSize),
                                 CGSizeMake(tipWidth, 1000))
            .height;
    descriptionlable_ =
        QVUtils::insertLabel(CGRectMake(spacing, 2 * gap_ + kKeyViewSide, tipWidth, tipHeight), tip,
                             createBGView_.get());
    descriptionlable_->setFont(UIFont::systemFontOfSize(kF2FTipFontSize));
    descriptionlable_->setTextColor(UIColor::whiteColor());
    descriptionlable_->setTextAlignment(NSTextAlignment::Center);
    descriptionlable_->setNumberOfLines(0);
    // One gap above the boxes, one between the boxes and the tip, one under the tip. With a gap of
    // 38 and a tip 36 high the green area is 114 + 40 + 36 = 190 high.
    createBGView_->setFrame(
        CGRectMake(0, kTitleBarHeight, width, 3 * gap_ + kKeyViewSide + tipHeight));

    // Read only after the green area has its final height, so the pad starts right under it.
    const double padTop = kTitleBarHeight + createBGView_->frame().size.height;
    numPadView_ = std::make_shared<F2FNumPadView>(
        CGRectMake(0, padTop, width, F2FNumPadView::heightForGap(gap_)), gap_,
        [this](int tag) { numAction(tag); });
    view()->addSubview(numPadView_);
}

// --- Typing the code ---

KeyView* F2FViewController::getCurrentInputKeyView() const {
    // The number of digits typed is also the index of the next empty box: after two digits it is
    // box 2, the third. Null once all the boxes are filled.
    return keysArray_.size() < keyViews_.size() ? keyViews_[keysArray_.size()].get() : nullptr;
}

KeyView* F2FViewController::getCurrentDeleteKeyView() const {
    // The last filled box is one before the cursor; the empty check keeps the unsigned subtraction
    // from wrapping round.
    return keysArray_.empty() ? nullptr : keyViews_[keysArray_.size() - 1].get();
}

KeyView* F2FViewController::keyViewAt(std::size_t index) const {
    return index < keyViews_.size() ? keyViews_[index].get() : nullptr;
}

void F2FViewController::numAction(int tag) {
    // Handled before the range check, which would otherwise drop the delete tag, 10, as no digit.
    // With nothing typed, delete does nothing.
    if (tag == F2FNumPadView::kDeleteTag) {
        if (KeyView* last = getCurrentDeleteKeyView()) {
            last->setKeyValue(KeyView::kEmptyKey);
            keysArray_.pop_back();
        }
        return;
    }
    if (tag < 0 || tag > 9) {
        return;
    }
    // Null here means four digits are already typed, so a fifth is ignored and does not send the
    // code again.
    KeyView* next = getCurrentInputKeyView();
    if (!next) {
        return;
    }
    next->setKeyValue(tag);
    keysArray_.push_back(tag);
    if (keysArray_.size() == kCodeLength) {
        createF2FGroupAction();
    }
}

void F2FViewController::createF2FGroupAction() {
    // One request at a time, and only for a complete code. The network is asked last, so it is not
    // checked for a call that would be refused anyway. Returning here leaves the typed digits as
    // they are.
    if (sending_ || keysArray_.size() != kCodeLength || !QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    std::string code;
    for (const int digit : keysArray_) {
        // Joined as text, not as a number, so leading zeros survive: 0, 4, 2, 7 is sent as "0427".
        code += std::to_string(digit);
    }
    sending_ = true;
    // Shown only once the request is certain to be sent; the completion hides it again.
    showWaittingView();
    RestCall<QVF2FGroupResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath(kApplyPath),
                    .parameters = {{"code", code}},
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf()](const RestCall<QVF2FGroupResponse>::Result& result) {
                // The request does not keep the screen alive; if the screen has gone, the answer
                // is dropped.
                const auto self = weak.lock();
                if (!self) {
                    return;
                }
                // Cleared before the outcome is looked at, so that after a failure too the next
                // fourth digit can send.
                self->sending_ = false;
                self->hideWaittingView();
                const auto& answer = result.response ? result.response->data : nullptr;
                // A successful call that lacks the group or the membership counts as a failure,
                // since the next stage dereferences the group and needs both.
                if (result.success && answer && answer->group && answer->member) {
                    self->handleCreateGroupSucceed(*answer);
                } else {
                    QVUtils::showAlert(NSLocalizedString("FRIEND_CREATE_F2F_FAILED"), "");
                }
            },
    }
        .send();
}

void F2FViewController::handleCreateGroupSucceed(const QVF2FGroup& answer) {
    QVContactsManager& people = QVContactsManager::sharedInstance();
    people.insertChatGroup(answer.group);
    // Read back by id, so that the screen shows and observes the object the manager holds rather
    // than the one in the answer. If the manager has none, the screen stays at the typing stage.
    F2FGroup_ = people.getChatGroupByID(answer.group->id);
    if (!F2FGroup_) {
        return;
    }
    // Done before setupJoinUI, whose first reload reads the group's member list.
    people.insertMembers({answer.member}, F2FGroup_);
    setupJoinUI();
}

// --- The members ---

void F2FViewController::setupJoinUI() {
    const CGSize size = view()->frame().size;
    numPadView_->setHidden(true);
    // The label is reused with a new text but keeps its frame, and the green area keeps its height
    // and the typed digits.
    descriptionlable_->setText(NSLocalizedString("FRIEND_JOIN_FRIEND_TIP"));

    auto band = QVUtils::insertView(
        CGRectMake(0, size.height - kBottomBandHeight, size.width, kBottomBandHeight), view());
    band->setBackgroundColor(UIColor::whiteColor());
    joinButton_ = std::make_shared<UIButton>(CGRectMake(20, 10, size.width - 40, 42));
    joinButton_->setTitle(NSLocalizedString("FRIEND_JOIN_F2F"), UIControlStateNormal);
    joinButton_->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    joinButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    joinButton_->setBackgroundImage(QVUtils::createImageFromColor(QVColors::kOrangeRed),
                                    UIControlStateNormal);
    joinButton_->setBackgroundImage(QVUtils::createImageFromColor(QVColors::kOrangeRedPressed),
                                    UIControlStateHighlighted);
    joinButton_->layer().cornerRadius = 3;
    joinButton_->layer().masksToBounds = true;
    joinButton_->addTarget(
        this, [this](UIControl*) { messageAction(); }, UIControlEventTouchUpInside);
    band->addSubview(joinButton_);

    // The 30 is the three gaps of 10 between four cells. At a width of 375 a cell is (375 - 30 -
    // 40) / 4 = 76.25 wide and 86.25 high, and 4 * 76.25 + 30 + 40 fills the row exactly.
    elementCellWidth_ = (size.width - 30 - 2 * kF2FGridInset) / kF2FDigitsPerRow;
    elementCellHeigh_ = elementCellWidth_ + kF2FGridSpacing;
    const double top = kTitleBarHeight + createBGView_->frame().size.height;
    // Fills the space between the green area and the button's band.
    collectView_ = std::make_shared<UICollectionView>(
        CGRectMake(0, top, size.width, size.height - top - kBottomBandHeight),
        std::make_shared<UICollectionViewFlowLayout>());
    collectView_->setBackgroundColor(UIColor::whiteColor());
    collectView_->setShowsVerticalScrollIndicator(false);
    // The cell method dequeues by this same identifier, so the class is registered before the
    // first reload.
    collectView_->registerClass<F2FAvatarCollectionCell>(F2FAvatarCollectionCell::kReuseIdentifier);
    collectView_->setDataSource(this);
    collectView_->setDelegate(this);
    view()->addSubview(collectView_);
    // Shows the members already known without waiting for the service. It has to follow the
    // creation of collectView_, without which reloadMembers returns at once.
    reloadMembers();

    // Observing starts before the request goes out, so a count set by its answer is not missed.
    setupKVO();
    sendGetChatGroupMembersFromServer();
}

// Every set of the count is a change of the members.
void F2FViewController::setupKVO() {
    base_cleanKVO();
    base_setupKVO();
    const auto changed = mainQueueScreenReaction(*this, &F2FViewController::reloadMembers);
    // The observer keeps its own copy of the reaction, which outlives this method's local.
    kvoController()->keep(
        F2FGroup_->group_members_count.observe([changed](const auto&) { changed(); }));
}

void F2FViewController::sendGetChatGroupMembersFromServer() {
    // No answer is handled here: the grid catches up through the observer when the group's member
    // count is set.
    QVContactsManager::sharedInstance().requestChatsGroupsMembersInPageFromServer(F2FGroup_, {});
}

void F2FViewController::reloadMembers() {
    if (!F2FGroup_ || !collectView_) {
        return;
    }
    // The item count and the cells both read this copy, so they agree with each other until the
    // next reload even if the group's list changes meanwhile.
    members_ = F2FGroup_->group_members.allObjects();
    collectView_->reloadData();
}

void F2FViewController::messageAction() {
    if (F2FGroup_) {
        // The chat is not opened from here: the conversation screen is built for the group and
        // posted, and whoever observes the notification presents it.
        NotificationCenter::defaultCenter().post(
            ViewController::kConversationMessage,
            ConversationViewController::chatWithGroup(F2FGroup_->id));
    }
}

void F2FViewController::cancelAction() {
    // Observation of the member count ends before the base class carries out the cancel.
    base_cleanKVO();
    QVViewController::cancelAction();
}

// --- The grid ---

std::size_t F2FViewController::collectionViewNumberOfItemsInSection(UICollectionView*,
                                                                    std::size_t) {
    return members_.size();
}

std::shared_ptr<UICollectionViewCell> F2FViewController::collectionViewCellForItemAtIndexPath(
    UICollectionView* collectionView, NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<F2FAvatarCollectionCell>(
        collectionView->dequeueReusableCellWithReuseIdentifier(
            F2FAvatarCollectionCell::kReuseIdentifier, indexPath));
    // A row past the current copy of the members gets its cell back unfilled instead of reading
    // out of range. A member without a user is passed on as null, which setUser turns into an
    // empty name.
    if (cell && indexPath.row < members_.size()) {
        cell->setUser(members_[indexPath.row]->user);
    }
    return cell;
}

std::optional<CGSize> F2FViewController::collectionViewLayoutSizeForItemAtIndexPath(
    UICollectionView*, UICollectionViewFlowLayout*, NSIndexPath) {
    // Both sides were worked out in setupJoinUI before the grid was created, so the layout does
    // not see their initial zeros.
    return CGSizeMake(elementCellWidth_, elementCellHeigh_);
}

std::optional<UIEdgeInsets> F2FViewController::collectionViewLayoutInsetForSectionAtIndex(
    UICollectionView*, UICollectionViewFlowLayout*, std::size_t) {
    // The left and right insets are the 2 * kF2FGridInset taken off in setupJoinUI; change them
    // together or the row no longer fits.
    return UIEdgeInsetsMake(kF2FGridInset, kF2FGridInset, kF2FGridInset, kF2FGridInset);
}

std::optional<double> F2FViewController::collectionViewLayoutMinimumLineSpacingForSectionAtIndex(
    UICollectionView*, UICollectionViewFlowLayout*, std::size_t) {
    return kF2FGridSpacing;
}

std::optional<double>
F2FViewController::collectionViewLayoutMinimumInteritemSpacingForSectionAtIndex(
    UICollectionView*, UICollectionViewFlowLayout*, std::size_t) {
    // Three of these make up the 30 subtracted in setupJoinUI. A larger value would leave too
    // little width for four cells, and the flow layout would move the fourth to the next row.
    return kF2FGridSpacing;
}

}  // namespace quelto
