#pragma once
// What the two compact views of one activity share (the summary and the friends-joined tile):
// the activity, its picture, and the tap that hands the activity to the host. Inside a table
// row the tile's own tap is off and the row's selection opens the activity. Main thread only.

#include <functional>
#include <memory>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"

namespace quelto {

class QVPublishAtom;
class UILabel;
class UITapGestureRecognizer;

class QVActivityTileView : public QVBaseView {
public:
    using DetailHandle = std::function<void(const std::shared_ptr<QVPublishAtom>&)>;

    // The tile's own tap is on.
    explicit QVActivityTileView(CGRect frame);

    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    virtual void setPublicAtom(const std::shared_ptr<QVPublishAtom>& atom) = 0;

    // True takes the tile's own tap away; false gives it a new one.
    void setDisableUserTapAction(bool disable);
    UITapGestureRecognizer* gesture() const { return gesture_.get(); }

    const DetailHandle& showActivityDetailHandle() const { return showActivityDetailHandle_; }
    void setShowActivityDetailHandle(DetailHandle handle) {
        showActivityDetailHandle_ = std::move(handle);
    }
    // The tap: the host's handle with the activity, when both are there.
    void showActivtyDetailAction();

    QVImageView* imageView() const { return imageView_.get(); }

protected:
    // The thumbnail of the activity's first picture, over one of the default pictures chosen
    // by that picture's id; without pictures, the default picture chosen by the activity's id.
    void showActivityPicture();
    // The activity's title, its joined count ("已报名 12") and its picture.
    void showTitleCountAndPicture(UILabel& title, UILabel& count);

    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<QVImageView> imageView_;

private:
    std::shared_ptr<UITapGestureRecognizer> gesture_;
    DetailHandle showActivityDetailHandle_;
};

}  // namespace quelto
