#pragma once
// The share sheet: a panel that slides up over a screen with a grid of targets for a post, a
// group or the app itself: forwarding into a chat of this app, WeChat chat and Moments, QQ and
// Qzone (each only when its app is installed), and a text message.
//
// The host makes the sheet over its whole view, gives it what to share and itself, and asks
// for the share link; it adds the sheet to its view only when the link was had, so a failure
// never shows the sheet. The link of a post or a group is fetched from the service while the
// host shows its waiting view; the app's is the settings' "app_share_link". The sheet holds its
// host weakly: an answer that arrives after the host went does nothing.
//
// A target hands the texts of ShareTexts, the link and a picture (the shared thing's picture
// when the image downloader has it on disk, else the app's logo) to the social-share service
// and closes the sheet; the text message goes through the system composer, which the host
// presents, and the sheet closes when the composer finishes. Main thread only.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseView.h"
#include "ui/MFMessageComposeViewControllerDelegate.h"

namespace quelto {

class MFMessageComposeViewController;
class QVGroup;
class QVPublishAtom;
class QVViewController;
class ShareTexts;
class UIButton;
class UIImage;
class UIView;
enum class SharePlatform;

class SharePublishView : public QVBaseView, public MFMessageComposeViewControllerDelegate {
public:
    // The targets, in the order of the grid.
    enum class Target { InApp = 0, WechatFriend = 1, WechatSession = 2, QQ = 3, QQZone = 4, SMS = 5 };

    using Completion = std::function<void(bool success)>;
    using ShareToRuvuBlock = std::function<void(const std::shared_ptr<QVPublishAtom>& post)>;

    static constexpr double kTitleHeight = 54;
    static constexpr double kColumns = 4;
    static constexpr double kCancelHeight = 40;
    // The panel's height beyond the grid: the title, the space above the cancel button, the
    // button and the space below it.
    static constexpr double kPanelExtraHeight = 124;
    static constexpr double kSlideSeconds = 0.3;
    static constexpr double kTileFadeSeconds = 0.8;

    // A sheet for a post or a group, laid out at once over `frame` (the host's bounds).
    explicit SharePublishView(CGRect frame) : SharePublishView(frame, false) {}
    // With `appShare` a sheet for the app, without the in-app target.
    SharePublishView(CGRect frame, bool appShare);

    // A host's whole share of a post: a sheet over the host's view, the in-app target running
    // `inApp`, the link asked for, and the sheet shown only once the link came.
    static void sharePost(const std::shared_ptr<QVPublishAtom>& post,
                          const std::shared_ptr<QVViewController>& host, ShareToRuvuBlock inApp);
    // The same for a group.
    static void shareGroup(const std::shared_ptr<QVGroup>& group, const std::shared_ptr<QVViewController>& host,
                           ShareToRuvuBlock inApp);

    void share(std::shared_ptr<QVPublishAtom> post, const std::shared_ptr<QVViewController>& host);
    void groupShare(std::shared_ptr<QVGroup> group, const std::shared_ptr<QVViewController>& host);
    void appShareIn(const std::shared_ptr<QVViewController>& host);
    // Run by the in-app target with the post (none for a group).
    void setShareToRuvuBlock(ShareToRuvuBlock block) { shareToRuvuBlock_ = std::move(block); }

    // The link operations; each completes on the main thread, at once when the network is not
    // reachable.
    void createShareLinkURL(Completion completion);
    void createShareGroupLinkURL(Completion completion);
    void createAppLinkURL(Completion completion);
    const std::string& getShareLinkURL() const { return shareLinkURL_; }

    bool isGroupShare() const { return isGroupShare_; }
    bool isAppShare() const { return isAppShare_; }
    const std::shared_ptr<QVBaseView>& containView() const { return containView_; }
    const std::vector<Target>& targets() const { return targets_; }
    // The tile of a listed target, or null.
    UIButton* targetButton(Target target) const;
    UIButton* cancelButton() const { return cancelButton_.get(); }
    UIView* dimmingView() const { return dimmingView_.get(); }
    MFMessageComposeViewController* smsController() const { return smsController_.get(); }

    // The picture handed over with a share.
    std::shared_ptr<UIImage> getShareImage() const;

    // The targets' actions.
    void ruvuAction();
    void wechatFriendAction();
    void wechatSessionAction();
    void qqAction();
    void qqZoneAction();
    void smsAction();
    // Slides the panel down, then leaves the host.
    void cancelAction();

    void messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController* controller,
                                                         MessageComposeResult result) override;

private:
    void setupUI();
    // Asks for the link with `link` and shows the sheet over the host once it came.
    static void showOnceLinked(const std::shared_ptr<SharePublishView>& sheet,
                               const std::shared_ptr<QVViewController>& host, ShareToRuvuBlock inApp,
                               void (SharePublishView::*link)(Completion));
    static std::vector<Target> listedTargets(bool appShare);
    void insertShareAtomView(Target target, CGRect frame);
    // Fetches the link the service makes at `path`.
    void fetchShareLink(const std::string& path, Completion completion);
    void shareLinkAnswered(bool success, const std::string& link, const Completion& completion);
    // The texts of what is shared.
    ShareTexts shareTexts() const;
    // Hands the slot's title and the link, `text` and the picture to `platform`, then closes.
    void postToPlatform(SharePlatform platform, std::optional<int> messageType, const std::string& title,
                        const std::string& text);

    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<UIView> dimmingView_;
    std::shared_ptr<UIButton> cancelButton_;
    std::array<std::shared_ptr<UIButton>, 6> targetButtons_;
    std::vector<Target> targets_;
    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<QVGroup> group_;
    bool isGroupShare_ = false;
    bool isAppShare_ = false;
    std::string shareLinkURL_;
    std::weak_ptr<QVViewController> showViewController_;
    std::shared_ptr<MFMessageComposeViewController> smsController_;
    ShareToRuvuBlock shareToRuvuBlock_;
};

}  // namespace quelto
