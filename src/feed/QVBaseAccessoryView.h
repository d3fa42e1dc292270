#pragma once
// The base of the strips shown above the chat and comment input bar. An accessory asks its
// host to remove it through subViewRemovedHandle; the frame handle is a hook no accessory
// calls. Handles are called only when set. On release an accessory logs its own class's name,
// which a kind of accessory hands the base as it is made.

#include <functional>
#include <typeinfo>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class QVBaseAccessoryView : public QVBaseView {
public:
    using Handle = std::function<void()>;

    explicit QVBaseAccessoryView(CGRect frame) : QVBaseAccessoryView(frame, typeid(QVBaseAccessoryView)) {}
    ~QVBaseAccessoryView() override;

    const Handle& frameChangeHandle() const { return frameChangeHandle_; }
    void setFrameChangeHandle(Handle handle) { frameChangeHandle_ = std::move(handle); }
    const Handle& subViewRemovedHandle() const { return subViewRemovedHandle_; }
    void setSubViewRemovedHandle(Handle handle) { subViewRemovedHandle_ = std::move(handle); }

protected:
    QVBaseAccessoryView(CGRect frame, const std::type_info& kind);

private:
    // A destructor sees only its own class: the kind made is kept for the release's log line.
    const std::type_info& kind_;
    Handle frameChangeHandle_;
    Handle subViewRemovedHandle_;
};

}  // namespace quelto
