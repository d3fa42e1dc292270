#pragma once
// The hot banner at the top of the home tab: the items of the home data's first area (an
// activity, or an advertisement picture with a caption), one picture a page, paging sideways
// without end and by itself every 5 s. It shows the item's title at the bottom left and a
// counter badge ("02" over "05") above the page dots, whose pointer follows the current dot.
// A tap on an activity hands it to the host; a tap on an advertisement does nothing.
//
// Pages: with n items there are n + 2, the last item first and the first item again at the end;
// page p shows item p - 1 (page n + 1 shows item 0). The automatic step to the first item runs on
// to that repeated page and then jumps back to page 1 without animation.
//
// The banner owns its repeating timer, which holds it weakly: the timer stops when the banner
// leaves the window or a drag begins and starts again when it comes back or the drag ends,
// and it goes with the banner, so a removed banner neither pages nor stays alive. Main thread
// only.

#include <memory>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVImageView.h"
#include "foundation/Timer.h"
#include "ui/UILabel.h"
#include "ui/UIPageControl.h"
#include "ui/UIScrollView.h"
#include "ui/UIScrollViewDelegate.h"

namespace quelto {

class QVHomePageHotActivity;
class QVPublishAtom;

class QVHotView : public QVBaseView, public UIScrollViewDelegate {
public:
    using DetailHandle = std::function<void(const std::shared_ptr<QVPublishAtom>&)>;

    static constexpr Duration kAutoPageInterval = std::chrono::seconds(5);
    static constexpr double kAutoPageSeconds = 1.0;
    static constexpr int kPictureTagBase = 10000;

    explicit QVHotView(CGRect frame);
    ~QVHotView() override;

    // Builds the banner again for `items` and starts paging; an empty list leaves it blank.
    void update(const std::vector<std::shared_ptr<QVHomePageHotActivity>>& items);

    const DetailHandle& showActivityDetailHandle() const { return showActivityDetailHandle_; }
    void setShowActivityDetailHandle(DetailHandle handle) { showActivityDetailHandle_ = std::move(handle); }

    void startAutoPageAnimation();
    void stopAutoPageAnimation();
    // One step of the timer: the next item.
    void autoPageAction();
    // The tap on a picture.
    void imageAtomClickAction();

    void scrollViewDidScroll(UIScrollView* scrollView) override;
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;
    void scrollViewDidEndDraggingWillDecelerate(UIScrollView* scrollView, bool decelerate) override;
    void scrollViewDidEndDecelerating(UIScrollView* scrollView) override;

    const std::vector<std::shared_ptr<QVHomePageHotActivity>>& hotArray() const { return hotArray_; }
    UIScrollView* hotScrollView() const { return hotScrollView_.get(); }
    UIPageControl* pageSegmentControl() const { return pageSegmentControl_.get(); }
    UILabel* titleLable() const { return titleLable_.get(); }
    UILabel* curPageLable() const { return curPageLable_.get(); }
    UILabel* totalPageLable() const { return totalPageLable_.get(); }
    UIView* triangleView() const { return triangleView_.get(); }
    Timer* autoPageTimer() const { return autoPageTimer_.get(); }

protected:
    void didMoveToWindow() override;

private:
    void setupUI();
    void setupCounterBadge(double dotSpacing);
    void updateHotView();
    void updateImageView(std::size_t page);
    void loadPicture(QVImageView& view, const QVHomePageHotActivity& item) const;
    // The page the offset stands nearest to.
    long pageAtOffset() const;
    long itemCount() const;

    std::vector<std::shared_ptr<QVHomePageHotActivity>> hotArray_;
    std::shared_ptr<UIScrollView> hotScrollView_;
    std::shared_ptr<UIPageControl> pageSegmentControl_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UILabel> curPageLable_;
    std::shared_ptr<UILabel> totalPageLable_;
    std::shared_ptr<UIView> counterView_;
    std::shared_ptr<UIView> triangleView_;
    std::unique_ptr<Timer> autoPageTimer_;
    DetailHandle showActivityDetailHandle_;
};

}  // namespace quelto
