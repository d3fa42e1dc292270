#pragma once
// The search of the friend list: a field of at most 20 characters over a table of the friends
// whose shown name, its pinyin or its initials hold the typed text (the local people search).
// A tap on a match opens that friend's page; the plus button opens adding a friend by phone
// number. The results change only with the next edit, not with the friend list.
//
// Every edit starts a walk of the manager's current search list off the main thread; only the
// newest one's matches are shown, and an emptied field drops the walks under way. Main thread
// only, but for the walks.

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "people/QVPeopleSearcher.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"
#include "ui/UITextFieldDelegate.h"

namespace quelto {

class QVFriend;
class UITableView;
class UITextField;

class ContactsSearchViewController : public QVViewController,
                                     public UITableViewDataSource,
                                     public UITableViewDelegate,
                                     public UITextFieldDelegate {
public:
    static constexpr double kSearchStripHeight = 50;
    static constexpr std::size_t kSearchMaxLength = 20;

    // The walks run on `walkQueue`; none: on the global queue.
    explicit ContactsSearchViewController(std::shared_ptr<DispatchQueue> walkQueue = nullptr)
        : searcher_(std::move(walkQueue)) {}

    void viewDidLoad() override;

    // Starts a search of the friends for `text`; a blank text changes nothing.
    void search(const std::string& text);
    void plusAction();

    const std::vector<std::shared_ptr<QVFriend>>& resultArray() const { return resultArray_; }
    UITextField* searchTextField() const { return searchTextField_.get(); }
    UITableView* tableView() const { return tableView_.get(); }

    // The table.
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    // The field.
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    bool textFieldShouldClear(UITextField* textField) override;
    bool textFieldShouldReturn(UITextField* textField) override;
    void textFieldDidChange(UITextField* textField);

private:
    void setupNav();
    void setupUI();
    void showResults(std::vector<std::shared_ptr<QVFriend>> results);

    QVPeopleSearcher<QVFriend> searcher_;
    std::vector<std::shared_ptr<QVFriend>> resultArray_;
    std::shared_ptr<UIView> searchView_;
    std::shared_ptr<UITextField> searchTextField_;
    std::shared_ptr<UITableView> tableView_;
};

}  // namespace quelto
