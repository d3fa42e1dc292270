#pragma once
// The draft box: one row per draft of the draft store, in its order, read from the store at
// every reload (never copied). A tap opens the draft in the editor of its kind, a swipe's
// button deletes one draft, the bar's clear button deletes them all after a confirmation.
// Rows follow the store's `draftsCount`: a change heard on any thread reloads the list on the
// main queue while the screen lives. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class ActionSheet;
class QVBtn;
class QVPublishAtom;
class UINavigationBar;
class UITableView;

class PublishDraftBoxViewController : public QVViewController,
                                      public UITableViewDataSource,
                                      public UITableViewDelegate,
                                      public EmptyDataSetSource,
                                      public EmptyDataSetDelegate {
public:
    // The editor a draft opens in, by its kind bits.
    enum class DraftEditor { None, Vote, Activity, Blog };
    static DraftEditor editorForDraft(const QVPublishAtom& draft);

    PublishDraftBoxViewController() = default;

    void viewDidLoad() override;
    void cancelAction() override;

    UITableView* tableView() const { return tableView_.get(); }
    QVBtn* clearDraftBtn() const { return clearDraftBtn_.get(); }
    UINavigationBar* navigationBar() const { return navigationBar_; }
    // The confirmation of the clear button while it shows.
    ActionSheet* clearSheet() const;

    void updateUIState();
    void clearDraftAction();

    // The table.
    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    bool tableViewCanEditRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(UITableView* tableView, UITableViewCellEditingStyle style,
                                                      NSIndexPath indexPath) override;
    std::optional<std::string> tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
        UITableView* tableView, NSIndexPath indexPath) override;

    // The empty list.
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<UIColor> backgroundColorForEmptyDataSet(UIScrollView* scrollView) override;
    bool emptyDataSetShouldDisplay(UIScrollView* scrollView) override;
    bool emptyDataSetShouldAllowScroll(UIScrollView* /*scrollView*/) override { return true; }

private:
    void setupNavigationBar();
    void setupTableView();
    void observeDrafts();
    std::shared_ptr<QVPublishAtom> draftAtRow(std::size_t row) const;

    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<QVBtn> clearDraftBtn_;
    UINavigationBar* navigationBar_ = nullptr;
    std::weak_ptr<ActionSheet> clearSheet_;
};

}  // namespace quelto
