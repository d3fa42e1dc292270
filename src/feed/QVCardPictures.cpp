#include "feed/QVCardPictures.h"

#include "BaseUI-Kit/QVImageView.h"
#include "core/GlobalData.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UIImage.h"

namespace quelto {

bool QVCardPictures::hasPictures(const QVPublishAtom& post) {
    return !post.getMultiImagesAtom().empty();
}

double QVCardPictures::rowHeight(const QVPublishAtom& post, double width) {
    return hasPictures(post) ? pictureHeight(width) + kRowPadding : 0;
}

std::shared_ptr<UIView> QVCardPictures::insert(CGRect frame,
                                               const std::shared_ptr<QVPublishAtom>& post,
                                               UIView& parent) {
    auto picture = std::make_shared<QVImageView>(frame);
    picture->setContentMode(UIViewContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    parent.addSubview(picture);
    const auto pictures = post->getMultiImagesAtom();
    if (!pictures.empty() && pictures.front()) {
        picture->setImageFile(*pictures.front(),
                              UIImage::imageNamed(GlobalData::sharedInstance().defultImage));
    }
    return picture;
}

}  // namespace quelto
