#pragma once
// Stand-in for the social share and login service (WeChat, QQ, Sina): it keeps the
// configuration the app gives it and takes back the URLs those apps return with after an
// authorisation or a share. Nothing leaves the device here. One per application context; main
// thread only.

#include <optional>
#include <string>

namespace quelto {

class SocialShareService {
public:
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

private:
    Configuration configuration_;
};

}  // namespace quelto
