#pragma once
// The host of one accessory strip above the input bar, made for a type: 0 the reply strip;
// any other type hosts nothing. When its strip asks to be removed, the host takes it out and
// forgets it at once, then tells its own owner (subViewRemovedHandle), which removes the host.
// The strip holds its host weakly. The frame and hidden handles are for the owner's use; these
// views never call them.

#include <cstdint>
#include <functional>
#include <memory>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class QVBaseAccessoryView;

class QVAccessoryView : public QVBaseView {
public:
    using Handle = std::function<void()>;

    static constexpr std::uint64_t kReplyAccessory = 0;

    // Use make(), so the strip can hold the host weakly.
    QVAccessoryView(CGRect frame, std::uint64_t accessoryType);
    ~QVAccessoryView() override;
    static std::shared_ptr<QVAccessoryView> make(CGRect frame, std::uint64_t accessoryType);

    std::uint64_t accessoryType() const { return accessoryType_; }
    // The hosted strip; none once it was removed, or for an unknown type.
    const std::shared_ptr<QVBaseAccessoryView>& getAccessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<QVBaseAccessoryView> view) { accessoryView_ = std::move(view); }

    const Handle& frameChangeHandle() const { return frameChangeHandle_; }
    void setFrameChangeHandle(Handle handle) { frameChangeHandle_ = std::move(handle); }
    const Handle& subViewRemovedHandle() const { return subViewRemovedHandle_; }
    void setSubViewRemovedHandle(Handle handle) { subViewRemovedHandle_ = std::move(handle); }
    const Handle& subViewHiddenHandle() const { return subViewHiddenHandle_; }
    void setSubViewHiddenHandle(Handle handle) { subViewHiddenHandle_ = std::move(handle); }

private:
    void setupUI();
    void accessoryRemoved();

    std::uint64_t accessoryType_;
    std::shared_ptr<QVBaseAccessoryView> accessoryView_;
    Handle frameChangeHandle_;
    Handle subViewRemovedHandle_;
    Handle subViewHiddenHandle_;
};

}  // namespace quelto
