#pragma once
// The page dots under a paging view: how many pages, which one is current, and the dots'
// colours.

#include <algorithm>
#include <optional>

#include "ui/UIColor.h"
#include "ui/UIControl.h"

namespace quelto {

class UIPageControl : public UIControl {
public:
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

private:
    int numberOfPages_ = 0;
    int currentPage_ = 0;
    bool hidesForSinglePage_ = false;
    std::optional<UIColor> pageColor_;
    std::optional<UIColor> currentPageColor_;
};

}  // namespace quelto
