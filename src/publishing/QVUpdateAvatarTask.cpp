/*
 * Carries out an avatar change as a chain of asynchronous steps. main() writes the picture to a
 * file and hands it to an upload job, whose handler picks the user's or the group's save by
 * taskType_; the save's answer then updates the local object and report() posts the outcome. The
 * upload and save callbacks hold the task through shared_from_this() and check session_ before
 * they touch anything, so a result that comes after a logout is dropped.
 */
#include "publishing/QVUpdateAvatarTask.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "core/NetWorkCore.h"
#include "core/QVFileCache.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "core/SignInSession.h"
#include "foundation/DispatchQueue.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "people/ContactsRequests.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "publishing/QVUploadUtils.h"

namespace quelto {

namespace {

// Saves the stored address as the icon of whatever `url` names. `saved` gets the answer's data
// on the main thread, or null when the save failed; the save never posts the token expiry.
template <class Model>
void sendIconURL(HTTPMethod method, std::string url, const std::string& iconURL,
                 std::function<void(std::shared_ptr<Model>)> saved) {
    using Answer = QVDataResponse<std::shared_ptr<Model>>;
    RestCall<Answer>{
        .request = {.method = method,
                    .url = std::move(url),
                    .parameters = {{"icon_url", iconURL}},
                    .networkCheck = NetworkCheck::Silent,
                    .postsTokenExpiry = false},
        .completion =
            [saved = std::move(saved)](const typename RestCall<Answer>::Result& result) {
                // A failed call, a missing response and an answer without data all come out as
                // null, so the callers need a single test.
                saved(result.success && result.response ? result.response->data : nullptr);
            },
    }.send();
}

}  // namespace

QVUpdateAvatarTask::QVUpdateAvatarTask(std::shared_ptr<UIImage> image, std::shared_ptr<QVGroup> group,
                                       std::uint64_t taskType)
    : avatarImage_(std::move(image)), group_(std::move(group)), taskType_(taskType) {}

std::shared_ptr<QVUpdateAvatarTask> QVUpdateAvatarTask::initWithUpdate(std::shared_ptr<UIImage> image) {
    // The constructor is private, which make_shared cannot reach; the task must still be owned by
    // a shared_ptr, or shared_from_this() throws in main().
    return std::shared_ptr<QVUpdateAvatarTask>(new QVUpdateAvatarTask(std::move(image), nullptr, kUserAvatar));
}

std::shared_ptr<QVUpdateAvatarTask> QVUpdateAvatarTask::initWithUpdate(std::shared_ptr<UIImage> image,
                                                                       std::shared_ptr<QVGroup> group) {
    return std::shared_ptr<QVUpdateAvatarTask>(new QVUpdateAvatarTask(std::move(image), std::move(group), kGroupAvatar));
}

void QVUpdateAvatarTask::main() {
    if (!session_.isCurrent("avatar task")) {
        return;
    }
    // Asked before the picture is written, so that no file is made when there is no network.
    if (!QVUtils::checkNetWorkEnable(false)) {
        report(false);
        return;
    }
    if (avatarImage_) {
        localFilePath_ = QVFileCache::sharedInstance().cacheImageFromCamera(avatarImage_);
    }
    // Reached without a path when the task was made with a null picture or caching it gave none.
    if (!localFilePath_) {
        report(false);
        return;
    }
    // The one file goes through the shared two-step upload, with id 0 and a single try; it takes
    // the answer's first entry, whatever id the service gave it.
    auto file = std::make_shared<QVMediaFile>();
    file->id = 0;
    file->type = "0";
    // With no asset set, the job's cacheImageBeforeUpload() leaves this path as it is.
    file->localURL = localFilePath_;
    // The job retries while this count is below kMaxRetries, so starting at the limit makes the
    // first failure final.
    file->uploadFailRetry = QVUploadUtils::kMaxRetries;
    const std::shared_ptr<QVUploadUtils> upload = QVUploadUtils::create();
    upload->setTakesFirstEntry(true);
    // Not kept: the job lives by its own pending work (see QVPublicTask).
    upload->uploadImages({file}, [self = shared_from_this(), file](bool stored) {
        // A logout makes the job itself finish with false; this check swallows that result, so the
        // handler is not called.
        if (!self->session_.isCurrent("avatar task")) {
            return;
        }
        if (!stored) {
            self->report(false);
            return;
        }
        // The job has set url to the upload address without its query, which is what the profile
        // is to keep.
        self->remoteURL_ = file->url;
        if (self->taskType_ == kGroupAvatar) {
            self->sendSaveGroupProfileCommand();
        } else {
            self->sendSaveProfileCommand();
        }
    });
}

void QVUpdateAvatarTask::sendSaveProfileCommand() {
    sendIconURL<QVUser>(HTTPMethod::PUT, NetWorkCore::urlWithPath("/account/user/profile/"), remoteURL_.value_or(""),
                        [self = shared_from_this()](std::shared_ptr<QVUser> answer) {
                            if (!self->session_.isCurrent("avatar task")) {
                                return;
                            }
                            // The local user changes only from the server's answer, so a failed
                            // save leaves the old icon in place.
                            if (answer) {
                                QVContactsManager::changeSignedInUser(
                                    [answer](QVUser& user) { user.copyUser(*answer); });
                            }
                            self->report(answer != nullptr);
                        });
}

void QVUpdateAvatarTask::sendSaveGroupProfileCommand() {
    // A group task made with a null group ends here as failed, since there is no id to build the
    // address from.
    if (!group_) {
        report(false);
        return;
    }
    sendIconURL<QVGroup>(HTTPMethod::PATCH, contacts::groupURL(group_->id), remoteURL_.value_or(""),
                         [self = shared_from_this()](std::shared_ptr<QVGroup> answer) {
                             if (!self->session_.isCurrent("avatar task")) {
                                 return;
                             }
                             if (answer) {
                                 // Only the icon is taken from the answer; the other fields of the
                                 // shared group object stay as they are.
                                 self->group_->icon_url.set(answer->icon_url.get());
                             }
                             self->report(answer != nullptr);
                         });
}

void QVUpdateAvatarTask::report(bool success) {
    // report() is reached from different threads, so it always posts, even from the main thread:
    // the handler runs after the reporting step has returned. resultHandle_ is read when the block
    // runs, not when it is posted.
    DispatchQueue::main().async([self = shared_from_this(), success] {
        if (self->resultHandle_) {
            self->resultHandle_(success);
        }
    });
}

}  // namespace quelto
