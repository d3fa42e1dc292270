#pragma once
// The base of the app's screens: the waiting indicator with its 20 s auto-hide, the left-edge
// swipe that runs cancelAction, page timing for the analytics service under the screen's
// class name, the screen's property and broadcast observations, and the image browser that
// the browse broadcasts open in three modes (view, select a post's pictures, choose a picture
// vote option).
//
// The screen owns its indicator, its timer, its observations and the browser's stack, so none
// of them outlives it; tearing them down early is releaseRetain. Of the many screens that
// listen for the browse broadcasts, only the one on display opens the browser. Main thread
// only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/KVOController.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Timer.h"
#include "media/PBPhotoBrowserDelegate.h"
#include "ui/ProgressHUD.h"
#include "ui/UIGestureRecognizerDelegate.h"
#include "ui/UIImageView.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreenEdgePanGestureRecognizer.h"
#include "ui/UIViewController.h"

namespace quelto {

class QVBtn;
class UIButton;
class UINavigationBar;

class PBPhoto;
class QVConversation;
class QVMediaFile;
class QVMessage;
class QVPublishAtom;
class QVVoteOption;

class QVViewController : public UIViewController, public UIGestureRecognizerDelegate, public PBPhotoBrowserDelegate {
public:
    // The browse broadcasts. Their objects name the tapped item first and its owner last.
    static constexpr const char* kImageBrowerAction = "_IMAGE_BROWER_ACTION_";
    static constexpr const char* kImageBrowerSelectionAction = "_IMAGE_BROWER_SELECTION_ACTION_";
    static constexpr const char* kImageBrowerFromConversation = "_IMAGE_BROWER_FROM_CONVERSATION_";
    static constexpr const char* kImageBrowerFromAvatar = "_IMAGE_BROWER_FROM_AVATAR_";  // an address text
    static constexpr const char* kImageBrowerFromImageVoteOption = "IMAGE_BROWER_FROM_IAMGE_VOTE_OPTION";
    using PostPictureObject = std::pair<std::shared_ptr<QVMediaFile>, std::shared_ptr<QVPublishAtom>>;
    // The tapped message, and copies of its chat's picture messages taken on the chat queue (the
    // chat's own list changes there while the browser is built).
    using MessagePictureObject = std::pair<std::shared_ptr<QVMessage>, std::vector<std::shared_ptr<QVMessage>>>;
    using VoteOptionObject = std::pair<std::shared_ptr<QVVoteOption>, std::shared_ptr<QVPublishAtom>>;

    // Modes of the image browser.
    static constexpr std::uint64_t kBrowserView = 0;
    static constexpr std::uint64_t kBrowserSelect = 1;  // the pictures of a post being edited
    static constexpr std::uint64_t kBrowserChoose = 2;  // picture vote options before voting

    static constexpr double kWaittingAutoHideSeconds = 20.0;
    static constexpr int kWaittingFrameCount = 53;

    QVViewController() = default;
    ~QVViewController() override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

    // Observations.
    KVOController* kvoController() const { return kvoController_.get(); }
    virtual void base_cleanKVO();
    virtual void base_setupKVO();
    // Ends the observations, the indicator and the broadcast observations before the screen goes.
    virtual void releaseRetain();

    bool isViewVisable();
    // The screen's 64 pt bar in the app's green, opaque, with `title` in bold 18 pt white centred
    // below the status bar; the bar belongs to the screen's view.
    static constexpr double kTitleBarHeight = 64;
    UINavigationBar* insertTitleBar(const std::string& title);
    // On such a bar: the 40-pt back button at x 10, which runs cancelAction, and the 40-pt add
    // button at the right edge, which runs `action`.
    QVBtn* insertBackButton(UIView* bar);
    QVBtn* insertAddButton(UIView* bar, std::function<void()> action);
    // A text button 10 pt from the bar's right edge, as wide as `title` in 15 pt plus 10, with
    // the title in bold 15-pt white; it runs `action`.
    std::shared_ptr<UIButton> insertBarTextButton(UIView* bar, const std::string& title, std::function<void()> action);
    // The title bar with its back button.
    UINavigationBar* insertTitleBarWithBackButton(const std::string& title);
    // The back action: pops the screen, animated.
    virtual void cancelAction();
    // Takes the screen off its navigation stack when it is still on one: on top through its
    // back action, else from under the screens above it, which stay.
    void leaveNavigationStack();

    // The waiting indicator.
    ProgressHUD* progressView() const { return progressView_.get(); }
    Timer* progressTimer() const { return progressTimer_.get(); }
    void showWaittingView();
    void showWaittingViewWithTitle(const std::string& title);
    void showWaittingViewWithOutAutoDismiss();
    // The HUD runs `block` off the main thread and hides itself when it returns.
    void showWaittingViewWithBlock(std::function<void()> block);
    void hideWaittingView();
    std::shared_ptr<UIImageView> generateGIFProgressHUD();
    // The animated picture of the newest indicator of the current context.
    static std::shared_ptr<UIImageView> animationImageView();

    // The left-edge swipe.
    void setupEdgePanGesture();
    void edgePanGestureEvent(UIScreenEdgePanGestureRecognizer* recognizer);
    bool gestureRecognizerShouldBeRequiredToFailByGestureRecognizer(UIGestureRecognizer* recognizer,
                                                                   UIGestureRecognizer* other) override;

    // The image browser.
    std::uint64_t browserType() const { return browserType_; }
    const std::vector<std::shared_ptr<PBPhoto>>& photosArray() const { return photosArray_; }
    const std::shared_ptr<QVPublishAtom>& photoBrowserAtom() const { return photoBrowserAtom_; }
    const std::shared_ptr<UINavigationController>& browserNav() const { return browserNav_; }
    void setupImageBrowerNotification();
    // The screen that presents the browser; none here, so a screen that browses answers it.
    virtual UIViewController* getImageBrowerContainViewController() { return nullptr; }
    std::int32_t configureImageArray(const std::shared_ptr<QVMediaFile>& tapped, const QVPublishAtom& atom);
    void configureOptionImageArray();
    std::int32_t configureImageArrayFromMessage(const QVMessage& tapped,
                                                const std::vector<std::shared_ptr<QVMessage>>& messages);
    void imagesBrowerAction(const Notification& notification);
    void imagesBrowerSelectionAction(const Notification& notification);
    void imagesBrowerFromMessage(const Notification& notification);
    void imagesBrowerFromAvatar(const Notification& notification);
    void imagesBrowerFromImageVoteOption(const Notification& notification);
    void presetBrowserViewController(std::int32_t index);

    // The browser's delegate.
    std::size_t numberOfPhotosInPhotoBrowser(PBPhotoBrowser* photoBrowser) override;
    std::shared_ptr<PBPhoto> photoBrowserPhotoAtIndex(PBPhotoBrowser* photoBrowser, std::size_t index) override;
    bool photoBrowserIsPhotoSelectedAtIndex(PBPhotoBrowser* photoBrowser, std::size_t index) override;
    void photoBrowserPhotoAtIndexSelectedChanged(PBPhotoBrowser* photoBrowser, std::size_t index,
                                                 bool selected) override;
    void photoBrowserDidFinishModalPresentation(PBPhotoBrowser* photoBrowser) override;
    std::optional<std::shared_ptr<PBCaptionView>> photoBrowserCaptionViewForPhotoAtIndex(PBPhotoBrowser* photoBrowser,
                                                                                        std::size_t index) override;
    std::string photoBrowserSendOriginFileSize(PBPhotoBrowser* photoBrowser) override;
    bool needShowDownloadOriginImage(const std::shared_ptr<QVMediaFile>& media);
    bool photoBrowserNeedShowDownloadOriginImagePhotoAtIndex(PBPhotoBrowser* photoBrowser, std::size_t index) override;
    std::string photoBrowserDownloadOriginImageFilePhotoAtIndex(PBPhotoBrowser* photoBrowser,
                                                               std::size_t index) override;
    void photoBrowserDownloadOriginImageURLPhotoAtIndex(PBPhotoBrowser* photoBrowser, std::size_t index) override;
    std::optional<std::string> photoBrowserOriginImageAddressPhotoAtIndex(PBPhotoBrowser* photoBrowser,
                                                                         std::size_t index) override;
    // The grid's thumbnails: a picture's thumbnail address when it has one, else the picture.
    bool photoBrowserHasThumbPhotos(PBPhotoBrowser* /*photoBrowser*/) override { return true; }
    std::shared_ptr<PBPhoto> photoBrowserThumbPhotoAtIndex(PBPhotoBrowser* photoBrowser, std::size_t index) override;
    // Opens the friend picker over the browser, which forwards the picture behind the photo
    // (a post's at full size) to the friends chosen and is closed once it has.
    void photoBrowserSendPhotoToChatAtIndex(PBPhotoBrowser* photoBrowser, std::size_t index) override;

protected:
    // A screen that fills the browser itself (a vote's picture options being written).
    void setBrowserType(std::uint64_t type) { browserType_ = type; }
    // The photo of a vote option's picture, with its caption: from its web address, else its
    // local file, else its album item; an empty photo when it has none, so that browser
    // positions stay option positions.
    static std::shared_ptr<PBPhoto> photoOfVoteOption(const QVMediaFile* picture);
    // Broadcast observations end with releaseRetain and with the screen.
    void observeBroadcast(std::string name, NotificationCenter::Handler handler);
    void removeAllBroadcastObservers() { broadcastObservers_.unobserveAll(); }

private:
    void showWaittingIndicator();
    void browsePostPictures(const Notification& notification, std::uint64_t mode);
    std::vector<std::shared_ptr<QVMediaFile>> browsedPictures() const;
    // Each photo with the picture it shows (none for a photo without one), in browser positions.
    void clearBrowsedPhotos();
    void addBrowsedPhoto(std::shared_ptr<PBPhoto> photo, std::shared_ptr<QVMediaFile> picture);
    const QVMediaFile* browsedPictureAt(std::size_t index) const;
    void closeBrowserForwardChooser();

    std::shared_ptr<ProgressHUD> progressView_;
    std::unique_ptr<Timer> progressTimer_;
    std::unique_ptr<KVOController> kvoController_;
    KVOController broadcastObservers_;
    std::uint64_t browserType_ = kBrowserView;
    std::vector<std::shared_ptr<PBPhoto>> photosArray_;
    std::vector<std::shared_ptr<QVMediaFile>> photosPictures_;
    std::weak_ptr<UIViewController> browserForwardChooser_;
    std::shared_ptr<QVPublishAtom> photoBrowserAtom_;
    std::shared_ptr<UINavigationController> browserNav_;
};

}  // namespace quelto
