/*
 * Reads the address book, sends its reduced phone numbers to the service and lists the people it
 * matches by letter, with search, invite and approve. Data runs one way: contacts become unique
 * numbers, the answer becomes sections off the main thread, and the finished sections replace the
 * shown list on the main thread. Reading and matching both end in loadContactHandle_, which takes
 * down the waiting view and shows the list or an alert. Later relation changes arrive as
 * broadcasts and are written into the listed records in place.
 */
#include "people/ImportViewController.h"

#include <algorithm>
#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "BaseUI-Kit/QVEmptyListTitle.h"
#include "BaseUI-Kit/QVListLook.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "foundation/UTF16.h"
#include "people/AddFriendRequestViewController.h"
#include "people/LetterIndex.h"
#include "people/LetterSectionHeader.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "services/AddressBook.h"
#include "ui/EmptyDataSetView.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UITableView.h"
#include "ui/UITextField.h"

namespace quelto {

namespace {

constexpr UIColor kImportGrey = UIColor::fromRGB(242, 242, 242);

// What a written number may carry around it: quotes, brackets, currency and other marks. The
// first ones are ASCII; a number written in ASCII alone is reduced without converting it.
constexpr std::u16string_view kNumberEdgeMarks =
    u"\"#$%&'()*+-:;=@[\\]^_{|}~\u00A5\u2022\u20AC\u3001\u300C\u300D\uFF02\uFF08\uFF09\uFF0F\uFF1C\uFF1E";
// Counts up to the first mark outside ASCII, so every ASCII mark must stand ahead of the others in
// the list. One placed later would be missed for numbers written in ASCII alone.
constexpr std::size_t asciiNumberEdgeMarkCount() {
    std::size_t count = 0;
    while (count < kNumberEdgeMarks.size() && kNumberEdgeMarks[count] < 0x80) {
        ++count;
    }
    return count;
}
// Built at compile time from the list above, so both paths trim the same ASCII marks. The cast
// loses nothing, as each unit copied is below 0x80.
constexpr auto kASCIINumberEdgeMarks = [] {
    std::array<char, asciiNumberEdgeMarkCount()> marks{};
    for (std::size_t i = 0; i < marks.size(); ++i) {
        marks[i] = static_cast<char>(kNumberEdgeMarks[i]);
    }
    return marks;
}();

// Cuts marks from both ends and leaves those inside. Text made of marks alone, or empty text,
// gives an empty string; past that check the search from the end is sure to find a character.
template <class Char>
std::basic_string<Char> trimmed(const std::basic_string<Char>& text, std::basic_string_view<Char> marks) {
    const std::size_t first = text.find_first_not_of(marks);
    if (first == std::basic_string<Char>::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(marks) - first + 1);
}

// The last 11 characters of a number without its edge marks, blanks, spaces, "-" and "+"; none
// when fewer remain.
template <class Char>
std::optional<std::basic_string<Char>> lastAccountCharacters(const std::basic_string<Char>& written,
                                                             std::basic_string_view<Char> marks) {
    // The closing 0 ends the string the view is measured from, so the blanks trimmed are the space
    // and the tab.
    constexpr Char kBlanks[] = {Char(' '), Char('\t'), Char(0)};
    // Take "+1 234-567-890-12": trimming the marks leaves "1 234-567-890-12", dropping spaces and
    // dashes gives the 12 characters "123456789012", and the last 11 are "23456789012". Other
    // marks inside the number are kept and count towards the 11.
    std::basic_string<Char> number = trimmed(trimmed(written, marks), std::basic_string_view<Char>(kBlanks));
    std::erase_if(number, [](Char unit) { return unit == Char(' ') || unit == Char('-') || unit == Char('+'); });
    if (number.size() < ImportViewController::kAccountNumberLength) {
        return std::nullopt;
    }
    number.erase(0, number.size() - ImportViewController::kAccountNumberLength);
    return number;
}

bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
}

}  // namespace

// The list starts as an empty one, not null, because the table asks for its sections before any
// answer has come.
ImportViewController::ImportViewController() : resultArray_(std::make_shared<const Sections>()) {
    searchStripHeight_ = kImportStripHeight;
}

ImportViewController::~ImportViewController() { debugLog("the address-book import goes"); }

// Works only while a shared_ptr owns the screen, so it can't be called from the constructor. The
// address-book and request callbacks use it, as they may finish after the screen has closed.
std::weak_ptr<ImportViewController> ImportViewController::weakSelf() {
    return std::static_pointer_cast<ImportViewController>(shared_from_this());
}

// --- Numbers ---

std::optional<std::string> ImportViewController::validePhone(const std::string& phone,
                                                              const std::optional<std::string>& ownNumber) {
    std::optional<std::string> reduced;
    // In ASCII one byte is one character, so the 11 can be counted on the bytes. Other text is
    // counted in UTF-16 units, since in UTF-8 a full-width digit would count as three.
    if (isASCII(phone)) {
        reduced = lastAccountCharacters(phone, std::string_view(kASCIINumberEdgeMarks.data(), kASCIINumberEdgeMarks.size()));
    } else {
        const std::optional<std::u16string> units =
            lastAccountCharacters(UTF16::fromUTF8(phone), kNumberEdgeMarks);
        // Half a character is no number (and no text the service could read).
        if (units && !isLowSurrogate(units->front())) {
            reduced = UTF16::toUTF8(*units);
        }
    }
    // Compared after the reduction, so the user's own number is left out however it was written,
    // provided the own number is itself in the reduced form.
    if (reduced && ownNumber && *reduced == *ownNumber) {
        return std::nullopt;
    }
    return reduced;
}

std::vector<ImportViewController::ContactItem> ImportViewController::sortContact(
    const std::vector<AddressBookContact>& contacts, const std::optional<std::string>& ownNumber) {
    // Counted first, so that the list and the set are given their size once.
    std::size_t numbers = 0;
    for (const AddressBookContact& contact : contacts) {
        numbers += contact.phoneNumbers.size();
    }
    std::vector<ContactItem> items;
    items.reserve(numbers);
    std::unordered_set<std::string> collected(numbers);
    for (const AddressBookContact& contact : contacts) {
        for (const std::string& written : contact.phoneNumbers) {
            std::optional<std::string> phone = validePhone(written, ownNumber);
            // Numbers are compared in reduced form, and the first contact with a number keeps it.
            // A number listed under two names is sent once, with the earlier name. The set takes
            // its own copy before the string is moved into the item.
            if (phone && collected.insert(*phone).second) {
                items.push_back({contact.compositeName, std::move(*phone)});
            }
        }
    }
    return items;
}

std::shared_ptr<const ImportViewController::Sections> ImportViewController::sortMatchedContacts(
    const std::vector<std::shared_ptr<QVFriend>>& matches) {
    // Null matches are dropped from both lists together: the name at an index must belong to the
    // record at the same index.
    std::vector<std::shared_ptr<QVFriend>> records;
    std::vector<std::optional<std::string>> names;
    for (const auto& record : matches) {
        if (record) {
            records.push_back(record);
            names.push_back(record->phone_name);
        }
    }
    return makeFriendSortSections(records, names);
}

// --- Building ---

void ImportViewController::viewDidLoad() {
    // The order matters: the search strip must exist before it can be hidden, and the table before
    // the address book is read, since the result reloads it. The search strip stays hidden until
    // there are matches to search.
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kImportGrey);
    setupNav();
    insertSearchStrip(kImportGrey, NSLocalizedString("FRIEND_LOCAL_SEARCH_TIP"));
    searchTextField()->setClearButtonMode(UITextFieldViewMode::WhileEditing);
    searchView()->setHidden(true);
    setupTableView();
    loadAddressBook();
    observeRelations();
}

// The strip is reached through its text field; null until the strip has been inserted.
UIView* ImportViewController::searchView() const { return searchTextField() ? searchTextField()->superview() : nullptr; }

void ImportViewController::setupNav() { insertBackButton(insertTitleBar(NSLocalizedString("FRIEND_IMPORT_TITLE"))); }

void ImportViewController::setupTableView() {
    insertSearchedList(ImportFriendStatusCell::kHeight, this, this);
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView_->setBackgroundColor(kImportGrey);
    tableView_->sectionHeaderHeight = LetterSectionHeader::kHeight;
    tableView_->sectionIndexBackgroundColor = UIColor::clearColor();
    tableView_->sectionIndexColor = UIColor::darkGrayColor();
    tableView_->setTableFooterView(std::make_shared<UIView>());
    EmptyDataSetView::attach(tableView_.get(), this, this);
    // With no sections yet this draws a plain grey list, as the picture and the text of the empty
    // list wait for an answer.
    tableView_->reloadData();
}

void ImportViewController::observeRelations() {
    for (const char* name : {kFriendInvitedMessage, kFriendApproveMessage}) {
        // A broadcast whose object is not a friend record, or is a null one, is ignored.
        observeBroadcast(name, [this](const Notification& note) {
            if (const auto* record = note.objectAs<std::shared_ptr<QVFriend>>(); record && *record) {
                updateFriendData(**record);
            }
        });
    }
}

// The broadcast observers hold a plain pointer to this screen, so they are taken off before it
// closes.
void ImportViewController::cancelAction() {
    removeAllBroadcastObservers();
    QVViewController::cancelAction();
}

// --- Reading and matching ---

void ImportViewController::loadAddressBook() {
    // Set before the read starts, because a failed read and a finished request both call it.
    loadContactHandle_ = [weak = weakSelf()](bool loaded) {
        if (const auto self = weak.lock()) {
            self->handleLoadAddressBookResult(loaded);
        }
    };
    const AVAuthorizationStatus status = AddressBook::authorizationStatus();
    // Only an outright refusal stops here; a permission not yet decided goes on to the read.
    if (status == AVAuthorizationStatus::Denied || status == AVAuthorizationStatus::Restricted) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("Permission_Contacts"));
        return;
    }
    readAddressBook();
}

void ImportViewController::readAddressBook() {
    // Checked before the waiting view goes up, so leaving here has nothing to take down. The
    // matching request relies on this check and makes none of its own.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingView();
    AddressBook::defaultAddressBook().loadContacts(
        [weak = weakSelf()](std::vector<AddressBookContact> contacts, std::optional<std::string> error) {
            // Held for the length of the callback, so the screen can't go away halfway through it.
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            if (error) {
                debugLog("the address book was not read: " + *error);
                self->loadContactHandle_(false);
                return;
            }
            // The waiting view stays up from the read into the request; the request's completion
            // takes it down.
            self->sendContactsToServer(sortContact(contacts, GlobalData::sharedInstance().user()->phone_account));
        });
}

void ImportViewController::sendContactsToServer(const std::vector<ContactItem>& items) {
    // Starts as an array so that an address book without usable numbers is sent as [] and not as
    // null. Such a list is still sent, and the answer decides what is shown.
    nlohmann::json accounts = nlohmann::json::array();
    for (const ContactItem& item : items) {
        accounts.push_back({{"phone_account", item.phone}, {"name", item.name}});
    }
    // Sectioned where the answer is read, off the main thread; shown on the main thread.
    auto sections = std::make_shared<std::shared_ptr<const Sections>>();
    // The two closures share the outer pointer: onSuccess puts the finished sections in it, and
    // completion takes them out. It still holds null if no answer was read.
    RestCall<QVMatchFriendListResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/friend/import/"),
                    .parameters = {{"accounts", std::move(accounts)}},
                    .networkCheck = NetworkCheck::None,
                    .postsTokenExpiry = false},
        .onSuccess = [sections](QVMatchFriendListResponse& answer) { *sections = sortMatchedContacts(answer.data); },
        .completion =
            [weak = weakSelf(), sections](const RestCall<QVMatchFriendListResponse>::Result& result) {
                const auto self = weak.lock();
                if (!self) {
                    return;
                }
                // Both are needed, and on failure the list shown before is kept.
                const bool loaded = result.success && *sections;
                if (loaded) {
                    self->resultArray_ = *sections;
                }
                self->loadContactHandle_(loaded);
            },
    }
        .send();
}

void ImportViewController::handleLoadAddressBookResult(bool loaded) {
    // Comes first, so that the waiting view goes on failure too and does not lie under the alert.
    hideWaittingView();
    if (!loaded) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("FRIEND_IMPORT_FAILED"));
        return;
    }
    // Set before the reload, because the letter index and the empty list read it while the table
    // is redrawn. After a failure it is left alone, so a failed first import is not shown as one
    // without matches.
    needShowEmptyDataSet_ = resultArray_->empty();
    searchView()->setHidden(needShowEmptyDataSet_);
    tableView_->reloadData();
}

// The sections are const but hold pointers, so a record's status can change without a new list
// being built. Each section is searched on its own, and the rows are redrawn even if the person is
// not listed.
void ImportViewController::updateFriendData(const QVFriend& changed) {
    for (const auto& section : *resultArray_) {
        ImportResultSearchView::copyStatus(section.sectionArray, changed);
    }
    tableView_->reloadData();
    // The results have their own table to redraw, which exists only during a search.
    if (ImportResultSearchView* results = searchResultView()) {
        results->updateFriendData(changed);
    }
}

// --- Search ---

void ImportViewController::search(const std::string& text) {
    // The sections are joined in their order into one list for the search. It copies pointers, not
    // records, so a status change shows in both lists. A record is looked up by its address-book
    // name and its account number.
    std::vector<std::shared_ptr<QVFriend>> records;
    for (const auto& section : *resultArray_) {
        records.insert(records.end(), section.sectionArray.begin(), section.sectionArray.end());
    }
    searchRecords(text, std::move(records), [](QVFriend& record) {
        return QVPeopleSearch::Entry{record.phone_name,
                                     record.friend_info ? record.friend_info->phone_account : std::nullopt};
    });
}

void ImportViewController::prepareSearchResultView(ImportResultSearchView& results) {
    // Taps in the results run the same actions as taps in the list, so the two can't drift apart.
    // The cell is not used, which lets the avatar pass null for it.
    results.setSelectHandle([this](ImportFriendStatusCell*, const std::shared_ptr<QVFriend>& record) { openHomePage(record); });
    results.setInviteHandle([this](const std::shared_ptr<QVFriend>& record) { inviteAction(record); });
    results.setApproveHandle([this](const std::shared_ptr<QVFriend>& record) { approveAction(record); });
}

// --- Row actions ---

// The request screen closes itself once the request went out; the row changes with the
// people manager's broadcast.
void ImportViewController::inviteAction(const std::shared_ptr<QVFriend>& record) {
    UINavigationController* navigation = navigationController();
    // The request screen is made from the person's user info and needs a navigation controller to
    // be pushed on; lacking either, the tap does nothing.
    if (!record || !record->friend_info || !navigation) {
        return;
    }
    navigation->pushViewController(AddFriendRequestViewController::friendRequest(record->friend_info), true);
}

// Nothing is shown on failure; on success the row changes with the broadcast.
void ImportViewController::approveAction(const std::shared_ptr<QVFriend>& record) {
    QVContactsManager::sharedInstance().approveFriendToServer(record, [](bool) {});
}

// Shared by row taps, avatar taps and the search results. A record without user info has no home
// page to open.
void ImportViewController::openHomePage(const std::shared_ptr<QVFriend>& record) {
    if (record && record->friend_info) {
        QVPostNavigation::pushUserHomePage(navigationController(), record->friend_info);
    }
}

// --- The table ---

std::shared_ptr<QVFriend> ImportViewController::recordAt(NSIndexPath indexPath) const {
    return LetterIndex::recordAt(*resultArray_, indexPath);
}

std::size_t ImportViewController::numberOfSectionsInTableView(UITableView*) { return resultArray_->size(); }

std::size_t ImportViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t section) {
    return LetterIndex::rowsIn(*resultArray_, section);
}

std::shared_ptr<UITableViewCell> ImportViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                      NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<ImportFriendStatusCell>(
        tableView->dequeueReusableCellWithIdentifier(ImportFriendStatusCell::kReuseIdentifier));
    if (!cell) {
        // The width is taken from the table when the row is made; a reused row keeps it.
        cell = std::make_shared<ImportFriendStatusCell>(tableView->frame().size.width);
        // Set once per row, as the row hands over its current record at the tap. The avatar action
        // below captures the record instead, and so must be set at each fill.
        cell->inviteRecordHandle = [this](const std::shared_ptr<QVFriend>& record) { inviteAction(record); };
        cell->approveRecordHandle = [this](const std::shared_ptr<QVFriend>& record) { approveAction(record); };
    }
    const std::shared_ptr<QVFriend> record = recordAt(indexPath);
    cell->avatarAction = [this, record](const std::shared_ptr<QVUser>&) { openHomePage(record); };
    if (record) {
        cell->setFriend(record);
    }
    return cell;
}

std::optional<double> ImportViewController::tableViewHeightForHeaderInSection(UITableView*, std::size_t) {
    return LetterSectionHeader::kHeight;
}

std::shared_ptr<UIView> ImportViewController::tableViewViewForHeaderInSection(UITableView* tableView,
                                                                             std::size_t section) {
    // A section past the end gets an empty title, not a read outside the list.
    const std::string title = section < resultArray_->size() ? (*resultArray_)[section].sectionTitle : "";
    return LetterIndex::headerView(title, tableView->frame().size.width, LetterSectionHeader::kHeight, kImportGrey);
}

// The index shows while there are matches.
std::vector<std::string> ImportViewController::sectionIndexTitlesForTableView(UITableView*) {
    return needShowEmptyDataSet_ || resultArray_->empty() ? std::vector<std::string>{} : LetterIndex::letters();
}

std::size_t ImportViewController::tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView,
                                                                            const std::string& title, std::size_t) {
    // The section is found by the letter and not by its place in the index, since the index has
    // its own list of letters, apart from the sections shown.
    return LetterIndex::sectionFor(*resultArray_, title, *tableView);
}

void ImportViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    // Deselected at once, so the row is not still marked when the user comes back from the home
    // page.
    tableView->deselectRowAtIndexPath(indexPath, true);
    openHomePage(recordAt(indexPath));
}

// Scrolling the list puts the keyboard away.
void ImportViewController::scrollViewWillBeginDragging(UIScrollView*) { view()->endEditing(true); }

// --- The empty list ---

std::shared_ptr<UIImage> ImportViewController::imageForEmptyDataSet(UIScrollView*) {
    // Null until a finished import has turned out empty, so nothing claims "no match" while the
    // answer is awaited.
    return needShowEmptyDataSet_ ? QVListLook::emptyPeopleImage() : nullptr;
}

std::optional<NSAttributedString> ImportViewController::titleForEmptyDataSet(UIScrollView*) {
    if (!needShowEmptyDataSet_) {
        return std::nullopt;
    }
    return QVEmptyListTitle::titleWithKey("FRIEND_IMPORT_NO_MATCH");
}

std::optional<UIColor> ImportViewController::backgroundColorForEmptyDataSet(UIScrollView*) { return kImportGrey; }

// True before the first answer as well; at that stage only the grey background shows, since the
// picture and the title hold back.
bool ImportViewController::emptyDataSetShouldDisplay(UIScrollView*) { return resultArray_->empty(); }

}  // namespace quelto
