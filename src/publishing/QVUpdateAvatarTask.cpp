#include "publishing/QVUpdateAvatarTask.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "foundation/DispatchQueue.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVUploadUtils.h"

namespace quelto {

QVUpdateAvatarTask::QVUpdateAvatarTask(std::shared_ptr<UIImage> image) : avatarImage_(std::move(image)) {}

std::shared_ptr<QVUpdateAvatarTask> QVUpdateAvatarTask::initWithUpdate(std::shared_ptr<UIImage> image) {
    return std::shared_ptr<QVUpdateAvatarTask>(new QVUpdateAvatarTask(std::move(image)));
}

void QVUpdateAvatarTask::main() {
    if (!QVUtils::checkNetWorkEnable(false)) {
        report(false);
        return;
    }
    if (avatarImage_) {
        localFilePath_ = QVFileCache::sharedInstance().cacheImageFromCamera(avatarImage_);
    }
    if (!localFilePath_) {
        report(false);
        return;
    }
    // The one file goes through the shared two-step upload, with id 0 and a single try.
    auto file = std::make_shared<QVMediaFile>();
    file->id = 0;
    file->type = "0";
    file->localURL = localFilePath_;
    file->uploadFailRetry = QVUploadUtils::kMaxRetries;
    uploadUtil_ = QVUploadUtils::create();
    uploadUtil_->uploadImages({file}, [self = shared_from_this(), file](bool stored) {
        if (!stored) {
            self->report(false);
            return;
        }
        self->remoteURL_ = file->url;
        self->sendSaveProfileCommand();
    });
}

void QVUpdateAvatarTask::sendSaveProfileCommand() {
    auto self = shared_from_this();
    RestCall<QVUserResponse>{
        .request = {.method = HTTPMethod::PUT,
                    .url = NetWorkCore::urlWithPath("/account/user/profile/"),
                    .parameters = {{"icon_url", remoteURL_.value_or("")}},
                    .networkCheck = NetworkCheck::Silent,
                    .postsTokenExpiry = false},
        .completion =
            [self](const RestCall<QVUserResponse>::Result& result) {
                const std::shared_ptr<QVUser> user = GlobalData::sharedInstance().user();
                if (!result.success || !result.response || !result.response->data || !user) {
                    self->report(false);
                    return;
                }
                user->copyUser(*result.response->data);
                GlobalData::sharedInstance().saveCurrentUserInformation();
                self->report(true);
            },
    }.send();
}

void QVUpdateAvatarTask::report(bool success) {
    DispatchQueue::main().async([self = shared_from_this(), success] {
        if (self->resultHandle_) {
            self->resultHandle_(success);
        }
    });
}

}  // namespace quelto
