#pragma once
// The picture of a picture message, cut to the bubble's shape. A picture this phone sent shows
// from its album asset or its local copy (inside the app's home only) before any upload; a
// picture from anyone else shows only from its web address, whatever local path or asset its
// message names. A tap hands the message to the tap handle. A new picture or the view's end
// cancels the load before. Main thread only; a local load's result comes back to the main
// queue and finds the view gone or showing another picture, and then does nothing.

#include <functional>
#include <memory>

#include "ui/UIImageView.h"

namespace quelto {

class QVMediaFile;
class QVMessage;

class QVChatImageView : public UIImageView {
public:
    using ClickHandle = std::function<void(const std::shared_ptr<QVMessage>&)>;

    explicit QVChatImageView(CGRect frame = CGRectZero);
    ~QVChatImageView() override;

    void setImageFile(const std::shared_ptr<QVMediaFile>& file, const std::shared_ptr<QVMessage>& message);
    void setImageClickHandle(ClickHandle handle) { imageClickHandle_ = std::move(handle); }

    // Where the picture on show came from.
    enum class Source { None, Asset, LocalFile, Address };
    Source source() const { return source_; }

private:
    void tapped();
    void loadLocalFile(const std::string& path);
    void download();

    std::shared_ptr<QVMediaFile> mediaFile_;
    std::shared_ptr<QVMessage> message_;
    ClickHandle imageClickHandle_;
    Source source_ = Source::None;
    // Counts the pictures given, so a late local result for an earlier one is dropped.
    std::uint64_t generation_ = 0;
};

}  // namespace quelto
