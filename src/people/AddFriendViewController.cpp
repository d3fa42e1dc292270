/*
 * Looks up accounts by mobile number, lists the users found and opens a request screen for a row.
 * An edit recolours the search button or clears the list; a tap on the button or the return key
 * checks the number, asks the server and ends in searchFinished, which stores the users and
 * reloads the table. resultArray_ feeds the rows, their heights and the empty-list callbacks, so a
 * change to it must be followed by a reload. needShowEmptyDataSet_ tells a list that was merely
 * cleared from one that is empty after a search.
 */
#include "people/AddFriendViewController.h"

#include <utility>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVEmptyListTitle.h"
#include "BaseUI-Kit/QVListLook.h"
#include "BaseUI-Kit/QVListTable.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "people/AddFriendRequestViewController.h"
#include "people/FriendStatusCell.h"
#include "people/ImportViewController.h"
#include "people/QVFriend.h"
#include "people/QVSearchStrip.h"
#include "people/QVUser.h"
#include "services/URLQuery.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kAddFriendGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kAddFriendOrange = UIColor::fromRGB(241, 122, 93);
// A search asks for a single page of this size and never for a second one, so the list holds what
// one answer brings.
constexpr std::int64_t kAddFriendPageSize = 10000;

}  // namespace

// shared_from_this needs a std::shared_ptr that already owns the screen, so this cannot be called
// from a constructor. Callbacks that may run after the screen is gone keep the weak pointer and
// lock it before they touch a member.
std::weak_ptr<AddFriendViewController> AddFriendViewController::weakSelf() {
    return std::static_pointer_cast<AddFriendViewController>(shared_from_this());
}

// --- Building ---

void AddFriendViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    setupNav();
    setupSearchView();
    setupTableView();
    // Comes last because the import entry has to lie in front of the table, and both start at the
    // same height.
    setupImportView();
}

void AddFriendViewController::setupNav() {
    insertBackButton(insertTitleBar(NSLocalizedString("FRIEND_ADD_NEW_FRIEND")));
}

// The number field, then the search button at its right.
void AddFriendViewController::setupSearchView() {
    searchStrip_ = QVSearchStrip::insertWithButton(
        view(), CGRectMake(0, kTitleBarHeight, view()->frame().size.width, kSearchStripHeight), kAddFriendGrey,
        NSLocalizedString("FRIEND_SEARCH_EDIT_TIP"), this, NSLocalizedString("FRIEND_SEARCH_BTN"));
    // These three share ownership with searchStrip_, which is kept whole because showSearching
    // takes all its parts. Replacing a part means replacing it in both places.
    searchView_ = searchStrip_.strip;
    searchTextField_ = searchStrip_.field;
    searchBtn_ = searchStrip_.button;
    searchTextField_->setKeyboardType(UIKeyboardType::NumberPad);
    searchTextField_->addTarget(this, &AddFriendViewController::textFieldDidChange, UIControlEventEditingChanged);
    searchBtn_->addTarget(this, &AddFriendViewController::searchAction, UIControlEventTouchUpInside);
}

void AddFriendViewController::setupTableView() {
    tableView_ =
        QVListTable::insert(view(), kTitleBarHeight + kSearchStripHeight, FriendStatusCell::kUserRowHeight, this, this);
    tableView_->setBackgroundColor(kAddFriendGrey);
    // An empty footer keeps the table from drawing separator lines for rows below the last one.
    tableView_->setTableFooterView(std::make_shared<UIView>());
    EmptyDataSetView::attach(tableView_.get(), this, this);
}

// Lies over the table's top until a search hides it.
void AddFriendViewController::setupImportView() {
    const double width = view()->frame().size.width;
    importView_ =
        QVUtils::insertView(CGRectMake(0, kTitleBarHeight + kSearchStripHeight, width, kImportRowHeight), view());
    importView_->setBackgroundColor(UIColor::whiteColor());
    importView_->layer().borderWidth = 0.5;
    importView_->layer().borderColor = UIColor::lightGrayColor();
    // The icons are centred by halving the height left over: with a row of 58 this one starts at
    // (58 - 40) / 2 = 9, and the 12-point arrow below at 23.
    QVUtils::insertImgView(CGRectMake(10, (kImportRowHeight - 40) / 2, 40, 40), UIImage::imageNamed("import_contact"),
                           importView_.get());
    // The label starts 10 points after the icon and ends 10 before the arrow. On a view 320 wide
    // it runs from 60 to 288, and the arrow from 298 to 310.
    auto title = QVUtils::insertLabel(CGRectMake(60, 0, width - 92, kImportRowHeight),
                                      NSLocalizedString("FRIEND_IMPORT"), importView_.get());
    title->setFont(UIFont::systemFontOfSize(15));
    title->setTextColor(UIColor::fromRGB(50, 50, 50));
    QVUtils::insertImgView(CGRectMake(width - 22, (kImportRowHeight - 12) / 2, 12, 12),
                           UIImage::imageNamed("detail_next_icon"), importView_.get());
    QVUtils::addRowTapTarget(
        this, [this](UIGestureRecognizer*) { importAction(); }, importView_.get());
}

// --- The field ---

bool AddFriendViewController::textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField,
                                                                                      NSRange range,
                                                                                      const std::string& string) {
    // Asked before an edit lands in the field. textFieldDidChange applies the same limit of 20
    // afterwards, to the text that resulted.
    return QVSearchStrip::acceptsEdit(*textField, range, string, kSearchMaxLength);
}

// The button turns orange once the field holds a mobile number; any other text clears the list.
void AddFriendViewController::textFieldDidChange(UITextField* textField) {
    // The cut comes first so that the number test and the empty test below read the text as it
    // will stay.
    QVSearchStrip::cutToLimit(*textField, kSearchMaxLength);
    if (QVUtils::isMobileNumber(textField->text())) {
        searchBtn_->setBackgroundColor(kAddFriendOrange);
    } else {
        clearResults();
        searchBtn_->setBackgroundColor(QVColors::kLightGrey);
    }
    // The import entry returns only with an empty field. Deleting one digit of a number that was
    // searched can clear the list, but the entry stays hidden until the last digit is gone.
    if (textField->text().empty()) {
        importView_->setHidden(false);
    }
}

// Does for the clear button what textFieldDidChange does for an emptied field: the rows go and the
// import entry returns. Returning true lets the field empty itself.
bool AddFriendViewController::textFieldShouldClear(UITextField*) {
    clearResults();
    importView_->setHidden(false);
    return true;
}

bool AddFriendViewController::textFieldShouldReturn(UITextField*) {
    searchAction();
    return true;
}

// --- Searching ---

void AddFriendViewController::searchAction() {
    // The keyboard goes away first, so it closes even when the number is turned down below.
    view()->endEditing(true);
    const std::string& text = searchTextField_->text();
    // The button's colour alone does not hold back a tap, and the return key comes here too, so
    // the number is tested again before a request is made.
    if (QVUtils::trimmed(text).empty() || !QVUtils::isMobileNumber(text)) {
        QVUtils::shakeX(searchTextField_.get());
        return;
    }
    sendSearchCommandToServer();
    importView_->setHidden(true);
}

void AddFriendViewController::sendSearchCommandToServer() {
    // Both early returns stand before setSearching(true). Only searchFinished ends the searching
    // state, and without a request it would not be called.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    const std::string text = searchTextField_->text();
    // The user's own number is answered with an alert and never sent to the server; the rows
    // already shown stay.
    if (QVUtils::trimmed(text) == GlobalData::sharedInstance().user()->phone_account.value_or("")) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("FRIEND_SEARCH_ME"));
        return;
    }
    setSearching(true);
    const URLQuery query{{"keyword", text}, {"page_size", kAddFriendPageSize}};
    // The connection was checked at the top of this method, with the user told there, so the call
    // itself is given NetworkCheck::None.
    RestCall<QVFriendSearchListResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/account/user/search/?" + query.text()),
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf()](const RestCall<QVFriendSearchListResponse>::Result& result) {
                if (auto self = weak.lock()) {
                    // An answer counts only if the call succeeded and carried a response. nullopt
                    // stands for a failure; an empty vector is a real answer that replaces the old
                    // rows with none.
                    self->searchFinished(result.success && result.response ? std::optional(result.response->data)
                                                                           : std::nullopt);
                    QVListLook::tellUnreadList(result);
                }
            },
    }
        .send();
}

// The overlay covers the screen and the strip shows "searching" while the request runs.
void AddFriendViewController::setSearching(bool searching) {
    QVSearchStrip::showSearching(*this, searchStrip_, NSLocalizedString("FRIEND_SEARCH_ING"), searching);
}

// A failed search keeps the results shown.
void AddFriendViewController::searchFinished(const std::optional<std::vector<std::shared_ptr<QVUser>>>& found) {
    // Runs for both outcomes and before anything else, so a failed search ends the searching state
    // too.
    setSearching(false);
    if (found) {
        resultArray_ = *found;
    }
    reloadTableView();
}

// Shows the outcome of a search. The flag is set before the reload so that the empty-list
// callbacks already see it, and the background is white only when there are rows.
void AddFriendViewController::reloadTableView() {
    needShowEmptyDataSet_ = true;
    const UIColor background = resultArray_.empty() ? kAddFriendGrey : UIColor::whiteColor();
    view()->setBackgroundColor(background);
    tableView_->setBackgroundColor(background);
    tableView_->reloadData();
}

// Unlike reloadTableView this lowers the flag, so the emptied list is plain grey and does not
// claim that nobody matched.
void AddFriendViewController::clearResults() {
    resultArray_.clear();
    needShowEmptyDataSet_ = false;
    view()->setBackgroundColor(kAddFriendGrey);
    tableView_->setBackgroundColor(kAddFriendGrey);
    tableView_->reloadData();
}

// --- Rows ---

// The request screen closes once the request went out, and the row shows it waiting.
void AddFriendViewController::inviteAction(int row) {
    // The row number was handed to a cell earlier and the list may have shrunk since, so it is
    // checked here. Testing for a negative value first keeps the cast to std::size_t meaningful.
    if (row < 0 || static_cast<std::size_t>(row) >= resultArray_.size()) {
        return;
    }
    // The request screen gets the same QVUser object the list holds, so a plain reload is enough
    // to redraw the row from it, with no new search.
    auto request =
        AddFriendRequestViewController::friendRequest(resultArray_[static_cast<std::size_t>(row)], [weak = weakSelf()] {
            if (auto self = weak.lock()) {
                self->tableView_->reloadData();
            }
        });
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(request, true);
    }
}

void AddFriendViewController::openHomePage(const std::shared_ptr<QVUser>& user) {
    QVPostNavigation::pushUserHomePage(navigationController(), user);
}

void AddFriendViewController::importAction() {
    if (UINavigationController* navigation = navigationController()) {
        navigation->pushViewController(std::make_shared<ImportViewController>(), true);
    }
}

std::size_t AddFriendViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return resultArray_.size();
}

std::shared_ptr<UITableViewCell> AddFriendViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                         NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<FriendStatusCell>(
        tableView->dequeueReusableCellWithIdentifier(FriendStatusCell::kReuseIdentifier));
    if (!cell) {
        cell = std::make_shared<FriendStatusCell>();
        cell->setTableViewWidth(tableView->frame().size.width);
        // The handlers are set once, when the cell is made, and take the row or user as an
        // argument. Capturing the row here would go wrong as soon as the cell is reused for
        // another one.
        cell->inviteHandle = [this](int row) { inviteAction(row); };
        cell->avatarAction = [this](const std::shared_ptr<QVUser>& user) { openHomePage(user); };
    }
    // Tag and user are set on every pass, because a reused cell still carries those of its
    // previous row. The index is not checked: it relies on the table having been reloaded after
    // the last change to resultArray_.
    cell->setTag(static_cast<int>(indexPath.row));
    cell->setUser(resultArray_[indexPath.row]);
    return cell;
}

std::optional<double> AddFriendViewController::tableViewHeightForRowAtIndexPath(UITableView* tableView,
                                                                                NSIndexPath indexPath) {
    // Measured for this user at the table's width, the same width a new cell is given, so that
    // height and layout agree.
    return FriendStatusCell::getUserCellHeight(*resultArray_[indexPath.row], tableView->frame().size.width);
}

void AddFriendViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < resultArray_.size()) {
        openHomePage(resultArray_[indexPath.row]);
    }
}

// --- The empty list ---

std::shared_ptr<UIImage> AddFriendViewController::imageForEmptyDataSet(UIScrollView*) {
    // Before any search, and after the list was cleared, there is no image; the title below
    // follows the same flag.
    return needShowEmptyDataSet_ ? QVListLook::emptyPeopleImage() : nullptr;
}

std::optional<NSAttributedString> AddFriendViewController::titleForEmptyDataSet(UIScrollView*) {
    if (!needShowEmptyDataSet_) {
        return std::nullopt;
    }
    return QVEmptyListTitle::titleWithKey("FRIEND_NO_FRIEND_MATCH");
}

// The same grey the view and table take when there are no rows, so the empty area does not stand
// out from them.
std::optional<UIColor> AddFriendViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return kAddFriendGrey;
}

double AddFriendViewController::verticalOffsetForEmptyDataSet(UIScrollView*) { return -64; }

double AddFriendViewController::spaceHeightForEmptyDataSet(UIScrollView*) { return 30; }

// True for every empty list, searched or not. The flag decides only whether the image and title
// appear on it.
bool AddFriendViewController::emptyDataSetShouldDisplay(UIScrollView*) {
    return resultArray_.empty();
}

}  // namespace quelto
