/*
 * Builds the strip's views on the first update and reuses them on later ones. update also keeps
 * the post, which showAction reads at the tap to choose between an alert and asking the parent
 * cell to open the activity. The title comes from the post's parent, and its measured width sets
 * the label's, so the label that takes the taps is no wider than the icon and text need.
 */
#include "feed/QVActivityShowTitleCard.h"

#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "feed/QVCellCard.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVPublishAtom.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kShowTitleIconSide = 20;
constexpr double kShowTitleMargin = 6;

NSAttributedString showTitleText(const std::string& title) {
    auto icon = std::make_shared<NSTextAttachment>();
    icon->image = QVUtils::resizeImage(UIImage::imageNamed("show-tag"),
                                       CGSizeMake(kShowTitleIconSide, kShowTitleIconSide));
    // The negative y lowers the icon 4 pt below the text's baseline.
    icon->bounds = CGRectMake(0, -4, kShowTitleIconSide, kShowTitleIconSide);
    TextAttributes style;
    style.font = UIFont::boldSystemFontOfSize(15);
    style.foregroundColor = QVColors::kAppGreen;
    NSAttributedString text = NSAttributedString::attributedStringWithAttachment(icon);
    text.appendAttributedString(NSAttributedString(title, style));
    return text;
}

}  // namespace

void QVActivityShowTitleCard::update(const std::shared_ptr<QVPublishAtom>& post) {
    atom_ = post;
    // The strip's frame must be set before this call, since the container and the label are sized
    // from it.
    const CGSize size = frame().size;
    if (containView_) {
        containView_->setFrame(CGRectMake(0, 0, size.width, size.height));
    } else {
        containView_ = QVUtils::insertView(CGRectMake(0, 0, size.width, size.height), this);
    }
    if (!spLineView_) {
        spLineView_ = QVUtils::insertSPLine(CGRectMake(0, 0, size.width, 0.5), kSeparatorColor,
                                            containView_.get());
    }
    // The leading space parts the icon from the title, and is all the text there is when the post,
    // its parent or the title is missing.
    std::string title = " ";
    if (post && post->parent && post->parent->title) {
        title += *post->parent->title;
    }
    const CGSize content = containView_->frame().size;
    // The text may use what both margins and the icon leave: 320 wide gives 320 - 12 - 20 = 288.
    // The icon isn't in the measured string, so its 20 are added back in the label's frame. The
    // font must match the one in showTitleText.
    const CGSize fitted = QVUtils::computeTextSize(
        title, UIFont::boldSystemFontOfSize(15),
        CGSizeMake(content.width - 2 * kShowTitleMargin - kShowTitleIconSide, content.height));
    const CGRect labelFrame =
        CGRectMake(kShowTitleMargin, 0, fitted.width + kShowTitleIconSide, content.height);
    if (!showTitleLable_) {
        showTitleLable_ = QVUtils::insertLabel(labelFrame, "", containView_.get());
        showTitleLable_->setBackgroundColor(UIColor::whiteColor());
        showTitleLable_->setFont(UIFont::boldSystemFontOfSize(15));
        showTitleLable_->setTextColor(UIColor::fromRGB(53, 129, 183));
        showTitleLable_->setUserInteractionEnabled(true);
        showTitleLable_->setTextAlignment(NSTextAlignment::Left);
        // Added only when the label is made; adding it on each update would pile up recognizers.
        QVUtils::addTapGestureTarget(
            this, [this](UIGestureRecognizer*) { showAction(); }, showTitleLable_.get());
    }
    showTitleLable_->setFrame(labelFrame);
    showTitleLable_->setAttributedText(showTitleText(title));
    // The title's white ground would hide the line where the two meet.
    containView_->bringSubviewToFront(spLineView_.get());
}

void QVActivityShowTitleCard::showAction() {
    // A post with no publish state doesn't equal 1 and goes on to the cell.
    if (atom_ && atom_->publishState.get() == 1) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_ALERT_PUBLISHING"));
        return;
    }
    if (const auto cell = parentCell()) {
        cell->showActivityDetailAction();
    }
}

}  // namespace quelto
