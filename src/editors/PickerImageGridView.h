#pragma once
// The read-only grid of a post's pictures, five square cells a row: (w - 20) / 5 on a side, 5
// apart, 5 above the first row and under the last, none at the ends. It shows the post's
// pictures in their order (a voice clip is left out) and never changes the post: a tap on a
// picture posts "_IMAGE_BROWER_SELECTION_ACTION_" with the picture and the post, and the
// screen underneath opens the browser. Every layout rebuilds the cells from the post and then
// tells the owner through the frame handle; the grid does not watch the post, its owner calls
// updateUI after each change. Album thumbnails are kept from one layout to the next for the
// pictures still shown. Main thread only.

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class QVImageView;
class QVMediaFile;
class QVPublishAtom;
class UIImage;

class PickerImageGridView : public QVBaseView {
public:
    using Handle = std::function<void()>;

    static constexpr double kGap = 5;
    static constexpr std::size_t kCellsPerRow = 5;

    // A white grid whose container fills it; nothing is laid out before updateUI.
    explicit PickerImageGridView(CGRect frame);

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    void setShowHandle(Handle handle) { showHandle_ = std::move(handle); }
    void setFrameHandle(Handle handle) { frameHandle_ = std::move(handle); }

    virtual void updateUI();
    // A tap on the picture cell at `index` of the post's pictures.
    void showImageAction(std::size_t index);

    QVBaseView* imagesContainView() const { return imagesContainView_.get(); }
    // The picture cells, in the pictures' order.
    const std::vector<std::shared_ptr<QVImageView>>& imageCells() const { return imageCells_; }

    // The side of a cell in a container `width` wide.
    static double cellSide(double width);
    // Where slot `index` lies in a container `width` wide.
    static CGRect slotFrame(std::size_t index, double width);
    // The height of a container `width` wide holding `slots` cells; 5 without any.
    static double containerHeight(std::size_t slots, double width);

protected:
    // Sets the container's height for `slots` cells and places one cell per picture; the
    // pictures' number.
    std::size_t layoutPictures(std::size_t extraSlots);
    void finishLayout() const;

private:
    std::shared_ptr<UIImage> cachedThumbnail(const std::shared_ptr<QVMediaFile>& picture) const;

    std::shared_ptr<QVBaseView> imagesContainView_;
    std::shared_ptr<QVPublishAtom> atom_;
    Handle showHandle_;
    Handle frameHandle_;
    std::vector<std::shared_ptr<QVImageView>> imageCells_;
    // The thumbnails of the last layout by the picture they show.
    std::vector<std::pair<std::weak_ptr<QVMediaFile>, std::shared_ptr<UIImage>>> thumbnails_;
};

}  // namespace quelto
