#pragma once
// The search results of the share-to-chat chooser, laid over its list while the user
// searches: a table of conversation rows (SharetoViewCell) for its own copy of the last
// result list. A tap hands the conversation to selectHandle; a drag asks for the keyboard to
// go. Main thread only.

#include <functional>
#include <memory>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class QVConversation;
class UITableView;

class ShareToSearchView : public QVBaseView, public UITableViewDataSource, public UITableViewDelegate {
public:
    explicit ShareToSearchView(CGRect frame);
    ~ShareToSearchView() override;

    // The table keeps filling the view.
    void setFrame(CGRect frame) override;

    void setResultArray(std::vector<std::shared_ptr<QVConversation>> results);
    const std::vector<std::shared_ptr<QVConversation>>& resultArray() const { return resultArray_; }
    void reloadTableView();
    void setSelectHandle(std::function<void(const std::shared_ptr<QVConversation>&)> handle) {
        selectHandle_ = std::move(handle);
    }
    void setDismissKeyboardHandle(std::function<void()> handle) { dismissKeyboardHandle_ = std::move(handle); }

    UITableView* tableView() const { return tableView_.get(); }

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

private:
    std::vector<std::shared_ptr<QVConversation>> resultArray_;
    std::shared_ptr<UITableView> tableView_;
    std::function<void(const std::shared_ptr<QVConversation>&)> selectHandle_;
    std::function<void()> dismissKeyboardHandle_;
};

}  // namespace quelto
