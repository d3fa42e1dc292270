/*
 * Shows one place in a subtitle-style table row and draws the row's own bottom line, which is
 * placed again at every layout.
 */
#include "editors/ChooseAddressCell.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "core/QVUtils.h"
#include "services/PlaceSearch.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kPlaceIconSide = 20;
constexpr double kPlaceLineHeight = 0.5;

}  // namespace

ChooseAddressCell::ChooseAddressCell() : UITableViewCell(UITableViewCellStyle::Subtitle, kIdentifier) {
    selectionStyle = UITableViewCellSelectionStyle::None;
    imageView()->setImage(QVUtils::resizeImage(UIImage::imageNamed("activity_id_icon"), CGSizeMake(kPlaceIconSide, kPlaceIconSide)));
    // The table draws no lines: each row draws the one under it.
    separatorLine_ = QVUtils::insertSPLine(CGRectZero, UIColor::lightGrayColor(), contentView());
}

void ChooseAddressCell::setPlace(const Place& place) {
    textLabel()->setText(place.name);
    detailTextLabel()->setText(place.address);
}

void ChooseAddressCell::layoutSubviews() {
    UITableViewCell::layoutSubviews();
    const CGSize size = contentView()->frame().size;
    // The line lies inside the content view, with its lower edge on the bottom: at a height of 52
    // it starts at 51.5.
    separatorLine_->setFrame(CGRectMake(0, size.height - kPlaceLineHeight, size.width, kPlaceLineHeight));
}

}  // namespace quelto
