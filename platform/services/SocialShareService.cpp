/*
 * Records the configuration, logins and shares an app hands to its social platforms, and answers
 * each request on the main queue. The configured IDs decide which returning URLs are accepted, and
 * the device accounts decide whether a login succeeds. A share is prepared in its platform's slot
 * first, then posted, which copies the slot into a bounded history. There is no lock, so the calls
 * belong on the main thread.
 */
#include "services/SocialShareService.h"

#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"

namespace quelto {

SocialShareService& SocialShareService::sharedInstance() {
    return AppContext::current().shared<SocialShareService>();
}

void SocialShareService::setAppKey(std::string appKey) { configuration_.appKey = std::move(appKey); }

void SocialShareService::openLog(bool enabled) { configuration_.logEnabled = enabled; }

void SocialShareService::hiddenNotInstallPlatforms(bool hidden) { configuration_.shareToastHidden = hidden; }

void SocialShareService::openSSOWithRedirectURL(std::string redirectURL) {
    configuration_.sinaRedirectURL = std::move(redirectURL);
}

void SocialShareService::setWXAppId(std::string appID, std::string appSecret, std::string url) {
    configuration_.wechatAppID = std::move(appID);
    configuration_.wechatAppSecret = std::move(appSecret);
    configuration_.wechatURL = std::move(url);
}

void SocialShareService::setWXMessageType(int type) { configuration_.wechatMessageType = type; }

void SocialShareService::setQQWithAppId(std::string appID, std::string appKey, std::string url) {
    configuration_.qqAppID = std::move(appID);
    configuration_.qqAppKey = std::move(appKey);
    configuration_.qqURL = std::move(url);
}

void SocialShareService::setSupportWebView(bool supported) { configuration_.qqWebAuthorisationAllowed = supported; }

bool SocialShareService::handleOpenURL(const std::string& url) const {
    // The scheme is what stands before "://"; a URL without that mark, or with nothing before it,
    // is refused.
    const std::size_t end = url.find("://");
    if (end == std::string::npos || end == 0) {
        return false;
    }
    const std::string scheme = url.substr(0, end);
    const auto is = [&scheme](const std::string& prefix, const std::string& id) {
        return !id.empty() && scheme == prefix + id;
    };
    // The WeChat ID is compared as the whole scheme, with no prefix put before it.
    return is("", configuration_.wechatAppID) || is("tencent", configuration_.qqAppID) ||
           is("sina.", configuration_.appKey);
}

void SocialShareService::loginWithPlatform(SocialPlatform platform, std::function<void(int)> completion) const {
    // Decided at the call, so an account set or removed before the completion runs does not change
    // its code.
    const int code = accountForPlatform(platform) ? kLoginSucceeded : kLoginRefused;
    DispatchQueue::main().async([completion = std::move(completion), code] {
        if (completion) {
            completion(code);
        }
    });
}

std::optional<SocialShareService::Account> SocialShareService::accountForPlatform(SocialPlatform platform) const {
    // The enumerator's value is the index, so the order of SocialPlatform must match the order of
    // the accounts in the array. The account is given whether or not a login came before.
    return deviceAccounts_[static_cast<std::size_t>(platform)];
}

// Passing no account makes later logins on that platform end with kLoginRefused.
void SocialShareService::setDeviceAccount(SocialPlatform platform, std::optional<Account> account) {
    deviceAccounts_[static_cast<std::size_t>(platform)] = std::move(account);
}

SocialShareService::ShareSlot& SocialShareService::shareSlot(SharePlatform platform) {
    // Indexed by enumerator value, 0 to 3; a new SharePlatform needs a larger array too.
    return shareSlots_[static_cast<std::size_t>(platform)];
}

void SocialShareService::postShare(SharePlatform platform, std::string text, std::shared_ptr<UIImage> image,
                                   std::function<void(int)> completion) {
    // The slot is copied, so later changes to it leave this record alone. It is not cleared
    // either: the next share on the platform carries the same title and link unless they are set
    // again.
    recentShares_.push_back(Share{platform, shareSlot(platform), std::move(text), std::move(image)});
    // One share is added per call, so dropping one is enough: the 21st pushes out the first.
    if (recentShares_.size() > kMaxRecentShares) {
        recentShares_.pop_front();
    }
    debugLog("share handed to ", platformName(platform));
    DispatchQueue::main().async([completion = std::move(completion)] {
        if (completion) {
            completion(kShareSucceeded);
        }
    });
}

std::vector<SocialShareService::Share> SocialShareService::recentShares() const {
    return {recentShares_.begin(), recentShares_.end()};
}

const char* SocialShareService::platformName(SharePlatform platform) {
    switch (platform) {
        case SharePlatform::WechatSession:
            return "WeChat chat";
        case SharePlatform::WechatTimeline:
            return "WeChat Moments";
        case SharePlatform::QQ:
            return "QQ";
        case SharePlatform::Qzone:
            return "Qzone";
    }
    // Reached only by a value outside the enumerators.
    return "unknown";
}

}  // namespace quelto
