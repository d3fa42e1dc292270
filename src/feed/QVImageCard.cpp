/*
 * Lays a post's pictures out as pages of a horizontal scroll view and loads each one when
 * scrolling reaches it. update builds the views the first time, resets the state for the new post,
 * places the pages, then runs the scroll handler once itself for the first page. pictures_ and
 * pageAsked_ share the page number as their index, and the page views are found by tag from the
 * same number.
 */
#include "feed/QVImageCard.h"

#include <algorithm>
#include <cmath>

#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "feed/QVImageAtomView.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"
#include "ui/UIPageControl.h"
#include "ui/UIScrollView.h"

namespace quelto {

namespace {

constexpr double kPageDotsHeight = 20;
constexpr double kPageDotSide = 14;

}  // namespace

// Runs once, from the first update, and takes its sizes from the card's frame, which must be set
// by then.
void QVImageCard::setupUI() {
    const CGSize size = frame().size;
    containView_ = QVUtils::insertView(CGRectMake(0, 0, size.width, size.height), this);
    QVUtils::insertSPLine(CGRectMake(0, 0, size.width, 0.5), kSeparatorColor, containView_.get());
    imageScrollView_ = std::make_shared<UIScrollView>(containView_->bounds());
    imageScrollView_->setPagingEnabled(true);
    imageScrollView_->setShowsHorizontalScrollIndicator(false);
    // As the delegate, the card hears of each scroll in scrollViewDidScroll, where the pictures
    // are asked for.
    imageScrollView_->setDelegate(this);
    containView_->addSubview(imageScrollView_);

    const CGSize content = containView_->frame().size;
    imagePageControl_ = std::make_shared<UIPageControl>(
        CGRectMake(0, content.height - kPageDotsHeight, content.width, kPageDotsHeight));
    imagePageControl_->setBackgroundColor(UIColor::clearColor());
    imagePageControl_->setPageImage(QVUtils::resizeImage(UIImage::imageNamed("idot_unselect"),
                                                         CGSizeMake(kPageDotSide, kPageDotSide)));
    imagePageControl_->setCurrentPageImage(QVUtils::resizeImage(
        UIImage::imageNamed("idot_select"), CGSizeMake(kPageDotSide, kPageDotSide)));
    imagePageControl_->setDotSpacing(8);
    // The dots lie over the bottom of the scroll view; taking no touches, they let a swipe that
    // starts on them reach it.
    imagePageControl_->setUserInteractionEnabled(false);
    containView_->addSubview(imagePageControl_);
}

void QVImageCard::update(const std::shared_ptr<QVPublishAtom>& post) {
    if (!containView_) {
        setupUI();
    }
    // The last post's pictures go first, so going back to the first page loads none of them.
    pictures_.clear();
    imageScrollView_->setContentOffset(CGPointMake(0, 0));
    atom_ = post;
    pictures_ = post ? post->getMultiImagesAtom() : std::vector<std::shared_ptr<QVMediaFile>>{};
    // One flag for each picture, all unset, so that the new post's pages can be asked for even
    // where the last post's were.
    pageAsked_.assign(pictures_.size(), false);

    const int count = static_cast<int>(pictures_.size());
    const CGSize pageSize = imageScrollView_->frame().size;
    imagePageControl_->setHidden(count == 1);
    imageScrollView_->setContentSize(CGSizeMake(pageSize.width * count, pageSize.height));
    imagePageControl_->setNumberOfPages(count);
    imagePageControl_->setCurrentPage(0);
    placePages(count);
    // The offset is already 0, so no scroll need follow; this call is what asks for the first
    // picture.
    scrollViewDidScroll(imageScrollView_.get());
}

void QVImageCard::placePages(int count) {
    const CGSize size = frame().size;
    const auto placeholder = UIImage::imageNamed(GlobalData::sharedInstance().defultImage);
    // Pages beyond the pictures leave the scroll view but stay made: rows with many pictures
    // and few alternate, and a page made again for each would be wasted work.
    for (int index = count; index < pagesShown_; ++index) {
        QVImageAtomView& page = *pages_[static_cast<std::size_t>(index)];
        page.forgetImageFile();
        page.removeFromSuperview();
    }
    for (int index = 0; index < count; ++index) {
        const CGRect frame = CGRectMake(index * size.width, 0, size.width, size.height);
        // The index rises by one and pages_ grows with it, so a missing page is always the next
        // one to append.
        if (static_cast<std::size_t>(index) == pages_.size()) {
            auto made = std::make_shared<QVImageAtomView>(frame);
            made->setTag(kPageTagBase + index);
            pages_.push_back(made);
        }
        const std::shared_ptr<QVImageAtomView>& page = pages_[static_cast<std::size_t>(index)];
        // This cancels the last post's download before the placeholder is set below; otherwise a
        // late picture could replace the placeholder.
        page->forgetImageFile();
        page->setFrame(frame);
        // Pages below pagesShown_ are on the scroll view already; only those made now or kept
        // aside need adding.
        if (index >= pagesShown_) {
            imageScrollView_->addSubview(page);
        }
        page->setImage(placeholder);
    }
    pagesShown_ = count;
}

int QVImageCard::selectCurrentPage() {
    // The page is the whole part of offset over width: at width 320, offset 500 gives 1.56, so
    // page 1. The next page thus becomes current only once it is fully reached. A zero width
    // counts as position 0, which avoids the division.
    const double width = imageScrollView_->frame().size.width;
    const double position = width > 0 ? imageScrollView_->contentOffset().x / width : 0;
    const double last = static_cast<double>(pictures_.size());
    // Bounced past either end, the offset names no page; the dots keep the nearest one.
    imagePageControl_->setCurrentPage(static_cast<int>(
        std::trunc(std::isfinite(position) ? std::clamp(position, -1.0, last) : 0.0)));
    // The number passed in may be one past the last page, so callers get the page the control
    // holds, not the one computed here.
    return imagePageControl_->currentPage();
}

void QVImageCard::scrollViewDidScroll(UIScrollView* /*scrollView*/) {
    if (pictures_.empty()) {
        return;
    }
    const int page = selectCurrentPage();
    if (pageAsked_[static_cast<std::size_t>(page)]) {
        return;
    }
    // The flag is set only once the page's view is found, so a page without one can still be asked
    // for at a later scroll.
    if (QVImageAtomView* view = pageView(page)) {
        pageAsked_[static_cast<std::size_t>(page)] = true;
        view->setImageFile(pictures_[static_cast<std::size_t>(page)], atom_);
    }
}

QVImageAtomView* QVImageCard::pageView(int index) const {
    // Picture 3 has tag 1003. Pages kept aside are not under the scroll view, so they are not
    // found; before the first update there is no scroll view and the answer is null.
    return imageScrollView_
               ? dynamic_cast<QVImageAtomView*>(imageScrollView_->viewWithTag(kPageTagBase + index))
               : nullptr;
}

}  // namespace quelto
