#pragma once
// The frequently asked questions: the server's list (GET "/setting/issue/"), loaded once when
// the screen is built, one row a question; a row opens the question with its answer. The bar's
// button opens the feedback form. A list that fails to load stays empty, without a message.

#include <memory>

#include "settings/BaseSetViewController.h"
#include "settings/QVNormalQuestion.h"
#include "ui/UITableViewDataSource.h"
#include "ui/UITableViewDelegate.h"

namespace quelto {

class QVBtn;
class UITableView;

class FAQViewController : public BaseSetViewController, public UITableViewDataSource, public UITableViewDelegate {
public:
    FAQViewController() = default;

    void setupUI() override;

    const std::shared_ptr<QVNormalQuestionList>& questionList() const { return questionList_; }
    UITableView* tableView() const { return tableView_.get(); }
    QVBtn* feedbackButton() const { return feedbackButton_.get(); }

    void downloadQuestionList();
    void rightItemAction();

    // The bar's feedback button, as the list and the answer page both carry it.
    static std::shared_ptr<QVBtn> insertFeedbackButton(BaseSetViewController& screen);

    std::size_t tableViewNumberOfRowsInSection(UITableView* tableView, std::size_t section) override;
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

private:
    std::shared_ptr<QVNormalQuestionList> questionList_;
    std::shared_ptr<UITableView> tableView_;
    std::shared_ptr<QVBtn> feedbackButton_;
};

}  // namespace quelto
