// The group detail page: building, loading the group, observing it and the rows by role. What
// the rows and buttons do is in RuvuGroupDetailViewControllerActions.cpp.

#include "groups/RuvuGroupDetailViewController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "BaseUI-Kit/KDAlertView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVMutedTitle.h"
#include "BaseUI-Kit/ScreenReaction.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupApply.h"
#include "groups/QVGroupMember.h"
#include "groups/RuvuGroupDetailCell.h"
#include "media/QVMediaFile.h"
#include "people/QVContactsManager.h"
#include "ui/ActionSheet.h"
#include "ui/StretchyHeaderView.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UISwitch.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

constexpr UIColor kDetailPageGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kDetailOrange = UIColor::fromRGB(241, 122, 93);
constexpr double kDetailAvatarSide = 80;
constexpr double kDetailAvatarTop = 50;
// The avatar's bottom edge, 50 + 80. The name's 30 pt then end at 160, inside the 180 pt header.
constexpr double kDetailNameTop = 130;
constexpr double kDetailNameHeight = 30;
constexpr double kDetailBlankHeight = 10;
constexpr double kDetailLineHeight = 0.5;
// The description row: the title's column and the text block's.
constexpr double kDetailDescriptionTitleX = 15;
constexpr double kDetailDescriptionTitleY = 16;
constexpr double kDetailDescriptionTitleWidth = 100;
constexpr double kDetailDescriptionBlockX = 115;
// The block's left edge at 115 plus 30 pt kept free at its right, so a 375 pt wide table leaves a
// 230 pt block.
constexpr double kDetailDescriptionSideRoom = 145;
constexpr double kDetailDescriptionPicture = 40;
constexpr double kDetailDescriptionPictureGap = 10;
constexpr std::size_t kDetailDescriptionPictures = 4;
constexpr int kDetailDescriptionLines = 3;
// The disclosure mark's room at the right of a row's content.
constexpr double kDetailMarkRoom = 33;
constexpr double kDetailRedPointSide = 12;

// The description's height in the block's width, three lines of 14 pt at most.
double descriptionTextHeightDetail(const std::string& text, double width) {
    // Callers read 0 as "no text block" and leave out its margins and its gap to the pictures.
    if (text.empty()) {
        return 0;
    }
    const UIFont font = UIFont::systemFontOfSize(14);
    // The limit is rounded up so that a fractional line height does not cut the third line: 16.7
    // pt a line gives 50.1, taken as 51.
    return QVUtils::computeTextSize(text, font, CGSizeMake(width, std::ceil(kDetailDescriptionLines * font.lineHeight())))
        .height;
}

}  // namespace

RuvuGroupDetailViewController::RuvuGroupDetailViewController() = default;
RuvuGroupDetailViewController::~RuvuGroupDetailViewController() = default;

void RuvuGroupDetailViewController::open(UINavigationController* navigation, std::shared_ptr<QVGroup> group,
                                         std::shared_ptr<QVConversation> conversation) {
    if (!navigation || !group) {
        return;
    }
    // The page must be owned by a shared_ptr, because weakSelf relies on shared_from_this.
    auto page = std::make_shared<RuvuGroupDetailViewController>();
    // Group and conversation are set before the push, since viewDidLoad reads the group to choose
    // the first rows, the share button's state and what to observe.
    page->setGroup(std::move(group));
    page->setConversation(std::move(conversation));
    navigation->pushViewController(page, true);
}

void RuvuGroupDetailViewController::openSeenGroup(UINavigationController* navigation, const QVGroup& seen) {
    const auto cached = QVContactsManager::sharedInstance().getChatGroupByID(seen.id);
    open(navigation, cached ? cached : seen.cardCopy());
}

void RuvuGroupDetailViewController::openGroupOfChat(UINavigationController* navigation, std::int64_t groupID,
                                                    std::shared_ptr<QVConversation> conversation) {
    auto group = QVContactsManager::sharedInstance().getChatGroupByID(groupID);
    if (!group) {
        // Only the id is filled in. loadGroupDetail passes this group to the request, and its
        // answer brings the rest.
        group = std::make_shared<QVGroup>();
        group->id = groupID;
    }
    open(navigation, std::move(group), std::move(conversation));
}

std::weak_ptr<RuvuGroupDetailViewController> RuvuGroupDetailViewController::weakSelf() {
    // Works only while a shared_ptr owns the page, so it must not be called from the constructor.
    // The cast brings the base class pointer back to this type.
    return std::static_pointer_cast<RuvuGroupDetailViewController>(shared_from_this());
}

// --- Roles and rows ---

std::vector<int> RuvuGroupDetailViewController::rowsForRole(std::int32_t role) {
    switch (role) {
        case kOwner:
            // The numbers are RowKind values. 0 is a 10 pt grey gap and 10 a hairline, so "0, 0,
            // 0" before the leave button makes a 30 pt space. Of the four roles this one alone
            // gets the approval switch (11).
            return {0, 10, 12, 10, 0, 10, 1, 10, 2, 10, 3, 10, 0, 10, 4, 10, 0,
                    10, 5, 10, 11, 10, 6, 10, 0, 0, 0, 10, 7, 10, 0, 0, 0};
        case kAdministrator:
            // Applications (12) and editing (4) are shared with the owner; a plain member's list
            // has neither.
            return {0, 10, 12, 0, 10, 1, 10, 2, 10, 3, 10, 0, 10, 4, 10,
                    0, 10, 5, 10, 6, 10, 0, 0, 0, 10, 7, 10, 0, 0, 0};
        case kMember:
            return {0, 10, 1, 10, 2, 10, 3, 10, 0, 10, 5, 10, 6, 10, 0, 0, 0, 10, 7, 10, 0, 0, 0};
        case kNotMember:
            // Only the member count, the description and the join button. The rows for alias,
            // muting, clearing and leaving are for members.
            return {0, 10, 2, 10, 3, 10, 0, 0, 0, 10, 9, 10, 0, 0, 0};
        default:
            return {};
    }
}

std::int32_t RuvuGroupDetailViewController::viewerRole() const {
    const auto membership = group_ ? group_->member_info.get() : nullptr;
    // A missing group, membership or role all end as kNotMember. Code that must tell "unknown"
    // from "not a member" has to look at group_role itself, as viewDidLoad does.
    return membership && membership->group_role ? *membership->group_role : kNotMember;
}

double RuvuGroupDetailViewController::descriptionRowHeight(const QVGroup& group, double tableWidth) {
    // The width must be reduced by the same side room as in configureDescription, or the text
    // would wrap differently there and not fit the height given here.
    const double text = descriptionTextHeightDetail(group.group_description.get().value_or(""), tableWidth - kDetailDescriptionSideRoom);
    const bool pictures = !group.image_desc.get().empty();
    if (text <= 0) {
        // 60 is one 40 pt picture line with 10 pt above and below.
        return pictures ? 60 : kRowHeight;
    }
    // 20 is the margin above and below the text; 70 adds the 10 pt gap and the 40 pt pictures. A
    // 17 pt text alone gives 37 and is raised to 52; with pictures it gives 87.
    return std::max(kRowHeight, text + (pictures ? 70 : 20));
}

// --- Building ---

void RuvuGroupDetailViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kDetailPageGrey);
    setupNav();
    // The table has to exist before setupHeader, which hangs the header on it and ends with a
    // reload.
    setupTableView();
    setupHeader();
    startObservation();
    // A role known already (a cached group) shows its rows at once; an unknown one waits.
    const auto membership = group_ ? group_->member_info.get() : nullptr;
    // Tests the role itself instead of calling viewerRole, which would turn an unknown role into
    // "not a member" and show the join button too early.
    if (membership && membership->group_role) {
        buildRows(viewerRole());
    }
    // Asked for last, when the views the answer redraws are in place.
    loadGroupDetail();
    setupImageBrowerNotification();
}

void RuvuGroupDetailViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("GROUP_DETAIL_TITLE"));
    // Borrowed from the bar, not owned. updateTitle copes with null, in case no label is found.
    titleLable_ = bar->findViewOfType<UILabel>();
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(this, [this](UIControl*) { backAction(); }, UIControlEventTouchUpInside);
    const double width = view()->frame().size.width;
    shareButton_ = QVUtils::insertBgImgBtn(CGRectMake(width - 50, 24, 40, 40), nullptr, bar);
    shareButton_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_SHARE"));
    shareButton_->setImage(QVUtils::resizeImage(UIImage::imageNamed("share_default"), CGSizeMake(20, 20)),
                           UIControlStateNormal);
    shareButton_->setImage(QVUtils::resizeImage(UIImage::imageNamed("share_press"), CGSizeMake(20, 20)),
                           UIControlStateHighlighted);
    shareButton_->addTarget(this, [this](UIControl*) { shareAction(); }, UIControlEventTouchUpInside);
    // Only a page built for someone known not to be a member goes without it.
    const auto membership = group_ ? group_->member_info.get() : nullptr;
    // group_role is optional, and an empty one never equals kNotMember, so an unknown role keeps
    // the button visible.
    shareButton_->setHidden(membership && membership->group_role == kNotMember);
    // Replaces the plain title with the styled one, which also shows whether the group is muted.
    // It needs titleLable_ from above.
    updateTitle();
}

void RuvuGroupDetailViewController::setupTableView() {
    const CGSize size = view()->frame().size;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight),
                                       UITableViewStyle::Plain, view());
    // The kLineRow rows draw the separators instead, which lets each role's list decide where they
    // go.
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setBackgroundColor(kDetailPageGrey);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
}

void RuvuGroupDetailViewController::setupHeader() {
    const double width = view()->frame().size.width;
    auto content = std::make_shared<UIView>(CGRectMake(0, 0, width, kHeaderHeight));
    content->setBackgroundColor(QVColors::kAppGreen);
    // Centred: a 375 pt wide page puts the avatar at x = 147.5.
    avatarView_ = QVUtils::insertImgView(CGRectMake((width - kDetailAvatarSide) / 2, kDetailAvatarTop, kDetailAvatarSide, kDetailAvatarSide),
                                         nullptr, content.get());
    avatarView_->modifyToAvatarEffect();
    avatarView_->layer().borderWidth = 2;
    // Lets the avatar receive touches, which the tap gesture below depends on.
    avatarView_->setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { avatarAction(); }, avatarView_.get());
    groupNameLable_ = QVUtils::insertLabel(CGRectMake(0, kDetailNameTop, width, kDetailNameHeight), "", content.get());
    groupNameLable_->setFont(UIFont::boldSystemFontOfSize(15));
    groupNameLable_->setTextColor(UIColor::whiteColor());
    groupNameLable_->setTextAlignment(NSTextAlignment::Center);
    groupNameLable_->setNumberOfLines(0);
    headerView_ = std::make_shared<StretchyHeaderView>(CGSizeMake(width, kHeaderHeight),
                                                       QVUtils::createImageFromColor(QVColors::kAppGreen), content);
    tableView_->setTableHeaderView(headerView_);
    // Puts the name and the avatar into the header just built. rowsArray_ is still empty on the
    // first run, so the table shows no rows yet.
    reloadData();
}

// --- Loading ---

void RuvuGroupDetailViewController::loadGroupDetail() {
    if (!group_) {
        return;
    }
    // The callback holds the page weakly, so an answer that comes after the page is gone is
    // dropped and the request does not keep the page alive.
    QVContactsManager::sharedInstance().requestGroupDetailFromServer(
        *group_, [weak = weakSelf()](bool success, std::shared_ptr<QVGroup> answer, std::int32_t code) {
            if (const auto self = weak.lock()) {
                self->groupDetailAnswered(success, answer, code);
            }
        });
}

void RuvuGroupDetailViewController::groupDetailAnswered(bool success, const std::shared_ptr<QVGroup>& answer,
                                                        std::int32_t code) {
    // A failure leaves the group, its observers and the rows as they were, so a cached group stays
    // usable after the alert.
    if (!success) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_GET_DETAIL_FAIL"));
        return;
    }
    // The not-a-member answer is handled only when it comes with success set and a group to show.
    // Without a group it goes on to the cached case below.
    if (code == kNotMemberCode && answer) {
        // Not kept by the people manager: this page alone shows it, as a group the viewer is
        // not in. Nothing changes it, so observation stays where it was.
        group_ = answer;
        // The answer may lack a membership. One is created so that the role has somewhere to live,
        // and viewerRole then agrees with the rows built here.
        auto membership = group_->member_info.get();
        if (!membership) {
            membership = std::make_shared<QVGroupMember>();
            group_->member_info.set(membership);
        }
        // Overwrites whatever role the answer carried. Otherwise viewerRole could name another
        // role, and the members row would get a disclosure mark.
        membership->group_role = kNotMember;
        buildRows(kNotMember);
        return;
    }
    // The manager's own object is preferred to the answer, which serves only when nothing is
    // cached. With neither, the page keeps its current group.
    if (const auto cached = QVContactsManager::sharedInstance().getChatGroupByID(group_->id)) {
        group_ = cached;
    } else if (answer) {
        group_ = answer;
    }
    // group_ may now be a different object, so the observers have to move to it; those on the old
    // one would miss its changes.
    startObservation();
    buildRows(viewerRole());
}

void RuvuGroupDetailViewController::buildRows(std::int32_t role) {
    // The table's callbacks read rowsArray_ by index, so the reload must follow each change of it.
    rowsArray_ = rowsForRole(role);
    reloadData();
}

void RuvuGroupDetailViewController::reloadData() {
    // Makes early calls harmless. Once the table exists the header's views do too, because
    // viewDidLoad runs setupHeader right after setupTableView and nothing reloads in between.
    if (!isViewLoaded() || !tableView_) {
        return;
    }
    if (group_) {
        groupNameLable_->setText(group_->group_name.get().value_or(""));
        // The default group picture is passed along as the placeholder image.
        avatarView_->setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForAvtar(group_->icon_url.get()),
                                     UIImage::imageNamed(GlobalData::sharedInstance().defultGroupImage));
    }
    tableView_->reloadData();
}

void RuvuGroupDetailViewController::updateTitle() {
    if (!titleLable_) {
        return;
    }
    const auto membership = group_ ? group_->member_info.get() : nullptr;
    // An unknown membership or an unset disturb_mode counts as not muted.
    const bool muted = membership && membership->disturb_mode.value_or(false);
    titleLable_->setAttributedText(QVMutedTitle::text(NSLocalizedString("GROUP_DETAIL_TITLE"), muted));
}

void RuvuGroupDetailViewController::redrawTitle() {
    // A membership change can touch both the title's muted state and rows such as the alias and
    // the mute switch, so both are redrawn.
    updateTitle();
    reloadData();
}

// --- Observation ---

void RuvuGroupDetailViewController::startObservation() {
    // Runs again after each answer that may replace the group, so the old observers are dropped
    // first; otherwise they would pile up and react to a group no longer shown.
    stopObservation();
    // Has to come before kvoController() is dereferenced below.
    base_setupKVO();
    if (!group_) {
        return;
    }
    KVOController& kvo = *kvoController();
    const auto reload = mainQueueScreenReaction(*this, &RuvuGroupDetailViewController::reloadData);
    // This is the reaction to a membership change, not the membership record that bears the same
    // name in other methods.
    const auto membership = mainQueueScreenReaction(*this, &RuvuGroupDetailViewController::redrawTitle);
    // Adapts a reaction without arguments to the fields' observers, which are handed a value. The
    // value is ignored, since redrawing reads the group afresh. The changed signals below take the
    // reaction directly.
    const auto onSet = [](const std::function<void()>& reaction) {
        return [reaction](const auto&) { reaction(); };
    };
    kvo.keep(group_->group_name.observe(onSet(reload)));
    kvo.keep(group_->icon_url.observe(onSet(reload)));
    kvo.keep(group_->group_description.observe(onSet(reload)));
    kvo.keep(group_->image_desc.observe(onSet(reload)));
    kvo.keep(group_->member_count.observe(onSet(reload)));
    kvo.keep(group_->member_info.observe(onSet(membership)));
    // The observer above fires when member_info is set; this one fires when the record it holds
    // now reports a change, such as a new alias.
    if (const auto mine = group_->member_info.get()) {
        kvo.keep(mine->changed.observe(membership));
    }
    QVContactsManager& people = QVContactsManager::sharedInstance();
    if (const auto record = people.getMemberOfMeInGroup(*group_)) {
        kvo.keep(record->changed.observe(reload));
    }
    // Keeps the red point of the applications row current.
    kvo.keep(people.pendingApplicationCount.observe(onSet(reload)));
}

void RuvuGroupDetailViewController::stopObservation() { base_cleanKVO(); }

ActionSheet* RuvuGroupDetailViewController::confirmSheet() const {
    const auto sheet = confirmSheet_.lock();
    // A sheet that still exists but is no longer visible also reads as null. The result is a bare
    // pointer that does not keep the sheet alive.
    return sheet && sheet->isVisible() ? sheet.get() : nullptr;
}

// --- The table ---

std::size_t RuvuGroupDetailViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return rowsArray_.size();
}

std::optional<double> RuvuGroupDetailViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView,
                                                                                     NSIndexPath indexPath) {
    // The same bounds test guards drawing and selection, so an index past the current rows gives
    // no height, an empty cell and no action.
    if (indexPath.row >= rowsArray_.size()) {
        return 0;
    }
    switch (rowsArray_[indexPath.row]) {
        case kBlankRow:
            return kDetailBlankHeight;
        case kLineRow:
            return kDetailLineHeight;
        case kDescriptionRow:
            // Measured from the current text and pictures at each call, which is why a change of
            // either field reloads the table.
            return group_ ? descriptionRowHeight(*group_, tableView->frame().size.width) : kRowHeight;
        default:
            return kRowHeight;
    }
}

std::shared_ptr<UITableViewCell> RuvuGroupDetailViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                               NSIndexPath indexPath) {
    // Null when the table has no cell to reuse; a new one is then made.
    auto cell = std::dynamic_pointer_cast<RuvuGroupDetailCell>(
        tableView->dequeueReusableCellWithIdentifier(RuvuGroupDetailCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<RuvuGroupDetailCell>();
    }
    // The frame is set before configureCell because the switch, button, red point and description
    // are all placed from the cell's size.
    cell->setFrame(CGRectMake(0, 0, tableView->frame().size.width,
                              tableViewHeightForRowAtIndexPath(tableView, indexPath).value_or(kRowHeight)));
    // Must come before configureCell: a reused cell still carries the views, texts, mark and
    // colours of the row it showed last.
    cell->prepare();
    // configureCell uses group_ without a test of its own, so a page without a group leaves its
    // cells blank.
    if (group_ && indexPath.row < rowsArray_.size()) {
        configureCell(*cell, rowsArray_[indexPath.row]);
    }
    cell->setNeedsLayout();
    return cell;
}

void RuvuGroupDetailViewController::configureCell(RuvuGroupDetailCell& cell, int kind) {
    // May be null while the role is unknown, so the alias and mute rows fall back to an empty text
    // and to off.
    const auto membership = group_->member_info.get();
    switch (kind) {
        case kBlankRow:
            // Both layers are coloured, as prepare turns both white.
            cell.setBackgroundColor(kDetailPageGrey);
            cell.contentView()->setBackgroundColor(kDetailPageGrey);
            break;
        case kLineRow:
            cell.setBackgroundColor(UIColor::lightGrayColor());
            cell.contentView()->setBackgroundColor(UIColor::lightGrayColor());
            break;
        case kAliasRow:
            cell.textLabel()->setText(NSLocalizedString("GROUP_ALIAS_TITLE"));
            cell.detailTextLabel()->setText(membership ? membership->alias.value_or("") : "");
            cell.accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
            break;
        case kMembersRow:
            cell.textLabel()->setText(NSLocalizedString("GROUP_MEMBER_COUNT"));
            // Current members over the maximum, such as "12/200". An unknown number shows as 0.
            cell.detailTextLabel()->setText(std::to_string(group_->member_count.get().value_or(0)) + "/" +
                                            std::to_string(group_->max_member.value_or(0)));
            // Someone outside the group sees the count without a disclosure mark.
            if (viewerRole() != kNotMember) {
                cell.accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
            }
            break;
        case kDescriptionRow:
            configureDescription(cell);
            break;
        case kEditRow:
            cell.textLabel()->setText(NSLocalizedString("GROUP_EDIT"));
            cell.accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
            break;
        case kNoDisturbRow:
            cell.textLabel()->setText(NSLocalizedString("SETTING_NOTIFICATION_NODISTURB"));
            configureSwitch(cell, membership && membership->disturb_mode.value_or(false),
                            &RuvuGroupDetailViewController::noDisturbChanged);
            break;
        case kClearRow:
            cell.textLabel()->setText(NSLocalizedString("SINGLE_CHAT_CLEAR_MESSAGE"));
            break;
        case kQuitRow:
            configureButton(cell, "GROUP_OPERATION_EXIT", &RuvuGroupDetailViewController::quitAction);
            break;
        case kJoinRow:
            configureButton(cell, "GROUP_OPERATION_APPLY", &RuvuGroupDetailViewController::joinAction);
            break;
        case kApprovalRow:
            cell.textLabel()->setText(NSLocalizedString("SINGLE_CHAT_APPROVE"));
            // An unset apply_mode shows the switch as off.
            configureSwitch(cell, group_->apply_mode.value_or(false), &RuvuGroupDetailViewController::approvalChanged);
            break;
        case kApplicationsRow:
            configureApplications(cell);
            break;
        // A number without a case here, such as 8, leaves the white row that prepare made.
        default:
            break;
    }
}

void RuvuGroupDetailViewController::configureDescription(RuvuGroupDetailCell& cell) {
    const double rowHeight = cell.frame().size.height;
    // Must match the width used by descriptionRowHeight, so that both measure the same text
    // height.
    const double width = cell.frame().size.width - kDetailDescriptionSideRoom;
    cell.accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
    // The title is a view of its own instead of textLabel(), so it can stay 16 pt from the top
    // when the row grows with its text and pictures.
    auto title = cell.addExtra(std::make_shared<UILabel>(
        CGRectMake(kDetailDescriptionTitleX, kDetailDescriptionTitleY, kDetailDescriptionTitleWidth, UIFont::systemFontOfSize(15).lineHeight())));
    title->setFont(UIFont::systemFontOfSize(15));
    title->setText(NSLocalizedString("GROUP_DESCRIPTION"));
    title->setNumberOfLines(1);

    const std::string text = group_->group_description.get().value_or("");
    const double textHeight = descriptionTextHeightDetail(text, width);
    const auto pictures = group_->image_desc.get();
    // At most four pictures are shown; further ones are left out without a sign.
    const std::size_t shown = std::min(pictures.size(), kDetailDescriptionPictures);
    // Measured from the top of the block, not of the row. Without text the pictures start at the
    // block's top and need no gap.
    const double picturesTop = textHeight > 0 ? textHeight + kDetailDescriptionPictureGap : 0;
    const double blockHeight = shown > 0 ? picturesTop + kDetailDescriptionPicture : textHeight;
    // Centres text and pictures as one block. A 34 pt text with pictures has a 104 pt row: the
    // pictures start 44 into an 84 pt block, top is 10, and they run from 54 to 94.
    const double top = (rowHeight - blockHeight) / 2;
    if (textHeight > 0) {
        auto label = cell.addExtra(std::make_shared<UILabel>(CGRectMake(kDetailDescriptionBlockX, top, width, textHeight)));
        label->setFont(UIFont::systemFontOfSize(14));
        label->setTextColor(UIColor::darkGrayColor());
        label->setTextAlignment(NSTextAlignment::Right);
        label->setNumberOfLines(kDetailDescriptionLines);
        label->setText(text);
    }
    // The last picture has no gap after it, so two take 2 * 50 - 10 = 90. With none the result is
    // negative, but the loop that uses it does not run.
    const double rowWidth = static_cast<double>(shown) * (kDetailDescriptionPicture + kDetailDescriptionPictureGap) - kDetailDescriptionPictureGap;
    const auto placeholder = UIImage::imageNamed(GlobalData::sharedInstance().defultMessageImage);
    for (std::size_t index = 0; index < shown; ++index) {
        // Aligned to the block's right edge like the text. On a 375 pt wide cell two pictures
        // stand at 255 and 305 and end at 345.
        const double x = kDetailDescriptionBlockX + width - rowWidth + static_cast<double>(index) * (kDetailDescriptionPicture + kDetailDescriptionPictureGap);
        auto picture = cell.addExtra(std::make_shared<QVImageView>(
            CGRectMake(x, top + picturesTop, kDetailDescriptionPicture, kDetailDescriptionPicture)));
        picture->setContentMode(UIViewContentMode::ScaleAspectFill);
        // Aspect fill lets a picture that is not square spill over its frame; this cuts it to the
        // 40 pt square.
        picture->layer().masksToBounds = true;
        // A null entry keeps its place in the line but gets no picture.
        if (pictures[index]) {
            picture->setImageFile(*pictures[index], placeholder);
        }
    }
}

void RuvuGroupDetailViewController::configureSwitch(RuvuGroupDetailCell& cell, bool on,
                                                    void (RuvuGroupDetailViewController::*changed)(UISwitch*)) {
    const CGSize size = cell.frame().size;
    // 51 by 31 is the switch's size, and 65 leaves 14 pt at its right. In a 375 by 52 cell it
    // stands at x = 310, y = 10.5.
    auto toggle = cell.addExtra(std::make_shared<UISwitch>(CGRectMake(size.width - 65, (size.height - 31) / 2, 51, 31)));
    toggle->setOnTintColor(kDetailOrange);
    // Set before the target is added, so drawing the row cannot run the change handler as if the
    // user had flipped the switch.
    toggle->setOn(on);
    toggle->addTarget(
        this, [this, changed](UIControl* sender) { (this->*changed)(dynamic_cast<UISwitch*>(sender)); },
        UIControlEventValueChanged);
}

void RuvuGroupDetailViewController::configureButton(RuvuGroupDetailCell& cell, const char* titleKey,
                                                    void (RuvuGroupDetailViewController::*action)()) {
    // Covers the row's full width and height, so touches land on the button, which turns its title
    // grey while pressed.
    auto button = cell.addExtra(std::make_shared<UIButton>(CGRectMake(0, 0, cell.frame().size.width, kRowHeight)));
    button->setTitle(NSLocalizedString(titleKey), UIControlStateNormal);
    button->titleLabel()->setFont(UIFont::boldSystemFontOfSize(15));
    button->setTitleColor(kDetailOrange, UIControlStateNormal);
    button->setTitleColor(UIColor::lightGrayColor(), UIControlStateHighlighted);
    button->addTarget(this, [this, action](UIControl*) { (this->*action)(); }, UIControlEventTouchUpInside);
}

void RuvuGroupDetailViewController::configureApplications(RuvuGroupDetailCell& cell) {
    cell.textLabel()->setText(NSLocalizedString("GROUP_JOIN_APPROVE"));
    cell.accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
    const CGSize size = cell.frame().size;
    // Stands 6 pt left of the room kept for the disclosure mark: on a 375 pt wide cell x is 375 -
    // 33 - 6 - 12 = 324.
    auto point = cell.addExtra(std::make_shared<UIView>(CGRectMake(size.width - kDetailMarkRoom - 6 - kDetailRedPointSide,
                                                                   (size.height - kDetailRedPointSide) / 2, kDetailRedPointSide,
                                                                   kDetailRedPointSide)));
    point->setBackgroundColor(kDetailOrange);
    // Half the side turns the square into a circle.
    point->layer().cornerRadius = kDetailRedPointSide / 2;
    point->setName("applicationsRedPoint");
    const auto badge = QVContactsManager::sharedInstance().getApplyedGroup(*group_);
    // Hidden when the manager has no entry for this group, or when its count is unset or 0.
    point->setHidden(!badge || badge->alertCount.value_or(0) == 0);
}

void RuvuGroupDetailViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < rowsArray_.size()) {
        // Blank and line rows are passed on too, so it is up to rowAction to tell which kinds do
        // something.
        rowAction(rowsArray_[indexPath.row]);
    }
}

void RuvuGroupDetailViewController::scrollViewDidScroll(UIScrollView* scrollView) {
    // The table gets its delegate before the header is made, so a scroll event may come while
    // headerView_ is still null.
    if (headerView_ && scrollView) {
        headerView_->scrollViewDidScroll(scrollView->contentOffset());
    }
}

}  // namespace quelto
