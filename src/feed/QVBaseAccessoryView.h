#pragma once
// The base of the strips shown above the chat and comment input bar. An accessory asks its
// host to remove it through subViewRemovedHandle; the frame handle is a hook no accessory
// calls. Handles are called only when set.

#include <functional>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class QVBaseAccessoryView : public QVBaseView {
public:
    using Handle = std::function<void()>;

    explicit QVBaseAccessoryView(CGRect frame);
    ~QVBaseAccessoryView() override;

    const Handle& frameChangeHandle() const { return frameChangeHandle_; }
    void setFrameChangeHandle(Handle handle) { frameChangeHandle_ = std::move(handle); }
    const Handle& subViewRemovedHandle() const { return subViewRemovedHandle_; }
    void setSubViewRemovedHandle(Handle handle) { subViewRemovedHandle_ = std::move(handle); }

private:
    Handle frameChangeHandle_;
    Handle subViewRemovedHandle_;
};

}  // namespace quelto
