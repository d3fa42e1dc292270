/*
 * Sends one comment and writes the outcome back into that same object. Text is posted directly,
 * while a voice clip is uploaded first and posted once it is stored. Both paths end in
 * postComment, whose answer leads to succeeded or fail, and each of these sets commentState before
 * calling its handle. A task whose session is no longer current when it starts leaves the comment
 * untouched.
 */
#include "comments/QVCommentTask.h"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>

#include "comments/QVComment.h"
#include "core/NetWorkCore.h"
#include "core/RestCall.h"
#include "foundation/DispatchQueue.h"
#include "media/QVMediaFile.h"
#include "media/QVMediaFileUpload.h"

namespace quelto {

namespace {

constexpr const char* kCommentSendWork = "comment send";
constexpr const char* kVoiceMediaType = "audio/amr";

nlohmann::json commentBody(const QVComment& comment) {
    nlohmann::json body = {{"object_type", 0}};
    // A reply to comment 57 adds "parent": "57", as a string. The id is read when the body is
    // built, so a parent whose own send has finished by then gives its server id.
    if (comment.parent) {
        body["parent"] = std::to_string(comment.parent->id);
    }
    return body;
}

// An empty value leaves its key out of the object instead of sending a null.
template <class T>
void putCommentField(nlohmann::json& object, const char* key, const std::optional<T>& value) {
    if (value) {
        object[key] = *value;
    }
}

// What the server needs of a voice clip; its local path and signed upload address stay here.
nlohmann::json voiceObject(const QVMediaFile& file) {
    // Starts as an explicit object because a default json value is null; a clip with no field set
    // still gives {}.
    nlohmann::json object = nlohmann::json::object();
    putCommentField(object, "id", file.id);
    putCommentField(object, "type", file.type);
    putCommentField(object, "size", file.size);
    putCommentField(object, "duration", file.duration);
    putCommentField(object, "url", file.url);
    return object;
}

}  // namespace

QVCommentTask::QVCommentTask(std::shared_ptr<QVComment> comment) : comment_(std::move(comment)) {}

std::shared_ptr<QVCommentTask> QVCommentTask::initWithComment(std::shared_ptr<QVComment> comment) {
    // The task must be owned by a shared_ptr from the start, since the upload, the post and fail
    // all call shared_from_this, which throws on an object without such an owner.
    return std::shared_ptr<QVCommentTask>(new QVCommentTask(std::move(comment)));
}

nlohmann::json QVCommentTask::textBody(const QVComment& comment) {
    nlohmann::json body = commentBody(comment);
    body["text"] = comment.text.value_or("");
    return body;
}

nlohmann::json QVCommentTask::voiceBody(const QVComment& comment) {
    nlohmann::json body = commentBody(comment);
    const std::shared_ptr<QVMediaFile> voice = comment.getSingleAudioAtom();
    body["media_files"] = nlohmann::json::array({voice ? voiceObject(*voice) : nlohmann::json::object()});
    return body;
}

// Copies just what the server assigned: the time, the comment's id and the ids of its files. Text,
// parent and the files themselves stay, so holders of this comment keep the same objects.
void QVCommentTask::replaceAtomWithResponse(QVComment& comment, const QVComment& answer) {
    comment.create_time = answer.create_time;
    comment.id = answer.id;
    if (!comment.media_files || !answer.media_files) {
        return;
    }
    for (const std::shared_ptr<QVMediaFile>& file : *comment.media_files) {
        // A file without a URL cannot be paired and is skipped; otherwise two empty URLs would
        // compare equal and it could take a stranger's id.
        if (!file || !file->url) {
            continue;
        }
        for (const std::shared_ptr<QVMediaFile>& stored : *answer.media_files) {
            if (stored && stored->url == file->url) {
                file->id = stored->id;
                break;
            }
        }
    }
}

void QVCommentTask::main() {
    if (!session_.isCurrent(kCommentSendWork)) {
        return;
    }
    // Text wins: a comment holding both text and media is posted with textBody, which carries no
    // files.
    if (comment_->text && !comment_->text->empty()) {
        sendTextCommandToServer();
    } else if (comment_->media_files && !comment_->media_files->empty()) {
        sendAudioCommandToServer();
    }
}

void QVCommentTask::sendTextCommandToServer() { postComment(textBody(*comment_)); }

void QVCommentTask::sendAudioCommandToServer() {
    const std::shared_ptr<QVMediaFile> voice = comment_->getSingleAudioAtom();
    if (!voice) {
        fail();
        return;
    }
    // The captured pointer keeps the task alive until the upload answers. The voice body is built
    // only after that, from the clip's fields as they stand then.
    QVMediaFileUpload::upload(voice, kVoiceMediaType, [self = shared_from_this()](bool stored) {
        self->session_.settle(kCommentSendWork, stored, [&] { self->sendAudioCommentCommandToServer(); },
                              [&] { self->fail(); });
    });
}

void QVCommentTask::sendAudioCommentCommandToServer() { postComment(voiceBody(*comment_)); }

void QVCommentTask::postComment(nlohmann::json body) {
    const std::int64_t postID = comment_->object_id.value_or(0);
    RestCall<QVCommentResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/publish/" + std::to_string(postID) + "/comment/?page_size=8"),
                    .parameters = std::move(body),
                    .networkCheck = NetworkCheck::Silent},
        .completion =
            [self = shared_from_this()](const RestCall<QVCommentResponse>::Result& result) {
                // A successful call without a parsed response counts as failed, which also guards
                // the dereference in the success branch.
                self->session_.settle(kCommentSendWork, result.success && result.response,
                                      [&] { self->succeeded(result.response->data); }, [&] { self->fail(); });
            },
    }.send();
}

void QVCommentTask::succeeded(const std::shared_ptr<QVComment>& answer) {
    // An answer without the stored comment still means sent; the comment keeps its own id.
    if (answer) {
        replaceAtomWithResponse(*comment_, *answer);
    }
    // Cleared after the id was copied and before the handle runs, so whoever hears of the success
    // finds a comment that is complete and no longer marked as sending.
    comment_->commentState.set(std::nullopt);
    if (commentSucceedHandle_) {
        commentSucceedHandle_(comment_);
    }
}

void QVCommentTask::fail() {
    // Failures can start in the task's own run, when there is no clip, as well as in a callback,
    // so the state change and the handle are moved to the main queue. The session is checked again
    // there because it may end while the block waits.
    DispatchQueue::main().async([self = shared_from_this()] {
        if (!self->session_.isCurrent(kCommentSendWork)) {
            return;
        }
        self->comment_->commentState.set(QVComment::kStateFailed);
        if (self->commentFailedHandle_) {
            self->commentFailedHandle_(self->comment_);
        }
    });
}

}  // namespace quelto
