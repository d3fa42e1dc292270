#include "feed/QVAccessoryView.h"

#include "feed/QVReplayAccessoryView.h"
#include "foundation/Log.h"
#include "foundation/NSStringFromClass.h"

namespace quelto {

QVAccessoryView::QVAccessoryView(CGRect frame, std::uint64_t accessoryType)
    : QVBaseView(frame), accessoryType_(accessoryType) {}

QVAccessoryView::~QVAccessoryView() { debugLog(NSStringFromClass(typeid(QVAccessoryView)), " dealloc"); }

std::shared_ptr<QVAccessoryView> QVAccessoryView::make(CGRect frame, std::uint64_t accessoryType) {
    auto host = std::make_shared<QVAccessoryView>(frame, accessoryType);
    host->setupUI();
    return host;
}

void QVAccessoryView::setupUI() {
    if (accessoryType_ == kReplyAccessory) {
        const CGSize size = bounds().size;
        accessoryView_ = std::make_shared<QVReplayAccessoryView>(CGRectMake(0, 0, size.width, size.height));
        std::weak_ptr<UIView> weakHost = weak_from_this();
        accessoryView_->setSubViewRemovedHandle([weakHost] {
            if (const auto host = std::static_pointer_cast<QVAccessoryView>(weakHost.lock())) {
                host->accessoryRemoved();
            }
        });
    }
    if (accessoryView_) {
        addSubview(accessoryView_);
    }
}

void QVAccessoryView::accessoryRemoved() {
    if (!accessoryView_) {
        return;
    }
    accessoryView_->removeFromSuperview();
    accessoryView_.reset();
    if (subViewRemovedHandle_) {
        subViewRemovedHandle_();
    }
}

}  // namespace quelto
