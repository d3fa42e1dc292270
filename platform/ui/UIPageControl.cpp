/*
 * Lays out the dots in two passes: the first adds up their sizes, as each may follow its picture,
 * and the second places them from the start of the centred row.
 */
#include "ui/UIPageControl.h"

namespace quelto {

std::vector<CGRect> UIPageControl::dotFrames() const {
    if (hidesForSinglePage_ && numberOfPages_ <= 1) {
        return {};
    }
    std::vector<CGSize> sizes;
    double width = 0;
    for (int page = 0; page < numberOfPages_; ++page) {
        sizes.push_back(dotSize(page));
        width += sizes.back().width + (page > 0 ? dotSpacing_ : 0);
    }
    const CGRect bounds = this->bounds();
    // Three plain dots make 3 * 7 + 2 * 9 = 39, so in a control 100 wide the first starts at 30.5.
    double x = CGRectGetMidX(bounds) - width / 2;
    std::vector<CGRect> frames;
    for (const CGSize size : sizes) {
        frames.push_back(CGRectMake(x, CGRectGetMidY(bounds) - size.height / 2, size.width, size.height));
        x += size.width + dotSpacing_;
    }
    return frames;
}

CGSize UIPageControl::dotSize(int page) const {
    const auto& image = page == currentPage_ ? currentPageImage_ : pageImage_;
    return image ? image->size() : CGSizeMake(kDotSize, kDotSize);
}

}  // namespace quelto
