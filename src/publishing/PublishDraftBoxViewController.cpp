/*
 * Shows the drafts held by QVDraftManager and lets the user open, delete or clear them. The screen
 * keeps no copy of the drafts: row counts, cells, taps and deletions read the manager's array
 * afresh. An observer on the manager's draft count reloads the table and refreshes the clear
 * button and background, so deleting one row only has to call the manager. Clearing is different:
 * it animates the rows away itself. The bar and table must both be built before updateUIState,
 * which touches them.
 */
#include "publishing/PublishDraftBoxViewController.h"

#include <vector>

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "editors/QVPostEditors.h"
#include "foundation/DispatchQueue.h"
#include "foundation/KVOController.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/PublishDraftCell.h"
#include "publishing/QVDraftManager.h"
#include "publishing/QVPublishAtom.h"
#include "ui/ActionSheet.h"
#include "ui/ActionSheetSection.h"
#include "ui/EmptyDataSetView.h"
#include "ui/NSAttributedString.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"
#include "ui/UITableView.h"

namespace quelto {

namespace {

// Used both behind an empty table and by the empty-list view, so the two blend into one surface.
constexpr UIColor kDraftListGray = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kDraftClearOKColor = UIColor::fromRGB(241, 122, 93);
constexpr UIColor kDraftClearOKPressedColor = UIColor::fromRGB(239, 102, 72);
constexpr const char* kDraftCellIdentifier = "default";

std::shared_ptr<ActionSheet> makeClearDraftsSheet() {
    auto section = std::make_shared<ActionSheetSection>(
        NSLocalizedString("DRAFT_BOX_CLEAR_CHECK"), std::string(),
        std::vector<std::string>{NSLocalizedString("GLOBAL_OK"), NSLocalizedString("GLOBAL_CANCEL")});
    // The first button is OK, because its text comes first in the list above. clearDraftAction
    // counts on the same order when it takes row 0 for a yes.
    UIButton& ok = *section->buttons().front();
    ok.setBackgroundImage(QVUtils::createImageFromColor(kDraftClearOKColor), UIControlStateNormal);
    ok.setBackgroundImage(QVUtils::createImageFromColor(kDraftClearOKPressedColor), UIControlStateHighlighted);
    ok.setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    ok.setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    return std::make_shared<ActionSheet>(std::vector<std::shared_ptr<ActionSheetSection>>{section});
}

}  // namespace

PublishDraftBoxViewController::DraftEditor PublishDraftBoxViewController::editorForDraft(const QVPublishAtom& draft) {
    // The kind is a set of bits and more than one may be set, so the order of the tests decides: a
    // draft with both the vote and picture bits opens as a vote. Voice, picture and text share the
    // blog editor, and a draft with none of these bits gets None.
    const std::int32_t kind = draft.getAtomType();
    if (kind & QVPublishAtom::kAtomVote) {
        return DraftEditor::Vote;
    }
    if (kind & QVPublishAtom::kAtomActivity) {
        return DraftEditor::Activity;
    }
    if (kind & (QVPublishAtom::kAtomText | QVPublishAtom::kAtomPicture | QVPublishAtom::kAtomVoice)) {
        return DraftEditor::Blog;
    }
    return DraftEditor::None;
}

void PublishDraftBoxViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The table already starts below the title bar, so an automatic inset would push its content
    // down a second time.
    automaticallyAdjustsScrollViewInsets = false;
    setupNavigationBar();
    setupTableView();
    updateUIState();
    observeDrafts();
}

void PublishDraftBoxViewController::setupNavigationBar() {
    navigationBar_ = insertTitleBar(NSLocalizedString("DRAFT_BOX_TITLE"));
    const double width = navigationBar_->frame().size.width;
    // Buttons start at y 24 and this height takes them exactly to the bar's lower edge; a bar 64
    // high would give 40.
    const double side = kTitleBarHeight - 24;
    auto back = QVUtils::insertBackBtn(CGRectMake(10, 24, side, side), navigationBar_);
    back->addTarget(this, &PublishDraftBoxViewController::cancelAction, UIControlEventTouchUpInside);
    // In a bar 320 wide the button covers x 260 to 310, leaving the same 10 points at the right
    // that the back button has at the left.
    clearDraftBtn_ = QVUtils::insertTextBtn(CGRectMake(width - 60, 24, 50, side), NSLocalizedString("DRAFT_BOX_CLEAR"),
                                            navigationBar_);
    clearDraftBtn_->titleLabel()->setFont(UIFont::systemFontOfSize(14));
    const UIColor dimmed = UIColor::colorWithRed(0.78, 0.78, 0.80, 1);
    clearDraftBtn_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    clearDraftBtn_->setTitleColor(dimmed, UIControlStateHighlighted);
    clearDraftBtn_->setTitleColor(dimmed, UIControlStateDisabled);
    clearDraftBtn_->addTarget(this, &PublishDraftBoxViewController::clearDraftAction, UIControlEventTouchUpInside);
    // A tap on the bar scrolls the list back to its top. The table does not exist yet at this
    // point; the block reads tableView_ only when the tap comes.
    QVUtils::addTapGestureTarget(
        this,
        [this](UIGestureRecognizer*) { tableView_->setContentOffsetAnimated(CGPointMake(0, 0), true); },
        navigationBar_);
}

void PublishDraftBoxViewController::setupTableView() {
    const CGSize size = view()->frame().size;
    tableView_ = QVUtils::insertTBView(CGRectMake(0, kTitleBarHeight, size.width, size.height - kTitleBarHeight),
                                       UITableViewStyle::Plain, view());
    tableView_->setDelegate(this);
    tableView_->setDataSource(this);
    tableView_->separatorStyle = UITableViewCellSeparatorStyle::None;
    tableView_->setShowsVerticalScrollIndicator(false);
    tableView_->setTableFooterView(std::make_shared<UIView>());
    // The screen is both source and delegate of the empty-list view, which is attached before the
    // first reload so that it is in place when the rows are first counted.
    EmptyDataSetView::attach(tableView_.get(), this, this);
    tableView_->reloadData();
}

// Changes may be told on any thread; the list is read again on the main queue.
void PublishDraftBoxViewController::observeDrafts() {
    base_setupKVO();
    // Both the observer and the block it queues hold the screen weakly, so neither keeps it alive.
    // The pointer is locked only on the main queue, and a screen that has gone by then is skipped.
    std::weak_ptr<UIViewController> weak = weak_from_this();
    kvoController()->observe<std::optional<std::int64_t>>(QVDraftManager::sharedInstance().draftsCount, [weak](const std::optional<std::int64_t>&) {
        DispatchQueue::main().async([weak] {
            const auto screen = std::static_pointer_cast<PublishDraftBoxViewController>(weak.lock());
            if (screen && screen->tableView_) {
                screen->tableView_->reloadData();
                screen->updateUIState();
            }
        });
    });
}

void PublishDraftBoxViewController::updateUIState() {
    // Clearing makes sense only with drafts present, so the button is dimmed and dead at a count
    // of zero.
    const bool hasDrafts = QVDraftManager::sharedInstance().getDraftArray().count() > 0;
    clearDraftBtn_->setEnabled(hasDrafts);
    tableView_->setBackgroundColor(hasDrafts ? UIColor::whiteColor() : kDraftListGray);
}

void PublishDraftBoxViewController::cancelAction() {
    // Observation ends before the screen leaves, so later changes in the store no longer queue
    // reloads for it. A block queued earlier may still run, guarded by its weak pointer.
    base_cleanKVO();
    QVViewController::cancelAction();
}

std::shared_ptr<QVPublishAtom> PublishDraftBoxViewController::draftAtRow(std::size_t row) const {
    QMSafeMutableArray<QVPublishAtom>& drafts = QVDraftManager::sharedInstance().getDraftArray();
    // The store can shrink before the queued reload catches up, so a row still on screen may have
    // no draft. If the table shows three rows and one draft has just gone, row 2 is past the count
    // of 2 and gives null. Callers must expect that.
    return row < drafts.count() ? drafts.objectAtIndex(row) : nullptr;
}

// The table.

std::size_t PublishDraftBoxViewController::tableViewNumberOfRowsInSection(UITableView* /*tableView*/,
                                                                          std::size_t /*section*/) {
    return QVDraftManager::sharedInstance().getDraftArray().count();
}

std::shared_ptr<UITableViewCell> PublishDraftBoxViewController::tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                                               NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<PublishDraftCell>(tableView->dequeueReusableCellWithIdentifier(kDraftCellIdentifier));
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // type; either way a new one is made. The width is handed over only here, so a reused cell
    // keeps the width it was made with.
    if (!cell) {
        cell = std::make_shared<PublishDraftCell>(kDraftCellIdentifier);
        cell->setTableViewWidth(tableView->frame().size.width);
    }
    // Can pass null when the draft has gone since the last reload.
    cell->setDraft(draftAtRow(indexPath.row));
    return cell;
}

std::optional<double> PublishDraftBoxViewController::tableViewHeightForRowAtIndexPath(UITableView* /*tableView*/,
                                                                                      NSIndexPath /*indexPath*/) {
    return PublishDraftCell::kRowHeight;
}

void PublishDraftBoxViewController::tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) {
    // Deselected first, so the row does not stay highlighted when the user returns from the
    // editor, or when there is no draft to open.
    tableView->deselectRowAtIndexPath(indexPath, true);
    const std::shared_ptr<QVPublishAtom> draft = draftAtRow(indexPath.row);
    if (!draft) {
        return;
    }
    if (UINavigationController* navigation = navigationController()) {
        QVPostEditors::pushDraftEditor(*navigation, draft);
    }
}

bool PublishDraftBoxViewController::tableViewCanEditRowAtIndexPath(UITableView* /*tableView*/,
                                                                   NSIndexPath /*indexPath*/) {
    return true;
}

// No confirmation: the row goes with the reload the store's count brings.
void PublishDraftBoxViewController::tableViewCommitEditingStyleForRowAtIndexPath(UITableView* /*tableView*/,
                                                                                 UITableViewCellEditingStyle style,
                                                                                 NSIndexPath indexPath) {
    if (style != UITableViewCellEditingStyle::Delete) {
        return;
    }
    // Looked up at the moment of deletion; if the draft has already gone, nothing is deleted.
    if (const std::shared_ptr<QVPublishAtom> draft = draftAtRow(indexPath.row)) {
        QVDraftManager::sharedInstance().deleteDraft(*draft);
    }
}

std::optional<std::string> PublishDraftBoxViewController::tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(
    UITableView* /*tableView*/, NSIndexPath /*indexPath*/) {
    return std::string();
}

// The clear button.

ActionSheet* PublishDraftBoxViewController::clearSheet() const {
    // The sheet is held weakly and its raw pointer is returned, so the caller may use it only
    // while something else owns the sheet. A sheet that still exists but is no longer visible
    // counts as none.
    const auto sheet = clearSheet_.lock();
    return sheet && sheet->isVisible() ? sheet.get() : nullptr;
}

void PublishDraftBoxViewController::clearDraftAction() {
    auto sheet = makeClearDraftsSheet();
    sheet->setButtonPressedBlock([this](ActionSheet* pressed, NSIndexPath indexPath) {
        // Section 0, row 0 is the OK button. Cancel skips the clearing and only closes the sheet.
        if (indexPath.section == 0 && indexPath.row == 0) {
            // Every row goes, also those out of view.
            const std::size_t rows = tableView_->numberOfRowsInSection(0);
            // The store must be empty before the rows are deleted. As in UIKit, the table expects
            // its data source to agree with the update: with three rows shown, three are deleted
            // and the data source must then answer 0. The row count was taken from the table
            // beforehand, so the deletions match what it was showing.
            QVDraftManager::sharedInstance().cleanDraft();
            std::vector<NSIndexPath> all;
            for (std::size_t row = 0; row < rows; ++row) {
                all.push_back(NSIndexPath::indexPathForRow(row, 0));
            }
            tableView_->beginUpdates();
            tableView_->deleteRowsAtIndexPaths(all, UITableViewRowAnimation::Fade);
            tableView_->endUpdates();
            tableView_->reloadData();
            // Called directly, so the button and background change with the rows and do not wait
            // for the observer's queued block.
            updateUIState();
        }
        pressed->dismissAnimated(true);
    });
    // Only a weak reference, kept so that clearSheet can find the sheet without prolonging its
    // life.
    clearSheet_ = sheet;
    sheet->showInView(view(), true);
}

// The empty list.

std::shared_ptr<UIImage> PublishDraftBoxViewController::imageForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return QVUtils::resizeImage(UIImage::imageNamed("gudie_content_empty"), CGSizeMake(200, 150));
}

std::optional<NSAttributedString> PublishDraftBoxViewController::titleForEmptyDataSet(UIScrollView* /*scrollView*/) {
    TextAttributes attributes;
    attributes.font = UIFont::boldSystemFontOfSize(18);
    attributes.foregroundColor = UIColor::fromRGB(46, 183, 144);
    // A white copy one point right and down, without blur, gives the text a crisp edge on the
    // gray.
    attributes.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
    return NSAttributedString(NSLocalizedString("DRAFT_BOX_EMPTY"), attributes);
}

std::optional<UIColor> PublishDraftBoxViewController::backgroundColorForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return kDraftListGray;
}

bool PublishDraftBoxViewController::emptyDataSetShouldDisplay(UIScrollView* /*scrollView*/) {
    // The same test as in updateUIState, so the empty-list view and the disabled clear button go
    // together.
    return QVDraftManager::sharedInstance().getDraftArray().count() == 0;
}

}  // namespace quelto
