#pragma once
// Stand-in for the camera barcode reader: the camera, its preview and the decoding of what it
// sees. There is no camera here: frames come from pictures. A test hands a frame in
// (captureFrame), or a person holds a picture up to the camera (holdUpPicture, the run
// command's "camera" command), which every running reader then sees inside its scan
// rectangle, as a person aims a code at the target. Each frame is decoded with ZBar, only
// within the scan rectangle, and the first code found goes to the delegate.
//
// The scan rectangle is given in the reader's own space of 320 by 480, which maps onto the
// preview's frame whatever its size. Frames are twice the preview's size in pixels (640 by 960
// before it has one); the preview shows the latest frame. The owner keeps the reader and its
// delegate; the reader holds the delegate as a plain pointer. Main thread only.

#include <memory>

#include "services/BarcodeCaptureDelegate.h"
#include "ui/Bitmap.h"
#include "ui/CGGeometry.h"

namespace quelto {

class UIImage;
class UIImageView;

class BarcodeCapture : public std::enable_shared_from_this<BarcodeCapture> {
public:
    static constexpr double kSpaceWidth = 320;
    static constexpr double kSpaceHeight = 480;
    static constexpr double kFrameScale = 2;

    enum class Camera { Back, Front };
    enum class FocusMode { Locked, AutoFocus, ContinuousAutoFocus };

    BarcodeCapture();
    ~BarcodeCapture();
    BarcodeCapture(const BarcodeCapture&) = delete;
    BarcodeCapture& operator=(const BarcodeCapture&) = delete;

    Camera camera() const { return camera_; }
    void setCamera(Camera camera) { camera_ = camera; }
    FocusMode focusMode() const { return focusMode_; }
    void setFocusMode(FocusMode mode) { focusMode_ = mode; }
    // How far the decoded picture is turned, in degrees.
    double rotation() const { return rotation_; }
    void setRotation(double degrees) { rotation_ = degrees; }
    BarcodeCaptureDelegate* delegate() const { return delegate_; }
    void setDelegate(BarcodeCaptureDelegate* delegate) { delegate_ = delegate; }
    // In the reader's space; the whole space at first.
    CGRect scanRect() const { return scanRect_; }
    void setScanRect(CGRect rect) { scanRect_ = rect; }

    // The camera's picture: its owner gives it a frame and adds it to a view.
    const std::shared_ptr<UIImageView>& layer() const { return layer_; }

    void start();
    void stop();
    bool running() const { return running_; }

    // A frame the camera sees, stretched over the preview: shown, and while the reader runs
    // decoded within the scan rectangle; the first code found goes to the delegate.
    void captureFrame(const Bitmap& frame);
    // The frame of a picture held up within the scan rectangle: the picture, as printed on
    // white paper, fitted inside it over a dark room.
    Bitmap frameHolding(const UIImage& picture) const;
    // Every running reader sees `picture` held up to it; false when none runs.
    static bool holdUpPicture(const UIImage& picture);

private:
    CGSize frameSize() const;
    CGRect scanRectInFrame(CGSize frame) const;

    Camera camera_ = Camera::Back;
    FocusMode focusMode_ = FocusMode::ContinuousAutoFocus;
    double rotation_ = 0;
    BarcodeCaptureDelegate* delegate_ = nullptr;
    CGRect scanRect_ = CGRectMake(0, 0, kSpaceWidth, kSpaceHeight);
    std::shared_ptr<UIImageView> layer_;
    bool running_ = false;
};

}  // namespace quelto
