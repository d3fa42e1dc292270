// The contact picker: building, the friend table with its header rows and index, choosing,
// the preview strip and the search. What the done button does is in
// ChooseContactsViewControllerResults.cpp.

#include "people/ChooseContactsViewController.h"

#include <algorithm>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVEmptyListTitle.h"
#include "core/LocalizedFormat.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/ChooseContactsCell.h"
#include "people/FriendSortSection.h"
#include "people/LetterSectionHeader.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVSearchStrip.h"
#include "people/QVUser.h"
#include "ui/EmptyDataSetView.h"
#include "ui/TextAttributes.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITapGestureRecognizer.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kPickerStripGray = UIColor::fromRGB(244, 244, 244);
constexpr UIColor kPickerRowText = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kPickerCountText = UIColor::fromRGB(87, 109, 130);
constexpr double kPreviewGap = 10;
constexpr double kPreviewAvatarInset = 6;
constexpr double kPreviewSlide = 0.1;
constexpr double kPreviewFadeIn = 0.2;

std::shared_ptr<const QVContactsManager::FriendSections> currentFriendSections() {
    return QVContactsManager::sharedInstance().getSortFriends();
}

}  // namespace

ChooseContactsViewController::ChooseContactsViewController() = default;

ChooseContactsViewController::~ChooseContactsViewController() { debugLog("the contact picker goes"); }

std::weak_ptr<ChooseContactsViewController> ChooseContactsViewController::weakSelf() {
    return std::static_pointer_cast<ChooseContactsViewController>(shared_from_this());
}

void ChooseContactsViewController::setUncancelableSelectFriends(const std::vector<std::shared_ptr<QVFriend>>& friends) {
    unCancelableSelectFriendsArray_ = friends;
}

// --- Building ---

void ChooseContactsViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    setupNav();
    setupUI();
}

void ChooseContactsViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("FRIEND_CHOOSE_TITLE"));
    if (auto* title = bar->findViewOfType<UILabel>()) {
        title->setUserInteractionEnabled(true);
        QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { navTapAction(); }, title);
    }
    insertBackButton(bar);
    doneButton_ = insertBarTextButton(bar, NSLocalizedString("POST_PERMISSION_SAVE"), [this] { saveAction(); });
}

void ChooseContactsViewController::setupUI() {
    insertSearchStrip(kPickerStripGray, NSLocalizedString("FRIEND_LOCAL_SEARCH_TIP"));
    setupPreview();
    selcectFriendsArray_.clear();
    setupTableView();
}

void ChooseContactsViewController::setupPreview() {
    const CGSize size = view()->frame().size;
    previewScrollView_ = std::make_shared<UIScrollView>(
        CGRectMake(0, size.height - kPreviewHeight, size.width, kPreviewHeight));
    previewScrollView_->setBackgroundColor(UIColor::whiteColor());
    previewScrollView_->setShowsHorizontalScrollIndicator(false);
    previewScrollView_->layer().borderWidth = 0.5;
    previewScrollView_->layer().borderColor = UIColor::lightGrayColor();
    previewScrollView_->setHidden(true);
    view()->addSubview(previewScrollView_);
}

void ChooseContactsViewController::setupTableView() {
    insertSearchedList(ChooseContactsCell::kHeight, this, this);
    tableView_->sectionHeaderHeight = kSectionHeaderHeight;
    if (needShowHeader) {
        tableView_->setTableHeaderView(getHeaderView());
    }
    EmptyDataSetView::attach(tableView_.get(), this, this);
    tableView_->setTableFooterView(std::make_shared<UIView>());
    tableView_->reloadData();
}

std::shared_ptr<UIView> ChooseContactsViewController::getHeaderView() {
    const double width = view()->frame().size.width;
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, width, 0));
    double height = 0;
    if (!hideChooseGroup) {
        chooseGroupRow_ = makeHeaderRow(height, "FRIEND_CHOOSE_GROUP", &ChooseContactsViewController::chooseGroupAction);
        header->addSubview(chooseGroupRow_);
        choosedGroupsCountLable_ =
            QVUtils::insertLabel(CGRectMake(6, 0, width - 36, kHeaderRowHeight), "", chooseGroupRow_.get());
        choosedGroupsCountLable_->setTextAlignment(NSTextAlignment::Right);
        choosedGroupsCountLable_->setFont(UIFont::systemFontOfSize(14));
        choosedGroupsCountLable_->setTextColor(kPickerCountText);
        choosedGroupsCountLable_->setBackgroundColor(UIColor::clearColor());
        height += kHeaderRowHeight;
    }
    if (needF2FMenu) {
        f2fRow_ = makeHeaderRow(height, "FRIEND_CHOOSE_F2F", &ChooseContactsViewController::f2fAction);
        header->addSubview(f2fRow_);
        height += kHeaderRowHeight;
    }
    header->setFrame(CGRectMake(0, 0, width, height));
    return header;
}

std::shared_ptr<UIView> ChooseContactsViewController::makeHeaderRow(double y, const std::string& titleKey,
                                                                   void (ChooseContactsViewController::*action)()) {
    const double width = view()->frame().size.width;
    auto row = std::make_shared<UIView>(CGRectMake(0, y, width, kHeaderRowHeight));
    row->setBackgroundColor(UIColor::whiteColor());
    auto title = QVUtils::insertLabel(CGRectMake(6, 0, width - 36, kHeaderRowHeight), NSLocalizedString(titleKey),
                                      row.get());
    title->setBackgroundColor(UIColor::whiteColor());
    title->setFont(UIFont::systemFontOfSize(14));
    title->setTextColor(kPickerRowText);
    QVUtils::insertImgView(CGRectMake(width - 24, (kHeaderRowHeight - 12) / 2, 12, 12),
                           UIImage::imageNamed("detail_next_icon"), row.get());
    QVUtils::insertSPLine(CGRectMake(0, kHeaderRowHeight - 0.5, width, 0.5), UIColor::lightGrayColor(), row.get());
    QVUtils::addTapGestureTarget(this, [this, action](UIGestureRecognizer*) { (this->*action)(); }, row.get());
    return row;
}

// --- The friend table ---

std::shared_ptr<QVFriend> ChooseContactsViewController::friendAt(NSIndexPath indexPath) const {
    const auto sections = currentFriendSections();
    if (indexPath.section >= sections->size() || indexPath.row >= (*sections)[indexPath.section].sectionArray.size()) {
        return nullptr;
    }
    return (*sections)[indexPath.section].sectionArray[indexPath.row];
}

std::size_t ChooseContactsViewController::numberOfSectionsInTableView(UITableView*) {
    return currentFriendSections()->size();
}

std::size_t ChooseContactsViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t section) {
    const auto sections = currentFriendSections();
    return section < sections->size() ? (*sections)[section].sectionArray.size() : 0;
}

std::shared_ptr<UITableViewCell> ChooseContactsViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                              NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ChooseContactsCell>(
        tableView->dequeueReusableCellWithIdentifier(ChooseContactsCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ChooseContactsCell>(tableView->frame().size.width);
    }
    // The list may have changed since the table counted it; its next reload shows it.
    if (const auto record = friendAt(indexPath)) {
        cell->setFriend(record);
        updateCellState(record, cell.get());
    }
    return cell;
}

std::vector<std::string> ChooseContactsViewController::sectionIndexTitlesForTableView(UITableView*) {
    return friendIndexTitles();
}

std::size_t ChooseContactsViewController::tableViewSectionForSectionIndexTitleAtIndex(UITableView*,
                                                                                      const std::string& title,
                                                                                      std::size_t) {
    // No section at or after the letter: the list stays where it is.
    return sectionForIndexTitle(*currentFriendSections(), title).value_or(UITableView::kSectionNotFound);
}

std::optional<double> ChooseContactsViewController::tableViewHeightForHeaderInSection(UITableView*, std::size_t) {
    return kSectionHeaderHeight;
}

std::shared_ptr<UIView> ChooseContactsViewController::tableViewViewForHeaderInSection(UITableView* tableView,
                                                                                    std::size_t section) {
    const auto sections = currentFriendSections();
    return LetterSectionHeader::make(tableView->frame().size.width,
                                     section < sections->size() ? (*sections)[section].sectionTitle : "",
                                     kPickerStripGray);
}

void ChooseContactsViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (const auto record = friendAt(indexPath)) {
        updateFriendSelect(record, dynamic_cast<ChooseContactsCell*>(tableView->cellForRowAtIndexPath(indexPath)));
    }
}

void ChooseContactsViewController::scrollViewWillBeginDragging(UIScrollView*) { view()->endEditing(true); }

void ChooseContactsViewController::navTapAction() {
    if (tableView_) {
        tableView_->setContentOffsetAnimated(CGPointMake(0, 0), true);
    }
}

// --- Choosing ---

bool ChooseContactsViewController::isPreselected(const QVFriend& record) const {
    return unCancelableSelectFriendsArray_ &&
           std::any_of(unCancelableSelectFriendsArray_->begin(), unCancelableSelectFriendsArray_->end(),
                       [&](const auto& preselected) { return preselected.get() == &record; });
}

bool ChooseContactsViewController::isChosen(const QVFriend& record) const {
    return std::any_of(selcectFriendsArray_.begin(), selcectFriendsArray_.end(),
                       [&](const auto& chosen) { return chosen.get() == &record; });
}

void ChooseContactsViewController::unchoose(const QVFriend& record) {
    std::erase_if(selcectFriendsArray_, [&](const auto& chosen) { return chosen.get() == &record; });
}

void ChooseContactsViewController::updateCellState(const std::shared_ptr<QVFriend>& record, ChooseContactsCell* cell) {
    if (!record || !cell) {
        return;
    }
    if (isPreselected(*record)) {
        cell->setFriendDisable(true);
        return;
    }
    cell->setFriendDisable(false);
    cell->setFriendSelected(isChosen(*record));
}

void ChooseContactsViewController::updateFriendSelect(const std::shared_ptr<QVFriend>& record,
                                                      ChooseContactsCell* cell) {
    if (record && !isPreselected(*record)) {
        if (isChosen(*record)) {
            if (cell) {
                cell->setFriendSelected(false);
            }
            unchoose(*record);
            removeFriendFromPreview(record);
        } else {
            if (cell) {
                cell->setFriendSelected(true);
            }
            selcectFriendsArray_.push_back(record);
        }
    }
    updatePreview();
}

// --- The preview strip ---

QVAvatarView* ChooseContactsViewController::previewAvatarOf(const QVFriend& record) const {
    const auto found = std::find_if(previewAvatars_.begin(), previewAvatars_.end(),
                                    [&](const PreviewAvatar& avatar) { return avatar.record.get() == &record; });
    return found == previewAvatars_.end() ? nullptr : found->view.get();
}

void ChooseContactsViewController::updatePreview() {
    if (!previewScrollView_ || !tableView_) {
        return;
    }
    layoutPreviewAvatars();
    const std::size_t count = selcectFriendsArray_.size();

    const CGSize size = view()->frame().size;
    CGRect tableFrame = tableView_->frame();
    tableFrame.size.height = size.height - kTitleBarHeight - kSearchStripHeight - (count > 0 ? kPreviewHeight : 0);
    tableView_->setFrame(tableFrame);
    previewScrollView_->setHidden(count == 0);
    if (ChooseContactSearchView* results = searchResultView()) {
        results->setFrame(tableFrame);
    }
}

// Chosen friend i sits at x = (i + 1) * 10 + i * side: avatars already there slide, a newly
// chosen friend's fades in and the strip scrolls to it.
void ChooseContactsViewController::layoutPreviewAvatars() {
    const double side = kPreviewHeight - 2 * kPreviewAvatarInset;
    bool added = false;
    for (std::size_t index = 0; index < selcectFriendsArray_.size(); ++index) {
        const auto& record = selcectFriendsArray_[index];
        const double i = static_cast<double>(index);
        const CGRect frame = CGRectMake((i + 1) * kPreviewGap + i * side, kPreviewAvatarInset, side, side);
        if (QVAvatarView* avatar = previewAvatarOf(*record)) {
            UIView::animateWithDuration(kPreviewSlide, [avatar, frame] { avatar->setFrame(frame); });
            continue;
        }
        auto avatar = std::make_shared<QVAvatarView>(frame);
        if (record->friend_info) {
            avatar->setUser(*record->friend_info);
        }
        QVUtils::addTapGestureTarget(
            this,
            [this](UIGestureRecognizer* tap) { removeFriendFromPreviewAction(dynamic_cast<QVAvatarView*>(tap->view())); },
            avatar.get());
        avatar->setAlpha(0);
        previewScrollView_->addSubview(avatar);
        UIView::animateWithDuration(kPreviewFadeIn, [shown = avatar.get()] { shown->setAlpha(1); });
        previewAvatars_.push_back({record, std::move(avatar)});
        added = true;
    }
    const std::size_t count = selcectFriendsArray_.size();
    const double contentWidth = static_cast<double>(count + 2) * kPreviewGap + static_cast<double>(count) * side;
    previewScrollView_->setContentSize(CGSizeMake(contentWidth, kPreviewHeight));
    if (added) {
        const double x = contentWidth - previewScrollView_->frame().size.width;
        previewScrollView_->setContentOffsetAnimated(CGPointMake(std::max(0.0, x), 0), true);
    }
}

void ChooseContactsViewController::removeFriendFromPreview(const std::shared_ptr<QVFriend>& record) {
    const auto found = std::find_if(previewAvatars_.begin(), previewAvatars_.end(),
                                    [&](const PreviewAvatar& avatar) { return avatar.record == record; });
    if (found != previewAvatars_.end()) {
        found->view->removeFromSuperview();
        previewAvatars_.erase(found);
    }
}

void ChooseContactsViewController::removeFriendFromPreviewAction(QVAvatarView* avatar) {
    const auto found = std::find_if(previewAvatars_.begin(), previewAvatars_.end(),
                                    [&](const PreviewAvatar& shown) { return shown.view.get() == avatar; });
    if (found != previewAvatars_.end() && isChosen(*found->record)) {
        const std::shared_ptr<QVFriend> record = found->record;
        unchoose(*record);
        removeFriendFromPreview(record);
        updatePreview();
    }
    reloadTables();
}

void ChooseContactsViewController::reloadTables() {
    tableView_->reloadData();
    if (ChooseContactSearchView* results = searchResultView()) {
        results->reloadTableView();
    }
}

// --- Search ---

bool ChooseContactsViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField,
                                                                                         NSRange range,
                                                                                         const std::string& string) {
    return textField != searchTextField() || QVSearchStrip::acceptsEdit(*textField, range, string, kSearchMaxLength);
}

void ChooseContactsViewController::textFieldDidChange(UITextField* textField) {
    if (!textField) {
        return;
    }
    QVSearchStrip::cutToLimit(*textField, kSearchMaxLength);
    QVSearchOverlayViewController::textFieldDidChange(textField);
}

void ChooseContactsViewController::search(const std::string& text) {
    searchRecords(text, QVContactsManager::sharedInstance().getSearchFriends());
}

void ChooseContactsViewController::prepareSearchResultView(ChooseContactSearchView& results) {
    results.setUpdateHandle(
        [this](ChooseContactsCell* cell, const std::shared_ptr<QVFriend>& record) { updateCellState(record, cell); });
    results.setSelectHandle([this](ChooseContactsCell* cell, const std::shared_ptr<QVFriend>& record) {
        view()->endEditing(true);
        updateFriendSelect(record, cell);
        tableView_->reloadData();
    });
}

// --- Header rows ---

void ChooseContactsViewController::chooseGroupAction() {
    if (contactMode == kModeInvite) {
        pushGroupChooser();
    } else {
        pushGroupList();
    }
}

void ChooseContactsViewController::f2fAction() { pushFaceToFace(); }

void ChooseContactsViewController::chooseGroupsResult(const std::vector<std::shared_ptr<QVGroup>>& groups) {
    inviteGroupsArray_ = groups;
    if (!choosedGroupsCountLable_) {
        return;
    }
    choosedGroupsCountLable_->setHidden(groups.empty());
    if (!groups.empty()) {
        choosedGroupsCountLable_->setText(
            LocalizedFormat::string("GROUP_CHOOSE_COUNT_FORMAT", {std::to_string(groups.size())}));
    }
}

// The group picker (choosing groups to invite, answering chooseGroupsResult), the group list
// as a forward or share target, and the face-to-face group are the groups screens' work.
void ChooseContactsViewController::pushGroupChooser() { logFunctionAndLine(); }

void ChooseContactsViewController::pushGroupList() { logFunctionAndLine(); }

void ChooseContactsViewController::pushFaceToFace() { logFunctionAndLine(); }

// --- The empty list ---

std::shared_ptr<UIImage> ChooseContactsViewController::imageForEmptyDataSet(UIScrollView*) {
    return QVUtils::resizeImage(UIImage::imageNamed("empty_list"), CGSizeMake(80, 80));
}

std::optional<NSAttributedString> ChooseContactsViewController::titleForEmptyDataSet(UIScrollView*) {
    return QVEmptyListTitle::titleWithKey("FRIEND_NO_FRIEND_ADDED");
}

std::optional<UIColor> ChooseContactsViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return UIColor::whiteColor();
}

bool ChooseContactsViewController::emptyDataSetShouldDisplay(UIScrollView*) { return currentFriendSections()->empty(); }

}  // namespace quelto
