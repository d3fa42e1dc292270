/*
 * Lays out a title bar, a text box with a counter and a picture grid, and works directly on the
 * post object shared with the caller. The grid is placed by the bottom edge of the text box, so
 * setupInputView() has to run before setupImageView(). Typing goes through textViewDidChange(),
 * which applies the limit and then refreshes the counter, while picture changes end in
 * pickView_->updateUI(). Titles and post are read while the view loads, so they have to be set
 * before that.
 */
#include "editors/PostDescriptionViewController.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "editors/PickerImageView.h"
#include "editors/QVChooseImage.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"
#include "ui/UITextView.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr UIColor kDescriptionBackground = UIColor::fromRGB(242, 242, 242);
constexpr UIColor kDescriptionText = UIColor::fromRGB(50, 50, 50);
constexpr double kDescriptionInset = 10;
constexpr double kDescriptionLineHeight = 18;
// Label inset, label height and one more inset: 10 + 18 + 10 = 38.
constexpr double kDescriptionInputTop = 38;
constexpr double kDescriptionInputHeight = 100;
// Input top plus input height, 38 + 100, so the counter touches the text field and the two white
// areas read as one box. The counter ends at 156, which leaves 30 of the box's 186 points free
// before the picture label.
constexpr double kDescriptionCounterTop = 138;
constexpr double kDescriptionStatusArea = 24;

}  // namespace

void PostDescriptionViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    view()->setBackgroundColor(kDescriptionBackground);
    setupNav();
    // A tap anywhere closes the keyboard and still reaches what lies under the finger.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { tapAction(); }, view())
        ->setCancelsTouchesInView(false);
    setupInputView();
    setupImageView();
    setupImageBrowerNotification();
}

void PostDescriptionViewController::setupNav() {
    UINavigationBar* bar = insertTitleBar(navTitle_);
    // The back button is a square that fills the bar below the status area.
    const double side = kTitleBarHeight - kDescriptionStatusArea;
    auto back = QVUtils::insertBackBtn(CGRectMake(10, kDescriptionStatusArea, side, side), bar);
    back->addTarget(this, [this](UIControl*) { cancelAction(); }, UIControlEventTouchUpInside);
}

void PostDescriptionViewController::setupInputView() {
    const double width = view()->frame().size.width;
    const double inner = width - 2 * kDescriptionInset;
    inputView_ = QVUtils::insertView(CGRectMake(0, kTitleBarHeight, width, kInputBoxHeight), view());
    inputView_->setBackgroundColor(UIColor::clearColor());
    auto label = QVUtils::insertLabel(CGRectMake(kDescriptionInset, kDescriptionInset, inner, kDescriptionLineHeight),
                                      descLableTitle_, inputView_.get());
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(kDescriptionText);
    // A missing post and a post without text both start as an empty field.
    const std::string text = atomForPublish_ ? atomForPublish_->text_content.value_or("") : "";
    inputTextView_ = QVUtils::insertTextView(
        CGRectMake(kDescriptionInset, kDescriptionInputTop, inner, kDescriptionInputHeight), text, inputView_.get());
    inputTextView_->setFont(UIFont::systemFontOfSize(15));
    inputTextView_->setTextColor(UIColor::darkGrayColor());
    // White, as the counter under it, so the page shows where to write.
    inputTextView_->setBackgroundColor(UIColor::whiteColor());
    inputTextView_->setDelegate(this);
    // The title above the field names it, as one on its left would.
    inputTextView_->setAccessibilityLabel(descLableTitle_);
    numLable_ = QVUtils::insertLabel(CGRectMake(kDescriptionInset, kDescriptionCounterTop, inner, kDescriptionLineHeight),
                                     "", inputView_.get());
    numLable_->setFont(UIFont::systemFontOfSize(14));
    numLable_->setTextColor(QVColors::kLightGrey);
    numLable_->setBackgroundColor(UIColor::whiteColor());
    numLable_->setTextAlignment(NSTextAlignment::Right);
    // Comes last because it reads the text view and writes the label, and both must exist.
    updateCounter();
}

void PostDescriptionViewController::setupImageView() {
    const double width = view()->frame().size.width;
    const double inner = width - 2 * kDescriptionInset;
    const double top = CGRectGetMaxY(inputView_->frame());
    auto label = QVUtils::insertLabel(CGRectMake(kDescriptionInset, top, inner, kDescriptionLineHeight),
                                      NSLocalizedString("PUBLIC_PIC_DESCRIPTION"), view());
    label->setFont(UIFont::systemFontOfSize(15));
    label->setTextColor(kDescriptionText);
    // The height follows the width: at 375 it is 335 / 5 + 30 = 97, at 320 it is 86.
    pickView_ = std::make_shared<PickerImageView>(
        CGRectMake(kDescriptionInset, top + kDescriptionLineHeight + kDescriptionInset, inner, (width - 40) / 5 + 30));
    pickView_->setBackgroundColor(kDescriptionBackground);
    // Post and add handle are in place before updateUI() below first fills the grid.
    pickView_->setAtom(atomForPublish_);
    pickView_->setAddHandle([this] { addImageAction(); });
    view()->addSubview(pickView_);
    pickView_->updateUI();
}

void PostDescriptionViewController::tapAction() { view()->endEditing(true); }

// An over-long text is cut once no composition is open; the counter shows the raw length.
void PostDescriptionViewController::textViewDidChange(UITextView* textView) {
    // The limit counts UTF-16 units: a two-unit emoji typed after 2,499 units makes 2,501 and
    // triggers the cut. Replacing text during an open composition would disturb the input method,
    // so the cut waits for a later change.
    if (!textView->markedTextRange() && UTF16::length(textView->text()) > kMaxLength) {
        textView->setText(UTF16::prefixOfWholeGraphemes(textView->text(), kMaxLength));
    }
    // Runs after a possible cut, so the counter matches what the field now holds.
    updateCounter();
}

void PostDescriptionViewController::updateCounter() {
    numLable_->setText(std::to_string(UTF16::length(inputTextView_->text())) + "/" + std::to_string(kMaxLength));
}

// One cropped picture per pass; the grid offers its add cell only while there is room.
void PostDescriptionViewController::addImageAction() {
    if (!atomForPublish_) {
        return;
    }
    // Held in a member so the chooser outlives this call while the user picks; a new pass replaces
    // the previous one.
    chooseImage_ = std::make_shared<QVChooseImage>();
    // The weak pointer lets the page close while the picker is still open; the result is then
    // dropped.
    chooseImage_->chooseImageWidthCrop(*this, [weak = weak_from_this()](
                                                  const std::vector<std::shared_ptr<QVMediaFile>>& files) {
        const auto self = std::static_pointer_cast<PostDescriptionViewController>(weak.lock());
        // The room is checked again on arrival, since the post may have filled up after the picker
        // opened. The null test must come first, as the second half dereferences self.
        if (!self || self->atomForPublish_->getMultiImagesAtom().size() >= PickerImageView::kMaxPictures) {
            return;
        }
        // The post is changed first, because the grid redraws from it.
        QVChooseImage::generateMediaFiles(files, *self->atomForPublish_);
        self->pickView_->updateUI();
    });
}

void PostDescriptionViewController::photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) {
    QVViewController::photoBrowserDidFinishModalPresentation(photoBrowser);
    // The post's pictures may differ after the browser, so the grid is drawn again.
    pickView_->updateUI();
}

void PostDescriptionViewController::cancelAction() {
    // The text has to reach the post before the base class leaves the page. Without a post there
    // is nowhere to store it and the page just closes.
    if (atomForPublish_) {
        atomForPublish_->text_content = QVUtils::trimmedWhiteSpace(inputTextView_->text());
    }
    base_cleanKVO();
    QVViewController::cancelAction();
}

}  // namespace quelto
