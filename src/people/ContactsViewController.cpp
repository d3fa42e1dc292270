/*
 * Shows the friend list in lettered sections, with a row for new friends above it and the friend
 * count below. The screen holds a snapshot of the manager's sorted sections, from which the rows,
 * headers, footer count and index jumps are read. Changes of the manager's counts are observed and
 * passed to the main thread, where the snapshot is fetched again and the table reloaded. Pulling
 * down only starts a request; its result reaches the table through the same observation. The
 * snapshot must be set before the table is built, since the callbacks dereference it unchecked.
 */
#include "people/ContactsViewController.h"

#include <string>

#include "BaseUI-Kit/OnMainWhileAlive.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVEmptyListTitle.h"
#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVListLook.h"
#include "BaseUI-Kit/QVListTable.h"
#include "BaseUI-Kit/QVPullToRefresh.h"
#include "core/QVUtils.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "people/AddFriendViewController.h"
#include "people/ContactsCell.h"
#include "people/ContactsSearchViewController.h"
#include "people/FriendSortSection.h"
#include "people/LetterSectionHeader.h"
#include "people/NewFriendViewController.h"
#include "people/QVFriend.h"
#include "people/QVSearchStrip.h"
#include "ui/EmptyDataSetView.h"
#include "ui/PullToRefreshView.h"
#include "ui/TextAttributes.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kContactsListGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kContactsRowText = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kContactsRedPoint = UIColor::fromRGB(241, 122, 93);
constexpr double kContactsRedPointSide = 8;

}  // namespace

// shared_from_this needs a shared_ptr that already owns the screen, so this can't be called from
// the constructor.
std::weak_ptr<ContactsViewController> ContactsViewController::weakSelf() {
    return std::static_pointer_cast<ContactsViewController>(shared_from_this());
}

// --- Building ---

void ContactsViewController::setupUI() {
    setupNav();
    setupSearchView();
    // Fetched before the table exists, because its callbacks and friendCount dereference this
    // pointer. The observation is set up last, when the views its reactions touch are in place.
    contactsArray_ = QVContactsManager::sharedInstance().getSortFriends();
    setupTableView();
    reloadTableView();
    setupKVO();
}

void ContactsViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("MAIN_VIEW_TAB_ITEM_FRIEND"));
    insertBackButton(bar);
    plusBtn_ = insertAddButton(bar, [this] { plusAction(); });
    // A tap on the title bar scrolls the list back to its top.
    QVUtils::addTapGestureTarget(
        this, [this](UIGestureRecognizer*) { navTapAction(); }, bar);
}

// The strip only looks like a search field: a tap anywhere on it opens the search.
void ContactsViewController::setupSearchView() {
    const CGRect frame = CGRectMake(0, kTitleBarHeight, view()->frame().size.width, kSearchStripHeight);
    const QVSearchStrip::Parts parts =
        QVSearchStrip::insert(view(), frame, kContactsListGrey, NSLocalizedString("FRIEND_LOCAL_SEARCH"), nullptr);
    searchView_ = parts.strip;
    searchTextField_ = parts.field;
    // Disabled so that the field never starts editing or raises the keyboard here; the recognizer
    // sits on the strip, not on the field.
    searchTextField_->setEnabled(false);
    QVUtils::addTapGestureTarget(
        this, [this](UIGestureRecognizer*) { searchAction(); }, searchView_.get());
}

void ContactsViewController::setupTableView() {
    const double width = view()->frame().size.width;
    tableView_ = QVListTable::insert(view(), kTitleBarHeight + kSearchStripHeight, ContactsCell::kHeight, this, this);
    tableView_->separatorColor = UIColor::fromRGB(204, 204, 204);
    tableView_->sectionHeaderHeight = LetterSectionHeader::kHeight;
    tableView_->sectionIndexBackgroundColor = UIColor::clearColor();
    tableView_->sectionIndexColor = UIColor::darkGrayColor();
    // Kept as a member besides being the table's header, and made before the observation starts,
    // so the red point exists when its count first changes.
    newFriendsRow_ = makeNewFriendsRow(width);
    tableView_->setTableHeaderView(newFriendsRow_);
    // makeFooter also creates friendCountLable_, which reloadTableView writes without a null test
    // once tableView_ is set; the two have to be made together.
    tableView_->setTableFooterView(makeFooter(width));
    EmptyDataSetView::attach(tableView_.get(), this, this);
    pullToRefreshView_ = QVPullToRefresh::attach(
        tableView_.get(),
        [weak = weakSelf()] {
            // The weak pointer is copied into the inner handler as well, so that a request under
            // way doesn't keep a closed screen alive.
            QVContactsManager::sharedInstance().requestFriendsFromServer([weak](const RestRule::Outcome& outcome) {
                // The list itself follows the friend count.
                if (auto self = weak.lock()) {
                    // Stopped whatever the outcome was, otherwise the spinner would go on turning
                    // after a failed request.
                    self->pullToRefreshView_->stopAnimating();
                    QVListLook::tellUnreadList(outcome);
                }
            });
        },
        UIColor::whiteColor());
}

std::shared_ptr<UIView> ContactsViewController::makeNewFriendsRow(double width) {
    auto row = std::make_shared<UIView>(CGRectMake(0, 0, width, kHeaderRowHeight));
    row->setBackgroundColor(UIColor::whiteColor());
    auto icon = QVUtils::insertImgView(CGRectMake(6, 6, 40, 40), UIImage::imageNamed("icon_new_friend"), row.get());
    icon->modifyToAvatarEffect();
    auto title = QVUtils::insertLabel(CGRectMake(52, 0, width - 52, kHeaderRowHeight),
                                      NSLocalizedString("FRIEND_NEW_FRIEND"), row.get());
    title->setFont(UIFont::systemFontOfSize(14));
    title->setTextColor(kContactsRowText);
    title->setBackgroundColor(UIColor::whiteColor());
    // Placed 12 from the right edge and centred vertically: in a row 320 wide the point starts at
    // x = 320 - 12 - 8 = 300.
    newFriendsRedPointLable_ = QVUtils::insertView(
        CGRectMake(width - 12 - kContactsRedPointSide, (kHeaderRowHeight - kContactsRedPointSide) / 2,
                   kContactsRedPointSide, kContactsRedPointSide),
        row.get());
    newFriendsRedPointLable_->setBackgroundColor(kContactsRedPoint);
    // Half the side, 8 / 2 = 4, rounds the square into a circle.
    newFriendsRedPointLable_->layer().cornerRadius = kContactsRedPointSide / 2;
    QVUtils::markRedPoint(*newFriendsRedPointLable_, NSLocalizedString("FRIEND_NEW_FRIEND"));
    // The line lies inside the row, in its last half point, so it adds nothing to the height.
    QVUtils::insertSPLine(CGRectMake(0, kHeaderRowHeight - 0.5, width, 0.5), UIColor::lightGrayColor(), row.get());
    QVUtils::addRowTapTarget(
        this, [this](UIGestureRecognizer*) { newFriendAction(); }, row.get());
    // Gives the new point its state from the current count at once, without waiting for the count
    // to change.
    updateNewFriendsRedPoint();
    return row;
}

std::shared_ptr<UIView> ContactsViewController::makeFooter(double width) {
    auto footer = std::make_shared<UIView>(CGRectMake(0, 0, width, kFooterHeight));
    footer->setBackgroundColor(UIColor::whiteColor());
    // Left empty here; reloadTableView writes the count once the table is set.
    friendCountLable_ = QVUtils::insertLabel(CGRectMake(0, 0, width, kFooterHeight), "", footer.get());
    friendCountLable_->setFont(UIFont::systemFontOfSize(14));
    friendCountLable_->setTextColor(UIColor::darkGrayColor());
    friendCountLable_->setTextAlignment(NSTextAlignment::Center);
    friendCountLable_->setBackgroundColor(UIColor::whiteColor());
    QVUtils::insertSPLine(CGRectMake(0, 0, width, 0.5), UIColor::lightGrayColor(), footer.get());
    return footer;
}

// The counts are set on whichever thread changed the lists; the screen redraws on the main
// thread, where it reads the sections and its views.
void ContactsViewController::setupKVO() {
    // Clearing first means that a second call replaces the observations instead of doubling them.
    base_cleanKVO();
    base_setupKVO();
    QVContactsManager& contacts = QVContactsManager::sharedInstance();
    // The reported number is ignored: by the time the main thread gets to it the list may have
    // moved on, so the sections are fetched there afresh. The weak pointer lets the screen go
    // while a reaction is waiting.
    kvoController()->observe<std::int64_t>(contacts.friendCount, [weak = weakSelf()](const std::int64_t&) {
        onMainWhileAlive<ContactsViewController>(weak, [](ContactsViewController& screen) {
            screen.contactsArray_ = QVContactsManager::sharedInstance().getSortFriends();
            screen.reloadTableView();
        });
    });
    // Requests still pending affect the red point alone, so the table isn't reloaded for them.
    kvoController()->observe<std::int64_t>(contacts.pendingFriendCount, [weak = weakSelf()](const std::int64_t&) {
        onMainWhileAlive<ContactsViewController>(
            weak, [](ContactsViewController& screen) { screen.updateNewFriendsRedPoint(); });
    });
}

void ContactsViewController::updateNewFriendsRedPoint() {
    if (newFriendsRedPointLable_) {
        // Hidden at zero and also at any negative count.
        newFriendsRedPointLable_->setHidden(QVContactsManager::sharedInstance().pendingFriendCount.get() <= 0);
    }
}

// --- Reloading ---

std::size_t ContactsViewController::friendCount() const {
    // Adds up the sections this screen holds instead of asking the manager's counter, so the
    // number belongs to the held snapshot: sections of 2, 3 and 1 friends give 6.
    std::size_t count = 0;
    for (const auto& section : *contactsArray_) {
        count += section.sectionArray.size();
    }
    return count;
}

void ContactsViewController::reloadTableView() {
    // The table stands for the whole layout here: without it the footer label doesn't exist
    // either.
    if (!tableView_) {
        return;
    }
    // Number and text are joined directly, so any space between them has to come from the
    // localized string.
    friendCountLable_->setText(std::to_string(friendCount()) + NSLocalizedString("FRIEND_FRIEND_COUNT"));
    tableView_->reloadData();
}

// --- Actions ---

void ContactsViewController::cancelAction() {
    releaseRetain();
    QVViewController::cancelAction();
}

void ContactsViewController::plusAction() {
    // Outside a navigation stack the tap does nothing; the two actions below keep to the same
    // rule.
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<AddFriendViewController>(), true);
    }
}

void ContactsViewController::searchAction() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<ContactsSearchViewController>(), true);
    }
}

void ContactsViewController::newFriendAction() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<NewFriendViewController>(), true);
    }
}

void ContactsViewController::navTapAction() {
    if (tableView_) {
        tableView_->setContentOffsetAnimated(CGPointMake(0, 0), true);
    }
}

// --- The table ---

std::shared_ptr<QVFriend> ContactsViewController::friendAt(NSIndexPath indexPath) const {
    // The section is tested first, since the row test already indexes with it. Null means that the
    // path points outside the snapshot, which can happen when the list shrinks between a layout
    // and a tap.
    if (indexPath.section >= contactsArray_->size() ||
        indexPath.row >= (*contactsArray_)[indexPath.section].sectionArray.size()) {
        return nullptr;
    }
    return (*contactsArray_)[indexPath.section].sectionArray[indexPath.row];
}

std::size_t ContactsViewController::numberOfSectionsInTableView(UITableView*) {
    // A table asks for its sections first when it reloads, so fetching here gives the row, cell
    // and header callbacks that follow one common snapshot. This makes the callback a writer of
    // shared state, not a plain query.
    contactsArray_ = QVContactsManager::sharedInstance().getSortFriends();
    return contactsArray_->size();
}

std::size_t ContactsViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t section) {
    // A section beyond the snapshot has no rows, the same bound that friendAt and the header
    // callback apply.
    return section < contactsArray_->size() ? (*contactsArray_)[section].sectionArray.size() : 0;
}

std::shared_ptr<UITableViewCell> ContactsViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                        NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ContactsCell>(
        tableView->dequeueReusableCellWithIdentifier(ContactsCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ContactsCell>(tableView->frame().size.width);
    }
    cell->setFriend(friendAt(indexPath));
    return cell;
}

std::vector<std::string> ContactsViewController::sectionIndexTitlesForTableView(UITableView*) {
    // These titles needn't match the sections one to one: a letter may have no friends, and the
    // next method resolves it.
    return friendIndexTitles();
}

// Goes by the title and ignores its position, because positions count index letters while the
// table counts existing sections. With sections A and D alone, a tap on B leads to D, which is
// section 1.
std::size_t ContactsViewController::tableViewSectionForSectionIndexTitleAtIndex(UITableView*, const std::string& title,
                                                                                std::size_t) {
    // The section of that letter or the next one that has friends; with none, the list stays.
    return sectionForIndexTitle(*contactsArray_, title).value_or(UITableView::kSectionNotFound);
}

std::optional<double> ContactsViewController::tableViewHeightForHeaderInSection(UITableView*, std::size_t) {
    // The same constant as sectionHeaderHeight in setupTableView; change both together.
    return LetterSectionHeader::kHeight;
}

std::shared_ptr<UIView> ContactsViewController::tableViewViewForHeaderInSection(UITableView* tableView,
                                                                                std::size_t section) {
    // An empty title stands in for a section outside the snapshot, so a header is still returned.
    return LetterSectionHeader::make(tableView->frame().size.width,
                                     section < contactsArray_->size() ? (*contactsArray_)[section].sectionTitle : "",
                                     kContactsListGrey);
}

void ContactsViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Null for a path outside the snapshot; like a record without friend_info, it opens nothing.
    const std::shared_ptr<QVFriend> record = friendAt(indexPath);
    if (record && record->friend_info) {
        QVPostNavigation::pushUserHomePage(navigationController(), record->friend_info);
    }
}

// --- The empty list ---

std::shared_ptr<UIImage> ContactsViewController::imageForEmptyDataSet(UIScrollView*) {
    return UIImage::imageNamed("empty_list");
}

std::optional<NSAttributedString> ContactsViewController::titleForEmptyDataSet(UIScrollView*) {
    return QVEmptyListTitle::titleWithKey("FRIEND_NO_FRIEND_ADDED");
}

std::optional<UIColor> ContactsViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return UIColor::whiteColor();
}

bool ContactsViewController::emptyDataSetShouldDisplay(UIScrollView*) {
    // Judged by the number of sections, not of friends, so this relies on the sorted list holding
    // no section at all when there are no friends.
    return contactsArray_->empty();
}

}  // namespace quelto
