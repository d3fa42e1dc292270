/*
 * Stacks an activity's pictures, from index `first` on, in one column of 16:9 images and sizes
 * itself to fit them. Each image carries its place in the full picture list as a tag; a tap hands
 * that tag to browse, which turns it back into an index and posts the picture with its activity as
 * an image browser notification. The activity must not be null.
 */
#include "activities/ActivityPicturesView.h"

#include "BaseUI-Kit/QVImageView.h"
#include "BaseUI-Kit/QVViewController.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "foundation/NotificationCenter.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"
#include "ui/UITapGestureRecognizer.h"

namespace quelto {

namespace {

constexpr double kActivityPictureMargin = 8;
constexpr double kActivityPictureGap = 16;

// At a width of 320 a picture is 304 wide and 304 × 9 / 16 = 171 high.
double activityPictureHeight(double width) { return (width - 2 * kActivityPictureMargin) * 9 / 16; }

}  // namespace

ActivityPicturesView::ActivityPicturesView(const std::shared_ptr<QVPublishAtom>& activity, std::size_t first,
                                           double y, double width)
    : QVBaseView(CGRectZero) {
    const std::vector<std::shared_ptr<QVMediaFile>> pictures = activity->getMultiImagesAtom();
    // The sizes are unsigned, so the subtraction is guarded: a `first` at or past the end gives 0
    // and a view of no height.
    const std::size_t count = pictures.size() > first ? pictures.size() - first : 0;
    setFrame(CGRectMake(0, y, width, heightOf(count, width)));
    setBackgroundColor(UIColor::whiteColor());
    const GlobalData& global = GlobalData::sharedInstance();
    const double height = activityPictureHeight(width);
    for (std::size_t place = first; place < pictures.size(); ++place) {
        const QVMediaFile& picture = *pictures[place];
        // Each picture has a slot of its height plus the gap and starts one margin into it: at a
        // width of 320 the tops are 8, 195 and 382. heightOf counts the same slots, 374 for two,
        // which leaves 8 below the last picture.
        const double top = static_cast<double>(place - first) * (height + kActivityPictureGap) + kActivityPictureMargin;
        auto view = QVUtils::insertImgView(CGRectMake(kActivityPictureMargin, top, width - 2 * kActivityPictureMargin, height),
                                           UIImage::imageNamed(global.defultActivityImage), this);
        view->setImageFile(picture, UIImage::imageNamed(global.getActivityDefaultImg(picture.id.value_or(0))));
        view->setUserInteractionEnabled(true);
        view->setTag(kFirstTag + static_cast<int>(place));
        // The tap holds the activity weakly: the view may outlive the page that shows it.
        QVUtils::addTapGestureTarget(
            this,
            [weak = std::weak_ptr<QVPublishAtom>(activity), tag = view->tag()](UIGestureRecognizer*) {
                if (const auto shown = weak.lock()) {
                    browse(shown, tag);
                }
            },
            view.get());
    }
}

double ActivityPicturesView::heightOf(std::size_t count, double width) {
    return static_cast<double>(count) * (activityPictureHeight(width) + kActivityPictureGap);
}

void ActivityPicturesView::browse(const std::shared_ptr<QVPublishAtom>& activity, std::int64_t tag) {
    const std::vector<std::shared_ptr<QVMediaFile>> pictures = activity->getMultiImagesAtom();
    // The list was read again at the tap, so it may be shorter than when the view was built. A tag
    // below kFirstTag wraps to a huge unsigned value, so the one bounds check catches that too.
    const auto index = static_cast<std::uint64_t>(tag - kFirstTag);
    if (index >= pictures.size()) {
        return;
    }
    NotificationCenter::defaultCenter().post(Notification{
        QVViewController::kImageBrowerAction,
        QVViewController::PostPictureObject{pictures[static_cast<std::size_t>(index)], activity}, nullptr, {}});
}

}  // namespace quelto
