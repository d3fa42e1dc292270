/*
 * Builds a table row from a content view that holds an image, a text label and a detail label, and
 * arranges them by the cell's style whenever layoutSubviews runs. The delete button is a sibling
 * of the content view, and setFrame positions the two together, so showing or hiding the button
 * ends by setting the unchanged frame again. Layout works from the content view's size, which
 * setFrame must have updated first.
 */
#include "ui/UITableViewCell.h"

#include <algorithm>

#include "ui/NSStringDrawing.h"
#include "ui/UIFont.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace quelto {

// The cell and its content view start at the same size, so a layout before the first setFrame
// still has real dimensions to work with.
UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::string reuseIdentifier)
    : UIView(CGRectMake(0, 0, 320, 44)),
      reuseIdentifier_(std::move(reuseIdentifier)),
      style_(style),
      contentView_(std::make_shared<UIView>(CGRectMake(0, 0, 320, 44))),
      textLabel_(std::make_shared<UILabel>()),
      detailTextLabel_(std::make_shared<UILabel>()),
      imageView_(std::make_shared<UIImageView>()) {
    setBackgroundColor(UIColor::whiteColor());
    addSubview(contentView_);
    contentView_->addSubview(imageView_);
    contentView_->addSubview(textLabel_);
    contentView_->addSubview(detailTextLabel_);
    // layoutSubviews reads these fonts' line heights to stack the two lines, so changing a font
    // also moves the text.
    if (style_ == UITableViewCellStyle::Subtitle) {
        textLabel_->setFont(UIFont::systemFontOfSize(kSubtitleTextSize));
        detailTextLabel_->setFont(UIFont::systemFontOfSize(kSubtitleDetailSize));
    }
}

void UITableViewCell::layoutSubviews() {
    constexpr double kInset = 15;
    constexpr double kAccessoryWidth = 33;
    const CGSize size = contentView_->frame().size;
    double left = kInset;
    if (const auto& image = imageView_->image()) {
        const CGSize picture = image->size();
        imageView_->setFrame(CGRectMake(kInset, (size.height - picture.height) / 2, picture.width, picture.height));
        // An image 29 points wide moves the text's start from 15 to 59, leaving an inset on both
        // sides of the image.
        left += picture.width + kInset;
    }
    const bool marked = accessoryType != UITableViewCellAccessoryType::None;
    // The mark is made once and then kept. A cell that goes back to None hides it, and a later
    // accessory uses the same label.
    if (marked && !accessoryMark_) {
        accessoryMark_ = std::make_shared<UILabel>();
        accessoryMark_->setTextAlignment(NSTextAlignment::Center);
        contentView_->addSubview(accessoryMark_);
    }
    if (accessoryMark_) {
        const bool check = accessoryType == UITableViewCellAccessoryType::Checkmark;
        accessoryMark_->setHidden(!marked);
        accessoryMark_->setText(check ? "\u2713" : "\u203A");
        accessoryMark_->setFont(UIFont::systemFontOfSize(check ? 17 : 24));
        accessoryMark_->setTextColor(check ? UIColor::fromRGB(0, 122, 255) : UIColor::fromRGB(199, 199, 204));
        accessoryMark_->setFrame(CGRectMake(size.width - kAccessoryWidth, 0, kAccessoryWidth - 8, size.height));
    }
    // In a row 320 wide the text ends at 287 beside a mark and at 305 without one.
    const double right = size.width - (marked ? kAccessoryWidth : kInset);
    const double width = std::max(0.0, right - left);
    if (style_ == UITableViewCellStyle::Value1) {
        // The detail text gets its full measured width first and the main text takes what remains.
        // With 290 points available and a detail of 60, the main label is 230 wide.
        const double detailWidth = NSStringDrawing::widthOfText(detailTextLabel_->text(), detailTextLabel_->font());
        detailTextLabel_->setTextAlignment(NSTextAlignment::Right);
        detailTextLabel_->setFrame(CGRectMake(right - detailWidth, 0, detailWidth, size.height));
        textLabel_->setFrame(CGRectMake(left, 0, std::max(0.0, width - detailWidth), size.height));
    } else if (style_ == UITableViewCellStyle::Subtitle) {
        // The two lines stand together in the middle of the row.
        const double textHeight = textLabel_->font().lineHeight();
        const double detailHeight = detailTextLabel_->font().lineHeight();
        // In a row 44 high, lines of 20 and 14 start at 5 and 25. Lines taller than the row start
        // at 0 instead of above it.
        const double top = std::max(0.0, (size.height - textHeight - detailHeight) / 2);
        textLabel_->setFrame(CGRectMake(left, top, width, textHeight));
        detailTextLabel_->setFrame(CGRectMake(left, top + textHeight, width, detailHeight));
    } else {
        textLabel_->setFrame(CGRectMake(left, 0, width, size.height));
    }
}

void UITableViewCell::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    const double buttonWidth = deleteButton_ ? deleteButton_->frame().size.width : 0;
    // The content keeps its full width and only slides. With a button 80 wide in a row of 320, it
    // runs from -80 to 240 and the button fills the rest.
    contentView_->setFrame(CGRectMake(-buttonWidth, 0, frame.size.width, frame.size.height));
    if (deleteButton_) {
        deleteButton_->setFrame(CGRectMake(frame.size.width - buttonWidth, 0, buttonWidth, frame.size.height));
    }
}

void UITableViewCell::showDeleteConfirmation(const std::string& title, UIControl::Action confirm) {
    // A second call replaces the old button instead of stacking another one on it.
    hideDeleteConfirmation();
    constexpr double kPadding = 15;
    const UIFont font = UIFont::systemFontOfSize(17);
    deleteButton_ = std::make_shared<UIButton>(
        CGRectMake(0, 0, NSStringDrawing::widthOfText(title, font) + 2 * kPadding, frame().size.height));
    deleteButton_->setTitle(title, UIControlStateNormal);
    deleteButton_->titleLabel()->setFont(font);
    deleteButton_->setTitleColor(UIColor::whiteColor(), UIControlStateNormal);
    deleteButton_->setBackgroundColor(UIColor::fromRGB(255, 59, 48));
    deleteButton_->addTarget(this, std::move(confirm), UIControlEventTouchUpInside);
    addSubview(deleteButton_);
    // The button was created at x 0; this moves it to the right edge and shifts the content.
    setFrame(frame());
}

void UITableViewCell::hideDeleteConfirmation() {
    if (deleteButton_) {
        deleteButton_->removeFromSuperview();
        // The pointer must be empty before setFrame runs, or the content would stay shifted by the
        // button's width.
        deleteButton_.reset();
        setFrame(frame());
    }
}

}  // namespace quelto
