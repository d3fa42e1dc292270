/*
 * Fetches the question list and shows it in a table. setupUI builds the bar, button and table,
 * then starts the request; its completion stores the list in questionList_ and reloads the table,
 * whose callbacks read that same member. Until a list arrives the table has no rows. Tapping a row
 * hands its question object to a new answer page.
 */
#include "settings/FAQViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "core/JsonMapper.h"
#include "core/NetWorkCore.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/LocalizedStringTable.h"
#include "settings/FAQItemViewController.h"
#include "settings/IdeaFeedbackViewController.h"
#include "settings/SettingNavigationBar.h"
#include "ui/UILabel.h"
#include "ui/UITableView.h"
#include "ui/UITableViewCell.h"

namespace quelto {

// The screen must have inserted its navigation bar first, as the bar is used here without a null
// check. The caller attaches the tap action, since each screen has its own.
std::shared_ptr<QVBtn> FAQViewController::insertFeedbackButton(BaseSetViewController& screen) {
    SettingNavigationBar* bar = screen.settingNavigationBar();
    const double width = bar->frame().size.width;
    // Placed from the right edge: on a bar 375 wide, x is 375 - 81 - 6 = 288, leaving a gap of 6.
    auto button = QVUtils::insertTextBtn(CGRectMake(width - 81 - 6, 24, 81, 40), NSLocalizedString("SETTING_FEEDBACK_BUTTON"), bar);
    button->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    return button;
}

void FAQViewController::setupUI() {
    insertSettingNavigationBar(NSLocalizedString("SETTING_FAQ_NAVIGATIONIITEM_TITLE"));
    feedbackButton_ = insertFeedbackButton(*this);
    feedbackButton_->addTarget(this, &FAQViewController::rightItemAction, UIControlEventTouchUpInside);
    const CGSize size = view()->frame().size;
    tableView_ = std::make_shared<UITableView>(
        CGRectMake(0, SettingNavigationBar::kBarHeight, size.width, size.height - SettingNavigationBar::kBarHeight),
        UITableViewStyle::Grouped);
    tableView_->setBackgroundColor(kPageColor);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    view()->addSubview(tableView_);
    // Started last because the completion reloads tableView_, which must exist by then.
    downloadQuestionList();
}

void FAQViewController::downloadQuestionList() {
    // Checked before the waiting view goes up, so the early return leaves none to take down. The
    // request itself then skips its own network check.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    showWaittingView();
    RestCall<QVNormalQuestionList>{
        .request = {.url = NetWorkCore::urlWithPath("/setting/issue/"), .networkCheck = NetworkCheck::None},
        .completion =
            [weak = weak_from_this()](const RestCall<QVNormalQuestionList>::Result& result) {
                // The screen may be closed before the answer arrives; the weak hold lets it go and
                // the result is ignored.
                const auto self = std::static_pointer_cast<FAQViewController>(weak.lock());
                if (!self) {
                    return;
                }
                self->hideWaittingView();
                // An answer without a body keeps the list already held.
                if (result.response) {
                    self->questionList_ = result.response;
                }
                if (result.success) {
                    self->tableView_->reloadData();
                }
            },
    }
        .send();
}

void FAQViewController::rightItemAction() { pushScreen(std::make_shared<IdeaFeedbackViewController>()); }

std::size_t FAQViewController::tableViewNumberOfRowsInSection(UITableView*, std::size_t) {
    // Zero rows for a missing list also protects the cell callback, which uses questionList_
    // without checking it.
    return questionList_ ? questionList_->data.size() : 0;
}

std::shared_ptr<UITableViewCell> FAQViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                  NSIndexPath indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier("default");
    // The table offers a used cell when it has one. Such a cell still carries its former row's
    // text, so everything below is set for new and reused cells alike.
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyle::Default, "default");
    }
    cell->accessoryType = UITableViewCellAccessoryType::DisclosureIndicator;
    UILabel* label = cell->textLabel();
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(kRowTextColor);
    label->setNumberOfLines(0);
    // Together with the unlimited line count this lets a long question wrap at any character
    // instead of being cut off.
    label->setLineBreakMode(NSLineBreakMode::ByCharWrapping);
    label->setText(questionList_->data.at(indexPath.row)->question.value_or(""));
    return cell;
}

void FAQViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    tableView->deselectRowAtIndexPath(indexPath, true);
    // Checked again here because the index comes from the table, and the unchecked [] below needs
    // a valid row.
    if (!questionList_ || indexPath.row >= questionList_->data.size()) {
        return;
    }
    auto item = std::make_shared<FAQItemViewController>();
    // The page shares the question object with the list, so no second request is needed.
    item->setFAQItem(questionList_->data[indexPath.row]);
    pushScreen(std::move(item));
}

}  // namespace quelto
