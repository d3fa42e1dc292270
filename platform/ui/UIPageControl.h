#pragma once
// The page dots under a paging view: how many pages, which one is current, and the dots'
// colours or pictures. The dots sit in a row centred in the control.

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "ui/UIColor.h"
#include "ui/UIControl.h"
#include "ui/UIImage.h"

namespace quelto {

class UIPageControl : public UIControl {
public:
    // A dot without a picture, and the room between two dots unless set otherwise.
    static constexpr double kDotSize = 7;
    static constexpr double kDotGap = 9;

    explicit UIPageControl(CGRect frame = CGRectZero) : UIControl(frame) {}

    int numberOfPages() const { return numberOfPages_; }
    void setNumberOfPages(int pages) {
        numberOfPages_ = std::max(0, pages);
        setCurrentPage(currentPage_);
    }
    int currentPage() const { return currentPage_; }
    // Kept within the pages.
    void setCurrentPage(int page) { currentPage_ = std::clamp(page, 0, std::max(0, numberOfPages_ - 1)); }
    bool hidesForSinglePage() const { return hidesForSinglePage_; }
    void setHidesForSinglePage(bool hides) { hidesForSinglePage_ = hides; }
    const std::optional<UIColor>& pageIndicatorTintColor() const { return pageColor_; }
    void setPageIndicatorTintColor(std::optional<UIColor> color) { pageColor_ = color; }
    const std::optional<UIColor>& currentPageIndicatorTintColor() const { return currentPageColor_; }
    void setCurrentPageIndicatorTintColor(std::optional<UIColor> color) { currentPageColor_ = color; }
    // Pictures drawn in place of the round dots, at their own size: the current page's and
    // the other pages'.
    const std::shared_ptr<UIImage>& currentPageImage() const { return currentPageImage_; }
    void setCurrentPageImage(std::shared_ptr<UIImage> image) { currentPageImage_ = std::move(image); }
    const std::shared_ptr<UIImage>& pageImage() const { return pageImage_; }
    void setPageImage(std::shared_ptr<UIImage> image) { pageImage_ = std::move(image); }

    // The room between two dots.
    double dotSpacing() const { return dotSpacing_; }
    void setDotSpacing(double spacing) { dotSpacing_ = std::max(0.0, spacing); }

    // Where each page's dot lies, in the control's own coordinates; none while a single page
    // hides them.
    std::vector<CGRect> dotFrames() const;

private:
    CGSize dotSize(int page) const;

    int numberOfPages_ = 0;
    int currentPage_ = 0;
    bool hidesForSinglePage_ = false;
    double dotSpacing_ = kDotGap;
    std::optional<UIColor> pageColor_;
    std::optional<UIColor> currentPageColor_;
    std::shared_ptr<UIImage> currentPageImage_;
    std::shared_ptr<UIImage> pageImage_;
};

}  // namespace quelto
