#pragma once
// Hears the codes a camera barcode reader finds.

#include "services/BarcodeDecoder.h"

namespace quelto {

class BarcodeCapture;

class BarcodeCaptureDelegate {
public:
    virtual ~BarcodeCaptureDelegate() = default;
    // One code found while the reader runs, on the main thread.
    virtual void captureResult(BarcodeCapture* capture, const BarcodeResult& result) = 0;
};

}  // namespace quelto
