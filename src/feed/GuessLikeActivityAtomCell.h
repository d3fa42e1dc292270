#pragma once
// The row of an activity's summary: the summary 10 pt in from either side, the gap under it.

#include "feed/GuessLikeActivityAtomView.h"
#include "feed/QVActivityTileCell.h"

namespace quelto {

class GuessLikeActivityAtomCell : public QVActivityTileCell {
public:
    using QVActivityTileCell::QVActivityTileCell;
    ~GuessLikeActivityAtomCell() override;

    GuessLikeActivityAtomView* atomView() const {
        return static_cast<GuessLikeActivityAtomView*>(tileView());
    }

protected:
    CGRect tileFrame(double tableWidth) const override;
    std::shared_ptr<QVActivityTileView> makeTile(CGRect frame) const override;
};

}  // namespace quelto
