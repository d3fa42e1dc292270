/*
 * Lays a placeholder of image, title, description and button over a table that has no rows. attach
 * creates the view, hooks it to the table's reloads and makes it a subview; a reload then runs
 * reloadEmptyDataSet, which decides whether to show, asks the source for content and places the
 * parts from top to bottom. Each text and the button are placed from the frame of the part above,
 * so the order of those steps matters. Source and delegate may both be null, and then defaults
 * apply.
 */
#include "ui/EmptyDataSetView.h"

#include <algorithm>

#include "ui/EmptyDataSetDelegate.h"
#include "ui/EmptyDataSetSource.h"
#include "ui/UITableView.h"

namespace quelto {

EmptyDataSetView::EmptyDataSetView(CGRect frame)
    : UIView(frame),
      imageView_(std::make_shared<UIImageView>()),
      titleLabel_(std::make_shared<UILabel>()),
      descriptionLabel_(std::make_shared<UILabel>()),
      button_(std::make_shared<UIButton>()) {
    for (const auto& label : {titleLabel_, descriptionLabel_}) {
        label->setTextAlignment(NSTextAlignment::Center);
        label->setNumberOfLines(0);
    }
    addSubview(imageView_);
    addSubview(titleLabel_);
    addSubview(descriptionLabel_);
    addSubview(button_);
    button_->addTarget(
        this,
        [this](UIControl*) {
            if (delegate_) {
                delegate_->emptyDataSetDidTapButton(tableView_);
            }
        },
        UIControlEventTouchUpInside);
    setHidden(true);
}

EmptyDataSetView* EmptyDataSetView::attach(UITableView* tableView, EmptyDataSetSource* source,
                                           EmptyDataSetDelegate* delegate) {
    if (!tableView) {
        return nullptr;
    }
    auto view = std::make_shared<EmptyDataSetView>(tableView->bounds());
    view->tableView_ = tableView;
    view->source_ = source;
    view->delegate_ = delegate;
    // The table owns the view, so the view outlives every call of this observer.
    view->reloading_ = tableView->observeReloading([raw = view.get()] { raw->reloadEmptyDataSet(); });
    tableView->addSubview(view);
    return view.get();
}

bool EmptyDataSetView::tableIsEmpty() const {
    // A table with no sections counts as empty, and so does one whose sections all have no rows;
    // the first section with a row ends the search.
    for (std::size_t section = 0; section < tableView_->numberOfSections(); ++section) {
        if (tableView_->numberOfRowsInSection(section) > 0) {
            return false;
        }
    }
    return true;
}

// The table's visible area below its header, so the placeholder never hides the header.
CGRect EmptyDataSetView::frameUnderHeader() const {
    CGRect area = tableView_->bounds();
    if (const std::shared_ptr<UIView>& header = tableView_->tableHeaderView()) {
        // Capped at the area's end, so a header taller than the area leaves height 0, not a
        // negative one.
        const double top = std::min(CGRectGetMaxY(header->frame()), CGRectGetMaxY(area));
        // The height must be set before the origin moves, as CGRectGetMaxY(area) reads both. For
        // an area at y 0 of height 480 and a header ending at 100, the height becomes 380 and the
        // origin 100; once scrolled to y 150 the header is above the area, which stays whole.
        area.size.height = CGRectGetMaxY(area) - std::max(top, area.origin.y);
        area.origin.y = std::max(top, area.origin.y);
    }
    return area;
}

void EmptyDataSetView::layoutButton(double width) {
    std::optional<NSAttributedString> normal =
        source_ ? source_->buttonTitleForEmptyDataSetForState(tableView_, UIControlStateNormal) : std::nullopt;
    button_->setHidden(!normal);
    if (!normal) {
        return;
    }
    button_->setAttributedTitle(std::move(normal), UIControlStateNormal);
    // source_ is set here, since a normal title can only have come from it.
    button_->setAttributedTitle(source_->buttonTitleForEmptyDataSetForState(tableView_, UIControlStateHighlighted),
                                UIControlStateHighlighted);
    // Reads the label frames, so both labels must be placed before this runs.
    const CGRect above = descriptionLabel_->isHidden() ? titleLabel_->frame() : descriptionLabel_->frame();
    button_->setFrame(CGRectMake(20, CGRectGetMaxY(above) + 10, width, 44));
}

void EmptyDataSetView::reloadEmptyDataSet() {
    const bool shows = tableIsEmpty() && (!delegate_ || delegate_->emptyDataSetShouldDisplay(tableView_));
    setHidden(!shows);
    if (!shows) {
        // Undoes the scroll lock that an earlier showing may have set.
        tableView_->setScrollEnabled(true);
        return;
    }
    setFrame(frameUnderHeader());
    const std::shared_ptr<UIImage> image = source_ ? source_->imageForEmptyDataSet(tableView_) : nullptr;
    const CGSize imageSize = image ? image->size() : CGSize{};
    imageView_->setImage(image);
    const double offset = source_ ? source_->verticalOffsetForEmptyDataSet(tableView_) : 0;
    const double space = source_ ? source_->spaceHeightForEmptyDataSet(tableView_) : 10;
    // Centred, then lifted by 20: with no offset, in a frame 480 high an image 100 high starts at
    // 380 / 2 - 20 = 170, the title at 270 + 10 = 280 with the default space, and the description
    // at 320.
    imageView_->setFrame(CGRectMake((frame().size.width - imageSize.width) / 2,
                                    (frame().size.height - imageSize.height) / 2 - 20 + offset, imageSize.width,
                                    imageSize.height));
    titleLabel_->setAttributedText(source_ ? source_->titleForEmptyDataSet(tableView_) : std::nullopt);
    titleLabel_->setFrame(CGRectMake(20, CGRectGetMaxY(imageView_->frame()) + space, frame().size.width - 40, 40));
    std::optional<NSAttributedString> description = source_ ? source_->descriptionForEmptyDataSet(tableView_) : std::nullopt;
    descriptionLabel_->setHidden(!description);
    descriptionLabel_->setAttributedText(std::move(description));
    const double textWidth = frame().size.width - 40;
    // Measured after the text is set, at the width the label will have and with no height limit.
    const double textHeight = descriptionLabel_->sizeThatFits(CGSizeMake(textWidth, CGFLOAT_MAX)).height;
    descriptionLabel_->setFrame(CGRectMake(20, CGRectGetMaxY(titleLabel_->frame()), textWidth, textHeight));
    layoutButton(textWidth);
    setBackgroundColor(source_ ? source_->backgroundColorForEmptyDataSet(tableView_) : std::nullopt);
    setUserInteractionEnabled(!delegate_ || delegate_->emptyDataSetShouldAllowTouch(tableView_));
    // Without a delegate the table does not scroll while the placeholder shows.
    tableView_->setScrollEnabled(delegate_ && delegate_->emptyDataSetShouldAllowScroll(tableView_));
    tableView_->bringSubviewToFront(this);
}

}  // namespace quelto
