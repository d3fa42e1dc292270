// What the scanner does with a code it read: the dispatch by page marker, and the check-in
// with its answers by mode.
#include "activities/ActivityCheckInDetailViewController.h"
#include "activities/QVCheckInRequests.h"
#include "core/GlobalData.h"
#include "core/QVUtils.h"
#include "feed/QVPostNavigation.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVPublishAtom.h"
#include "services/BarcodeCapture.h"
#include "services/SystemSoundPlayer.h"
#include "services/URLQueryReader.h"
#include "settings/QRCodeText.h"
#include "settings/QRScanViewController.h"
#include "shell/LaunchRoute.h"
#include "shell/ViewController.h"

namespace quelto {

namespace {

// A share id longer than this is no id of the service's.
constexpr std::size_t kMaxScannedIDLength = 128;

// The value of `key` when the code carries a usable one.
std::optional<std::string> scannedID(const URLQueryReader& query, const char* key) {
    std::optional<std::string> id = query.valueForKey(key);
    if (!id || id->empty() || id->size() > kMaxScannedIDLength) {
        return std::nullopt;
    }
    return id;
}

}  // namespace

void QRScanViewController::captureResult(BarcodeCapture* /*capture*/, const BarcodeResult& result) {
    if (isCapturedResult_) {
        return;
    }
    stopScan();
    isCapturedResult_ = true;
    SystemSoundPlayer::sharedPlayer().play(SystemSound::Vibrate);
    if (result.format != BarcodeFormat::QRCode) {
        refuse("QR_SCAN_UNSUPPORT");
        return;
    }
    handleScanURL(result.text);
}

void QRScanViewController::refuse(const char* toast) {
    QVUtils::showAlert(std::nullopt, NSLocalizedString(toast));
    processingScanResult_.set(false);
}

void QRScanViewController::handleScanURL(const std::string& text) {
    switch (QRCodeText::kindOf(text)) {
        case QRCodeText::Kind::Activity:
            return handleActivityQR(text);
        case QRCodeText::Kind::CheckIn:
            return handleCheckInQR(text);
        case QRCodeText::Kind::User:
            return handleUserQR(text);
        case QRCodeText::Kind::None:
            return refuse("QR_SCAN_UNSUPPORT");
    }
}

// The main screen takes over: it pops to itself and opens the activity by its share id.
void QRScanViewController::handleActivityQR(const std::string& text) {
    const std::optional<URLQueryReader> query = URLQueryReader::read(text);
    const std::optional<std::string> shareID = query ? scannedID(*query, "id") : std::nullopt;
    if (!shareID) {
        return refuse("QR_SCAN_UNSUPPORT");
    }
    openActivity(*shareID);
}

void QRScanViewController::openActivity(const std::string& shareID) {
    auto post = std::make_shared<QVPublishAtom>();
    post->share_uuid = shareID;
    post->id = GlobalData::sharedInstance().generateRadomNumber();
    NotificationCenter::defaultCenter().post(ViewController::kStartFromOtherAppMessage, std::move(post));
}

// The main screen opens the person's page; it checks the id's form itself.
void QRScanViewController::handleUserQR(const std::string& text) {
    const std::optional<URLQueryReader> query = URLQueryReader::read(text);
    const std::optional<std::string> userID = query ? scannedID(*query, "id") : std::nullopt;
    if (!userID) {
        return refuse("QR_SCAN_UNSUPPORT");
    }
    NotificationCenter::defaultCenter().post(Notification{ViewController::kGoToFriendsHomePage, *userID, nullptr, {}});
}

void QRScanViewController::handleCheckInQR(const std::string& text) {
    const std::optional<URLQueryReader> query = URLQueryReader::read(text);
    const std::optional<std::string> cidText = query ? query->valueForKey("cid") : std::nullopt;
    const std::optional<std::int64_t> checkInID = cidText ? LaunchRoute::positiveID(*cidText) : std::nullopt;
    const std::optional<std::string> shareID = query ? scannedID(*query, "id") : std::nullopt;
    if (!checkInID || !shareID) {
        return refuse("QR_SCAN_UNSUPPORT");
    }
    if (isFromCheckInDetail_ && checkInAtom_->id != checkInID) {
        return refuse("ACTIVITY_CHECK_CODE_NOT_MATCH");
    }
    const std::optional<std::string> code = query->valueForKey("code");
    if (!code) {
        return refuse("ACTIVITY_MEMBER_CHECK_IN_FAILED");
    }
    if (!QVUtils::checkNetWorkEnable(true)) {
        processingScanResult_.set(false);
        return;
    }
    sendCheckIn(*checkInID, *code, *shareID);
}

void QRScanViewController::sendCheckIn(std::int64_t checkInID, const std::string& code, const std::string& shareID) {
    showWaittingView();
    // The round's opener hears a check-in even when this screen was left meanwhile.
    CheckinHandle handle = isFromCheckInDetail_ ? checkinHandle_ : nullptr;
    QVCheckInRequests::sendCheckIn(
        checkInID, code, isFromCheckInDetail_ ? checkInAtom_ : nullptr,
        [weak = weak_from_this(), shareID, handle](const RestRule::Outcome& outcome) {
            const auto result = QVCheckInRequests::resultOf(outcome);
            if (handle && result && *result != QVCheckInRequests::Result::Refused) {
                handle(*result);
            }
            if (const auto self = std::static_pointer_cast<QRScanViewController>(weak.lock())) {
                self->checkInAnswered(outcome, shareID);
            }
        });
}

// The answers by mode. The round of the check-in mode was marked by the request already.
void QRScanViewController::checkInAnswered(const RestRule::Outcome& outcome, const std::string& shareID) {
    hideWaittingView();
    const std::int32_t code = QVCheckInRequests::answerCode(outcome);
    if (isFromCheckInDetail_ && code == QVCheckInRequests::kRoundClosed) {
        return handleCheckInSucceed(shareID);
    }
    // "Already checked in" returns to the round, which reads itself again (sendCheckIn).
    if (outcome.success || (isFromCheckInDetail_ && code == QVCheckInRequests::kAlreadyCheckedIn)) {
        return handleCheckInSucceed(shareID);
    }
    switch (code) {
        case QVCheckInRequests::kNoPermission:
            return refuse("ALERT_HAVE_NO_PERMISSION");
        case QVCheckInRequests::kRepeat:
            return refuse("ACTIVITY_MEMBER_CHECK_IN_REPEAT");
        case QVCheckInRequests::kRoundClosed:
            return refuse("ACTIVITY_MEMBER_CHECK_IN_CLOSED");
        case QVCheckInRequests::kWrongCode:
            return refuse("ACTIVITY_MEMBER_CHECK_IN_NUM_FAILED");
        case QVCheckInRequests::kAlreadyCheckedIn:
            return refuse("ACTIVITY_MEMBER_ALREADY_CHECK_IN");
        default:
            return refuse("ACTIVITY_MEMBER_CHECK_IN_FAILED");
    }
}

// Back to the round's page when it is on the stack; else the activity opens.
void QRScanViewController::handleCheckInSucceed(const std::string& shareID) {
    if (UIViewController* page = findActivityCheckInDetailTarget()) {
        navigationController()->popToViewController(page, true);
        return;
    }
    openActivity(shareID);
    QVUtils::showAlert(std::nullopt, NSLocalizedString("ACTIVITY_MEMBER_CHECK_IN_SUCCEED"));
}

UIViewController* QRScanViewController::findActivityCheckInDetailTarget() const {
    return QVPostNavigation::findNewest(navigationController(), [](const UIViewController& screen) {
        return dynamic_cast<const ActivityCheckInDetailViewController*>(&screen) != nullptr;
    });
}

}  // namespace quelto
