#pragma once
// Stores a new avatar picture and makes it the signed-in user's icon: writes it as a JPEG,
// uploads it in one try and saves its address in the profile, on the server and locally.
// The result handler, when set, is called once on the main thread.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Operation.h"

namespace quelto {

class QVUploadUtils;
class UIImage;

class QVUpdateAvatarTask final : public Operation, public std::enable_shared_from_this<QVUpdateAvatarTask> {
public:
    using ResultHandle = std::function<void(bool success)>;

    static std::shared_ptr<QVUpdateAvatarTask> initWithUpdate(std::shared_ptr<UIImage> image);
    void setResultHandle(ResultHandle handle) { resultHandle_ = std::move(handle); }

protected:
    void main() override;

private:
    explicit QVUpdateAvatarTask(std::shared_ptr<UIImage> image);

    void sendSaveProfileCommand();
    void report(bool success);

    std::shared_ptr<UIImage> avatarImage_;
    std::optional<std::string> localFilePath_;
    std::optional<std::string> remoteURL_;
    std::shared_ptr<QVUploadUtils> uploadUtil_;
    ResultHandle resultHandle_;
};

}  // namespace quelto
