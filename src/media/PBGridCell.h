#pragma once
// A thumbnail of the image browser's grid: the picture filling the cell, a progress ring while
// it loads, the error picture when it failed, and in selection mode a check button once the
// picture shows. It follows its photo's download progress and end of loading
// (PBPhoto::kProgressNotification, kLoadingDidEndNotification), and dims while touched.
// Main thread only.

#include <cstddef>
#include <memory>

#include "foundation/ObserverToken.h"
#include "ui/UICollectionViewCell.h"

namespace quelto {

class CircularProgressView;
class PBGridViewController;
class PBPhoto;
class UIButton;
class UIImageView;

class PBGridCell : public UICollectionViewCell {
public:
    static constexpr double kSelectedButtonSide = 44;

    explicit PBGridCell(CGRect frame = CGRectZero, std::string reuseIdentifier = {});

    const std::shared_ptr<PBPhoto>& photo() const { return photo_; }
    void setPhoto(std::shared_ptr<PBPhoto> photo);
    void setGridController(PBGridViewController* grid) { gridController_ = grid; }
    std::size_t index() const { return index_; }
    void setIndex(std::size_t index) { index_ = index; }
    bool selectionMode() const { return selectionMode_; }
    void setSelectionMode(bool selection) { selectionMode_ = selection; }
    bool isSelected() const { return isSelected_; }
    void setIsSelected(bool selected);

    void displayImage();
    void showLoadingIndicator();
    void hideLoadingIndicator();
    void showImageFailure();
    void hideImageFailure();
    void selectionButtonPressed();

    UIImageView* imageView() const { return imageView_.get(); }
    CircularProgressView* loadingIndicator() const { return loadingIndicator_.get(); }
    UIImageView* loadingError() const { return loadingError_.get(); }
    UIButton* selectedButton() const { return selectedButton_.get(); }

    void layoutSubviews() override;
    void prepareForReuse() override;
    // The thumbnail dims while a finger is on it.
    void touchesBegan(const UITouch& touch) override;
    void touchesEnded(const UITouch& touch) override;
    void touchesCancelled(const UITouch& touch) override;

private:
    void centerInCell(UIView& view) const;

    std::shared_ptr<PBPhoto> photo_;
    PBGridViewController* gridController_ = nullptr;
    std::size_t index_ = 0;
    bool selectionMode_ = false;
    bool isSelected_ = false;
    std::shared_ptr<UIImageView> imageView_;
    std::shared_ptr<CircularProgressView> loadingIndicator_;
    std::shared_ptr<UIImageView> loadingError_;
    std::shared_ptr<UIButton> selectedButton_;
    ObserverToken loadingDidEnd_;
    ObserverToken progressObserver_;
};

}  // namespace quelto
