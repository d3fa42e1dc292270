#include "ui/UITableViewCell.h"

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
    contentView_->setFrame(CGRect{{}, frame.size});
}

}  // namespace quelto
