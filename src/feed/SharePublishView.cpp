/*
 * Slides up a sheet of share targets and sends a post, a group or the app itself to the one
 * tapped. sharePost and shareGroup make the sheet, give it its subject and host, ask the server
 * for a link and put the sheet on screen once the link is there. For the app, appShareIn and
 * createAppLinkURL do the same groundwork. The link methods fill shareLinkURL_, which the platform
 * and message targets read, so a link has to come first. Sheets must be owned by a shared_ptr,
 * since requests, animations and the message composer hold them through shared_from_this.
 */
#include "feed/SharePublishView.h"

#include <optional>
#include <utility>

#include "BaseUI-Kit/QVBtn.h"
#include "BaseUI-Kit/QVViewController.h"
#include "core/AppSettings.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "feed/QVCardStyle.h"
#include "feed/ShareTexts.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Log.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVShareURL.h"
#include "services/ImageCache.h"
#include "services/SocialShareService.h"
#include "services/UIApplication.h"
#include "services/WebImageManager.h"
#include "ui/CAAnimation.h"
#include "ui/MFMessageComposeViewController.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr UIColor kShareDimmingColor = UIColor::fromRGB(50, 50, 50, 0.5);
constexpr UIColor kSharePanelColor = UIColor::fromRGB(242, 242, 242);
constexpr double kShareCancelInset = 10;
constexpr double kShareCancelGap = 20;
constexpr int kShareWechatMessageType = 0;
constexpr const char* kShareAppLogo = "logo_quelto_square";

// What each target's tile shows and does.
struct ShareTargetTile {
    const char* title;
    const char* image;
    const char* pressedImage;
    void (SharePublishView::*action)();
};

// The table is indexed by the target's enum value, so its rows must stand in the order of the
// enum, and a new target needs a row at its own place.
const ShareTargetTile& shareTileOf(SharePublishView::Target target) {
    static const ShareTargetTile kTiles[] = {
        {"GLOBAL_APP_NAME", "share_ruvu_default", "share_ruvu_press", &SharePublishView::ruvuAction},
        {"SHARE_VIEW_WECHAT_FRIEND", "share_wechat_default", "share_wechat_press",
         &SharePublishView::wechatFriendAction},
        {"SHARE_VIEW_WECHAT_SESSION", "share_fris_default", "share_fris_press",
         &SharePublishView::wechatSessionAction},
        {"SHARE_VIEW_QQ_FRIEND", "share_qq_default", "share_qq_press", &SharePublishView::qqAction},
        {"SHARE_VIEW_QQ_ZONE", "share_space_default", "share_space_press", &SharePublishView::qqZoneAction},
        {"SHARE_VIEW_SMS", "share_chit_default", "share_chit_press", &SharePublishView::smsAction},
    };
    return kTiles[static_cast<int>(target)];
}

// A tile pulses once as it appears: its scale, as x and y, goes to 1.1 and back.
void addShareTilePulse(UIView& view) {
    auto pulse = CAKeyframeAnimation::animationWithKeyPath("transform.scale");
    pulse->values = {CGPointMake(1, 1), CGPointMake(1.1, 1.1), CGPointMake(1, 1)};
    view.layer().addAnimation(pulse, "pulse");
}

}  // namespace

// The tiles are chosen here from `appShare`; the later calls to share, groupShare or appShareIn do
// not change them.
SharePublishView::SharePublishView(CGRect frame, bool appShare) : QVBaseView(frame), isAppShare_(appShare) {
    setupUI();
}

// The order of the list is the order of the tiles. The WeChat and QQ pairs appear when their app
// can be opened, and messages are listed in every case, so the list is not empty. A post with both
// apps installed gets 1 + 2 + 2 + 1 = 6 targets; the app itself with neither gets 1.
std::vector<SharePublishView::Target> SharePublishView::listedTargets(bool appShare) {
    const UIApplication& application = UIApplication::sharedApplication();
    std::vector<Target> targets;
    if (!appShare) {
        targets.push_back(Target::InApp);
    }
    if (application.canOpenURL("weixin://")) {
        targets.insert(targets.end(), {Target::WechatFriend, Target::WechatSession});
    }
    if (application.canOpenURL("mqq://")) {
        targets.insert(targets.end(), {Target::QQ, Target::QQZone});
    }
    targets.push_back(Target::SMS);
    return targets;
}

void SharePublishView::setupUI() {
    const double width = frame().size.width;
    const double height = frame().size.height;
    dimmingView_ = std::make_shared<UIView>(CGRectMake(0, 0, width, height));
    dimmingView_->setBackgroundColor(kShareDimmingColor);
    addSubview(dimmingView_);
    // The tap area is the dimming view, not the whole sheet, so a tap on the panel above it does
    // not close the sheet.
    QVUtils::addTapGestureTarget(this, [this](UIGestureRecognizer*) { cancelAction(); }, dimmingView_.get());

    // Starts just below the bottom edge with no height; the animation at the end gives it its real
    // frame. Its subviews are placed from the panel's top, so they can be laid out before that.
    containView_ = std::make_shared<QVBaseView>(CGRectMake(0, height, width, 0));
    containView_->setBackgroundColor(kSharePanelColor);
    addSubview(containView_);
    auto title = QVUtils::insertLabel(CGRectMake(0, 0, width, kTitleHeight), NSLocalizedString("SHARE_VIEW_TITLE"),
                                      containView_.get());
    title->setTextColor(UIColor::blackColor());
    title->setFont(UIFont::systemFontOfSize(15));
    title->setTextAlignment(NSTextAlignment::Center);

    targets_ = listedTargets(isAppShare_);
    // Tiles are square, so one side serves as column width and row height.
    const double side = width / kColumns;
    const auto columns = static_cast<std::size_t>(kColumns);
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        // The index divides as a whole number before the cast, which gives the row. With four
        // columns, tile 5 would land in column 1 of row 1.
        insertShareAtomView(targets_[i], CGRectMake(static_cast<double>(i % columns) * side,
                                                    kTitleHeight + static_cast<double>(i / columns) * side, side, side));
    }
    // Rounds up so that a part-filled last row counts in full: six tiles in four columns give (6 +
    // 3) / 4 = 2.
    const double rows = static_cast<double>((targets_.size() + columns - 1) / columns);

    cancelButton_ = UIButton::buttonWithType(UIButtonType::Custom);
    cancelButton_->setFrame(CGRectMake(kShareCancelInset, rows * side + kTitleHeight + kShareCancelGap, width - 2 * kShareCancelInset,
                                       kCancelHeight));
    cancelButton_->setBackgroundColor(UIColor::whiteColor());
    cancelButton_->setTitle(NSLocalizedString("GLOBAL_CANCEL"), UIControlStateNormal);
    cancelButton_->setTitleColor(UIColor::blackColor(), UIControlStateNormal);
    cancelButton_->setTitleColor(QVCardStyle::kTextColor, UIControlStateHighlighted);
    cancelButton_->titleLabel()->setFont(UIFont::systemFontOfSize(15));
    cancelButton_->layer().cornerRadius = 5;
    cancelButton_->layer().masksToBounds = true;
    cancelButton_->addTarget(this, &SharePublishView::cancelAction, UIControlEventTouchUpInside);
    containView_->addSubview(cancelButton_);

    // kPanelExtraHeight stands for everything but the tiles, so it has to cover the title, the gap
    // and the cancel button; a change to one of those needs a change there.
    const double panelHeight = rows * side + kPanelExtraHeight;
    // Holds the panel instead of the sheet, because this runs inside the constructor, where
    // shared_from_this cannot be used yet.
    UIView::animateWithDuration(kSlideSeconds, [panel = containView_, width, height, panelHeight] {
        panel->setFrame(CGRectMake(0, height - panelHeight, width, panelHeight));
    });
}

// The cell carries the fade and the button inside it the pulse, so the two run side by side on
// different views.
void SharePublishView::insertShareAtomView(Target target, CGRect frame) {
    const ShareTargetTile& tile = shareTileOf(target);
    auto cell = std::make_shared<UIView>(frame);
    cell->setBackgroundColor(UIColor::clearColor());
    cell->setAlpha(0);
    containView_->addSubview(cell);

    const double side = frame.size.width;
    auto button = std::make_shared<QVBtn>(CGRectMake(0, (frame.size.height - side) / 2, side, side));
    button->setTitleColor(QVCardStyle::kTextColor, UIControlStateNormal);
    button->setTitleColor(UIColor::darkGrayColor(), UIControlStateHighlighted);
    button->titleLabel()->setFont(UIFont::systemFontOfSize(12));
    button->setImage(UIImage::imageNamed(tile.image), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(tile.pressedImage), UIControlStateHighlighted);
    button->setTitle(NSLocalizedString(tile.title), UIControlStateNormal);
    button->setTopImageBottomText();
    button->addTarget(this, tile.action, UIControlEventTouchUpInside);
    cell->addSubview(button);
    // Stored by the target's enum value, not by its place on the sheet, so a target that is not
    // listed leaves its slot empty.
    targetButtons_[static_cast<std::size_t>(target)] = button;

    UIView::animateWithDuration(kTileFadeSeconds, [cell] { cell->setAlpha(1); });
    addShareTilePulse(*button);
}

// Null for a target this sheet does not list.
UIButton* SharePublishView::targetButton(Target target) const {
    return targetButtons_[static_cast<std::size_t>(target)].get();
}

// Does nothing without a post or a host. The sheet appears later, when the link arrives, and not
// at all if that fails.
void SharePublishView::sharePost(const std::shared_ptr<QVPublishAtom>& post,
                                 const std::shared_ptr<QVViewController>& host, ShareToRuvuBlock inApp) {
    if (!post || !host) {
        return;
    }
    auto sheet = std::make_shared<SharePublishView>(host->view()->bounds());
    // Must precede the link request, which reads the post's id and shows its waiting view on the
    // host.
    sheet->share(post, host);
    showOnceLinked(sheet, host, std::move(inApp), &SharePublishView::createShareLinkURL);
}

// Works as sharePost does, with the group's own link. `inApp` is then called with a null post.
void SharePublishView::shareGroup(const std::shared_ptr<QVGroup>& group, const std::shared_ptr<QVViewController>& host,
                                  ShareToRuvuBlock inApp) {
    if (!group || !host) {
        return;
    }
    auto sheet = std::make_shared<SharePublishView>(host->view()->bounds());
    sheet->groupShare(group, host);
    showOnceLinked(sheet, host, std::move(inApp), &SharePublishView::createShareGroupLinkURL);
}

// `link` is the method that fetches the link, which lets posts and groups share this path. The
// completion owns the sheet, as no view holds it yet, but refers to the host weakly, so a pending
// request does not keep a closed screen alive. On failure the sheet is released without having
// been shown.
void SharePublishView::showOnceLinked(const std::shared_ptr<SharePublishView>& sheet,
                                      const std::shared_ptr<QVViewController>& host, ShareToRuvuBlock inApp,
                                      void (SharePublishView::*link)(Completion)) {
    // Set before the link is asked for, so the in-app tile has its block by the time the sheet can
    // be tapped.
    sheet->setShareToRuvuBlock(std::move(inApp));
    ((*sheet).*link)([sheet, weakHost = std::weak_ptr(host)](bool success) {
        if (auto shown = weakHost.lock(); success && shown) {
            shown->view()->addSubview(sheet);
        }
    });
}

void SharePublishView::share(std::shared_ptr<QVPublishAtom> post, const std::shared_ptr<QVViewController>& host) {
    atom_ = std::move(post);
    showViewController_ = host;
}

// isGroupShare_ is what makes the texts, the picture and the in-app action take the group instead
// of a post.
void SharePublishView::groupShare(std::shared_ptr<QVGroup> group, const std::shared_ptr<QVViewController>& host) {
    group_ = std::move(group);
    isGroupShare_ = true;
    showViewController_ = host;
}

// No subject is stored: the flag given to the constructor already marks the sheet as sharing the
// app.
void SharePublishView::appShareIn(const std::shared_ptr<QVViewController>& host) { showViewController_ = host; }

// Without a post the completion gets false at once and no alert is shown. A post with id 42 asks
// for /publish/42/shareurl/.
void SharePublishView::createShareLinkURL(Completion completion) {
    if (!atom_) {
        completion(false);
        return;
    }
    fetchShareLink("/publish/" + std::to_string(atom_->id) + "/shareurl/", std::move(completion));
}

void SharePublishView::createShareGroupLinkURL(Completion completion) {
    if (!group_) {
        completion(false);
        return;
    }
    fetchShareLink("/group/" + std::to_string(group_->id) + "/shareurl/", std::move(completion));
}

// The link comes from the settings, so there is no request and the completion runs before this
// returns. The network is still checked first.
void SharePublishView::createAppLinkURL(Completion completion) {
    if (!QVUtils::checkNetWorkEnable(true)) {
        completion(false);
        return;
    }
    shareLinkURL_ = AppSettings::sharedInstance().serviceKeys.appShareLink;
    completion(true);
}

void SharePublishView::fetchShareLink(const std::string& path, Completion completion) {
    // The check is made here, before the waiting view goes up, which is why the request itself
    // asks for none.
    if (!QVUtils::checkNetWorkEnable(true)) {
        completion(false);
        return;
    }
    // shareLinkAnswered takes this waiting view down again, whether or not the request succeeded.
    if (const auto host = showViewController_.lock()) {
        host->showWaittingView();
    }
    // The request keeps the sheet until its answer; the host only weakly.
    auto self = std::static_pointer_cast<SharePublishView>(shared_from_this());
    RestCall<QVShareURLResponse>{
        .request = {.url = NetWorkCore::urlWithPath(path),
                    .networkCheck = NetworkCheck::None,
                    .postsTokenExpiry = false},
        .completion =
            [self, completion = std::move(completion)](const RestCall<QVShareURLResponse>::Result& result) {
                // Null when the request failed and also when it succeeded without data.
                const std::shared_ptr<QVShareURL> link =
                    result.success && result.response ? result.response->data : nullptr;
                if (!result.success) {
                    debugLog("share link not made: ", RestRule::describe(result));
                }
                // A successful answer still counts as a failure when it has no link or an empty
                // one, so the sheet does not open with nothing to share.
                self->shareLinkAnswered(link && link->share_url && !link->share_url->empty(),
                                        link ? link->share_url.value_or("") : "", completion);
            },
    }
        .send();
}

// Takes down the waiting view and then reports. When the host has gone the completion is not
// called at all, neither with true nor with false, so a caller must not wait on it for cleaning
// up.
void SharePublishView::shareLinkAnswered(bool success, const std::string& link, const Completion& completion) {
    const auto host = showViewController_.lock();
    if (!host) {
        debugLog("share link answer dropped: its screen has gone");
        return;
    }
    host->hideWaittingView();
    if (!success) {
        QVUtils::showAlert(std::nullopt, NSLocalizedString("SHARE_LINK_CREATE_FAILED"));
        completion(false);
        return;
    }
    // Stored before the completion runs, because that puts the sheet on screen and its targets
    // read the link.
    shareLinkURL_ = link;
    completion(true);
}

// Prefers the group's icon or the post's first picture and falls back to the app's logo, so
// sharing does not wait for a picture.
std::shared_ptr<UIImage> SharePublishView::getShareImage() const {
    std::optional<std::string> address;
    if (isGroupShare_ && group_) {
        // Asks for the thumbnail's address, not the full icon's, and that address becomes the
        // cache key below.
        address = QVFileCache::sharedInstance().getThumbnailURLForAvtar(group_->icon_url.get());
    } else if (!isAppShare_ && atom_ && (atom_->getAtomType() & QVPublishAtom::kAtomPicture) != 0) {
        // The first picture stands for the whole post; an empty list or a missing first entry
        // leads to the logo.
        const auto pictures = atom_->getMultiImagesAtom();
        if (!pictures.empty() && pictures.front()) {
            address = pictures.front()->url;
        }
    }
    if (address) {
        WebImageManager& images = WebImageManager::sharedInstance();
        // Looks in the disk cache and starts no download, so a picture that has not been stored
        // there yet is replaced by the logo.
        if (auto image = images.imageCache().imageFromDiskCacheForKey(images.cacheKeyForURL(*address))) {
            return image;
        }
    }
    return UIImage::imageNamed(kShareAppLogo);
}

// Chooses its subject by the same tests as getShareImage: group, then post, then app. The two must
// stay in step, or a share could pair one subject's text with another's picture.
ShareTexts SharePublishView::shareTexts() const {
    if (isGroupShare_ && group_) {
        return ShareTexts::forGroup(*group_, *GlobalData::sharedInstance().user());
    }
    if (!isAppShare_ && atom_) {
        return ShareTexts::forPost(*atom_);
    }
    return ShareTexts::forApp();
}

void SharePublishView::ruvuAction() {
    if (shareToRuvuBlock_) {
        // A group share passes null, which is how the block can tell it from a post. The block
        // runs before the sheet starts to close.
        shareToRuvuBlock_(isGroupShare_ ? nullptr : atom_);
    }
    cancelAction();
}

void SharePublishView::wechatFriendAction() {
    const ShareTexts texts = shareTexts();
    postToPlatform(SharePlatform::WechatSession, kShareWechatMessageType, texts.chatTitle, texts.chatDescription);
}

// The timeline gets a title of its own and no description, unlike the chat.
void SharePublishView::wechatSessionAction() {
    postToPlatform(SharePlatform::WechatTimeline, kShareWechatMessageType, shareTexts().timelineTitle, "");
}

// Gives no message type, so the slot keeps the one it has; the same holds for qqZoneAction.
void SharePublishView::qqAction() {
    const ShareTexts texts = shareTexts();
    postToPlatform(SharePlatform::QQ, std::nullopt, texts.chatTitle, texts.chatDescription);
}

// Has its own title but shares the chat's description.
void SharePublishView::qqZoneAction() {
    const ShareTexts texts = shareTexts();
    postToPlatform(SharePlatform::Qzone, std::nullopt, texts.qzoneTitle, texts.chatDescription);
}

// The common path of the WeChat and QQ targets. The slot belongs to the shared service and
// outlasts this sheet, so title and link are written anew for each share, before postShare is
// called.
void SharePublishView::postToPlatform(SharePlatform platform, std::optional<int> messageType,
                                      const std::string& title, const std::string& text) {
    SocialShareService& service = SocialShareService::sharedInstance();
    SocialShareService::ShareSlot& slot = service.shareSlot(platform);
    if (messageType) {
        slot.messageType = messageType;
    }
    slot.title = title;
    slot.url = shareLinkURL_;
    // What the service reports is not shown: the sheet closes at once.
    service.postShare(platform, text, getShareImage(), {});
    cancelAction();
}

void SharePublishView::smsAction() {
    const auto host = showViewController_.lock();
    // With no host to present on, or on a device that cannot send texts, the tap has no effect and
    // the sheet stays open.
    if (!host || !MFMessageComposeViewController::canSendText()) {
        return;
    }
    // Kept in a member until the composer reports that it has finished.
    smsController_ = std::make_shared<MFMessageComposeViewController>();
    smsController_->setBody(shareTexts().chatTitle + shareLinkURL_);
    smsController_->setMessageComposeDelegate(
        std::static_pointer_cast<SharePublishView>(shared_from_this()));
    // The sheet is not closed here: it is the composer's delegate and has to last until the
    // callback, which removes it.
    host->presentViewController(smsController_, true);
}

// Sent, cancelled and failed all end the same way. The sheet goes at once, without the slide that
// cancelAction shows.
void SharePublishView::messageComposeViewControllerDidFinishWithResult(MFMessageComposeViewController* controller,
                                                                       MessageComposeResult /*result*/) {
    // Dismissed before the reset below, which may release the last reference to the controller.
    controller->dismissViewControllerAnimated(true);
    smsController_.reset();
    removeFromSuperview();
}

// Also ends the in-app and platform shares, not just a cancel. The panel keeps its size and slides
// until its top meets the sheet's bottom edge.
void SharePublishView::cancelAction() {
    const CGRect panel = containView_->frame();
    const CGRect down = CGRectMake(panel.origin.x, frame().size.height, panel.size.width, panel.size.height);
    // Keeps the sheet alive until the slide has ended, so the removal still has an object to work
    // on if the host's view lets go of it meanwhile.
    auto self = std::static_pointer_cast<SharePublishView>(shared_from_this());
    UIView::animateWithDuration(
        kSlideSeconds, [panel = containView_, down] { panel->setFrame(down); },
        [self](bool) { self->removeFromSuperview(); });
}

}  // namespace quelto
