// The contact picker: building, the friend table with its header rows and index, choosing,
// the preview strip and the search. What the done button does is in
// ChooseContactsViewControllerResults.cpp.

#include "people/ChooseContactsViewController.h"

#include <algorithm>

#include "BaseUI-Kit/QVAvatarView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVListLook.h"
#include "BaseUI-Kit/OnMainWhileAlive.h"
#include "core/LocalizedFormat.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "groups/ChooseGroupViewController.h"
#include "groups/F2FViewController.h"
#include "groups/GroupsViewController.h"
#include "people/ChooseContactsCell.h"
#include "people/FriendSortSection.h"
#include "people/LetterIndex.h"
#include "BaseUI-Kit/QVSaveBar.h"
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

// Shared by the search strip and the letter headers, so that both show the same gray.
constexpr UIColor kPickerStripGray = UIColor::fromRGB(244, 244, 244);
constexpr UIColor kPickerRowText = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kPickerCountText = UIColor::fromRGB(87, 109, 130);

// Asks the manager anew at each call, so two calls may see different lists. The callers
// dereference the result at once and need it to be non-null.
std::shared_ptr<const QVContactsManager::FriendSections> currentFriendSections() {
    return QVContactsManager::sharedInstance().getSortFriends();
}

}  // namespace

// The strip gets two callbacks: one builds the avatar of a chosen friend, the other unchooses a
// friend from the strip. They cannot use weakSelf() here, as no shared_ptr owns the object during
// construction and shared_from_this() would throw.
ChooseContactsViewController::ChooseContactsViewController()
    : previewStrip_(
          [](QVFriend& record, CGRect frame) {
              auto avatar = std::make_shared<QVAvatarView>(frame);
              // A record without friend_info still gets its avatar view and its label, only no
              // user.
              if (record.friend_info) {
                  avatar->setUser(*record.friend_info);
              }
              avatar->setAccessibilityLabel(record.getFriendDisplayName().value_or(""));
              return avatar;
          },
          [this](const std::shared_ptr<QVFriend>& record) { removeFriendFromPreviewAction(record); }) {}

ChooseContactsViewController::~ChooseContactsViewController() { debugLog("the contact picker goes"); }

// The screen must be owned by a shared_ptr when this is called. Callbacks that outlast a call take
// this weak pointer, so a pending answer does not keep the screen alive.
std::weak_ptr<ChooseContactsViewController> ChooseContactsViewController::weakSelf() {
    return std::static_pointer_cast<ChooseContactsViewController>(shared_from_this());
}

void ChooseContactsViewController::setUncancelableSelectFriends(const std::vector<std::shared_ptr<QVFriend>>& friends) {
    // The vector is copied but the records are shared, which isPreselected() relies on: it
    // compares addresses. An equal friend held in another object would not count as preselected.
    unCancelableSelectFriendsArray_ = friends;
}

// --- Building ---

void ChooseContactsViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // A picker's search field keeps the focus through a pick and an emptied field, so the
    // next name is typed at once.
    hidingEndsEditing_ = false;
    view()->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    setupNav();
    setupUI();
    // Observing comes last because a change of the friend count leads to reloadTables(), which
    // uses tableView_ without a null check.
    setupKVO();
}

void ChooseContactsViewController::setupNav() {
    // The returned button is kept for doneButton(); taps on the bar reach the screen through the
    // three callbacks.
    doneButton_ = QVSaveBar::insert(*this, NSLocalizedString("FRIEND_CHOOSE_TITLE"),
                                      NSLocalizedString("POST_PERMISSION_SAVE"),
                                      {.back = [this] { cancelAction(); },
                                       .save = [this] { saveAction(); },
                                       .titleTap = [this] { navTapAction(); }});
}

void ChooseContactsViewController::setupUI() {
    insertSearchStrip(kPickerStripGray, NSLocalizedString("FRIEND_LOCAL_SEARCH_TIP"));
    setupPreview();
    // Drops whatever was chosen before the view was built. The preselected friends sit in their
    // own vector and are not touched.
    selcectFriendsArray_.clear();
    setupTableView();
}

// The friend list may arrive after the picker opened (right after signing in): the rows follow
// it on the main thread; the chosen friends stay chosen, as the records keep their identity.
void ChooseContactsViewController::setupKVO() {
    base_cleanKVO();
    base_setupKVO();
    // The count serves only as a signal and its value is ignored: the reload reads the sections
    // again through getSortFriends().
    kvoController()->observe<std::int64_t>(
        QVContactsManager::sharedInstance().friendCount, [weak = weakSelf()](const std::int64_t&) {
            onMainWhileAlive<ChooseContactsViewController>(weak,
                                                          [](ChooseContactsViewController& screen) { screen.reloadTables(); });
        });
}

void ChooseContactsViewController::setupPreview() { previewStrip_.insert(view()); }

void ChooseContactsViewController::setupTableView() {
    // Has to run first, as the lines below configure the tableView_ it puts in place.
    insertSearchedList(ChooseContactsCell::kHeight, this, this);
    tableView_->sectionHeaderHeight = kSectionHeaderHeight;
    tableView_->sectionIndexBackgroundColor = UIColor::clearColor();
    tableView_->sectionIndexColor = UIColor::darkGrayColor();
    if (needShowHeader) {
        tableView_->setTableHeaderView(getHeaderView());
    }
    EmptyDataSetView::attach(tableView_.get(), this, this);
    // An empty footer is the usual UIKit way to stop a table from drawing separator lines below
    // its last row.
    tableView_->setTableFooterView(std::make_shared<UIView>());
    tableView_->reloadData();
}

// Stacks the optional rows from the top, with `height` as the next free y. With both rows the
// group row is at 0, the face-to-face row at 52 and the header is 104 high; with hideChooseGroup
// set, the face-to-face row moves to 0 and the header is 52 high.
std::shared_ptr<UIView> ChooseContactsViewController::getHeaderView() {
    const double width = view()->frame().size.width;
    auto header = std::make_shared<UIView>(CGRectMake(0, 0, width, 0));
    double height = 0;
    if (!hideChooseGroup) {
        chooseGroupRow_ = makeHeaderRow(height, "FRIEND_CHOOSE_GROUP", &ChooseContactsViewController::chooseGroupAction);
        header->addSubview(chooseGroupRow_);
        // Lies exactly over the row's title, so it is right-aligned and has a clear background; an
        // opaque one would hide the title. It stays empty until chooseGroupsResult() fills it.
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
    // The height is known only after the rows were added. It must be set before the view goes to
    // the table, which takes the header's height from its frame.
    header->setFrame(CGRectMake(0, 0, width, height));
    return header;
}

// `titleKey` is looked up in the string table, and `action` is the method a tap calls on this
// screen. At a width of 320 the title spans x 6 to 290 and the arrow 296 to 308, centred at y (52
// - 12) / 2 = 20, with the separator at y 51.5.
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
    QVUtils::addRowTapTarget(this, [this, action](UIGestureRecognizer*) { (this->*action)(); }, row.get());
    return row;
}

// --- The friend table ---

std::shared_ptr<QVFriend> ChooseContactsViewController::friendAt(NSIndexPath indexPath) const {
    // May give null when the path no longer fits the current sections, so callers test the record
    // before they use it.
    return LetterIndex::recordAt(*currentFriendSections(), indexPath);
}

std::size_t ChooseContactsViewController::numberOfSectionsInTableView(UITableView*) {
    return currentFriendSections()->size();
}

std::size_t ChooseContactsViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t section) {
    return LetterIndex::rowsIn(*currentFriendSections(), section);
}

std::shared_ptr<UITableViewCell> ChooseContactsViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                              NSIndexPath indexPath) {
    // The cast gives null both when no cell waits for reuse and when the cell is of another class;
    // either way a new one is made.
    auto cell = std::dynamic_pointer_cast<ChooseContactsCell>(
        tableView->dequeueReusableCellWithIdentifier(ChooseContactsCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ChooseContactsCell>(tableView->frame().size.width);
    }
    // The list may have changed since the table counted it; its next reload shows it.
    if (const auto record = friendAt(indexPath)) {
        cell->setFriend(record);
        // Has to follow every setFriend(), or a reused row would show the check mark of the friend
        // it held before.
        updateCellState(record, cell.get());
    }
    // A cell is returned even without a record, because the table expects one for each row it asks
    // about.
    return cell;
}

std::vector<std::string> ChooseContactsViewController::sectionIndexTitlesForTableView(UITableView*) {
    return LetterIndex::letters();
}

std::size_t ChooseContactsViewController::tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView,
                                                                                      const std::string& title,
                                                                                      std::size_t) {
    // The index shows LetterIndex::letters(), which is not built from the sections, so a letter's
    // position is no section number. The position is therefore ignored and the section is looked
    // up by title.
    return LetterIndex::sectionFor(*currentFriendSections(), title, *tableView);
}

std::optional<double> ChooseContactsViewController::tableViewHeightForHeaderInSection(UITableView*, std::size_t) {
    return kSectionHeaderHeight;
}

std::shared_ptr<UIView> ChooseContactsViewController::tableViewViewForHeaderInSection(UITableView* tableView,
                                                                                    std::size_t section) {
    // One snapshot serves both the range check and the access, so the list cannot change between
    // them. A section past the end, such as 3 when there are 3, gets an empty title.
    const auto sections = currentFriendSections();
    return LetterIndex::headerView(section < sections->size() ? (*sections)[section].sectionTitle : "",
                                   tableView->frame().size.width, kSectionHeaderHeight, kPickerStripGray);
}

void ChooseContactsViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (const auto record = friendAt(indexPath)) {
        // The table has no cell for a row that is out of sight; the cast then passes null on, and
        // updateFriendSelect() changes the choice without a mark to set.
        updateFriendSelect(record, dynamic_cast<ChooseContactsCell*>(tableView->cellForRowAtIndexPath(indexPath)));
    }
}

void ChooseContactsViewController::scrollViewWillBeginDragging(UIScrollView*) { view()->endEditing(true); }

void ChooseContactsViewController::navTapAction() {
    // The title bar is built before the table, hence the test.
    if (tableView_) {
        tableView_->setContentOffsetAnimated(CGPointMake(0, 0), true);
    }
}

// --- Choosing ---

bool ChooseContactsViewController::isPreselected(const QVFriend& record) const {
    // Without a preselection the optional is empty, and the test stops here before it is
    // dereferenced.
    return unCancelableSelectFriendsArray_ &&
           std::any_of(unCancelableSelectFriendsArray_->begin(), unCancelableSelectFriendsArray_->end(),
                       [&](const auto& preselected) { return preselected.get() == &record; });
}

// Compares addresses, like isPreselected(). This works across reloads only as long as the manager
// hands out the same record objects.
bool ChooseContactsViewController::isChosen(const QVFriend& record) const {
    return std::any_of(selcectFriendsArray_.begin(), selcectFriendsArray_.end(),
                       [&](const auto& chosen) { return chosen.get() == &record; });
}

// Changes the list alone. Callers also have to take the avatar out of the strip and refresh the
// marks; a friend who is not chosen is no error.
void ChooseContactsViewController::unchoose(const QVFriend& record) {
    std::erase_if(selcectFriendsArray_, [&](const auto& chosen) { return chosen.get() == &record; });
}

void ChooseContactsViewController::updateCellState(const std::shared_ptr<QVFriend>& record, ChooseContactsCell* cell) {
    if (!record || !cell) {
        return;
    }
    // Preselection wins over choice: the disabled mark is set and the selected mark is left alone.
    if (isPreselected(*record)) {
        cell->setFriendDisable(true);
        return;
    }
    // Needed although most rows are enabled, since a reused cell may last have shown a preselected
    // friend.
    cell->setFriendDisable(false);
    cell->setFriendSelected(isChosen(*record));
}

// Toggles one friend. With A and B chosen, a tap on A leaves only B and removes A's avatar; a tap
// on B then empties the list and the table grows back. A null or preselected record changes no
// choice, and a null cell only skips the mark.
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
            // Appending keeps the friends in the order they were tapped, and the strip is given
            // them in that order.
            selcectFriendsArray_.push_back(record);
        }
    }
    // Runs after the list has changed, because the table's height depends on the new count.
    updatePreview();
}

// --- The preview strip ---

QVAvatarView* ChooseContactsViewController::previewAvatarOf(const QVFriend& record) const {
    // The constructor's callback makes each avatar a QVAvatarView, so the cast only narrows the
    // type; a friend without an avatar in the strip gives null.
    return dynamic_cast<QVAvatarView*>(previewStrip_.avatarOf(record));
}

// Brings the strip and the lists in line with the current choice. Call it after each change of
// selcectFriendsArray_; before the strip and the table exist it does nothing.
void ChooseContactsViewController::updatePreview() {
    if (!previewStrip_.scrollView() || !tableView_) {
        return;
    }
    previewStrip_.layout(selcectFriendsArray_);
    const std::size_t count = selcectFriendsArray_.size();
    const CGSize size = view()->frame().size;
    CGRect tableFrame = tableView_->frame();
    // The strip takes space only while someone is chosen: going from none to one shortens the
    // table by kPreviewHeight, going from one to two leaves it as it is.
    tableFrame.size.height = size.height - kTitleBarHeight - kSearchStripHeight - (count > 0 ? kPreviewHeight : 0);
    tableView_->setFrame(tableFrame);
    if (ChooseContactSearchView* results = searchResultView()) {
        // The search results cover the table, so they take the same frame and leave the strip
        // uncovered too.
        results->setFrame(tableFrame);
    }
}

// Takes out the avatar only and needs a non-null record; the friend must be unchosen separately.
void ChooseContactsViewController::removeFriendFromPreview(const std::shared_ptr<QVFriend>& record) {
    previewStrip_.remove(*record);
}

// The strip's way to unchoose a friend. No cell is at hand here, unlike in updateFriendSelect(),
// so the check mark goes through the reload, which asks updateCellState() again for the visible
// rows.
void ChooseContactsViewController::removeFriendFromPreviewAction(const std::shared_ptr<QVFriend>& record) {
    if (record && isChosen(*record)) {
        unchoose(*record);
        removeFriendFromPreview(record);
        updatePreview();
    }
    reloadTables();
}

// Needs the table to be built. The result view may be null, and is then skipped.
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
    // Only the search field is limited; an edit in another field passes unchecked.
    return textField != searchTextField() || QVSearchStrip::acceptsEdit(*textField, range, string, kSearchMaxLength);
}

void ChooseContactsViewController::textFieldDidChange(UITextField* textField) {
    if (!textField) {
        return;
    }
    // The cut comes before the base class reacts, so that a text over the limit of 20 is not
    // searched at its full length.
    QVSearchStrip::cutToLimit(*textField, kSearchMaxLength);
    QVSearchOverlayViewController::textFieldDidChange(textField);
}

void ChooseContactsViewController::search(const std::string& text) {
    // Searches the manager's own search list and not the letter sections. A hit shows as chosen
    // only if it is the same record object as the one in the table.
    searchRecords(text, QVContactsManager::sharedInstance().getSearchFriends());
}

void ChooseContactsViewController::prepareSearchResultView(ChooseContactSearchView& results) {
    results.setUpdateHandle(
        [this](ChooseContactsCell* cell, const std::shared_ptr<QVFriend>& record) { updateCellState(record, cell); });
    // The tapped result gets its mark through `cell`. The main table below may show the same
    // friend, so it is reloaded to match.
    results.setSelectHandle([this](ChooseContactsCell* cell, const std::shared_ptr<QVFriend>& record) {
        updateFriendSelect(record, cell);
        tableView_->reloadData();
    });
}

// --- Header rows ---

void ChooseContactsViewController::chooseGroupAction() {
    // An invitation collects groups and gets them back in chooseGroupsResult(); in the other modes
    // the list receives what is to be forwarded or shared.
    if (contactMode == kModeInvite) {
        pushGroupChooser();
    } else {
        pushGroupList();
    }
}

void ChooseContactsViewController::f2fAction() { pushFaceToFace(); }

void ChooseContactsViewController::chooseGroupsResult(const std::vector<std::shared_ptr<QVGroup>>& groups) {
    // Stored before the label is checked, so the answer is kept even when the group row is not
    // shown. An empty answer replaces the earlier groups as well.
    inviteGroupsArray_ = groups;
    if (!choosedGroupsCountLable_) {
        return;
    }
    // With no groups the label is hidden and its old text stays; the next non-empty answer shows
    // it again with the new count, such as 3 for three groups.
    choosedGroupsCountLable_->setHidden(groups.empty());
    if (!groups.empty()) {
        choosedGroupsCountLable_->setText(
            LocalizedFormat::string("GROUP_CHOOSE_COUNT_FORMAT", {std::to_string(groups.size())}));
    }
}

// The groups chosen before come preselected; the answer is kept as a copy.
void ChooseContactsViewController::pushGroupChooser() {
    auto chooser = std::make_shared<ChooseGroupViewController>();
    // Before a first answer the optional is empty, and the chooser starts with no group selected.
    chooser->setSelectGroups(inviteGroupsArray_.value_or(std::vector<std::shared_ptr<QVGroup>>{}));
    chooser->setChooseResultHandle([weak = weakSelf()](const std::vector<std::shared_ptr<QVGroup>>& groups) {
        if (const auto self = weak.lock()) {
            self->chooseGroupsResult(groups);
        }
    });
    navigationController()->pushViewController(chooser, true);
}

// The group list as the target of this picker's forward or share; its own forward message
// goes along, and a post or card to share hides the list's create button.
void ChooseContactsViewController::pushGroupList() {
    auto list = std::make_shared<GroupsViewController>();
    list->setForwardMessage(forwardMessage);
    // One of the two is enough. Both are passed on, so the other may be null.
    if (forwardPublish || forwardGroup) {
        list->setForwardPublish(forwardPublish);
        list->setForwardGroup(forwardGroup);
        list->setNeedHideCreateNewGroup(true);
    }
    navigationController()->pushViewController(list, true);
}

void ChooseContactsViewController::pushFaceToFace() {
    navigationController()->pushViewController(std::make_shared<F2FViewController>(), true);
}

// --- The empty list ---

std::shared_ptr<UIImage> ChooseContactsViewController::imageForEmptyDataSet(UIScrollView*) {
    return QVUtils::resizeImage(UIImage::imageNamed("empty_list"), CGSizeMake(80, 80));
}

std::optional<NSAttributedString> ChooseContactsViewController::titleForEmptyDataSet(UIScrollView*) {
    return QVListLook::emptyTitle("FRIEND_NO_FRIEND_ADDED", UIFont::systemFontOfSize(15), UIColor::lightGrayColor());
}

std::optional<UIColor> ChooseContactsViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return UIColor::whiteColor();
}

// Looks at the sections and not at their rows, so the empty view also shows while the friend list
// has not arrived yet. The header rows do not count.
bool ChooseContactsViewController::emptyDataSetShouldDisplay(UIScrollView*) { return currentFriendSections()->empty(); }

}  // namespace quelto
