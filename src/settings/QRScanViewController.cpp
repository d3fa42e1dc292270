/*
 * Shows the back camera's picture with a target square and a moving line, and starts, stops and
 * restarts the scanning. viewDidLoad and viewDidAppear both ask for the camera permission: the
 * first then listens to processingScanResult_, the second builds the camera and starts scanning.
 * When that value becomes false, a timer calls startScan again after a delay. startScan and
 * stopScan run the capture and the line together, and releaseScan also takes the camera's layer
 * off the view, which the next appearance puts back.
 */
#include "settings/QRScanViewController.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "BaseUI-Kit/QVColors.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/Timer.h"
#include "services/BarcodeCapture.h"
#include "services/SystemSoundPlayer.h"
#include "ui/UIImageView.h"
#include "ui/UILabel.h"
#include "ui/UINavigationBar.h"

namespace quelto {

namespace {

constexpr UIColor kScanOrange = UIColor::fromRGB(241, 122, 93);
constexpr double kScanEdgeLine = 2;
constexpr double kScanCornerLength = 30;
constexpr double kScanCornerWidth = 5;
// Counted from the top of the 240 pt square, so the hint starts 20 pt below its foot.
constexpr double kScanTipBelow = 260;

// The white lines along the square's sides, just outside it, and an orange L at each corner
// starting 5 pt outside it.
void drawTargetFrame(UIView& parent, CGRect square) {
    const double left = square.origin.x;
    const double top = square.origin.y;
    const double right = left + square.size.width;
    const double bottom = top + square.size.height;
    // The width serves for all four lines, so `square` must have equal sides.
    const double side = square.size.width;
    for (const CGRect line : {CGRectMake(left, top - kScanEdgeLine, side, kScanEdgeLine),
                              CGRectMake(left, bottom, side, kScanEdgeLine),
                              CGRectMake(left - kScanEdgeLine, top, kScanEdgeLine, side),
                              CGRectMake(right, top, kScanEdgeLine, side)}) {
        QVUtils::insertSPLine(line, UIColor::whiteColor(), &parent);
    }
    const double outer = kScanCornerWidth;
    for (const bool atLeft : {true, false}) {
        for (const bool atTop : {true, false}) {
            // Each corner is a flat bar and an upright post, both 30 by 5. For a square at (40,
            // 104) with side 240, the top left pair starts at (35, 99). The bottom right pair has
            // its bar at (255, 344) and its post at (280, 319), so both end at (285, 349).
            const double x = atLeft ? left - outer : right + outer - kScanCornerLength;
            const double y = atTop ? top - outer : bottom + outer - kScanCornerLength;
            const double barY = atTop ? y : bottom + outer - kScanCornerWidth;
            const double postX = atLeft ? x : right + outer - kScanCornerWidth;
            QVUtils::insertSPLine(CGRectMake(x, barY, kScanCornerLength, kScanCornerWidth), kScanOrange, &parent);
            QVUtils::insertSPLine(CGRectMake(postX, y, kScanCornerWidth, kScanCornerLength), kScanOrange, &parent);
        }
    }
}

}  // namespace

QRScanViewController::QRScanViewController() = default;

QRScanViewController::~QRScanViewController() {
    if (capture_) {
        // The capture holds a plain pointer to this screen. It is cleared before stopping, so that
        // no result reaches an object being destroyed.
        capture_->setDelegate(nullptr);
        capture_->stop();
    }
}

void QRScanViewController::viewDidLoad() {
    QVViewController::viewDidLoad();
    // The mode is fixed here: a round set later does not switch it on. In this mode the code
    // handling dereferences checkInAtom_, so it must not be set to null afterwards.
    isFromCheckInDetail_ = checkInAtom_ != nullptr;
    navBar_ = insertTitleBarWithBackButton(NSLocalizedString("QR_SCAN_TITLE"));
    QVUtils::haveCameraPermission([weak = weak_from_this()](bool granted) {
        const auto self = std::static_pointer_cast<QRScanViewController>(weak.lock());
        if (!self) {
            return;
        }
        // After a refusal the screen stays open with its bar, but no resume is ever scheduled,
        // since the observation below is not made.
        if (!granted) {
            QVUtils::showAlert(NSLocalizedString("Permission_Camera"), "");
            return;
        }
        // The first answers to both questions may come in either order: once the camera is
        // built, the indicator it hid stays hidden.
        if (!self->capture_) {
            self->showWaittingView();
        }
        self->observeProcessing();
    });
}

// Runs on each appearance, so scanning starts again when the user comes back to this screen. The
// screen is held weakly, as the permission answer may come after it has gone.
void QRScanViewController::viewDidAppear(bool animated) {
    QVViewController::viewDidAppear(animated);
    QVUtils::haveCameraPermission([weak = weak_from_this()](bool granted) {
        const auto self = std::static_pointer_cast<QRScanViewController>(weak.lock());
        if (!self) {
            return;
        }
        if (granted) {
            self->setupCamera();
            self->startScan();
        }
        // Outside the test, so the indicator goes away after a refusal too.
        self->hideWaittingView();
    });
}

void QRScanViewController::viewDidDisappear(bool animated) {
    QVViewController::viewDidDisappear(animated);
    releaseScan();
}

// The camera's picture under everything; the target square over it, built once.
void QRScanViewController::setupCamera() {
    const CGSize size = view()->frame().size;
    // The capture is made once and reused on later appearances. It must exist before
    // setupTargetSquare, which hands it the scan area.
    if (!capture_) {
        capture_ = std::make_shared<BarcodeCapture>();
        capture_->setCamera(BarcodeCapture::Camera::Back);
        capture_->setFocusMode(BarcodeCapture::FocusMode::ContinuousAutoFocus);
        capture_->setRotation(90);
        capture_->setDelegate(this);
        capture_->layer()->setFrame(CGRectMake(0, 0, size.width, size.height));
    }
    // Needed each time, because releaseScan took the layer out. Index 0 keeps it beneath the
    // square and the hint.
    view()->insertSubview(capture_->layer(), 0);
    if (!qrSqureView_) {
        setupTargetSquare();
    }
    // The target views were added after the bar; this keeps the bar above them.
    view()->bringSubviewToFront(navBar_);
}

// Centres the square across the screen and sets it the same distance below the 64 pt bar. On a 375
// by 667 screen x is 67.5 and y 131.5; in the reader's space that becomes about (57.6, 94.6), with
// a size of 204.8 by 172.7.
void QRScanViewController::setupTargetSquare() {
    const CGSize size = view()->frame().size;
    const double x = (size.width - kSquareSide) / 2;
    const CGRect square = CGRectMake(x, x + 64, kSquareSide, kSquareSide);
    qrSqureView_ = QVUtils::insertView(square, view());
    qrSqureView_->setBackgroundColor(UIColor::clearColor());
    drawTargetFrame(*view(), square);
    // The reader decodes only what lies in the square, in its own 320 by 480 space.
    capture_->setScanRect(CGRectMake(square.origin.x * BarcodeCapture::kSpaceWidth / size.width,
                                     square.origin.y * BarcodeCapture::kSpaceHeight / size.height,
                                     square.size.width * BarcodeCapture::kSpaceWidth / size.width,
                                     square.size.height * BarcodeCapture::kSpaceHeight / size.height));
    // A child of the square, so its frame in scanAnimation counts from the square's top left
    // corner.
    scanLineView_ = QVUtils::insertView(CGRectMake(0, 0, kSquareSide, kScanLineHeight), qrSqureView_.get());
    scanLineView_->setBackgroundColor(kScanOrange.colorWithAlphaComponent(0.6));
    scanLineView_->layer().cornerRadius = 40;
    scanLineView_->setClipsToBounds(true);
    auto tip = QVUtils::insertLabel(CGRectMake(0, square.origin.y + kScanTipBelow, size.width, 20),
                                    NSLocalizedString("QR_SCAN_TIP"), view());
    tip->setFont(UIFont::systemFontOfSize(15));
    tip->setTextColor(UIColor::whiteColor());
    tip->setTextAlignment(NSTextAlignment::Center);
}

// Scanning.

void QRScanViewController::startScan() {
    // captureResult ignores results while this flag is set, so it has to be cleared before the
    // capture starts.
    isCapturedResult_ = false;
    if (capture_) {
        capture_->start();
    }
    startScanAnimation();
}

void QRScanViewController::stopScan() {
    if (capture_) {
        capture_->stop();
    }
    stopScanAnimation();
}

// capture_ itself is kept, so the next appearance only has to insert its layer again and start it.
void QRScanViewController::releaseScan() {
    if (capture_) {
        capture_->layer()->removeFromSuperview();
    }
    stopScan();
}

void QRScanViewController::startScanAnimation() {
    // startScan may be called while scanning already runs, for example by several resumes; the
    // running timer is then kept. Without a line view there is nothing to move.
    if (scanTimer_ || !scanLineView_) {
        return;
    }
    std::weak_ptr<UIViewController> weak = weak_from_this();
    scanTimer_ = Timer::scheduled(kScanLineInterval, true, [weak] {
        if (const auto self = std::static_pointer_cast<QRScanViewController>(weak.lock())) {
            self->scanAnimation();
        }
    });
    // Starts the first run at once; otherwise the line would stand still for the first 3 seconds.
    scanTimer_->fire();
}

void QRScanViewController::stopScanAnimation() {
    if (scanTimer_) {
        scanTimer_->invalidate();
        // The reset is what lets startScanAnimation make a new timer, as it returns early while
        // one is held.
        scanTimer_.reset();
    }
}

// The line runs from the square's top to its bottom.
void QRScanViewController::scanAnimation() {
    UIView* line = scanLineView_.get();
    // Puts the line back at the top before each run. The run lasts as long as the timer's
    // interval, 3 seconds, and takes the line from 0 to 238, its height of 2 above the square's
    // foot.
    line->setFrame(CGRectMake(0, 0, kSquareSide, kScanLineHeight));
    const double seconds = std::chrono::duration<double>(kScanLineInterval).count();
    UIView::animateWithDuration(seconds,
                                [line] { line->setFrame(CGRectMake(0, kSquareSide - kScanLineHeight, kSquareSide,
                                                                   kScanLineHeight)); });
}

// Resuming: every "handled, staying" schedules its own start, which back cancels.

void QRScanViewController::observeProcessing() {
    base_setupKVO();
    std::weak_ptr<UIViewController> weak = weak_from_this();
    kvoController()->keep(processingScanResult_.observe([weak](const std::optional<bool>& processing) {
        const auto self = std::static_pointer_cast<QRScanViewController>(weak.lock());
        // A missing value counts as false and also leads to a resume; true does nothing.
        if (self && !processing.value_or(false)) {
            self->scheduleResume();
        }
    }));
}

void QRScanViewController::scheduleResume() {
    // Drops the timers that have already fired, so the list does not grow with each handled code.
    // Those still waiting stay.
    std::erase_if(resumeTimers_, [](const std::unique_ptr<Timer>& timer) { return !timer->isValid(); });
    std::weak_ptr<UIViewController> weak = weak_from_this();
    resumeTimers_.push_back(Timer::scheduled(kResumeDelay, false, [weak] {
        if (const auto self = std::static_pointer_cast<QRScanViewController>(weak.lock())) {
            self->startScan();
        }
    }));
}

// Leaving.

void QRScanViewController::cancelAction() {
    // The scanner's own work ends before the base class leaves the screen. Clearing the list
    // matters, as a waiting resume would otherwise start the camera again while the screen still
    // exists.
    stopScan();
    base_cleanKVO();
    resumeTimers_.clear();
    QVViewController::cancelAction();
}

void QRScanViewController::releaseRetain() {
    // Also takes the camera's layer off the view, which cancelAction leaves to viewDidDisappear.
    releaseScan();
    resumeTimers_.clear();
    QVViewController::releaseRetain();
}

}  // namespace quelto
