#pragma once
// An empty container that the chat input bar can hold below itself for extra content. It tells
// its owner through three callbacks that its frame changed, that it removed itself, or that it
// was hidden; its red background marks it as a placeholder.

#include <functional>

#include "BaseUI-Kit/QVBaseView.h"

namespace quelto {

class QVExpandView : public QVBaseView {
public:
    using Handle = std::function<void()>;

    explicit QVExpandView(CGRect frame);
    ~QVExpandView() override;

    const Handle& frameChangeHandle() const { return frameChangeHandle_; }
    void setFrameChangeHandle(Handle handle) { frameChangeHandle_ = std::move(handle); }
    const Handle& subViewRemovedHandle() const { return subViewRemovedHandle_; }
    void setSubViewRemovedHandle(Handle handle) { subViewRemovedHandle_ = std::move(handle); }
    const Handle& subViewHiddenHandle() const { return subViewHiddenHandle_; }
    void setSubViewHiddenHandle(Handle handle) { subViewHiddenHandle_ = std::move(handle); }

private:
    void setupUI();

    Handle frameChangeHandle_;
    Handle subViewRemovedHandle_;
    Handle subViewHiddenHandle_;
};

}  // namespace quelto
