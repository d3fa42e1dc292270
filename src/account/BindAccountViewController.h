#pragma once
// Shows the phone number the account is registered with and binds a WeChat and a QQ account to
// it, or unbinds them, so the user can sign in with either. A bind first signs in with the
// platform through the social-login service; its open id is then sent. Work started for one
// sign-in never reaches the next: a social login or an answer that arrives after a logout does
// nothing. Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "settings/BaseSetViewController.h"

namespace quelto {

class QVBoundAccount;
class QVBtn;

class BindAccountViewController : public BaseSetViewController {
public:
    // The platform numbers, as the requests write them.
    static constexpr const char* kWeChatType = "0";
    static constexpr const char* kQQType = "1";

    void viewDidLoad() override;

    QVBtn* wechatBtn() const { return wechatBtn_.get(); }
    QVBtn* qqBtn() const { return qqBtn_.get(); }
    const std::vector<std::shared_ptr<QVBoundAccount>>& boundArray() const { return boundArray_; }

    // The buttons' looks and actions from the signed-in user's bound accounts.
    void updataButtonState();
    void bindWechat();
    void bindQQ();
    void unBindWechat();
    void unBindQQ();

private:
    struct Platform;
    static const Platform& platformOf(const std::string& type);

    void setupUI() override;
    void insertPlatformRow(double top, const Platform& platform, std::shared_ptr<QVBtn>& button);
    QVBtn& buttonOf(const Platform& platform) const;
    void platformButtonAction(const Platform& platform);
    void bind(const Platform& platform);
    void sendBindCommandToServer(const Platform& platform, const std::string& openID);
    void unbind(const Platform& platform);
    void sendBindingRequest(const Platform& platform, bool binding, const std::string& path, nlohmann::json parameters);
    // After the server agreed: the platform is bound exactly when `bound`.
    void setBindState(const Platform& platform, bool bound);

    std::vector<std::shared_ptr<QVBoundAccount>> boundArray_;
    std::shared_ptr<QVBtn> wechatBtn_;
    std::shared_ptr<QVBtn> qqBtn_;
    // Whether each button shows the bound look, and so unbinds.
    bool wechatShowsBound_ = false;
    bool qqShowsBound_ = false;
};

}  // namespace quelto
