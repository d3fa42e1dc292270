#pragma once
// A cell of a collection view: a content view and a reuse identifier. Cells are handed out
// again after prepareForReuse.

#include <memory>
#include <string>

#include "ui/UIView.h"

namespace quelto {

class UICollectionViewCell : public UIView {
public:
    explicit UICollectionViewCell(CGRect frame = CGRectZero, std::string reuseIdentifier = {})
        : UIView(frame),
          reuseIdentifier_(std::move(reuseIdentifier)),
          contentView_(std::make_shared<UIView>(CGRectMake(0, 0, frame.size.width, frame.size.height))) {
        addSubview(contentView_);
    }

    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    UIView* contentView() const { return contentView_.get(); }

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }

    // Called before the collection hands the cell out again.
    virtual void prepareForReuse() {}

    void setFrame(CGRect frame) override {
        UIView::setFrame(frame);
        contentView_->setFrame(CGRect{{}, frame.size});
    }

private:
    std::string reuseIdentifier_;
    std::shared_ptr<UIView> contentView_;
    bool selected_ = false;
};

}  // namespace quelto
