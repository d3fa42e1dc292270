#pragma once
// The pictures of a post as pages side by side, with page dots when there is more than one. A
// page's picture is asked for only when the page becomes current, and only once per shown
// post. A reused card shows the next post's pictures on the pages it has (each forgets its
// last picture first), makes the pages missing and takes those beyond the pictures off the
// scroll view, keeping them for a later post with more pictures. The card
// takes the height it is given (198 in a feed row). Main thread only.

#include <memory>
#include <vector>

#include "BaseUI-Kit/QVBaseCard.h"
#include "ui/UIScrollViewDelegate.h"

namespace quelto {

class QVImageAtomView;
class QVMediaFile;
class UIPageControl;
class UIScrollView;

class QVImageCard : public QVBaseCard, public UIScrollViewDelegate {
public:
    static constexpr int kPageTagBase = 1000;

    explicit QVImageCard(CGRect frame = CGRectZero) : QVBaseCard(frame) {}

    static double getCardHeight() { return 198; }
    void update(const std::shared_ptr<QVPublishAtom>& post) override;
    void scrollViewDidScroll(UIScrollView* scrollView) override;

    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    UIScrollView* imageScrollView() const { return imageScrollView_.get(); }
    UIPageControl* imagePageControl() const { return imagePageControl_.get(); }
    // The page view of picture `index`, or null.
    QVImageAtomView* pageView(int index) const;

private:
    void setupUI();
    // Pages 0 to count - 1 showing the placeholder, each without a picture yet.
    void placePages(int count);
    // Moves the dots to the page the offset shows, kept within the pages, and returns it.
    int selectCurrentPage();

    std::shared_ptr<QVPublishAtom> atom_;
    std::vector<std::shared_ptr<QVMediaFile>> pictures_;
    std::vector<bool> pageAsked_;
    // Every page made, shown or kept aside; the first `pagesShown_` are on the scroll view.
    std::vector<std::shared_ptr<QVImageAtomView>> pages_;
    int pagesShown_ = 0;
    std::shared_ptr<UIScrollView> imageScrollView_;
    std::shared_ptr<UIPageControl> imagePageControl_;
};

}  // namespace quelto
