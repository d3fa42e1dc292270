#pragma once
// The QR card of one thing: a check-in of an activity, an activity, or the signed-in user's
// own card. The screen asks the server for the thing's share URL, makes the code's text from
// it (QRCodeText), draws the code (QRCodeDrawing) on a card with a title, an icon and a hint,
// and saves the card to the photo album on request. Without a URL it offers a retry. The last
// setter called picks the kind. A request answered after the screen went changes nothing.
// Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class QVActivityCheckIn;
class QVBaseView;
class QVImageView;
class QVPublishAtom;
class QVUser;
class UILabel;

class QRCodeViewController : public QVViewController {
public:
    static constexpr std::uint64_t kCheckInType = 0;
    static constexpr std::uint64_t kActivityType = 1;
    static constexpr std::uint64_t kUserType = 2;

    // A new card of the thing, pushed on `navigation`.
    static void push(UINavigationController* navigation, std::shared_ptr<QVActivityCheckIn> checkIn);
    static void push(UINavigationController* navigation, std::shared_ptr<QVPublishAtom> activity);
    static void push(UINavigationController* navigation, std::shared_ptr<QVUser> user);

    void setCheckinAtom(std::shared_ptr<QVActivityCheckIn> checkIn);
    void setActivityAtom(std::shared_ptr<QVPublishAtom> activity);
    void setUserAtom(std::shared_ptr<QVUser> user);
    std::uint64_t qrType() const { return qrType_; }
    // The share URL, then the code's text once the card is built.
    const std::string& qrURL() const { return qrURL_; }

    void viewDidLoad() override;

    void requestQRCodeURL();
    // The code's picture, `size` pixels square; none for a kind without a code.
    std::shared_ptr<UIImage> generateQRImage(int size);
    void updateText();
    void setupUI();
    void setupRetryView();
    void retryGenerateQRCodeAction();
    void qrSaveAction();

    UILabel* navTitleLable() const { return navTitleLable_; }
    QVBaseView* qrCardView() const { return qrCardView_.get(); }
    QVImageView* qrImageView() const { return qrImageView_.get(); }
    QVImageView* qrTypeImageView() const { return qrTypeImageView_.get(); }
    UILabel* titleLable() const { return titleLable_.get(); }
    UILabel* tipLable() const { return tipLable_.get(); }
    QVBaseView* failedView() const { return failedView_.get(); }

private:
    void urlReceived(const std::optional<std::string>& shareURL);
    void setupHeader(double cardWidth);
    void setupSaveArea(QVBaseView& container, double top, double width);

    std::shared_ptr<QVActivityCheckIn> checkinAtom_;
    std::shared_ptr<QVPublishAtom> activityAtom_;
    std::shared_ptr<QVUser> userAtom_;
    std::uint64_t qrType_ = kCheckInType;
    std::string qrURL_;
    UILabel* navTitleLable_ = nullptr;
    std::shared_ptr<QVBaseView> containerView_;
    std::shared_ptr<QVBaseView> qrCardView_;
    std::shared_ptr<QVImageView> qrTypeImageView_;
    std::shared_ptr<QVImageView> qrImageView_;
    std::shared_ptr<UILabel> titleLable_;
    std::shared_ptr<UILabel> tipLable_;
    std::shared_ptr<QVBaseView> failedView_;
};

}  // namespace quelto
