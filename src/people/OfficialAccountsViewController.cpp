/*
 * Lists the followed accounts by letter below an extra section 0, whose single row opens the
 * recommended accounts. sortAccountsArray_ starts with a blank entry for that row, followed by the
 * manager's sections, so the manager's section n is the table's section n + 1; the table and index
 * methods all depend on this shift. The answer to a pull and a change of the account count both go
 * through reloadData, which rebuilds the array and redraws. The count of recommended accounts only
 * shows or hides the red point. The search works on a separate list from the manager and shows its
 * matches in an overlay.
 */
#include "people/OfficialAccountsViewController.h"

#include "BaseUI-Kit/OnMainWhileAlive.h"
#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVEmptyListTitle.h"
#include "BaseUI-Kit/QVListLook.h"
#include "BaseUI-Kit/QVPullToRefresh.h"
#include "core/QVUtils.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "people/AddOfficialAccountsViewController.h"
#include "people/LetterSectionHeader.h"
#include "people/QVContactsManager.h"
#include "people/QVSearchStrip.h"
#include "people/RecommendAccountViewController.h"
#include "ui/EmptyDataSetView.h"
#include "ui/PullToRefreshView.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kOfficialListGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kOfficialRedPoint = UIColor::fromRGB(241, 122, 93);
// The red point's left edge, from the table's right edge.
constexpr double kOfficialRedPointFromRight = 50;

}  // namespace

// Used by the callbacks that may outlive the screen. A shared_ptr must already own it, so this
// cannot be called from the constructor.
std::weak_ptr<OfficialAccountsViewController> OfficialAccountsViewController::weakSelf() {
    return std::static_pointer_cast<OfficialAccountsViewController>(shared_from_this());
}

// --- Building ---

void OfficialAccountsViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    automaticallyAdjustsScrollViewInsets = false;
    // An emptied or cleared field keeps the keyboard up for the next search.
    hidingEndsEditing_ = false;
    clearingEndsEditing_ = false;
    setupNav();
    insertSearchStrip(kOfficialListGrey, NSLocalizedString("FRIEND_PUBLIC_SEARCH_TIP"));
    setupTableView();
    // Nothing has filled the array yet, so this first pass gives a grey table without rows; the
    // recommended accounts' row comes with the first reloadData.
    reloadTableView();
    initKVO();
    // Comes last because the answer redraws the table built above, and the counts it may change
    // need their observers in place.
    pullToRefreshView_->triggerRefresh();
}

void OfficialAccountsViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(NSLocalizedString("FRIEND_PUBLIC_ACCOUNT"));
    insertBackButton(bar);
    plusBtn_ = insertAddButton(bar, [this] { plusAction(); });
}

void OfficialAccountsViewController::setupTableView() {
    insertSearchedList(OfficialAccountCell::kHeight, this, this);
    tableView_->sectionIndexBackgroundColor = UIColor::clearColor();
    tableView_->sectionIndexColor = UIColor::darkGrayColor();
    tableView_->setTableFooterView(std::make_shared<UIView>());
    EmptyDataSetView::attach(tableView_.get(), this, this);
    pullToRefreshView_ = QVPullToRefresh::attach(
        tableView_.get(),
        [weak = weakSelf()] {
            // The screen is held weakly until the answer is there; if it has been closed
            // meanwhile, nothing is redrawn and no message is shown.
            QVContactsManager::sharedInstance().requestOfficialAccountFromServer([weak](const RestRule::Outcome& outcome) {
                if (auto self = weak.lock()) {
                    // Runs whatever the outcome, so after a failed fetch the table still gets the
                    // accounts the manager holds and the recommended accounts' row.
                    self->reloadData();
                    self->stopPullToRefreshAnimation();
                    QVListLook::tellUnreadList(outcome);
                }
            });
        },
        UIColor::whiteColor());
}

// The counts are set on whichever thread changed the lists; the screen redraws on the main thread.
void OfficialAccountsViewController::initKVO() {
    base_cleanKVO();
    base_setupKVO();
    QVContactsManager& contacts = QVContactsManager::sharedInstance();
    // The value is not used: reloadData takes the sections from the manager again, so several
    // quick changes still end with the latest list.
    kvoController()->observe<std::int64_t>(contacts.officialAccountsCount, [weak = weakSelf()](const std::int64_t&) {
        onMainWhileAlive<OfficialAccountsViewController>(weak,
                                                         [](OfficialAccountsViewController& screen) { screen.reloadData(); });
    });
    // No row depends on this count, only the red point, so the table is not reloaded.
    kvoController()->observe<std::int64_t>(
        contacts.recommendPublicAccountCount, [weak = weakSelf()](const std::int64_t&) {
            onMainWhileAlive<OfficialAccountsViewController>(
                weak, [](OfficialAccountsViewController& screen) { screen.updateRedPoint(); });
        });
}

void OfficialAccountsViewController::updateRedPoint() {
    // The point is created together with section 0's row, so a count can change before there is
    // one. Nothing is lost then, because the row calls this method when it is built.
    if (newAccountRedPointLable_) {
        newAccountRedPointLable_->setHidden(QVContactsManager::sharedInstance().recommendPublicAccountCount.get() == 0);
    }
}

void OfficialAccountsViewController::stopPullToRefreshAnimation() { pullToRefreshView_->stopAnimating(); }

// --- Reloading ---

void OfficialAccountsViewController::insertHeaderArray(const FriendSortSections<QVUser>& sections) {
    sortAccountsArray_.clear();
    sortAccountsArray_.reserve(sections.size() + 1);
    // The blank entry keeps section 0 for the recommended accounts. With sections "B" and "F" from
    // the manager the array becomes "", "B", "F", so "B" is the table's section 1. It is added
    // even when the manager has no sections.
    sortAccountsArray_.emplace_back();
    sortAccountsArray_.insert(sortAccountsArray_.end(), sections.begin(), sections.end());
}

void OfficialAccountsViewController::reloadData() {
    // Rebuild first, then redraw: the table's methods read only the array, never the manager's
    // sections directly.
    insertHeaderArray(*QVContactsManager::sharedInstance().getSortOfficialAccounts());
    reloadTableView();
}

void OfficialAccountsViewController::reloadTableView() {
    // The array is empty only until the first insertHeaderArray; from then on the blank entry is
    // there and the background is white.
    const UIColor background = sortAccountsArray_.empty() ? kOfficialListGrey : UIColor::whiteColor();
    view()->setBackgroundColor(background);
    tableView_->setBackgroundColor(background);
    tableView_->reloadData();
}

// --- Actions ---

void OfficialAccountsViewController::showPublicAccountHomePage(const std::shared_ptr<QVUser>& account) {
    QVPostNavigation::pushUserHomePage(navigationController(), account);
}

void OfficialAccountsViewController::plusAction() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<AddOfficialAccountsViewController>(), true);
    }
}

void OfficialAccountsViewController::cancelAction() {
    // Observing stops before the base class closes the screen, so a later count does not redraw
    // it.
    base_cleanKVO();
    QVViewController::cancelAction();
}

// --- The search ---

void OfficialAccountsViewController::search(const std::string& text) {
    // Searches the manager's flat search list and not sortAccountsArray_, so the blank section and
    // the shift play no part here.
    searchRecords(text, QVContactsManager::sharedInstance().getSearchOfficialAccounts());
}

void OfficialAccountsViewController::prepareSearchResultView(OfficialAccountsSearchView& results) {
    results.setSelectHandle([this](OfficialAccountCell*, const std::shared_ptr<QVUser>& account) {
        showPublicAccountHomePage(account);
    });
}

bool OfficialAccountsViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange range, const std::string& string) {
    // Fields other than the strip's are let through unchecked; the limit on length applies to the
    // search field alone.
    return textField != searchTextField() || QVSearchStrip::acceptsEdit(*textField, range, string, kSearchMaxLength);
}

void OfficialAccountsViewController::textFieldDidChange(UITextField* textField) {
    // The text is cut before the base class hears of the change, so that it works with text within
    // the limit. A null field skips the cut but is still passed on.
    if (textField) {
        QVSearchStrip::cutToLimit(*textField, kSearchMaxLength);
    }
    QVSearchOverlayViewController::textFieldDidChange(textField);
}

// --- The table ---

std::shared_ptr<QVUser> OfficialAccountsViewController::accountAt(NSIndexPath indexPath) const {
    // Section 0 holds no account and gives null, as does a position outside the array, so callers
    // must check the result. The section is tested before it is used as an index for the row test.
    if (indexPath.section == 0 || indexPath.section >= sortAccountsArray_.size() ||
        indexPath.row >= sortAccountsArray_[indexPath.section].sectionArray.size()) {
        return nullptr;
    }
    return sortAccountsArray_[indexPath.section].sectionArray[indexPath.row];
}

std::size_t OfficialAccountsViewController::numberOfSectionsInTableView(UITableView*) {
    return sortAccountsArray_.size();
}

std::size_t OfficialAccountsViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t section) {
    if (section == 0) {
        // The blank entry has no records of its own, yet stands for one row; before the first
        // reloadData there is no entry and so no row.
        return sortAccountsArray_.empty() ? 0 : 1;
    }
    return section < sortAccountsArray_.size() ? sortAccountsArray_[section].sectionArray.size() : 0;
}

std::shared_ptr<UITableViewCell> OfficialAccountsViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                                NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<OfficialAccountCell>(
        tableView->dequeueReusableCellWithIdentifier(OfficialAccountCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<OfficialAccountCell>(tableView->frame().size.width);
    }
    // Set on every use and for both kinds of row, since both open another screen.
    cell->accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
    if (indexPath.section != 0) {
        cell->setUser(accountAt(indexPath));
        // A recycled cell may be the one that showed the red point as section 0's row. The point
        // is removed only if it sits in this very cell; without that test, drawing an account
        // would take it from the title row still on screen.
        if (newAccountRedPointLable_ && newAccountRedPointLable_->superview() == cell->containView()) {
            newAccountRedPointLable_->removeFromSuperview();
        }
        return cell;
    }
    // The red point belongs to the recommended accounts' row only.
    cell->setTitle();
    // Section 0's row may come back in a different cell, so the former point goes before a new one
    // is made, and no second point stays behind.
    if (newAccountRedPointLable_) {
        newAccountRedPointLable_->removeFromSuperview();
    }
    const double width = tableView->frame().size.width;
    // In a table 320 wide the point starts at x 270; half of the height left over goes above it,
    // which centres it in the row.
    newAccountRedPointLable_ = QVUtils::insertView(
        CGRectMake(width - kOfficialRedPointFromRight, (OfficialAccountCell::kHeight - kRedPointSide) / 2, kRedPointSide,
                   kRedPointSide),
        cell->containView());
    newAccountRedPointLable_->setBackgroundColor(kOfficialRedPoint);
    // A radius of half the side turns the square into a circle.
    newAccountRedPointLable_->layer().cornerRadius = kRedPointSide / 2;
    QVUtils::markRedPoint(*newAccountRedPointLable_, "");
    // A new point must take its state from the present count, because the observer speaks only
    // when the count is set again.
    updateRedPoint();
    return cell;
}

// An empty entry first, for the recommended accounts' row.
std::vector<std::string> OfficialAccountsViewController::sectionIndexTitlesForTableView(UITableView*) {
    std::vector<std::string> titles{""};
    const std::vector<std::string>& letters = friendIndexTitles();
    titles.insert(titles.end(), letters.begin(), letters.end());
    return titles;
}

std::size_t OfficialAccountsViewController::tableViewSectionForSectionIndexTitleAtIndex(UITableView*,
                                                                                       const std::string& title,
                                                                                       std::size_t) {
    // The empty title is the extra entry at the top of the index, and it leads to the recommended
    // accounts' row.
    if (title.empty()) {
        return 0;
    }
    std::vector<std::string> letters;
    // Starts at 1 to leave out the blank title, which is no letter and would disturb the lookup.
    for (std::size_t section = 1; section < sortAccountsArray_.size(); ++section) {
        letters.push_back(sortAccountsArray_[section].sectionTitle);
    }
    const std::optional<std::size_t> found = sectionForIndexTitle(letters, title);
    // The lookup counts from the first letter section, which is the table's section 1, so 1 is
    // added. With "B" and "F", touching "C" finds "F" at 1 and shows section 2. Past the last
    // section there is no match, and the list stays where it is.
    return found ? *found + 1 : UITableView::kSectionNotFound;
}

std::optional<double> OfficialAccountsViewController::tableViewHeightForHeaderInSection(UITableView*,
                                                                                       std::size_t section) {
    // The recommended accounts' row has no letter, so its header takes no space, in step with the
    // null view returned below.
    return section == 0 ? 0 : kSectionHeaderHeight;
}

std::shared_ptr<UIView> OfficialAccountsViewController::tableViewViewForHeaderInSection(UITableView* tableView,
                                                                                       std::size_t section) {
    if (section == 0 || section >= sortAccountsArray_.size()) {
        return nullptr;
    }
    return LetterSectionHeader::make(tableView->frame().size.width, sortAccountsArray_[section].sectionTitle,
                                     kOfficialListGrey);
}

void OfficialAccountsViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Handled before accountAt is asked, because that gives null for section 0 and the tap would
    // do nothing.
    if (indexPath.section == 0) {
        if (UINavigationController* navigation = navigationController()) {
            navigation->pushViewController(std::make_shared<RecommendAccountViewController>(), true);
        }
        return;
    }
    // A row that no longer matches an account gives null, and the tap then opens nothing.
    if (const std::shared_ptr<QVUser> account = accountAt(indexPath)) {
        showPublicAccountHomePage(account);
    }
}

// Dragging the list puts the keyboard away, so it does not cover the rows being looked through.
void OfficialAccountsViewController::scrollViewWillBeginDragging(UIScrollView*) { view()->endEditing(true); }

// --- The empty list ---

std::shared_ptr<UIImage> OfficialAccountsViewController::imageForEmptyDataSet(UIScrollView*) {
    return QVListLook::emptyPeopleImage();
}

std::optional<NSAttributedString> OfficialAccountsViewController::titleForEmptyDataSet(UIScrollView*) {
    return QVEmptyListTitle::titleWithKey("FRIEND_NO_PUBLIC_ACCOUNT");
}

std::optional<UIColor> OfficialAccountsViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return kOfficialListGrey;
}

bool OfficialAccountsViewController::emptyDataSetShouldDisplay(UIScrollView*) {
    // Asks the manager and not the table's array, which always has the blank entry after a reload
    // and so would never count as empty.
    return QVContactsManager::sharedInstance().getSortOfficialAccounts()->empty();
}

}  // namespace quelto
