/*
 * Builds and redraws the banner of one post that is being sent or has failed. initWithFrame lays
 * out the subviews, starts to observe publishState and draws the current state; later changes are
 * carried to the main queue and drawn by updatePublishingActivityView. The subviews are not held
 * in fields but found again by their tags. When the state is neither sending nor failed, the
 * banner draws nothing and calls the reload handle instead. The two buttons pass the post to
 * QVPublishManager and then call the same handle.
 */
#include "publishing/QVPublishFailedNotificationView.h"

#include <optional>

#include "BaseUI-Kit/QVImageView.h"
#include "core/QVUtils.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishManager.h"
#include "ui/UIActivityIndicatorView.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UIImageView.h"

namespace quelto {

namespace {

constexpr UIColor kFailedColor = UIColor::fromRGB(254, 207, 195);
constexpr UIColor kSendingColor = UIColor::fromRGB(242, 242, 242);
// The two values of publishState that the banner draws.
constexpr std::int32_t kSending = 1;
constexpr std::int32_t kFailed = 2;
constexpr double kMarkSide = 30;
constexpr double kButtonSide = 40;
constexpr double kButtonImageSide = 25;

// What the banner shows of each kind of post: its texts and its icon.
struct TipKeys {
    const char* sending;
    const char* failed;
    const char* icon;
};

// None for a kind outside the four below; the callers then give an empty text or leave the image
// view alone.
std::optional<TipKeys> tipKeys(const QVPublishAtom& atom) {
    switch (atom.type.value_or(0)) {
        case QVPublishAtom::kTypeBlog:
            return TipKeys{"PUBLISH_BLOG_ING_TIP", "PUBLISH_BLOG_FAIL_TIP", "log_btn_default"};
        case QVPublishAtom::kTypeVote:
            return TipKeys{"PUBLISH_VOTE_ING_TIP", "PUBLISH_VOTE_FAIL_TIP", "vote_btn_default"};
        case QVPublishAtom::kTypeActivity:
            return TipKeys{"PUBLISH_ACTIVITY_ING_TIP", "PUBLISH_ACTIVITY_FAIL_TIP", "activity_btn_default"};
        case QVPublishAtom::kTypeActivityNotice:
            return TipKeys{"PUBLISH_NOTICE_ING_TIP", "PUBLISH_NOTICE_FAIL_TIP", "notice_btn_default"};
        default:
            return std::nullopt;
    }
}

// Null when the tag is not found or its view is of another class, so callers test the result and
// skip that part.
template <class View>
View* tagged(UIView& banner, int tag) {
    return dynamic_cast<View*>(banner.viewWithTag(tag));
}

}  // namespace

QVPublishFailedNotificationView::QVPublishFailedNotificationView(CGRect frame, std::shared_ptr<QVPublishAtom> atom)
    : QVBaseView(frame), atom_(std::move(atom)) {}

std::shared_ptr<QVPublishFailedNotificationView> QVPublishFailedNotificationView::initWithFrame(
    CGRect frame, std::shared_ptr<QVPublishAtom> atom) {
    if (!atom || atom->publishState.get().value_or(0) == 0) {
        return nullptr;
    }
    // The banner must be held by a shared_ptr before it observes: observePublishState takes
    // weak_from_this, which is still empty inside a constructor.
    std::shared_ptr<QVPublishFailedNotificationView> banner(new QVPublishFailedNotificationView(frame, std::move(atom)));
    banner->setupUI();
    banner->base_cleanKVO();
    banner->base_setupKVO();
    // Needs the controller that base_setupKVO has just made. Observing starts before the first
    // drawing, so a change that falls between the two still brings a redraw.
    banner->observePublishState();
    banner->updatePublishingActivityView(banner->atom_, *banner);
    return banner;
}

// A redraw still waiting on the main queue holds only a weak pointer, so it finds no banner and
// does nothing.
QVPublishFailedNotificationView::~QVPublishFailedNotificationView() { base_cleanKVO(); }

// At a width of 320 and a height of 60, the spinner takes x 10 to 40, the label 50 to 220, retry
// 230 to 270 and delete 270 to 310. The label's width, w - 150, depends on the buttons' places, so
// change them together.
void QVPublishFailedNotificationView::setupUI() {
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    setBackgroundColor(kFailedColor);
    layer().borderWidth = 0.5;
    layer().borderColor = kSendingColor;
    setClipsToBounds(true);

    auto indicator = std::make_shared<UIActivityIndicatorView>(CGRectMake(10, (h - kMarkSide) / 2, kMarkSide, kMarkSide));
    indicator->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_SENDING"));
    indicator->setTag(kIndicatorTag);
    indicator->setColor(UIColor::fromRGB(241, 122, 93));
    addSubview(indicator);

    auto label = QVUtils::insertLabel(CGRectMake(50, 0, w - 150, h), "", this);
    label->setTag(kLabelTag);
    label->setTextColor(UIColor::fromRGB(50, 50, 50));
    label->setFont(UIFont::systemFontOfSize(15));

    // The mark has the spinner's frame; updatePublishingActivityView shows one and hides the
    // other.
    auto mark = QVUtils::insertImgView(CGRectMake(10, (h - kMarkSide) / 2, kMarkSide, kMarkSide),
                                       QVUtils::resizeImage(UIImage::imageNamed("publish_failed"),
                                                            CGSizeMake(kMarkSide, kMarkSide)),
                                       this);
    mark->setTag(kFailedImageTag);
    mark->setHidden(true);

    const auto addButton = [&](double x, int tag, const char* image, const char* name,
                               void (QVPublishFailedNotificationView::*action)()) {
        auto button = std::make_shared<UIButton>(CGRectMake(x, (h - kButtonSide) / 2, kButtonSide, kButtonSide));
        button->setTag(tag);
        button->setAccessibilityLabel(NSLocalizedString(name));
        button->setImage(QVUtils::resizeImage(UIImage::imageNamed(image), CGSizeMake(kButtonImageSide, kButtonImageSide)),
                         UIControlStateNormal);
        button->addTarget(this, action, UIControlEventTouchUpInside);
        addSubview(button);
    };
    addButton(w - 50, kDeleteTag, "publish_fail_delete", "ACCESSIBILITY_DELETE",
              &QVPublishFailedNotificationView::deletePublishFailedAction);
    addButton(w - 90, kRetryTag, "publish_fail_retry", "GLOBAL_RETRY",
              &QVPublishFailedNotificationView::resendPublishFailedAction);
}

// The state changes on the send queue's threads; the banner is redrawn on the main thread with
// the state of that moment, and only while it still observes the post.
void QVPublishFailedNotificationView::observePublishState() {
    // The banner owns the controller, so a strong pointer in the observer would let the banner
    // keep itself alive.
    std::weak_ptr<UIView> weak = weak_from_this();
    kvoController_->observe<std::optional<std::int32_t>>(atom_->publishState, [weak](const std::optional<std::int32_t>&) {
        DispatchQueue::main().async([weak] {
            auto self = std::static_pointer_cast<QVPublishFailedNotificationView>(weak.lock());
            // base_cleanKVO drops the controller, so a redraw queued before that call does not
            // reach the reload handle afterwards.
            if (self && self->kvoController_) {
                self->updatePublishingActivityView(self->atom_, *self);
            }
        });
    });
}

// The subviews are looked up in `view`, which need not be this banner, while the reload handle
// called is this banner's own.
void QVPublishFailedNotificationView::updatePublishingActivityView(const std::shared_ptr<QVPublishAtom>& atom,
                                                                   UIView& view) {
    const std::int32_t state = atom->publishState.get().value_or(0);
    if (state != kSending && state != kFailed) {
        if (reloadHandle_) {
            reloadHandle_(atom);
        }
        return;
    }
    const bool failed = state == kFailed;
    view.setBackgroundColor(failed ? kFailedColor : kSendingColor);
    if (auto* label = tagged<UILabel>(view, kLabelTag)) {
        label->setText(failed ? getPublishFailedString(*atom) : getPublishingString(*atom));
    }
    // Retry and delete are hidden together with the mark while the post is being sent, so they can
    // be tapped only after a failure.
    for (const int tag : {kFailedImageTag, kDeleteTag, kRetryTag}) {
        if (UIView* shown = view.viewWithTag(tag)) {
            shown->setHidden(!failed);
        }
    }
    if (auto* indicator = tagged<UIActivityIndicatorView>(view, kIndicatorTag)) {
        if (failed) {
            indicator->stopAnimating();
        } else {
            indicator->startAnimating();
        }
        indicator->setHidden(failed);
    }
}

std::string QVPublishFailedNotificationView::getPublishingString(const QVPublishAtom& atom) {
    const auto keys = tipKeys(atom);
    return keys ? NSLocalizedString(keys->sending) : std::string();
}

std::string QVPublishFailedNotificationView::getPublishFailedString(const QVPublishAtom& atom) {
    const auto keys = tipKeys(atom);
    return keys ? NSLocalizedString(keys->failed) : std::string();
}

// The kind is checked first, so a post of another kind leaves the view alone even when it has a
// picture.
void QVPublishFailedNotificationView::setPublishingImage(const QVPublishAtom& atom, UIImageView& imageView) {
    const auto keys = tipKeys(atom);
    if (!keys) {
        return;
    }
    if (const std::shared_ptr<QVMediaFile> picture = atom.getSingleImageAtom()) {
        const std::optional<std::string>& file = picture->localURL;
        // A picture without a local file clears the image; the icon below is for posts without a
        // picture.
        imageView.setImage(file ? UIImage::imageWithContentsOfFile(*file) : nullptr);
        return;
    }
    imageView.setImage(UIImage::imageNamed(keys->icon));
}

// The handle may drop the owner's hold on this banner; it stays alive until the action ends.
void QVPublishFailedNotificationView::deletePublishFailedAction() {
    auto keep = shared_from_this();
    // The post leaves the manager's list before the handle runs, so an owner that rebuilds from
    // that list no longer finds it.
    QVPublishManager::sharedInstance().cleanPublish(atom_);
    if (reloadHandle_) {
        reloadHandle_(atom_);
    }
}

void QVPublishFailedNotificationView::resendPublishFailedAction() {
    auto keep = shared_from_this();
    // Set before the send is queued: the send changes the state on other threads, and setting it
    // afterwards could overwrite a result that had already come.
    atom_->publishState.set(kSending);
    // A failed post is still listed, so it goes straight to realPublish; publish would list it a
    // second time and give it a new create time.
    QVPublishManager::sharedInstance().realPublish(atom_);
    if (reloadHandle_) {
        reloadHandle_(atom_);
    }
}

void QVPublishFailedNotificationView::base_cleanKVO() { kvoController_.reset(); }

// Makes only the controller; the observation itself starts in observePublishState.
void QVPublishFailedNotificationView::base_setupKVO() {
    if (!kvoController_) {
        kvoController_ = std::make_unique<KVOController>();
    }
}

}  // namespace quelto
