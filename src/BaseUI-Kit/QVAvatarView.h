#pragma once
// A person's avatar as a circle, with the authentication badge on the circle's lower right for
// an official account. The inner picture view is made on first use and fills the view. Main
// thread only.

#include <memory>

#include "ui/UIView.h"

namespace quelto {

class QVImageView;
class QVUser;
class UIImage;

class QVAvatarView : public UIView {
public:
    explicit QVAvatarView(CGRect frame = CGRectZero) : UIView(frame) {}
    ~QVAvatarView() override;

    // None before the first setImage or setUser.
    QVImageView* getAvatarImageView() const { return avatarImageView.get(); }
    // A fixed picture, without badge.
    void setImage(std::shared_ptr<UIImage> image);
    void setUser(const QVUser& user);

    std::shared_ptr<QVImageView> avatarImageView;
    // Present only while an official account is shown.
    std::shared_ptr<QVImageView> authenticateImageView;

private:
    // Made when missing, its loads cancelled.
    QVImageView& preparedAvatarImageView();
    void showBadge();
    void removeBadge();
};

}  // namespace quelto
