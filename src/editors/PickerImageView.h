#pragma once
// The editable grid of a post's pictures: the read-only grid's cells, then an add cell while
// the post has at most eight pictures, and under them a 20 pt tip line saying how many of the
// nine may still be added. A tap on the add cell runs the owner's add handle. It lays itself
// out once when made, before it has a post (the add cell alone). Main thread only.

#include <memory>

#include "editors/PickerImageGridView.h"

namespace quelto {

class QVImageView;
class UILabel;

class PickerImageView : public PickerImageGridView {
public:
    static constexpr std::size_t kMaxPictures = 9;
    static constexpr double kTipHeight = 20;

    explicit PickerImageView(CGRect frame);

    void setAddHandle(Handle handle) { addHandle_ = std::move(handle); }

    void updateUI() override;
    void addNewImageAction();

    UILabel* tipLable() const { return tipLable_.get(); }
    // None while the post has nine pictures.
    QVImageView* addCell() const { return addCell_.get(); }

private:
    std::shared_ptr<UILabel> tipLable_;
    std::shared_ptr<QVImageView> addCell_;
    Handle addHandle_;
};

}  // namespace quelto
