/*
 * Shows either a fixed picture or a user's thumbnail, and keeps the badge in step with whichever
 * was set last. Both setters go through preparedAvatarImageView, which builds the inner view once
 * and cancels its running load, and then add or remove the badge.
 */
#include "BaseUI-Kit/QVAvatarView.h"

#include <cmath>

#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "people/QVUser.h"

namespace quelto {

namespace {

constexpr double kBadgeSide = 12;
constexpr std::int32_t kOfficialRole = 1;

}  // namespace

QVAvatarView::~QVAvatarView() {
    if (avatarImageView) {
        avatarImageView->cancelCurrentImageLoad();
    }
}

QVImageView& QVAvatarView::preparedAvatarImageView() {
    // The size is read from the frame at first use only; later calls reuse the view without
    // placing it again.
    if (!avatarImageView) {
        const CGSize size = frame().size;
        avatarImageView = QVUtils::insertImgView(CGRectMake(0, 0, size.width, size.height), nullptr, this);
        avatarImageView->modifyToAvatarEffect();
        avatarImageView->setContentMode(UIViewContentMode::ScaleAspectFill);
    }
    // Cancelled on every call, so a load begun for an earlier user does not replace the picture
    // about to be set.
    avatarImageView->cancelCurrentImageLoad();
    return *avatarImageView;
}

void QVAvatarView::setImage(std::shared_ptr<UIImage> image) {
    preparedAvatarImageView().setImage(std::move(image));
    removeBadge();
}

void QVAvatarView::setUser(const QVUser& user) {
    preparedAvatarImageView().setImageFromURL(QVFileCache::sharedInstance().getThumbnailURLForAvtar(user.icon_url),
                                              UIImage::imageNamed(GlobalData::sharedInstance().defultUserImage));
    if (user.role == kOfficialRole) {
        showBadge();
    } else {
        // The same view may have shown an official account before, so the badge is taken off
        // explicitly.
        removeBadge();
    }
}

// On the circle's rim, 45 degrees below the horizontal on the right.
void QVAvatarView::showBadge() {
    if (!authenticateImageView) {
        authenticateImageView = std::make_shared<QVImageView>(CGRectMake(0, 0, kBadgeSide, kBadgeSide));
        authenticateImageView->setImage(UIImage::imageNamed("authentication.png"));
        authenticateImageView->setContentMode(UIViewContentMode::ScaleAspectFill);
        addSubview(authenticateImageView);
    }
    const double w = frame().size.width;
    const double h = frame().size.height;
    // This is half the width divided by the square root of 2. A 40 by 40 view gives sqrt(20 * 20 /
    // 2), about 14.14, so the badge's centre lands near (34.14, 34.14). Only the width enters, so
    // the point is on the rim of a square view.
    const double r = std::sqrt((w / 2) * (w / 2) / 2);
    authenticateImageView->setCenter(CGPointMake(w / 2 + r, h / 2 + r));
}

void QVAvatarView::removeBadge() {
    if (authenticateImageView) {
        authenticateImageView->removeFromSuperview();
        authenticateImageView.reset();
    }
}

}  // namespace quelto
