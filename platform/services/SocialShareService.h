#pragma once
// Stand-in for the social share and login service (WeChat, QQ, Sina): it keeps the
// configuration the app gives it and takes back the URLs those apps return with after an
// authorisation or a share. Its login authorises the WeChat or QQ account signed in on the
// device, which the platform layer or a test sets (by default one of each); without one the
// login is refused.
//
// A share fills the slot of one platform (message type, title, link) and then posts it with a
// text and a picture. The service records what was handed over: the latest shares stay
// readable (tests, the run program's "shares" command). Nothing leaves the device here. One
// per application context; main thread only.

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quelto {

class UIImage;

enum class SocialPlatform { WeChat, QQ };

// Where a share goes: a WeChat chat, WeChat Moments, a QQ chat or Qzone.
enum class SharePlatform { WechatSession, WechatTimeline, QQ, Qzone };

class SocialShareService {
public:
    static constexpr int kLoginSucceeded = 200;
    static constexpr int kLoginRefused = 5010;
    static constexpr int kShareSucceeded = 200;
    static constexpr std::size_t kMaxRecentShares = 20;

    // What the service gives of an authorised account.
    struct Account {
        std::string userName;
        std::string iconURL;
        std::string userID;
    };

    struct Configuration {
        std::string appKey;
        bool logEnabled = false;
        bool shareToastHidden = false;
        std::string sinaRedirectURL;
        std::string wechatAppID;
        std::string wechatAppSecret;
        std::string wechatURL;
        std::optional<int> wechatMessageType;
        std::string qqAppID;
        std::string qqAppKey;
        std::string qqURL;
        bool qqWebAuthorisationAllowed = false;
    };

    // What a platform's slot holds for its next share.
    struct ShareSlot {
        std::optional<int> messageType;
        std::string title;
        std::string url;
    };

    // One share as it was handed over.
    struct Share {
        SharePlatform platform;
        ShareSlot slot;
        std::string text;
        std::shared_ptr<UIImage> image;
    };

    static SocialShareService& sharedInstance();

    void setAppKey(std::string appKey);
    void openLog(bool enabled);
    void hiddenNotInstallPlatforms(bool hidden);
    void openSSOWithRedirectURL(std::string redirectURL);
    void setWXAppId(std::string appID, std::string appSecret, std::string url);
    void setWXMessageType(int type);
    void setQQWithAppId(std::string appID, std::string appKey, std::string url);
    void setSupportWebView(bool supported);

    // Takes a URL that WeChat ("wx<app id>://"), QQ ("tencent<app id>://") or Sina
    // ("sina.<app key>://") opened the app with; false for any other URL.
    bool handleOpenURL(const std::string& url) const;

    const Configuration& configuration() const { return configuration_; }

    // Authorises the device's account of `platform`; the response code follows on the main queue.
    void loginWithPlatform(SocialPlatform platform, std::function<void(int responseCode)> completion) const;
    // The account the last login authorised, as the service stores it.
    std::optional<Account> accountForPlatform(SocialPlatform platform) const;
    void setDeviceAccount(SocialPlatform platform, std::optional<Account> account);

    // The slot of `platform`, set before posting to it.
    ShareSlot& shareSlot(SharePlatform platform);
    // Shares the slot's title and link with `text` and `image` on `platform`; the response
    // code follows on the main queue.
    void postShare(SharePlatform platform, std::string text, std::shared_ptr<UIImage> image,
                   std::function<void(int responseCode)> completion);
    // The latest shares, oldest first, at most kMaxRecentShares.
    std::vector<Share> recentShares() const;
    static const char* platformName(SharePlatform platform);

private:
    Configuration configuration_;
    std::array<ShareSlot, 4> shareSlots_;
    std::deque<Share> recentShares_;
    std::array<std::optional<Account>, 2> deviceAccounts_{Account{"微信用户", "", "wechat-device-user"},
                                                          Account{"QQ用户", "", "qq-device-user"}};
};

}  // namespace quelto
