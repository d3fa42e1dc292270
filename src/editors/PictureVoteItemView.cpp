/*
 * Builds one row from its frame, with the delete button, a square picture and the caption side by
 * side, and ties it to a shared vote option. updateUI and updateImage carry the option's picture
 * and caption to the screen, while textViewDidChange carries typed text back into the same object,
 * so the owner sees captions without asking for them. Taps change nothing here: they hand the
 * option to the handles the owner has set.
 */
#include "editors/PictureVoteItemView.h"

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVColors.h"
#include "BaseUI-Kit/QVImageView.h"
#include "core/LocalizedFormat.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/UTF16.h"
#include "media/QVMediaFile.h"
#include "publishing/QVVoteOption.h"
#include "ui/UIImage.h"
#include "ui/UITextView.h"

namespace quelto {

namespace {

constexpr double kVoteItemInset = 5;
constexpr double kVoteItemCaptionGap = 12;
constexpr double kVoteItemIconSide = 20;

}  // namespace

PictureVoteItemView::PictureVoteItemView(CGRect frame, std::shared_ptr<QVVoteOption> option)
    : QVBaseView(frame), option_(std::move(option)) {
    setupUI();
}

void PictureVoteItemView::setupUI() {
    const CGSize size = frame().size;
    // The picture is a square as high as the row less both insets. A row 60 high gives a side of
    // 50, so the picture starts at 42 and the caption at 42 + 50 + 12 = 104.
    const double side = size.height - 2 * kVoteItemInset;
    deleteButton_ = QVUtils::insertBgImgBtn(
        CGRectMake(0, (size.height - kDeleteSide) / 2, kDeleteSide, kDeleteSide),
        QVUtils::resizeImage(UIImage::imageNamed("icon_remove_user_normal"), CGSizeMake(kVoteItemIconSide, kVoteItemIconSide)),
        this);
    deleteButton_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_DELETE"));
    deleteButton_->addTarget(this, [this](UIControl*) { deleteAction(); }, UIControlEventTouchUpInside);
    imageView_ = QVUtils::insertImgView(CGRectMake(kDeleteSide, kVoteItemInset, side, side), nullptr, this);
    imageView_->setContentMode(UIViewContentMode::ScaleAspectFill);
    imageView_->setClipsToBounds(true);
    // An image view ignores touches by default, so the tap added below would not arrive without
    // this.
    imageView_->setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { showImageAction(); }, imageView_.get());
    const double captionX = kDeleteSide + side + kVoteItemCaptionGap;
    imageDescTextView_ =
        QVUtils::insertTextView(CGRectMake(captionX, kVoteItemInset, size.width - captionX, side), "", this);
    imageDescTextView_->setFont(UIFont::systemFontOfSize(14));
    imageDescTextView_->setTextColor(UIColor::darkGrayColor());
    imageDescTextView_->layer().borderWidth = 0.5;
    imageDescTextView_->layer().borderColor = QVColors::kLightGrey;
    imageDescTextView_->setReturnKeyType(UIReturnKeyType::Done);
    imageDescTextView_->setDelegate(this);
    // Has to come last, as it fills the picture and caption views made above.
    updateUI();
}

void PictureVoteItemView::setNumber(std::size_t number) {
    imageDescTextView_->setAccessibilityLabel(
        LocalizedFormat::string("PUBLIC_VOTE_PICTURE_CAPTION", {std::to_string(number)}));
}

void PictureVoteItemView::updateImage() {
    const QVMediaFile* media = option_ ? option_->media_files.get() : nullptr;
    const std::shared_ptr<UIImage> empty = UIImage::imageNamed("btn_publish_add_photo");
    // A media file may exist with only a caption. Without an asset or a local URL there is nothing
    // to draw, so the add-photo picture stays.
    if (media && (media->asset || media->localURL)) {
        imageView_->setImageFile(*media, empty);
    } else {
        imageView_->setImage(empty);
    }
}

void PictureVoteItemView::updateUI() {
    updateImage();
    const QVMediaFile* media = option_ ? option_->media_files.get() : nullptr;
    imageDescTextView_->setText(media ? media->file_description.value_or("") : "");
}

void PictureVoteItemView::showImageAction() {
    // Calling an empty std::function throws, so a tap before a handle is set does nothing.
    if (chooseHandle_) {
        chooseHandle_(option_);
    }
}

void PictureVoteItemView::deleteAction() {
    if (deleteHandle_) {
        deleteHandle_(option_);
    }
}

bool PictureVoteItemView::textViewShouldChangeTextInRangeReplacementText(UITextView* textView, NSRange /*range*/,
                                                                         const std::string& text) {
    // The return key arrives as a lone line break, and false keeps it out of the text.
    if (text == "\n") {
        textView->resignFirstResponder();
        return false;
    }
    return true;
}

void PictureVoteItemView::textViewDidChange(UITextView* textView) {
    const std::string trimmed = QVUtils::trimmedWhiteSpace(textView->text());
    // Text still being composed by an input method is left alone, since replacing it would break
    // the composition. Twenty characters with a space in front stay as typed; a 21st makes the
    // text its trimmed prefix. Whole graphemes may leave fewer than 20 units, for example 19 when
    // a two-unit emoji straddles the limit.
    if (!textView->markedTextRange() && UTF16::length(trimmed) > kMaxCaptionLength) {
        textView->setText(UTF16::prefixOfWholeGraphemes(trimmed, kMaxCaptionLength));
    }
    // Runs after the cut, so the option gets the shortened text.
    if (option_ && option_->media_files) {
        option_->media_files->file_description = textView->text();
    }
}

}  // namespace quelto
