#pragma once
// Stores a new avatar picture and makes it the signed-in user's icon: writes it as a JPEG,
// uploads it in one try and saves its address in the profile, on the server and locally.
// The group form does the same for a group's picture. The result handler, when set, is called
// once on the main thread. A task outlives screens but not its sign-in: after a logout it stops
// at its next step without a report, so the next user's profile never takes the picture.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/SignInSession.h"
#include "foundation/Operation.h"

namespace quelto {

class QVGroup;
class UIImage;

class QVUpdateAvatarTask final : public Operation, public std::enable_shared_from_this<QVUpdateAvatarTask> {
public:
    using ResultHandle = std::function<void(bool success)>;

    static constexpr std::uint64_t kUserAvatar = 0;
    static constexpr std::uint64_t kGroupAvatar = 1;

    static std::shared_ptr<QVUpdateAvatarTask> initWithUpdate(std::shared_ptr<UIImage> image);
    // The group's icon_url takes the saved address.
    static std::shared_ptr<QVUpdateAvatarTask> initWithUpdate(std::shared_ptr<UIImage> image,
                                                              std::shared_ptr<QVGroup> group);
    void setResultHandle(ResultHandle handle) { resultHandle_ = std::move(handle); }

protected:
    void main() override;

private:
    QVUpdateAvatarTask(std::shared_ptr<UIImage> image, std::shared_ptr<QVGroup> group, std::uint64_t taskType);

    void sendSaveProfileCommand();
    void sendSaveGroupProfileCommand();
    void report(bool success);

    std::shared_ptr<UIImage> avatarImage_;
    std::optional<std::string> localFilePath_;
    std::optional<std::string> remoteURL_;
    std::shared_ptr<QVGroup> group_;
    std::uint64_t taskType_;
    ResultHandle resultHandle_;
    const SignInSession session_;
};

}  // namespace quelto
