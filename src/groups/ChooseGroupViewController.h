#pragma once
// The group picker of an activity invitation: any number of the user's chat groups, in letter
// sections, with a search laid over the list and a strip of the chosen groups' avatars along
// the foot. The list is the people manager's groups at opening. Save hands the chosen list to
// the result handler and closes; back closes without an answer. A group is chosen by the
// identity of the manager's record; a preselected group no longer listed stays chosen.
//
// Threads: main thread only, but for the search's walk (QVPeopleSearcher), whose newest
// result alone is shown.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "groups/ChooseGroupSearchView.h"
#include "people/FriendSortSection.h"
#include "people/QVPreviewStrip.h"
#include "people/QVSearchOverlayViewController.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class QVGroup;
class UIButton;
class UIScrollView;

class ChooseGroupViewController : public QVSearchOverlayViewController<ChooseGroupSearchView>,
                                  public UITableViewDataSource,
                                  public UITableViewDelegate,
                                  public EmptyDataSetSource,
                                  public EmptyDataSetDelegate {
public:
    using Groups = std::vector<std::shared_ptr<QVGroup>>;
    using ResultHandle = std::function<void(const Groups& groups)>;

    static constexpr std::size_t kSearchMaxLength = 20;
    static constexpr double kSectionHeaderHeight = 20;
    static constexpr double kPreviewHeight = QVPreviewStrip<QVGroup>::kHeight;

    ChooseGroupViewController();

    void setSelectGroups(const Groups& groups) { selcectGroupsArray_ = groups; }
    void setChooseResultHandle(ResultHandle handle) { chooseResultHandle_ = std::move(handle); }

    void viewDidLoad() override;

    void saveAction();
    void navTapAction();
    // A tap on a row of the list or the search results.
    void updateGroupSelect(const std::shared_ptr<QVGroup>& group, ChooseGroupCell* cell);
    void updatePreview();
    void removeGroupFromPreviewAction(const std::shared_ptr<QVGroup>& group);
    void search(const std::string& text) override;

    const Groups& selcectGroupsArray() const { return selcectGroupsArray_; }
    const FriendSortSections<QVGroup>& sections() const { return *sortGroupsArray_; }
    UITableView* getTableView() const { return tableView_.get(); }
    UIScrollView* previewScrollView() const { return previewStrip_.scrollView(); }
    UIView* previewAvatarOf(const QVGroup& group) const { return previewStrip_.avatarOf(group); }
    UIButton* saveButton() const { return saveButton_.get(); }

    // --- The table ---
    std::size_t numberOfSectionsInTableView(UITableView* tableView) override;
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::vector<std::string> sectionIndexTitlesForTableView(UITableView* tableView) override;
    std::size_t tableViewSectionForSectionIndexTitleAtIndex(UITableView* tableView, const std::string& title,
                                                            std::size_t index) override;
    std::optional<double> tableViewHeightForHeaderInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UIView> tableViewViewForHeaderInSection(UITableView* tableView, std::size_t section) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    // --- The search field ---
    bool textFieldShouldChangeCharactersInRangeReplacementString(UITextField* textField, NSRange range,
                                                                 const std::string& string) override;
    void textFieldDidChange(UITextField* textField) override;

    // --- The empty list ---
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

protected:
    void prepareSearchResultView(ChooseGroupSearchView& results) override;

private:
    bool isChosen(const QVGroup& group) const;
    void markCell(ChooseGroupCell* cell, const std::shared_ptr<QVGroup>& group) const;
    std::shared_ptr<QVGroup> groupAt(NSIndexPath indexPath) const;
    void reloadTables();

    std::shared_ptr<const FriendSortSections<QVGroup>> sortGroupsArray_ =
        std::make_shared<const FriendSortSections<QVGroup>>();
    Groups selcectGroupsArray_;
    ResultHandle chooseResultHandle_;
    QVPreviewStrip<QVGroup> previewStrip_;
    std::shared_ptr<UIButton> saveButton_;
};

}  // namespace quelto
