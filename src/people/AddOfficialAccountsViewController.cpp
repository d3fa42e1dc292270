/*
 * Searches public accounts by keyword and lists them; a tap on a row opens that account's page.
 * searchAction empties the list, sendSearchCommandToServer sends the trimmed keyword, and
 * searchFinished appends the accounts that came back, so the clearing has to happen before the
 * answer. reloadTableView and clearTableView both end in setBackgrounds and differ in
 * needShowEmptyDataSet_, which decides whether an empty list shows its image and title.
 */
#include "people/AddOfficialAccountsViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVEmptyListTitle.h"
#include "BaseUI-Kit/QVListLook.h"
#include "BaseUI-Kit/QVListTable.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "people/OfficialAccountCell.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "services/URLQuery.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UIImage.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kAccountSearchGrey = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kAccountSearchOrange = UIColor::fromRGB(241, 122, 93);

}  // namespace

// Needs a std::shared_ptr that already owns the screen, so it cannot be used in a constructor. The
// request's completion holds this weak pointer and does nothing if the screen is gone by then.
std::weak_ptr<AddOfficialAccountsViewController> AddOfficialAccountsViewController::weakSelf() {
    return std::static_pointer_cast<AddOfficialAccountsViewController>(shared_from_this());
}

// --- Building ---

void AddOfficialAccountsViewController::viewDidLoad() {
    QVBaseViewController::viewDidLoad();
    insertBackButton(insertTitleBar(NSLocalizedString("FRIEND_OFFICIAL_SERACH_TITLE")));
    view()->setBackgroundColor(kAccountSearchGrey);
    // The strip takes the band right under the title bar, and the table below starts at the sum of
    // both heights, so a change to kSearchStripHeight moves the two together.
    searchStrip_ = QVSearchStrip::insertWithButton(
        view(), CGRectMake(0, kTitleBarHeight, view()->frame().size.width, kSearchStripHeight), kAccountSearchGrey,
        NSLocalizedString("FRIEND_OFFICIAL_SERACH_TIP"), this, NSLocalizedString("FRIEND_SEARCH_BTN"));
    searchStrip_.field->setBorderStyle(UITextBorderStyle::RoundedRect);
    searchStrip_.field->addTarget(this, &AddOfficialAccountsViewController::textFieldDidChange,
                                  UIControlEventEditingChanged);
    searchStrip_.button->addTarget(this, &AddOfficialAccountsViewController::searchAction,
                                   UIControlEventTouchUpInside);
    tableView_ =
        QVListTable::insert(view(), kTitleBarHeight + kSearchStripHeight, OfficialAccountCell::kHeight, this, this);
    // The table starts in the same grey as the view; setBackgrounds later keeps the two colours
    // equal.
    tableView_->setBackgroundColor(kAccountSearchGrey);
    tableView_->setTableFooterView(std::make_shared<UIView>());
    EmptyDataSetView::attach(tableView_.get(), this, this);
}

// --- The field ---

bool AddOfficialAccountsViewController::textFieldShouldChangeCharactersInRangeReplacementString(
    UITextField* textField, NSRange range, const std::string& string) {
    // Judges an edit before it lands, while textFieldDidChange cuts the resulting text to the same
    // limit.
    return QVSearchStrip::acceptsEdit(*textField, range, string, kSearchMaxLength);
}

// Typing never searches; an emptied field clears the results.
void AddOfficialAccountsViewController::textFieldDidChange(UITextField* textField) {
    QVSearchStrip::cutToLimit(*textField, kSearchMaxLength);
    // Tests the raw text, while searchAction trims it: three spaces turn the button orange, yet a
    // tap on it only shakes the field. While some text remains, the rows of the last search stay.
    if (textField->text().empty()) {
        clearTableView();
        searchStrip_.button->setBackgroundColor(QVColors::kLightGrey);
    } else {
        searchStrip_.button->setBackgroundColor(kAccountSearchOrange);
    }
}

// The rows go together with the text; returning true lets the field empty itself.
bool AddOfficialAccountsViewController::textFieldShouldClear(UITextField*) {
    clearTableView();
    return true;
}

bool AddOfficialAccountsViewController::textFieldShouldReturn(UITextField*) {
    searchAction();
    return true;
}

// --- Searching ---

void AddOfficialAccountsViewController::searchAction() {
    view()->endEditing(true);
    if (QVUtils::trimmed(searchStrip_.field->text()).empty()) {
        QVUtils::shakeX(searchStrip_.field.get());
        return;
    }
    // searchFinished appends, so the old rows must go first: three old accounts and two new ones
    // would otherwise make five rows. It also means that the old rows are gone even if the
    // connection check then stops the search.
    clearTableView();
    sendSearchCommandToServer();
}

// The keyword is one query value, encoded whole: what the user types cannot add parameters.
void AddOfficialAccountsViewController::sendSearchCommandToServer() {
    // Checked before the searching state is shown, since only searchFinished ends that state and
    // it runs only after a request was sent.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    QVSearchStrip::showSearching(*this, searchStrip_, NSLocalizedString("FRIEND_OFFICIAL_SEARCH_ING"), true);
    // The keyword is trimmed here as well, so " news " is searched as "news" while the field keeps
    // what was typed.
    const URLQuery query{{"keyword", QVUtils::trimmed(searchStrip_.field->text())}, {"page_size", kPageSize}};
    RestCall<QVFriendSearchListResponse>{
        .request = {.url = NetWorkCore::urlWithPath("/account/public/search/?" + query.text()),
                    .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weakSelf()](const RestCall<QVFriendSearchListResponse>::Result& result) {
                if (auto self = weak.lock()) {
                    // nullopt stands for a call that failed or brought no response; an empty
                    // vector is a real answer without matches.
                    self->searchFinished(result.success && result.response ? std::optional(result.response->data)
                                                                           : std::nullopt);
                    QVListLook::tellUnreadList(result);
                }
            },
    }
        .send();
}

void AddOfficialAccountsViewController::searchFinished(
    const std::optional<std::vector<std::shared_ptr<QVUser>>>& found) {
    // Ends the searching state whatever the outcome, before the rows are touched.
    QVSearchStrip::showSearching(*this, searchStrip_, "", false);
    if (found) {
        for (const auto& account : *found) {
            // Null entries are left out, so an answer of three accounts with one null gives two
            // rows, and the code that uses a row can count on an account being there.
            if (account) {
                resultArray_.push_back(account);
            }
        }
    }
    reloadTableView();
}

// Also reloads the table, so callers must have changed resultArray_ and the flag before they call
// it. White is used only when there are rows.
void AddOfficialAccountsViewController::setBackgrounds() {
    const UIColor background = resultArray_.empty() ? kAccountSearchGrey : UIColor::whiteColor();
    view()->setBackgroundColor(background);
    tableView_->setBackgroundColor(background);
    tableView_->reloadData();
}

// Ends a search: with the flag up, a list that is still empty shows the image and the title.
void AddOfficialAccountsViewController::reloadTableView() {
    needShowEmptyDataSet_ = true;
    setBackgrounds();
}

// Leaves the list empty and the flag down, so the screen is plain grey while a search runs or the
// field is empty.
void AddOfficialAccountsViewController::clearTableView() {
    resultArray_.clear();
    needShowEmptyDataSet_ = false;
    setBackgrounds();
}

// --- The table ---

std::size_t AddOfficialAccountsViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    return resultArray_.size();
}

std::shared_ptr<UITableViewCell> AddOfficialAccountsViewController::tableViewCellForRowAtIndexPath(
    UITableView* tableView, NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<OfficialAccountCell>(
        tableView->dequeueReusableCellWithIdentifier(OfficialAccountCell::kReuseIdentifier));
    if (!cell) {
        // The width is given once, when the cell is made; a reused cell only gets a new user
        // below.
        cell = std::make_shared<OfficialAccountCell>(tableView->frame().size.width);
    }
    // A row past the end of the list gives the cell a null user instead of reading beyond the
    // vector.
    cell->setUser(indexPath.row < resultArray_.size() ? resultArray_[indexPath.row] : nullptr);
    return cell;
}

void AddOfficialAccountsViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView,
                                                                         NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // The highlight is removed in any case, but a page opens only if the row still exists in the
    // list.
    if (indexPath.row < resultArray_.size()) {
        QVPostNavigation::pushUserHomePage(navigationController(), resultArray_[indexPath.row]);
    }
}

// --- The empty list ---

std::shared_ptr<UIImage> AddOfficialAccountsViewController::imageForEmptyDataSet(UIScrollView*) {
    // Image and title hang on the same flag, so they appear together after a search and are both
    // absent before one.
    return needShowEmptyDataSet_ ? QVListLook::emptyPeopleImage() : nullptr;
}

std::optional<NSAttributedString> AddOfficialAccountsViewController::titleForEmptyDataSet(UIScrollView*) {
    if (!needShowEmptyDataSet_) {
        return std::nullopt;
    }
    return QVEmptyListTitle::titleWithKey("FRIEND_OFFICIAL_SEARCH_NO_RESULT");
}

std::optional<UIColor> AddOfficialAccountsViewController::backgroundColorForEmptyDataSet(UIScrollView*) {
    return kAccountSearchGrey;
}

}  // namespace quelto
