#pragma once
// The address-book import: reads the phone's address book, reduces every phone number to the
// 11 characters of an account number, sends all of them in one request, and lists the
// contacts that have an account on the service in letter sections by their address-book
// names, each with its relation to the user and a button to invite or approve them. A search
// strip filters the matches on the phone (by name, its pinyin, its initials or the number)
// into an overlay. The screen fetches on every opening and caches nothing; rows follow the
// people manager's "_QV_FRIEND_INVITED_" and "_QV_FRIEND_APPROVE_" broadcasts.
//
// The numbers are a person's private data: they go to the service and nowhere else (never to
// the log). The address book loads off the main thread; the answer is sectioned on the REST
// callback queue; everything the screen shows changes on the main thread.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "people/FriendSortSection.h"
#include "people/ImportResultSearchView.h"
#include "people/QVSearchOverlayViewController.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class AddressBookContact;
class QVFriend;

class ImportViewController : public QVSearchOverlayViewController<ImportResultSearchView>,
                             public UITableViewDataSource,
                             public UITableViewDelegate,
                             public EmptyDataSetSource,
                             public EmptyDataSetDelegate {
public:
    static constexpr double kImportStripHeight = 50;
    static constexpr std::size_t kAccountNumberLength = 11;
    static constexpr const char* kFriendInvitedMessage = "_QV_FRIEND_INVITED_";
    static constexpr const char* kFriendApproveMessage = "_QV_FRIEND_APPROVE_";

    // One number to send: the contact's name and the reduced number.
    struct ContactItem {
        std::string name;
        std::string phone;
    };
    using Sections = FriendSortSections<QVFriend>;

    ImportViewController();
    ~ImportViewController() override;

    // The number as an account number: trimmed of punctuation and white space at both ends,
    // without spaces, "-" and "+", then its last 11 characters; none when fewer remain or when
    // they are `ownNumber`.
    static std::optional<std::string> validePhone(const std::string& phone, const std::optional<std::string>& ownNumber);
    // Every contact's reduced numbers in the book's order, each number once, under the name of
    // the first contact that has it.
    static std::vector<ContactItem> sortContact(const std::vector<AddressBookContact>& contacts,
                                                const std::optional<std::string>& ownNumber);
    // The matched records in sections by their address-book names, "#" last.
    static std::shared_ptr<const Sections> sortMatchedContacts(const std::vector<std::shared_ptr<QVFriend>>& matches);

    void viewDidLoad() override;
    void cancelAction() override;

    void loadAddressBook();
    void readAddressBook();
    void sendContactsToServer(const std::vector<ContactItem>& items);
    void handleLoadAddressBookResult(bool loaded);
    // The shown record of the same person takes `changed`'s relation.
    void updateFriendData(const QVFriend& changed);

    void search(const std::string& text) override;

    // Row actions, the same from the list and from the search.
    void inviteAction(const std::shared_ptr<QVFriend>& record);
    void approveAction(const std::shared_ptr<QVFriend>& record);
    void openHomePage(const std::shared_ptr<QVFriend>& record);

    // For tests and the outline.
    const Sections& resultArray() const { return *resultArray_; }
    bool needShowEmptyDataSet() const { return needShowEmptyDataSet_; }
    UITableView* tableView() const { return tableView_.get(); }
    UIView* searchView() const;

    // The table.
    std::size_t numberOfSectionsInTableView(UITableView* tableView) override;
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForHeaderInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, std::size_t section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView* tableView) override;
    std::size_t tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView, const std::string& title,
                                                            std::size_t index) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    // The empty list.
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    double verticalOffsetForEmptyDataSet(UIScrollView* /*scrollView*/) override { return -64; }
    double spaceHeightForEmptyDataSet(UIScrollView* /*scrollView*/) override { return 30; }
    bool emptyDataSetShouldDisplay(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

protected:
    void prepareSearchResultView(ImportResultSearchView& results) override;

private:
    std::weak_ptr<ImportViewController> weakSelf();
    void setupNav();
    void setupTableView();
    void observeRelations();
    std::shared_ptr<QVFriend> recordAt(NSIndexPath indexPath) const;

    std::function<void(bool loaded)> loadContactHandle_;
    std::shared_ptr<const Sections> resultArray_;
    bool needShowEmptyDataSet_ = false;
};

}  // namespace quelto
