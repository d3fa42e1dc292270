#pragma once
// The QR scanner: reads codes with the back camera (services/BarcodeCapture) inside a 240 pt
// target square and acts on the service's three kinds (QRCodeText): an activity's code opens
// the activity, a user's opens their home page, a check-in's checks the signed-in user in on
// the server. Anything else is refused with a toast, and scanning resumes by itself 1.5 s later;
// so it does after every refusal of a check-in. Opened with a check-in round (from the member's
// code screen), it takes only that round's code and returns to the round's page afterwards.
//
// A scanned text is only ever matched against the three page markers: it is never opened as an
// address, and the ids it carries are checked before use (a check-in's id a positive 64-bit
// number). The camera, the scan line's timer and the pending resumes belong to the screen: they
// stop when it is left (back, or the main screen popping it) and end with it. Main thread only.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "activities/QVCheckInRequests.h"
#include "core/RestRule.h"
#include "foundation/Observable.h"
#include "services/BarcodeCaptureDelegate.h"

namespace quelto {

class BarcodeCapture;
class QVActivityCheckIn;
class QVBaseView;
class Timer;
class UINavigationBar;
class URLQueryReader;

class QRScanViewController : public QVViewController, public BarcodeCaptureDelegate {
public:
    static constexpr double kSquareSide = 240;
    static constexpr std::chrono::milliseconds kResumeDelay{1500};
    static constexpr std::chrono::milliseconds kScanLineInterval{3000};
    static constexpr double kScanLineHeight = 2;

    // In check-in mode: told of a check-in made now or before, from the request's completion.
    using CheckinHandle = std::function<void(QVCheckInRequests::Result result)>;

    QRScanViewController();
    ~QRScanViewController() override;

    void setCheckInAtom(std::shared_ptr<QVActivityCheckIn> checkIn) { checkInAtom_ = std::move(checkIn); }
    const std::shared_ptr<QVActivityCheckIn>& checkInAtom() const { return checkInAtom_; }
    void setCheckinHandle(CheckinHandle handle) { checkinHandle_ = std::move(handle); }
    // Set to false whenever a code was handled and the screen stays: scanning resumes 1.5 s later.
    Observable<std::optional<bool>>& processingScanResult() { return processingScanResult_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void cancelAction() override;
    void releaseRetain() override;

    void captureResult(BarcodeCapture* capture, const BarcodeResult& result) override;
    void handleScanURL(const std::string& text);
    void handleActivityQR(const std::string& text);
    void handleCheckInQR(const std::string& text);
    void handleUserQR(const std::string& text);
    void handleCheckInSucceed(const std::string& shareID);
    UIViewController* findActivityCheckInDetailTarget() const;

    void startScan();
    void stopScan();
    void releaseScan();
    void startScanAnimation();
    void stopScanAnimation();
    void scanAnimation();

    bool isFromCheckInDetail() const { return isFromCheckInDetail_; }
    bool isCapturedResult() const { return isCapturedResult_; }
    BarcodeCapture* capture() const { return capture_.get(); }
    QVBaseView* qrSqureView() const { return qrSqureView_.get(); }
    QVBaseView* scanLineView() const { return scanLineView_.get(); }
    Timer* scanTimer() const { return scanTimer_.get(); }
    std::size_t pendingResumes() const { return resumeTimers_.size(); }

private:
    void setupCamera();
    void setupTargetSquare();
    void observeProcessing();
    void scheduleResume();
    // Refuses the scanned code with `toast` and resumes later.
    void refuse(const char* toast);
    void sendCheckIn(std::int64_t checkInID, const std::string& code, const std::string& shareID);
    void checkInAnswered(const RestRule::Outcome& outcome, const std::string& shareID);
    void openActivity(const std::string& shareID);

    std::shared_ptr<QVActivityCheckIn> checkInAtom_;
    CheckinHandle checkinHandle_;
    Observable<std::optional<bool>> processingScanResult_;
    bool isFromCheckInDetail_ = false;
    bool isCapturedResult_ = false;
    std::shared_ptr<BarcodeCapture> capture_;
    std::unique_ptr<Timer> scanTimer_;
    std::vector<std::unique_ptr<Timer>> resumeTimers_;
    std::shared_ptr<QVBaseView> qrSqureView_;
    std::shared_ptr<QVBaseView> scanLineView_;
    UINavigationBar* navBar_ = nullptr;
};

}  // namespace quelto
