/*
 * Fixes the order in which a post editor loads, leaves and finishes, and calls virtual hooks at
 * set points, so a subclass supplies the content of a step but not its place. Setting a draft has
 * to come before loading, since the draft flag decides there whether a new post is made. Leaving
 * runs from cancelAction to popViewController, either directly or by way of the draft question,
 * whose answer returns through the alert delegate.
 */
#include "editors/QVPostEditorViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "core/QVUtils.h"
#include "editors/QVPostPreparation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "publishing/QVDraftManager.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIAlertView.h"
#include "ui/UIImage.h"
#include "ui/UINavigationBar.h"
#include "ui/UINavigationController.h"

namespace quelto {

namespace {

constexpr double kEditorBarButtonGap = 10;
constexpr double kEditorBarButtonExtra = 10;
constexpr double kEditorStatusArea = 24;

}  // namespace

QVPostEditorViewController::~QVPostEditorViewController() {
    // The alert refers to this editor as its delegate and may be held elsewhere, so the link is
    // cut before the editor goes.
    if (saveDraftAlert_) {
        saveDraftAlert_->setDelegate(nullptr);
    }
}

void QVPostEditorViewController::setDraftPublish(const std::shared_ptr<QVPublishAtom>& draft) {
    // A null draft changes nothing, and the editor loads as one for a new post.
    if (!draft) {
        return;
    }
    isDraftPublish_ = true;
    atomForPublish_ = QVPostPreparation::postFromDraft(*draft);
    adoptDraft();
}

void QVPostEditorViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The post is made before the bar and the form, so their setup can already read it.
    if (!isDraftPublish_) {
        initPublishAtom();
    }
    setupNav();
    setupUI();
    // Filling comes last because it needs the controls that setupUI creates.
    if (isDraftPublish_) {
        updateDraft();
    }
}

UINavigationBar* QVPostEditorViewController::setupEditorBar(const std::string& title) {
    navigationBar_ = insertTitleBar(title);
    const double width = navigationBar_->frame().size.width;
    const double side = kTitleBarHeight - kEditorStatusArea;
    auto back = QVUtils::insertBackBtn(CGRectMake(kEditorBarButtonGap, kEditorStatusArea, side, side), navigationBar_);
    back->addTarget(this, &QVPostEditorViewController::cancelAction, UIControlEventTouchUpInside);
    const std::string save = NSLocalizedString("POST_SAVE");
    const UIFont font = UIFont::boldSystemFontOfSize(15);
    // Measured in the regular font but drawn bold, with the extra as spare width. A measured 28
    // gives 38; on a bar of 375 the button starts at 375 - 38 - 10 = 327.
    const double saveWidth = QVUtils::computeTextSize(save, UIFont::systemFontOfSize(15), CGSizeMake(width, side)).width +
                             kEditorBarButtonExtra;
    saveButton_ = QVUtils::insertTextBtn(CGRectMake(width - saveWidth - kEditorBarButtonGap, kEditorStatusArea, saveWidth, side),
                                         save, navigationBar_);
    saveButton_->titleLabel()->setFont(font);
    saveButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    saveButton_->addTarget(this, &QVPostEditorViewController::saveAction, UIControlEventTouchUpInside);
    return navigationBar_;
}

void QVPostEditorViewController::cancelAction() {
    // The check also writes the form into the post, so it must run before the question; the draft
    // saved later is a snapshot of that post.
    if (!checkNeedShowSaveDraftAlertDialog()) {
        popViewController();
        return;
    }
    showSaveDraftAlertDialog();
}

void QVPostEditorViewController::showSaveDraftAlertDialog() {
    // The cancel title takes index 0 and the other title index 1, which kDraftCancelButton and
    // kDraftSaveButton rely on.
    saveDraftAlert_ = std::make_shared<UIAlertView>(NSLocalizedString("DRAFT_BOX_SAVE_ALERT_TITLE"), "", this,
                                                    NSLocalizedString("GLOBAL_CANCEL"),
                                                    std::vector<std::string>{NSLocalizedString("GLOBAL_OK")});
    saveDraftAlert_->show();
}

// Taken off the stack by something else (a logout), the editor takes its question with it:
// nobody answers it, and it would stand over the next screen.
void QVPostEditorViewController::viewWillDisappear(bool animated) {
    QVViewController::viewWillDisappear(animated);
    // Moving the alert out empties the member, and the delegate is cleared before the dismissal,
    // so closing it here cannot count as an answer and pop a second time.
    if (const std::shared_ptr<UIAlertView> alert = std::move(saveDraftAlert_)) {
        alert->setDelegate(nullptr);
        alert->dismissWithClickedButtonIndex(kDraftCancelButton, false);
    }
}

UIAlertView* QVPostEditorViewController::saveDraftAlert() const {
    // The member can still hold an alert that has closed, so visibility decides.
    return saveDraftAlert_ && saveDraftAlert_->isVisible() ? saveDraftAlert_.get() : nullptr;
}

void QVPostEditorViewController::alertViewClickedButtonAtIndex(UIAlertView* alertView, std::size_t buttonIndex) {
    if (alertView != saveDraftAlert_.get()) {
        return;
    }
    // Both answers leave the editor; cancelling only skips the draft.
    if (buttonIndex == kDraftSaveButton && atomForPublish_) {
        QVDraftManager::sharedInstance().insertDraft(QVPostPreparation::snapshot(*atomForPublish_));
    }
    popViewController();
}

void QVPostEditorViewController::popViewController() {
    // The subclass's step runs while the observations are still in place and the screen is still
    // on the stack.
    willLeave();
    base_cleanKVO();
    if (UINavigationController* navigation = navigationController()) {
        navigation->popViewControllerAnimated(true);
    }
}

void QVPostEditorViewController::placeAt(UIView& view, double y) {
    CGRect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

void QVPostEditorViewController::finishPublishing(const char* mainFlowBroadcast) {
    if (isDraftPublish_ && atomForPublish_) {
        // Receives the editor's own copy, not the object given to setDraftPublish, so the copy
        // must keep whatever deleteDraft matches on.
        QVDraftManager::sharedInstance().deleteDraft(*atomForPublish_);
    }
    if (postType_ == kMainFlowPost) {
        // This branch does not pop or call willLeave itself; the other two kinds do both through
        // popViewController.
        NotificationCenter::defaultCenter().post(mainFlowBroadcast);
    } else {
        popViewController();
    }
}

}  // namespace quelto
