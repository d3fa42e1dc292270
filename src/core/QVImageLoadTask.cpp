/*
 * Loads a picture from a local file, resizes it for a thumbnail and passes the outcome to the
 * result handler, if one is set.
 */
#include "core/QVImageLoadTask.h"

#include "core/QVUtils.h"
#include "foundation/Log.h"
#include "foundation/OutOfMemory.h"
#include "ui/UIImage.h"

namespace quelto {

namespace {
constexpr CGSize kThumbnailSize{100, 100};
}

QVImageLoadTask::QVImageLoadTask(std::filesystem::path localFile)
    : localFileURL_(std::move(localFile)) {}

QVImageLoadTask::~QVImageLoadTask() { debugLog("QVImageLoadTask dealloc"); }

void QVImageLoadTask::main() {
    auto report = [this](std::shared_ptr<UIImage> image) {
        if (resultHandle_) {
            // Read before the pointer is moved into the call, since a moved-from pointer is empty.
            const bool succeeded = image != nullptr;
            resultHandle_(succeeded, std::move(image));
        }
    };
    // A failed load and a failed resize both arrive as null, reported as failure.
    report(noneWhenOutOfMemory([this] {
        auto picture = UIImage::imageWithContentsOfFile(localFileURL_);
        return picture ? QVUtils::resizeImage(picture, kThumbnailSize) : nullptr;
    }));
    debugLog("TASK OVER");
}

}  // namespace quelto
