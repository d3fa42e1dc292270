/*
 * Runs a local search over the friend list as the user types and shows the matches in a table.
 * Each edit is cut to the length limit and then either clears the results or hands the text to the
 * searcher, whose matches come back through showResults. That method is the one place that
 * replaces the result list after loading, and it recolours the screen and reloads the table along
 * with it. The table callbacks read the same list, so it must change together with a reload.
 */
#include "people/ContactsSearchViewController.h"

#include <utility>

#include "BaseUI-Kit/QVListTable.h"
#include "core/QVUtils.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "people/AddFriendViewController.h"
#include "people/ContactsCell.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVSearchStrip.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kContactsSearchGrey = UIColor::fromRGB(242, 242, 242);

}  // namespace

void ContactsSearchViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    resultArray_.clear();
    // The bar and the field come before any result: setupUI ends in showResults, which needs the
    // table.
    setupNav();
    setupUI();
}

void ContactsSearchViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("FRIEND_LOCAL_SEARCH_TITLE"));
    insertBackButton(bar);
    insertAddButton(bar, [this] { plusAction(); });
}

void ContactsSearchViewController::setupUI() {
    const CGSize size = view()->frame().size;
    const CGRect strip = CGRectMake(0, kTitleBarHeight, size.width, kSearchStripHeight);
    const QVSearchStrip::Parts parts =
        QVSearchStrip::insert(view(), strip, kContactsSearchGrey, NSLocalizedString("FRIEND_LOCAL_SEARCH_TIP"), this);
    searchView_ = parts.strip;
    searchTextField_ = parts.field;
    searchTextField_->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    // Typing is heard through this control event, after the text has changed; the delegate method
    // below is asked before the change and can refuse it.
    searchTextField_->addTarget(this, &ContactsSearchViewController::textFieldDidChange, UIControlEventEditingChanged);

    tableView_ = QVListTable::insert(view(), kTitleBarHeight + kSearchStripHeight, ContactsCell::kHeight, this, this);
    // In UIKit an empty footer keeps separator lines from being drawn below the last row.
    tableView_->setTableFooterView(std::make_shared<UIView>());
    // Starts from the empty state, which gives the screen its grey background.
    showResults({});
}

// --- Searching ---

void ContactsSearchViewController::search(const std::string& text) {
    // The list to walk is fetched anew for each search, so friends added since the last edit are
    // found by the next one.
    searcher_.search(text, QVContactsManager::sharedInstance().getSearchFriends(),
                     [this](std::vector<std::shared_ptr<QVFriend>> matches) { showResults(std::move(matches)); });
}

void ContactsSearchViewController::showResults(std::vector<std::shared_ptr<QVFriend>> results) {
    // Stored before reloadData, because the reload asks the callbacks below for the row count and
    // the cells of this list.
    resultArray_ = std::move(results);
    const UIColor background = resultArray_.empty() ? kContactsSearchGrey : UIColor::whiteColor();
    view()->setBackgroundColor(background);
    tableView_->setBackgroundColor(background);
    tableView_->reloadData();
}

void ContactsSearchViewController::plusAction() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<AddFriendViewController>(), true);
    }
}

// --- The field ---

bool ContactsSearchViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField,
                                                                                           NSRange range,
                                                                                           const std::string& string) {
    return QVSearchStrip::acceptsEdit(*textField, range, string, kSearchMaxLength);
}

// An emptied field takes the results away, and no walk under way brings them back.
void ContactsSearchViewController::textFieldDidChange(UITextField* textField) {
    // Cut first, so that the emptiness test and the search both see the text that stays in the
    // field.
    QVSearchStrip::cutToLimit(*textField, kSearchMaxLength);
    if (textField->text().empty()) {
        searcher_.cancel();
        showResults({});
    } else {
        search(textField->text());
    }
}

bool ContactsSearchViewController::textFieldShouldClear(UITextField* textField) {
    // The field is emptied here and false is returned, so the control doesn't clear it a second
    // time. In UIKit setting the text in code sends no editing event, so textFieldDidChange can't
    // be relied on and its work for an empty field is done here.
    textField->setText("");
    searcher_.cancel();
    showResults({});
    return false;
}

bool ContactsSearchViewController::textFieldShouldReturn(UITextField*) {
    view()->endEditing(true);
    return true;
}

// --- The table ---

std::size_t ContactsSearchViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return resultArray_.size();
}

std::shared_ptr<UITableViewCell> ContactsSearchViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                              NSIndexPath indexPath) {
    // Null both when no row is free for reuse and when the free one has another type; a new row is
    // made in either case.
    auto cell = std::dynamic_pointer_cast<ContactsCell>(
        tableView->dequeueReusableCellWithIdentifier(ContactsCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<ContactsCell>(tableView->frame().size.width);
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
    }
    cell->setFriend(resultArray_[indexPath.row]);
    return cell;
}

void ContactsSearchViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The bound is tested before the element is read, and a record without friend_info has no page
    // to open.
    if (indexPath.row < resultArray_.size() && resultArray_[indexPath.row]->friend_info) {
        QVPostNavigation::pushUserHomePage(navigationController(), resultArray_[indexPath.row]->friend_info);
    }
}

void ContactsSearchViewController::scrollViewWillBeginDragging(UIScrollView*) {
    view()->endEditing(true);
}

}  // namespace quelto
