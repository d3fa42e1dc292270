#pragma once
// A pill-shaped bar of equal-width text segments with a coloured selection background that
// slides to the tapped segment; a left or right swipe moves the selection by one segment. The
// selected segment is the one under the selection background. The owner gives the titles and
// then builds the bar once, after its frame is final; the handle hears the user's choices.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVBtn.h"
#include "ui/UISwipeGestureRecognizer.h"

namespace quelto {

class QVScrollSegmentsView : public QVBaseView {
public:
    using SegmentHandle = std::function<void(std::size_t index)>;
    static constexpr int kFirstSegmentTag = 1000;

    explicit QVScrollSegmentsView(CGRect frame) : QVBaseView(frame) {}

    const std::vector<std::string>& segmentsArray() const { return segmentsArray_; }
    void setSegmentsArray(std::vector<std::string> titles) { segmentsArray_ = std::move(titles); }
    const SegmentHandle& segmentHandle() const { return segmentHandle_; }
    void setSegmentHandle(SegmentHandle handle) { segmentHandle_ = std::move(handle); }
    QVBaseView* selectBGView() const { return selectBGView_.get(); }

    void setupUI();
    QVBtn* getCurrentButton();
    // The user picked `button`.
    void itemClick(QVBtn* button);
    void swipeAction(UISwipeGestureRecognizer* recognizer);

private:
    void select(QVBtn* button);
    QVBtn* segmentAt(std::ptrdiff_t index);

    std::vector<std::string> segmentsArray_;
    SegmentHandle segmentHandle_;
    std::shared_ptr<QVBaseView> selectBGView_;
};

}  // namespace quelto
