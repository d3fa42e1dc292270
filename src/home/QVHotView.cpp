/*
 * Shows the banner items as pages side by side that turn by timer or by drag and run round in a
 * ring. update throws the old subviews away, stores the items with a copy of the last in front and
 * of the first at the end, and builds the view anew, so item n is page n + 1. The page control
 * holds the current item: the timer and the scroll callbacks set it, then updateHotView brings the
 * counter, pointer, picture and title in line with it. A null page control means that there is no
 * banner, and the callbacks check for it. The timer needs a window and at least two items.
 */
#include "home/QVHotView.h"

#include <cmath>
#include <cstdio>

#include "BaseUI-Kit/QVColors.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "foundation/Log.h"
#include "home/QVHomePageAdvertise.h"
#include "home/QVHomePageHotActivity.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/CAShapeLayer.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {

constexpr double kHotShadeHeight = 60;
constexpr double kHotTitleHeight = 32;
constexpr double kHotDotsWidth = 52;
constexpr double kHotDotsHeight = 22;
constexpr double kHotDotSize = 6;
constexpr double kHotBadgeSide = 52;
constexpr double kHotPointerSide = 8;
constexpr double kHotCounterSeconds = 0.5;
constexpr double kHotPointerSeconds = 0.2;

// Pads to two digits: 3 gives "03", 12 gives "12" and 100 stays "100". The buffer has room for any
// 64-bit number with its sign.
std::string twoDigits(long number) {
    char text[24];
    std::snprintf(text, sizeof text, "%02ld", number);
    return text;
}

// A line `width` thick through the square's centre, `length` long, turned 45 degrees: from
// bottom left to top right.
std::vector<CGPoint> slashOutline(double side, double length, double width) {
    const double centre = side / 2;
    // At 45 degrees a length splits evenly into x and y, each being the length over the root of 2.
    // For side 52, length 48 and width 2, half is about 16.97 and edge 0.71, so the first corner
    // is at about (8.32, 42.26); y grows downwards, so that is bottom left.
    const double half = length / 2 / std::sqrt(2.0);
    const double edge = width / 2 / std::sqrt(2.0);
    return {CGPointMake(centre - half - edge, centre + half - edge), CGPointMake(centre - half + edge, centre + half + edge),
            CGPointMake(centre + half + edge, centre - half + edge), CGPointMake(centre + half - edge, centre - half - edge)};
}

// Made without text; updateHotView fills in the numbers.
std::shared_ptr<UILabel> counterLabel(CGRect frame, UIView* view) {
    auto label = QVUtils::insertLabel(frame, "", view);
    label->setTextColor(UIColor::whiteColor());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setFont(UIFont::boldSystemFontOfSize(15));
    return label;
}

}  // namespace

QVHotView::QVHotView(CGRect frame) : QVBaseView(frame) {
    setBackgroundColor(UIColor::colorWithRed(0.56, 0.56, 0.58, 1));
}

QVHotView::~QVHotView() { logFunctionAndLine(); }

// Leaves out the two copies at the ends: one item is stored as three entries and counts as 1, and
// an empty array counts as 0.
long QVHotView::itemCount() const {
    return hotArray_.size() >= 2 ? static_cast<long>(hotArray_.size()) - 2 : 0;
}

void QVHotView::update(const std::vector<std::shared_ptr<QVHomePageHotActivity>>& items) {
    // The timer goes first, so that it cannot turn a page that is being taken down.
    stopAutoPageAnimation();
    if (hotScrollView_) {
        // An animation may still hold the old scroll view, so it is cut off here from calling back
        // into the new state.
        hotScrollView_->setDelegate(nullptr);
    }
    cleanSubView();
    hotScrollView_.reset();
    pageSegmentControl_.reset();
    titleLable_.reset();
    curPageLable_.reset();
    totalPageLable_.reset();
    counterView_.reset();
    triangleView_.reset();
    hotArray_.clear();
    // Without items the pointers stay null, which is the state the other methods check for.
    if (items.empty()) {
        return;
    }
    // The copies let the ring turn past either end without a visible jump back. Items A, B, C are
    // stored as C, A, B, C, A; a single A becomes A, A, A.
    hotArray_.push_back(items.back());
    hotArray_.insert(hotArray_.end(), items.begin(), items.end());
    hotArray_.push_back(items.front());
    setupUI();
    // Does nothing while the view is outside a window; didMoveToWindow starts the timer then.
    startAutoPageAnimation();
}

void QVHotView::setupUI() {
    const CGSize size = bounds().size;
    const double width = size.width;
    const long count = itemCount();

    hotScrollView_ = std::make_shared<UIScrollView>(CGRectMake(0, 0, width, size.height));
    hotScrollView_->setPagingEnabled(true);
    hotScrollView_->setShowsHorizontalScrollIndicator(false);
    hotScrollView_->setShowsVerticalScrollIndicator(false);
    // Counts the copies too: three items 320 wide make five pages, 1600 in all.
    hotScrollView_->setContentSize(CGSizeMake(static_cast<double>(hotArray_.size()) * width, size.height));
    addSubview(hotScrollView_);
    const auto placeholder = UIImage::imageNamed(GlobalData::sharedInstance().defultActivityImage);
    for (std::size_t page = 0; page < hotArray_.size(); ++page) {
        auto picture = QVUtils::insertImgView(CGRectMake(static_cast<double>(page) * width, 0, width, size.height),
                                              placeholder, hotScrollView_.get());
        picture->setContentMode(UIViewContentMode::ScaleAspectFill);
        picture->setClipsToBounds(true);
        // updateImageView finds the picture of a page again by this tag, so both must use the same
        // base and the index in hotArray_.
        picture->setTag(kPictureTagBase + static_cast<int>(page));
        picture->setUserInteractionEnabled(true);
        QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { imageAtomClickAction(); }, picture.get());
        loadPicture(*picture, *hotArray_[page]);
    }
    // Starts on the first real item, as page 0 is the copy of the last. The delegate is set
    // afterwards, so this move does not report a scroll while the view is half built.
    hotScrollView_->setContentOffset(CGPointMake(width, 0));
    hotScrollView_->setDelegate(this);

    auto shade = QVUtils::insertView(CGRectMake(0, size.height - kHotShadeHeight, width, kHotShadeHeight), this);
    shade->insertGradientLayer();
    // The shade lies over the lower part of the pictures; without this it would swallow their
    // taps.
    shade->setUserInteractionEnabled(false);

    // The 82 taken off the width are 10 on the left, 10 before the dots, 52 for the dots and 10 on
    // the right. At 320 the title runs from 10 to 248 and the dots from 258 to 310.
    titleLable_ = QVUtils::insertLabel(
        CGRectMake(10, size.height - kHotTitleHeight, width - 82, kHotTitleHeight), "", this);
    titleLable_->setBackgroundColor(UIColor::clearColor());
    titleLable_->setTextColor(UIColor::whiteColor());
    titleLable_->setFont(UIFont::boldSystemFontOfSize(15));

    // Shares what the dots leave of the 52 points among the gaps between them and at both ends:
    // three items give (52 - 18) / 4 = 8.5. update calls setupUI only with items, so count is at
    // least 1.
    const double dotSpacing = (kHotDotsWidth - kHotDotSize * static_cast<double>(count)) / static_cast<double>(count + 1);
    pageSegmentControl_ = std::make_shared<UIPageControl>(
        CGRectMake(CGRectGetMaxX(titleLable_->frame()) + 10, size.height - kHotDotsHeight, kHotDotsWidth, kHotDotsHeight));
    pageSegmentControl_->setNumberOfPages(static_cast<int>(count));
    pageSegmentControl_->setDotSpacing(dotSpacing);
    pageSegmentControl_->setPageIndicatorTintColor(UIColor::whiteColor());
    pageSegmentControl_->setCurrentPageIndicatorTintColor(QVColors::kAppGreen);
    pageSegmentControl_->setUserInteractionEnabled(false);
    addSubview(pageSegmentControl_);
    setupCounterBadge(dotSpacing);
    updateHotView();
}

// Needs the page control in place, since the badge takes its x from it.
void QVHotView::setupCounterBadge(double dotSpacing) {
    const double x = pageSegmentControl_->frame().origin.x;
    // The badge is 58 high and starts 80 above the lower edge, so it ends 22 above it, just where
    // the dots begin.
    counterView_ = QVUtils::insertView(
        CGRectMake(x, bounds().size.height - 80, kHotBadgeSide, kHotBadgeSide + 6), this);
    counterView_->setUserInteractionEnabled(false);
    auto square = QVUtils::insertView(CGRectMake(0, 0, kHotBadgeSide, kHotBadgeSide), counterView_.get());
    square->setBackgroundColor(QVColors::kAppGreen);
    square->layer().cornerRadius = 2;
    square->setClipsToBounds(true);
    auto slash = CAShapeLayer::layer();
    slash->frame = square->bounds();
    slash->path = slashOutline(kHotBadgeSide, kHotBadgeSide - 4, 2);
    slash->fillColor = UIColor::whiteColor();
    square->layer().addSublayer(slash);
    const double half = kHotBadgeSide / 2;
    // The slash parts the square: the current number goes top left and the total bottom right,
    // each moved 2 towards the middle.
    curPageLable_ = counterLabel(CGRectMake(2, 0, half, half), square.get());
    totalPageLable_ = counterLabel(CGRectMake(half - 2, half, half, half), square.get());

    // Centres the pointer on the first dot: with a spacing of 8.5 the dot's middle is at 11.5 and
    // the pointer starts at 7.5. Badge and page control share their x, so no conversion is needed.
    // At y 50 the pointer overlaps the square by 2 and leaves no gap.
    triangleView_ = QVUtils::insertView(
        CGRectMake(kHotDotSize / 2 + dotSpacing - kHotPointerSide / 2, 50, kHotPointerSide, kHotPointerSide),
        counterView_.get());
    auto pointer = CAShapeLayer::layer();
    pointer->frame = triangleView_->bounds();
    pointer->path = {CGPointMake(0, 0), CGPointMake(4, 6), CGPointMake(8, 0)};
    pointer->fillColor = QVColors::kAppGreen;
    triangleView_->layer().addSublayer(pointer);
}

void QVHotView::loadPicture(QVImageView& view, const QVHomePageHotActivity& item) const {
    const GlobalData& global = GlobalData::sharedInstance();
    // An activity wins over an advertisement, and the return keeps it so even when the activity
    // has no picture; the view then keeps the image it has.
    if (item.activity) {
        if (const std::shared_ptr<QVMediaFile> picture = item.activity->getSingleImageAtom()) {
            // The id chooses the placeholder, so an item gets the same one each time it is loaded.
            view.setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForPublish(*picture),
                                 UIImage::imageNamed(global.getActivityDefaultImg(item.activity->id)));
        }
        return;
    }
    if (item.advertise) {
        view.setImageFromURL(item.advertise->url, UIImage::imageNamed(global.getActivityDefaultImg(item.advertise->id)));
    }
}

void QVHotView::updateHotView() {
    if (!pageSegmentControl_) {
        return;
    }
    const int current = pageSegmentControl_->currentPage();
    // The block holds the label itself and not the view, so the label outlives an update that
    // replaces it. The control counts from 0 and the counter from 1.
    UIView::transitionWithView(curPageLable_.get(), kHotCounterSeconds, UIViewAnimationOptionTransitionCrossDissolve,
                               [label = curPageLable_, current] { label->setText(twoDigits(current + 1)); });
    totalPageLable_->setText(twoDigits(itemCount()));
    const std::vector<CGRect> dots = pageSegmentControl_->dotFrames();
    // Without a frame for the current dot the pointer stays where it is.
    if (static_cast<std::size_t>(current) < dots.size()) {
        // The pointer over the current dot; the badge stands right above the dots.
        CGRect frame = triangleView_->frame();
        frame.origin.x = CGRectGetMidX(dots[static_cast<std::size_t>(current)]) - kHotPointerSide / 2;
        UIView::animateWithDuration(kHotPointerSeconds, [pointer = triangleView_, frame] { pointer->setFrame(frame); });
    }
    // One further than the dot, because of the copy in front.
    updateImageView(static_cast<std::size_t>(current) + 1);
}

void QVHotView::updateImageView(std::size_t page) {
    if (page >= hotArray_.size()) {
        return;
    }
    // A missing tag or a view of another class gives null, and the picture and title are left
    // alone.
    auto* picture = dynamic_cast<QVImageView*>(hotScrollView_->viewWithTag(kPictureTagBase + static_cast<int>(page)));
    if (!picture) {
        return;
    }
    const QVHomePageHotActivity& item = *hotArray_[page];
    // setupUI has loaded each page already; this loads the one on show again whenever it comes up.
    loadPicture(*picture, item);
    if (item.activity) {
        // A missing title clears the label, so that the last item's title does not stay; an item
        // with neither part leaves it unchanged.
        titleLable_->setText(item.activity->title.value_or(""));
    } else if (item.advertise) {
        titleLable_->setText(item.advertise->title.value_or(""));
    }
}

// Paging by itself.

void QVHotView::startAutoPageAnimation() {
    // Stopping first means that two timers never run together, however often this is called, and
    // the interval starts afresh.
    stopAutoPageAnimation();
    // A single item has nowhere to turn to, and outside a window nobody would see it.
    if (!pageSegmentControl_ || pageSegmentControl_->numberOfPages() < 2 || !window()) {
        return;
    }
    // The timer holds the view weakly, so it does not keep a dropped banner alive.
    autoPageTimer_ = Timer::scheduled(kAutoPageInterval, true, [weak = weak_from_this()] {
        if (auto self = std::static_pointer_cast<QVHotView>(weak.lock())) {
            self->autoPageAction();
        }
    });
}

// May be called without a timer, so callers need not check.
void QVHotView::stopAutoPageAnimation() {
    if (autoPageTimer_) {
        autoPageTimer_->invalidate();
        autoPageTimer_.reset();
    }
}

// Runs on entering and on leaving a window, so a banner out of sight does not go on turning.
void QVHotView::didMoveToWindow() {
    if (window()) {
        startAutoPageAnimation();
    } else {
        stopAutoPageAnimation();
    }
}

void QVHotView::autoPageAction() {
    if (!pageSegmentControl_) {
        return;
    }
    const long count = itemCount();
    // Wraps after the last item: with three, 0, 1, 2 and then 0 again.
    const long next = pageSegmentControl_->currentPage() + 1 == count ? 0 : pageSegmentControl_->currentPage() + 1;
    pageSegmentControl_->setCurrentPage(static_cast<int>(next));
    const double width = bounds().size.width;
    // The animation blocks take this pointer instead of `this`, so the scroll view they move stays
    // alive while they hold it.
    const std::shared_ptr<UIScrollView> scroll = hotScrollView_;
    // Item `next` is at page next + 1: going to item 1 at a width of 320 scrolls to 640.
    if (next != 0) {
        UIView::animateWithDuration(kAutoPageSeconds, [scroll, width, next] {
            scroll->setContentOffset(CGPointMake(static_cast<double>(next + 1) * width, 0));
        });
    } else {
        // On to the first item repeated at the end, then back to its real page unseen.
        UIView::animateWithDuration(
            kAutoPageSeconds,
            [scroll, width, count] { scroll->setContentOffset(CGPointMake(static_cast<double>(count + 1) * width, 0)); },
            [weak = weak_from_this(), weakScroll = std::weak_ptr(scroll), width](bool) {
                auto self = std::static_pointer_cast<QVHotView>(weak.lock());
                auto still = weakScroll.lock();
                // An update during the animation may have replaced the scroll view; then the jump
                // back is dropped.
                if (self && still && self->hotScrollView_ == still) {
                    still->setContentOffset(CGPointMake(width, 0));
                }
            });
    }
    updateHotView();
}

void QVHotView::imageAtomClickAction() {
    if (!pageSegmentControl_) {
        return;
    }
    // The entry comes from the page control and not from the tapped picture, so one handler serves
    // all pages, copies included. An advertisement has no activity, and its tap does nothing.
    const std::size_t entry = static_cast<std::size_t>(pageSegmentControl_->currentPage()) + 1;
    if (entry < hotArray_.size() && hotArray_[entry]->activity && showActivityDetailHandle_) {
        showActivityDetailHandle_(hotArray_[entry]->activity);
    }
}

// Following the scroll.

long QVHotView::pageAtOffset() const {
    // Rounds to the nearest page: an offset of 500 at a width of 320 is 1.56, so page 2. A view
    // without width gives 0 instead of a division by zero.
    const double width = hotScrollView_->bounds().size.width;
    return width > 0 ? std::lround(hotScrollView_->contentOffset().x / width) : 0;
}

void QVHotView::scrollViewDidScroll(UIScrollView* /*scrollView*/) {
    if (!pageSegmentControl_) {
        return;
    }
    const long page = pageAtOffset();
    // The copy at the end stands for the first item: with three items page 4 gives dot 0, and page
    // 2 gives dot 1.
    pageSegmentControl_->setCurrentPage(page >= itemCount() + 1 ? 0 : static_cast<int>(page - 1));
    updateHotView();
}

// The timer must not turn the page under the user's finger; it starts again with a full interval
// when the drag ends.
void QVHotView::scrollViewWillBeginDragging(UIScrollView* /*scrollView*/) { stopAutoPageAnimation(); }

void QVHotView::scrollViewDidEndDraggingWillDecelerate(UIScrollView* /*scrollView*/, bool /*decelerate*/) {
    startAutoPageAnimation();
}

// Once the scroll rests on a copy, moves without animation to the real page with the same item, so
// the user can drag on in the same direction. With three items page 4 goes to page 1 and page 0 to
// page 3.
void QVHotView::scrollViewDidEndDecelerating(UIScrollView* /*scrollView*/) {
    const long page = pageAtOffset();
    const double width = hotScrollView_->bounds().size.width;
    if (page >= itemCount() + 1) {
        hotScrollView_->setContentOffset(CGPointMake(width, 0));
    } else if (page == 0) {
        hotScrollView_->setContentOffset(CGPointMake(static_cast<double>(itemCount()) * width, 0));
    }
}

}  // namespace quelto
