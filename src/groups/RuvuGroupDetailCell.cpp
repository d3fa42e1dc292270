/*
 * Builds the row with its fixed fonts and without a selection style, and strips a reused row back
 * to blank so the controller can fill it for another kind.
 */
#include "groups/RuvuGroupDetailCell.h"

#include "ui/UIFont.h"
#include "ui/UILabel.h"

namespace quelto {

RuvuGroupDetailCell::RuvuGroupDetailCell() : UITableViewCell(UITableViewCellStyle::Value1, kReuseIdentifier) {
    selectionStyle = UITableViewCellSelectionStyle::None;
    textLabel()->setFont(UIFont::systemFontOfSize(15));
    detailTextLabel()->setFont(UIFont::systemFontOfSize(14));
}

void RuvuGroupDetailCell::prepare() {
    for (const auto& view : extras_) {
        view->removeFromSuperview();
    }
    // Emptied as well, or the next call would go over views already taken off.
    extras_.clear();
    textLabel()->setText("");
    detailTextLabel()->setText("");
    accessoryType = UITableViewCellAccessoryType::None;
    setBackgroundColor(UIColor::whiteColor());
    contentView()->setBackgroundColor(UIColor::whiteColor());
    // The mark follows the accessory type at the next layout.
    setNeedsLayout();
}

}  // namespace quelto
