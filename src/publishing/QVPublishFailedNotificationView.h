#pragma once
// The banner of one post in flight above a feed: a spinner and "sending" while the send queue
// sends it; a failure mark, "failed", retry and delete once the send failed. It follows the
// post's publishState, which changes on the send queue's threads, and redraws on the main
// thread; when the post has been sent it asks its owner to rebuild, and the owner makes no
// banner for a sent post.

#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "foundation/KVOController.h"

namespace quelto {

class QVPublishAtom;
class UIImageView;

class QVPublishFailedNotificationView : public QVBaseView {
public:
    using ReloadHandle = std::function<void(const std::shared_ptr<QVPublishAtom>&)>;

    static constexpr double kHeight = 60;
    static constexpr int kIndicatorTag = 1000;
    static constexpr int kLabelTag = 1001;
    static constexpr int kFailedImageTag = 1002;
    static constexpr int kDeleteTag = 1004;
    static constexpr int kRetryTag = 1005;

    // None for a post already sent (publishState empty or 0).
    static std::shared_ptr<QVPublishFailedNotificationView> initWithFrame(CGRect frame,
                                                                          std::shared_ptr<QVPublishAtom> atom);
    ~QVPublishFailedNotificationView() override;

    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    // The owner's rebuild of its banners; called with the post when this banner should go.
    void setReloadHandle(ReloadHandle handle) { reloadHandle_ = std::move(handle); }

    // Shows the post's current state on `view` (a banner); a sent post calls the reload handle.
    void updatePublishingActivityView(const std::shared_ptr<QVPublishAtom>& atom, UIView& view);
    static std::string getPublishingString(const QVPublishAtom& atom);
    static std::string getPublishFailedString(const QVPublishAtom& atom);
    // A thumbnail of the post in `imageView`: its first picture's local file, else its kind's
    // icon; a post of another kind leaves the view as it is.
    static void setPublishingImage(const QVPublishAtom& atom, UIImageView& imageView);

    void deletePublishFailedAction();
    void resendPublishFailedAction();

    // The owner ends the observation before it drops the banner.
    void base_cleanKVO();
    void base_setupKVO();

private:
    QVPublishFailedNotificationView(CGRect frame, std::shared_ptr<QVPublishAtom> atom);

    void setupUI();
    void observePublishState();

    std::shared_ptr<QVPublishAtom> atom_;
    std::unique_ptr<KVOController> kvoController_;
    ReloadHandle reloadHandle_;
};

}  // namespace quelto
