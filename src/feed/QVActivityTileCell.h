#pragma once
// A table row around one activity tile: the tile across the row, its own tap off (the table's
// selection opens the activity), and a 16 pt grey gap under it. The tile and the gap are made
// on the row's first use and reused for the next activity. The host sets the table's width
// before the first use. Main thread only.

#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"
#include "feed/QVActivityTileView.h"

namespace quelto {

class QVPublishAtom;

class QVActivityTileCell : public QVTableViewCell {
public:
    static constexpr double kGapHeight = 16;

    using QVTableViewCell::QVTableViewCell;

    double tableWidth() const { return tableWidth_; }
    void setTableWidth(double width) { tableWidth_ = width; }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    // Keeps the activity without drawing it.
    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    // Keeps the activity and lays the row out.
    void setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom);
    void updateUI();

    QVActivityTileView* tileView() const { return tile_.get(); }
    UIView* spView() const { return spView_.get(); }

protected:
    // Where the tile of this row sits in a table `tableWidth` wide, and a new tile for it.
    virtual CGRect tileFrame(double tableWidth) const = 0;
    virtual std::shared_ptr<QVActivityTileView> makeTile(CGRect frame) const = 0;

private:
    std::shared_ptr<QVPublishAtom> atom_;
    double tableWidth_ = 0;
    std::shared_ptr<QVActivityTileView> tile_;
    std::shared_ptr<UIView> spView_;
};

}  // namespace quelto
