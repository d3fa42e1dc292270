/*
 * Runs a member list in letter sections with a search field above it. setupFrame builds the views
 * and connects the field and the table to this screen. An edit leads to a search if there is text
 * and to showAllMembers if there is none, and reloadTableView makes the same choice when a shown
 * name changes. showSections swaps in a complete new set of sections, which the table methods then
 * read.
 */
#include "groups/GroupMemberSectionsViewController.h"

#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/ScreenReaction.h"
#include "core/QVUtils.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/GroupMemberButton.h"
#include "groups/GroupMemberCell.h"
#include "groups/QVGroup.h"
#include "groups/QVGroupMember.h"
#include "people/LetterIndex.h"
#include "people/QVContactsManager.h"
#include "people/QVSearchStrip.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

const std::vector<std::string>& GroupMemberSectionsViewController::indexTitles() {
    static const std::vector<std::string> titles = [] {
        // The index opens with an empty title that leads to the top of the list, so each letter
        // stands one place later here than in LetterIndex::letters().
        std::vector<std::string> entries{""};
        entries.insert(entries.end(), LetterIndex::letters().begin(), LetterIndex::letters().end());
        return entries;
    }();
    return titles;
}

std::int32_t GroupMemberSectionsViewController::viewerRole(const QVGroup& group) {
    const auto membership = group.member_info.get();
    // A viewer without a membership and one whose role is not set both count as kNotMember.
    return membership && membership->group_role ? *membership->group_role : kNotMember;
}

UINavigationBar* GroupMemberSectionsViewController::setupFrame(const char* titleKey) {
    view()->setBackgroundColor(QVColors::kPageGrey);
    UINavigationBar* bar = insertTitleBar(NSLocalizedString(titleKey));
    QVUtils::addTapGestureTarget(
        this, [this](UIGestureRecognizer*) { navTapAction(); }, bar);
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(
        this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);

    const CGSize size = view()->frame().size;
    // This screen is also the field's delegate, which is how the clear and return keys reach it;
    // typing arrives through the target added below.
    searchTextField_ = QVSearchStrip::insert(
                           view(), CGRectMake(0, kTitleBarHeight, size.width, kSearchStripHeight),
                           QVColors::kPageGrey, NSLocalizedString("FRIEND_LOCAL_SEARCH"), this)
                           .field;
    searchTextField_->addTarget(
        this, [this](UIControl* sender) { textFieldDidChange(dynamic_cast<UITextField*>(sender)); },
        UIControlEventEditingChanged);

    // The list takes what the title bar and the search strip leave, measured once from the view's
    // size at this moment.
    const double top = kTitleBarHeight + kSearchStripHeight;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, top, size.width, size.height - top),
                                       UITableViewStyle::Plain, view());
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->rowHeight = kRowHeight;
    tableView_->sectionIndexColor = QVColors::kDarkGrey;
    tableView_->sectionIndexBackgroundColor = UIColor::clearColor();
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    return bar;
}

std::shared_ptr<const GroupMemberSectionsViewController::Sections>
GroupMemberSectionsViewController::displayNameSections(const Members& members) {
    // The friends are fetched once for the whole pass instead of once per member.
    const QVContactsManager::FriendsByID friends = QVContactsManager::sharedInstance().friendsByID();
    return sectionsOf(members, [&friends](QVGroupMember& member) {
        const auto found = member.user ? friends.find(member.user->id) : friends.end();
        // A member who has no user or is not a friend is named without a friend record, by passing
        // null.
        return member.getMemberDisplayName(found != friends.end() ? found->second.get() : nullptr);
    });
}

void GroupMemberSectionsViewController::navTapAction() {
    if (tableView_) {
        tableView_->setContentOffsetAnimated(CGPointMake(0, 0), true);
    }
}

// The sections are replaced as a whole and the table reloaded straight after, so its row counts
// match the new set. `sections` must not be null, as the table methods read it unchecked. Before
// the view is built only the sections are stored.
void GroupMemberSectionsViewController::showSections(std::shared_ptr<const Sections> sections) {
    sortMemberArray_ = std::move(sections);
    if (tableView_) {
        tableView_->reloadData();
    }
}

std::shared_ptr<QVGroupMember> GroupMemberSectionsViewController::memberAt(
    NSIndexPath indexPath) const {
    return LetterIndex::recordAt(*sortMemberArray_, indexPath);
}

GroupMemberSectionsViewController::Members GroupMemberSectionsViewController::membersOnShow()
    const {
    // Follows the order on screen, section by section; a member who stands in two sections appears
    // twice.
    Members shown;
    for (const auto& section : *sortMemberArray_) {
        shown.insert(shown.end(), section.sectionArray.begin(), section.sectionArray.end());
    }
    return shown;
}

void GroupMemberSectionsViewController::reloadTableView() {
    // A changed name can alter both the match and the section of a member, so the list is built
    // again from the search or from all members; reloading the rows alone would leave the member
    // in the old section.
    if (searchTextField_ && !searchTextField_->text().empty()) {
        search(searchTextField_->text());
    } else {
        showAllMembers();
    }
}

std::shared_ptr<UITableViewCell> GroupMemberSectionsViewController::memberRow(
    UITableView* tableView, NSIndexPath indexPath, bool editState) {
    auto cell = std::dynamic_pointer_cast<GroupMemberCell>(
        tableView->dequeueReusableCellWithIdentifier(GroupMemberCell::kReuseIdentifier));
    // The handlers are attached only when a row is made, because a recycled row keeps them.
    if (!cell) {
        cell = std::make_shared<GroupMemberCell>(tableView->frame().size.width);
        cell->setDisplayNameUpdated(
            mainQueueScreenReaction(*this, &GroupMemberSectionsViewController::reloadTableView));
        cell->editBtn()->addTarget(
            this,
            [this](UIControl* sender) { buttonAction(dynamic_cast<GroupMemberButton*>(sender)); },
            UIControlEventTouchUpInside);
    }
    // Runs for new and recycled rows alike, so the row follows the member and the mode of this
    // index path.
    cell->setMember(memberAt(indexPath), editState);
    return cell;
}

void GroupMemberSectionsViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView,
                                                                         NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (const auto member = memberAt(indexPath)) {
        QVPostNavigation::pushUserHomePage(navigationController(), member->user);
    }
}

// --- Search ---

void GroupMemberSectionsViewController::textFieldDidChange(UITextField* textField) {
    if (!textField) {
        return;
    }
    // Cut first, so that the test for empty text and the search both see the shortened text.
    QVSearchStrip::cutToLimit(*textField, kSearchMaxLength);
    if (textField->text().empty()) {
        // Cancelled before the full list returns; otherwise matches from a walk still running
        // could replace it.
        searcher_.cancel();
        showAllMembers();
        return;
    }
    search(textField->text());
}

void GroupMemberSectionsViewController::search(const std::string& text) {
    searcher_.search(
        text, searchedMembers(),
        [this](QVGroupMember& member) {
            return QVPeopleSearch::Entry{nameOf(member), std::nullopt};
        },
        [weak = std::weak_ptr<UIViewController>(shared_from_this())](
            QVPeopleSearcher<QVGroupMember>::Items matches) {
            if (const auto self =
                    std::static_pointer_cast<GroupMemberSectionsViewController>(weak.lock())) {
                self->dataProcess(matches);
            }
        });
}

bool GroupMemberSectionsViewController::textFieldShouldClear(UITextField* textField) {
    // Setting the text from code does not send the editing-changed event, so the search is
    // cancelled and the full list shown here. Returning false keeps the field from clearing itself
    // a second time.
    textField->setText("");
    searcher_.cancel();
    showAllMembers();
    return false;
}

bool GroupMemberSectionsViewController::textFieldShouldReturn(UITextField*) {
    // Only the keyboard has to go: the search has already followed each edit.
    view()->endEditing(true);
    return true;
}

void GroupMemberSectionsViewController::scrollViewWillBeginDragging(UIScrollView*) {
    view()->endEditing(true);
}

// --- The table ---

std::size_t GroupMemberSectionsViewController::numberOfSectionsInTableView(UITableView*) {
    return sortMemberArray_->size();
}

std::size_t GroupMemberSectionsViewController::tableViewNumberOfRowsInSection(UITableView*,
                                                                              std::size_t section) {
    return LetterIndex::rowsIn(*sortMemberArray_, section);
}

std::vector<std::string> GroupMemberSectionsViewController::sectionIndexTitlesForTableView(
    UITableView*) {
    return indexTitles();
}

// The empty entry shows the top; a letter its own section or the next one there is.
std::size_t GroupMemberSectionsViewController::tableViewSectionForSectionIndexTitleAtIndex(
    UITableView* tableView, const std::string& title, std::size_t) {
    // Leading sections stand before the letters and are kept out of the match. The bound by the
    // list's size covers a list with fewer sections than that, such as an empty one.
    const std::size_t leading = std::min(leadingSections(), sortMemberArray_->size());
    if (title.empty()) {
        return 0;
    }
    std::vector<std::string> letters;
    for (std::size_t index = leading; index < sortMemberArray_->size(); ++index) {
        letters.push_back((*sortMemberArray_)[index].sectionTitle);
    }
    if (const auto section = sectionForIndexTitle(letters, title)) {
        // The match is a position among the letters only, so the leading sections are added back:
        // with 2 of them, the letter at position 1 is table section 3.
        return leading + *section;
    }
    // Reached when no section was found for the letter; the answer then comes from the shared
    // helper, which gets an empty list of letters and the table.
    return LetterIndex::sectionFor(std::vector<std::string>{}, title, *tableView);
}

std::optional<double> GroupMemberSectionsViewController::tableViewHeightForHeaderInSection(
    UITableView*, std::size_t) {
    // The same for each section, also for one whose title is empty.
    return kSectionHeaderHeight;
}

std::shared_ptr<UIView> GroupMemberSectionsViewController::tableViewViewForHeaderInSection(
    UITableView* tableView, std::size_t section) {
    // A section number past the end gives an empty title instead of a read beyond the vector.
    const std::string title =
        section < sortMemberArray_->size() ? (*sortMemberArray_)[section].sectionTitle : "";
    auto header = LetterIndex::headerView(title, tableView->frame().size.width,
                                          kSectionHeaderHeight, QVColors::kPageGrey);
    return header;
}

}  // namespace quelto
