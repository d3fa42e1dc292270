/*
 * Lists the chat groups kept by the people manager in letter sections and passes a chosen group on
 * to a conversation. dataProcess turns either the manager's whole list or a search's matches into
 * sections, and showSections stores them in sortGroupArray_, from which the table's rows, section
 * titles and index lookups are answered. Changes of the manager's group count and pending
 * application count arrive on the main queue and redraw the list or the red point. A tapped row
 * goes to messageAction, whose outcome depends on what the screen holds to forward. Callbacks that
 * may outlive the screen hold it weakly.
 */
#include "groups/GroupsViewController.h"

#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVListLook.h"
#include "BaseUI-Kit/ScreenReaction.h"
#include "chat/ConversationViewController.h"
#include "chat/QVChatsManager.h"
#include "chat/QVConversation.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "groups/GroupApplyViewController.h"
#include "groups/GroupsCell.h"
#include "groups/QVGroup.h"
#include "groups/RuvuGroupDetailViewController.h"
#include "people/ChooseContactsViewController.h"
#include "people/LetterIndex.h"
#include "people/QVContactsManager.h"
#include "people/QVSearchStrip.h"
#include "shell/ViewController.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kGroupListPageGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kGroupListRowText = UIColor::fromRGB(50, 50, 50);
constexpr UIColor kGroupListRedPoint = UIColor::fromRGB(241, 122, 93);
constexpr double kGroupListRedPointSide = 8;
constexpr double kGroupListTextInset = 6;

}  // namespace

// The screen must already be owned by a shared_ptr, or shared_from_this has nothing to share. The
// cast brings the base class pointer back to this type.
std::weak_ptr<GroupsViewController> GroupsViewController::weakSelf() {
    return std::static_pointer_cast<GroupsViewController>(shared_from_this());
}

// --- Sections ---

std::shared_ptr<const GroupsViewController::Sections> GroupsViewController::dataProcess(
    const std::vector<std::shared_ptr<QVGroup>>& groups) {
    std::vector<std::optional<std::string>> names;
    names.reserve(groups.size());
    for (const auto& group : groups) {
        // Names are matched to groups by position, so a null group still adds an empty entry;
        // skipping it would shift every later name onto the wrong group.
        names.push_back(group ? group->group_name.get() : std::nullopt);
    }
    return makeFriendSortSections(groups, names);
}

const std::vector<std::string>& GroupsViewController::indexTitles() {
    // Built on the first call and kept for good, so the returned reference stays valid. The empty
    // entry comes before the letters.
    static const std::vector<std::string> titles = [] {
        std::vector<std::string> entries{""};
        entries.insert(entries.end(), LetterIndex::letters().begin(), LetterIndex::letters().end());
        return entries;
    }();
    return titles;
}

// --- Building ---

void GroupsViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kGroupListPageGrey);
    // The sections come before the table, because setupTableView ends with a reload that reads
    // them. Observation starts after all the views are built, since it calls groupsChanged at
    // once.
    sortGroupArray_ = dataProcess(QVContactsManager::sharedInstance().chatGroups());
    setupNav();
    setupSearchStrip();
    setupTableView();
    startObservation();
    // With nothing cached, the list starts the same refresh a pull would, spinner included. With
    // groups on hand it waits for the user to pull.
    if (QVContactsManager::sharedInstance().chatGroups().empty()) {
        pullToRefreshView_->triggerRefresh();
    }
}

void GroupsViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("FRIEND_GROUP"));
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, 40, 40), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
    // Only the button for a new chat is left out; the back button above is there in either case.
    if (needHideCreateNewGroup_) {
        return;
    }
    const double width = view()->frame().size.width;
    // On a bar 320 pt wide it covers 280 to 320, flush with the right edge. The two images are
    // resized to the same 40 pt square.
    createButton_ = QVUtils::insertBgImgBtn(CGRectMake(width - 40, 24, 40, 40), nullptr, bar);
    createButton_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_ADD"));
    createButton_->setImage(QVUtils::resizeImage(UIImage::imageNamed("icon_add_default"), CGSizeMake(40, 40)),
                            UIControlStateNormal);
    createButton_->setImage(QVUtils::resizeImage(UIImage::imageNamed("icon_add_press"), CGSizeMake(40, 40)),
                            UIControlStateHighlighted);
    createButton_->addTarget(this, [this](UIControl*) { plusAction(); }, UIControlEventTouchUpInside);
}

void GroupsViewController::setupSearchStrip() {
    const CGRect frame = CGRectMake(0, kTitleBarHeight, view()->frame().size.width, kSearchStripHeight);
    searchTextField_ =
        QVSearchStrip::insert(view(), frame, kGroupListPageGrey, NSLocalizedString("FRIEND_LOCAL_SEARCH"), this).field;
    // The cast gives null for a sender that is not a text field, and textFieldDidChange returns on
    // null.
    searchTextField_->addTarget(
        this, [this](UIControl* sender) { textFieldDidChange(dynamic_cast<UITextField*>(sender)); },
        UIControlEventEditingChanged);
}

void GroupsViewController::setupTableView() {
    const CGSize size = view()->frame().size;
    const double top = kTitleBarHeight + kSearchStripHeight;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, top, size.width, size.height - top), UITableViewStyle::Plain, view());
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::SingleLine;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->rowHeight = GroupsCell::kHeight;
    tableView_->sectionIndexColor = UIColor::darkGrayColor();
    tableView_->sectionIndexBackgroundColor = UIColor::clearColor();
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    // The join request row is the table's header view and not a section, so it scrolls with the
    // list without shifting the section numbers that the letter index relies on.
    tableView_->setTableHeaderView(makeHeaderRow());
    // An empty footer keeps the table from drawing separator lines below the last row.
    tableView_->setTableFooterView(std::make_shared<UIView>());
    EmptyDataSetView::attach(tableView_.get(), this, this);
    // The screen keeps both the table and this control, so a strong pointer in the handler would
    // form a cycle.
    pullToRefreshView_ = QVListLook::attachPullToRefresh(
        tableView_.get(),
        [weak = weakSelf()] {
            if (const auto self = weak.lock()) {
                self->refreshGroups();
            }
        },
        kGroupListPageGrey);
    tableView_->reloadData();
}

std::shared_ptr<UIView> GroupsViewController::makeHeaderRow() {
    const double width = view()->frame().size.width;
    headerRow_ = std::make_shared<UIView>(CGRectMake(0, 0, width, kHeaderRowHeight));
    headerRow_->setBackgroundColor(UIColor::whiteColor());
    auto title = QVUtils::insertLabel(CGRectMake(kGroupListTextInset, 0, width - 2 * kGroupListTextInset, kHeaderRowHeight),
                                      NSLocalizedString("GROUP_JOIN_APPROVE"), headerRow_.get());
    title->setFont(UIFont::systemFontOfSize(14));
    title->setTextColor(kGroupListRowText);
    // At a width of 320 the point runs from 306 to 314, leaving the same 6 pt inset on the right
    // as the title has on the left. It is centred in height, and a corner radius of 4, half its
    // side, makes it round.
    headerRedPoint_ = QVUtils::insertView(CGRectMake(width - kGroupListTextInset - kGroupListRedPointSide, (kHeaderRowHeight - kGroupListRedPointSide) / 2,
                                                     kGroupListRedPointSide, kGroupListRedPointSide),
                                          headerRow_.get());
    headerRedPoint_->setBackgroundColor(kGroupListRedPoint);
    headerRedPoint_->layer().cornerRadius = kGroupListRedPointSide / 2;
    QVUtils::markRedPoint(*headerRedPoint_, NSLocalizedString("GROUP_JOIN_APPROVE"));
    // Sets the state for the opening of the screen; from then on applicationsChanged updates it
    // from the observed count.
    headerRedPoint_->setHidden(QVContactsManager::sharedInstance().getPendingApplications().empty());
    QVUtils::insertSPLine(CGRectMake(0, kHeaderRowHeight - 0.5, width, 0.5), UIColor::lightGrayColor(), headerRow_.get());
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { groupRequestAction(); }, headerRow_.get());
    return headerRow_;
}

void GroupsViewController::cancelAction() {
    // Observation ends before the base class closes the screen, so changes in the manager no
    // longer reach it.
    base_cleanKVO();
    QVViewController::cancelAction();
}

// --- The manager's groups and badges ---

void GroupsViewController::startObservation() {
    base_setupKVO();
    QVContactsManager& people = QVContactsManager::sharedInstance();
    // Neither handler uses the observed number beyond the signal that something changed; each
    // reads the manager again when it runs on the main queue.
    const auto groups = mainQueueScreenReaction(*this, &GroupsViewController::groupsChanged);
    const auto badges = mainQueueScreenReaction(*this, &GroupsViewController::applicationsChanged);
    kvoController()->keep(people.groupsCount.observe([groups](const auto&) { groups(); }));
    kvoController()->keep(people.pendingApplicationCount.observe([badges](const auto&) { badges(); }));
    // The group count is reported once as observation starts.
    groupsChanged();
}

void GroupsViewController::refreshGroups() {
    // The spinner stops on success and failure alike, and the outcome is passed on to be told to
    // the user. The list is not redrawn here: that happens through the observer of groupsCount.
    QVContactsManager::sharedInstance().requestChatsGroupsFromServer([weak = weakSelf()](const RestRule::Outcome& outcome) {
        if (const auto self = weak.lock(); self && self->pullToRefreshView_) {
            self->pullToRefreshView_->stopAnimating();
            QVListLook::tellUnreadList(outcome);
        }
    });
}

void GroupsViewController::groupsChanged() {
    // The whole list is shown first; if a key stands in the field, the matches replace it once the
    // new search is done.
    showSections(dataProcess(QVContactsManager::sharedInstance().chatGroups()));
    // A key that stands in the field is looked for again in the changed list.
    if (searchTextField_ && !searchTextField_->text().empty()) {
        search(searchTextField_->text());
    }
}

void GroupsViewController::applicationsChanged() {
    if (headerRedPoint_) {
        headerRedPoint_->setHidden(QVContactsManager::sharedInstance().pendingApplicationCount.get() == 0);
    }
}

void GroupsViewController::showSections(std::shared_ptr<const Sections> sections) {
    // The new sections are stored before the reload, because the table asks for its sections and
    // rows from this field. The table may not exist yet, in which case its first reload picks them
    // up.
    sortGroupArray_ = std::move(sections);
    if (tableView_) {
        tableView_->reloadData();
    }
}

// --- Search ---

void GroupsViewController::textFieldDidChange(UITextField* textField) {
    if (!textField) {
        return;
    }
    // Cut first, so that both the test for an empty field and the search see the shortened text.
    QVSearchStrip::cutToLimit(*textField, kSearchMaxLength);
    if (textField->text().empty()) {
        // Without the cancel, matches of a search still running could arrive later and replace the
        // full list.
        searcher_.cancel();
        showSections(dataProcess(QVContactsManager::sharedInstance().chatGroups()));
        return;
    }
    search(textField->text());
}

void GroupsViewController::search(const std::string& text) {
    // The walk gets the manager's groups as they are at this moment and compares by group name
    // only; the entry's second part stays empty. The matches pass through dataProcess, so results
    // have letter sections like the full list, and they are dropped if the screen is gone.
    searcher_.search(
        text, QVContactsManager::sharedInstance().chatGroups(),
        [](QVGroup& group) { return QVPeopleSearch::Entry{group.group_name.get(), std::nullopt}; },
        [weak = weakSelf()](QVPeopleSearcher<QVGroup>::Items matches) {
            if (const auto self = weak.lock()) {
                self->showSections(dataProcess(matches));
            }
        });
}

bool GroupsViewController::textFieldShouldReturn(UITextField*) {
    // Return only puts the keyboard away; the search has already followed each change of the text.
    view()->endEditing(true);
    return true;
}

void GroupsViewController::scrollViewWillBeginDragging(UIScrollView*) { view()->endEditing(true); }

// --- Choosing a group ---

void GroupsViewController::messageAction(const std::shared_ptr<QVGroup>& group) {
    // The group must not be null, as its id is read at once; the row tap checks that before
    // calling.
    const auto conversation = ConversationViewController::chatWithGroup(group->id);
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Just one item is forwarded, in the order message, publish, group: with both forwardPublish_
    // and forwardGroup_ set, only the publish goes out. A message is handed to the chats manager
    // together with the conversation, so its notification carries nothing. The other two are put
    // on the conversation before the post, so that a listener finds them there.
    if (forwardMessage_) {
        QVChatsManager::sharedInstance().forwardMessage(forwardMessage_, conversation);
        center.post(ChooseContactsViewController::kForwardFriendMessage);
    } else if (forwardPublish_) {
        conversation->forwardPublishAtom = forwardPublish_;
        center.post(ViewController::kConversationMessage, conversation);
    } else if (forwardGroup_) {
        conversation->forwardGroup = forwardGroup_;
        center.post(ViewController::kConversationGroupMessage, conversation);
    } else {
        center.post(ViewController::kConversationMessage, conversation);
    }
}

void GroupsViewController::plusAction() {
    // Kept in a member because conversationAction needs it again to take it off the stack.
    picker_ = std::make_shared<ChooseContactsViewController>();
    picker_->needShowHeader = true;
    picker_->hideChooseGroup = true;
    picker_->needF2FMenu = true;
    picker_->contactMode = ChooseContactsViewController::kModeChat;
    // The screen owns the picker and the picker owns this handler, so the screen is held weakly to
    // avoid a cycle.
    picker_->chooseConversationHandle = [weak = weakSelf()](const std::shared_ptr<QVConversation>& conversation) {
        if (const auto self = weak.lock()) {
            self->conversationAction(conversation);
        }
    };
    navigationController()->pushViewController(picker_, true);
}

void GroupsViewController::conversationAction(const std::shared_ptr<QVConversation>& conversation) {
    // The picker leaves the stack without animation before the conversation is announced. If it
    // has no navigation controller any more, there is nothing to pop and only the notification
    // follows.
    if (picker_ && picker_->navigationController()) {
        picker_->navigationController()->popViewControllerAnimated(false);
    }
    picker_.reset();
    NotificationCenter::defaultCenter().post(ViewController::kConversationMessage, conversation);
}

void GroupsViewController::groupRequestAction() {
    // Opening the requests counts as having seen them: the pending ones are deleted from the
    // manager before the screen is pushed. The red point is not touched here, as it follows the
    // observed count.
    QVContactsManager::sharedInstance().deletePendingApplications();
    navigationController()->pushViewController(std::make_shared<GroupApplyViewController>(), true);
}

void GroupsViewController::avatarActionFromGroup(const std::shared_ptr<QVGroup>& group) {
    RuvuGroupDetailViewController::open(navigationController(), group);
}

// --- The table ---

std::shared_ptr<QVGroup> GroupsViewController::groupAt(NSIndexPath indexPath) const {
    return LetterIndex::recordAt(*sortGroupArray_, indexPath);
}

std::size_t GroupsViewController::numberOfSectionsInTableView(UITableView*) { return sortGroupArray_->size(); }

std::size_t GroupsViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t section) {
    return LetterIndex::rowsIn(*sortGroupArray_, section);
}

std::shared_ptr<UITableViewCell> GroupsViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                      NSIndexPath indexPath) {
    // Null when there is no row to reuse or it is of another type; a new one is made in both
    // cases.
    auto cell = std::dynamic_pointer_cast<GroupsCell>(tableView->dequeueReusableCellWithIdentifier(GroupsCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<GroupsCell>(tableView->frame().size.width);
        // Set once per cell and not per row: the cell passes in the group it shows at the time of
        // the tap, so the handler stays right when the cell is reused.
        cell->setAvatarAction([weak = weakSelf()](const std::shared_ptr<QVGroup>& group) {
            if (const auto self = weak.lock()) {
                self->avatarActionFromGroup(group);
            }
        });
    }
    // Called for new and reused cells alike; it also ends the cell's observation of the group it
    // showed before.
    cell->setGroup(groupAt(indexPath));
    return cell;
}

std::vector<std::string> GroupsViewController::sectionIndexTitlesForTableView(UITableView*) { return indexTitles(); }

// An index entry shows the section of its letter (or the next one there is), not the section
// at its position.
std::size_t GroupsViewController::tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView,
                                                                              const std::string& title, std::size_t) {
    return LetterIndex::sectionFor(*sortGroupArray_, title, *tableView);
}

std::optional<double> GroupsViewController::tableViewHeightForHeaderInSection(UITableView*, std::size_t section) {
    // The first section has no header, so its rows follow directly under the join request row. The
    // view method below returns null for section 0 to match, and the two must be changed together.
    return section == 0 ? 0 : kSectionHeaderHeight;
}

std::shared_ptr<UIView> GroupsViewController::tableViewViewForHeaderInSection(UITableView* tableView,
                                                                              std::size_t section) {
    // The second test keeps the lookup below within the list if the table asks for a section that
    // is not there.
    if (section == 0 || section >= sortGroupArray_->size()) {
        return nullptr;
    }
    return LetterIndex::headerView((*sortGroupArray_)[section].sectionTitle, tableView->frame().size.width,
                                   kSectionHeaderHeight, kGroupListPageGrey);
}

void GroupsViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The check is needed because messageAction reads the group's id without testing for null.
    if (const auto group = groupAt(indexPath)) {
        messageAction(group);
    }
}

// --- The empty list ---

std::shared_ptr<UIImage> GroupsViewController::imageForEmptyDataSet(UIScrollView*) {
    return QVUtils::resizeImage(UIImage::imageNamed("gudie_content_empty"), CGSizeMake(200, 150));
}

std::optional<NSAttributedString> GroupsViewController::titleForEmptyDataSet(UIScrollView*) {
    return QVListLook::emptyTitle("GUIDE_GROUP_EMPTY", UIFont::boldSystemFontOfSize(18), QVColors::kAppGreen);
}

// The same grey as the page, so the empty list blends into its surroundings.
std::optional<UIColor> GroupsViewController::backgroundColorForEmptyDataSet(UIScrollView*) { return kGroupListPageGrey; }

}  // namespace quelto
