#include "ui/UITableViewCell.h"

#include "ui/NSStringDrawing.h"

namespace quelto {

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
}

void UITableViewCell::setFrame(CGRect frame) {
    UIView::setFrame(frame);
    const double buttonWidth = deleteButton_ ? deleteButton_->frame().size.width : 0;
    contentView_->setFrame(CGRectMake(-buttonWidth, 0, frame.size.width, frame.size.height));
    if (deleteButton_) {
        deleteButton_->setFrame(CGRectMake(frame.size.width - buttonWidth, 0, buttonWidth, frame.size.height));
    }
}

void UITableViewCell::showDeleteConfirmation(const std::string& title, UIControl::Action confirm) {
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
    setFrame(frame());
}

void UITableViewCell::hideDeleteConfirmation() {
    if (deleteButton_) {
        deleteButton_->removeFromSuperview();
        deleteButton_.reset();
        setFrame(frame());
    }
}

}  // namespace quelto
