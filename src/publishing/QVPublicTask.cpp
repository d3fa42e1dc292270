#include "publishing/QVPublicTask.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/QVUtils.h"
#include "core/RestCall.h"
#include "core/SignInSession.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishingQueue.h"
#include "publishing/QVUploadUtils.h"
#include "publishing/QVVoteOption.h"

namespace quelto {

namespace {

template <class T>
void putIfSet(nlohmann::json& body, const char* key, const std::optional<T>& value) {
    if (value) {
        body[key] = *value;
    }
}

template <class T>
void putTextIfSet(nlohmann::json& body, const char* key, const std::optional<T>& value) {
    if (value) {
        body[key] = std::to_string(*value);
    }
}

// A media file as the creation requests carry it; the option pictures of a vote also carry
// their id and caption.
nlohmann::json mediaDictionary(const QVMediaFile& file, bool optionPicture) {
    nlohmann::json media = nlohmann::json::object();
    if (optionPicture) {
        putIfSet(media, "id", file.id);
    }
    putIfSet(media, "type", file.type);
    putIfSet(media, "image_height", file.image_height);
    putIfSet(media, "image_width", file.image_width);
    putIfSet(media, "size", file.size);
    putIfSet(media, "url", file.url);
    putIfSet(media, "thumbnail_url", file.thumbnail_url);
    putIfSet(media, "duration", file.duration);
    if (optionPicture && file.file_description && !file.file_description->empty()) {
        media["description"] = *file.file_description;
    }
    return media;
}

void configureGroupParam(nlohmann::json& body, const QVPublishAtom& atom) {
    if (!atom.for_groups || atom.for_groups->empty()) {
        return;
    }
    nlohmann::json groups = nlohmann::json::array();
    for (const auto& group : *atom.for_groups) {
        if (group) {
            groups.push_back(group->id);
        }
    }
    body["groups"] = std::move(groups);
}

void configureMediaFilesParam(nlohmann::json& body, const QVPublishAtom& atom) {
    if (!atom.media_files || atom.media_files->empty()) {
        return;
    }
    nlohmann::json files = nlohmann::json::array();
    for (const auto& file : *atom.media_files) {
        if (file) {
            files.push_back(mediaDictionary(*file, false));
        }
    }
    body["media_files"] = std::move(files);
}

void putParent(nlohmann::json& body, const QVPublishAtom& atom) {
    if (atom.parent) {
        body["parent_id"] = atom.parent->id;
    }
}

nlohmann::json activityBody(const QVPublishAtom& atom) {
    const QVActivityDetails& details = atom.activityDetails.get();
    nlohmann::json body = nlohmann::json::object();
    putIfSet(body, "title", atom.title);
    putIfSet(body, "text_content", atom.text_content);
    putIfSet(body, "organization", details.organization);
    putIfSet(body, "activity_type", details.activity_type);
    putTextIfSet(body, "max_count", atom.max_count);
    putIfSet(body, "start_time", atom.start_time);
    putIfSet(body, "end_time", atom.end_time);
    putIfSet(body, "deadline", details.deadline);
    putIfSet(body, "address", atom.address);
    putIfSet(body, "phone_no", details.phone_no);
    putIfSet(body, "email", details.email);
    putIfSet(body, "allow_invite", atom.allow_invite);
    putIfSet(body, "recommend_friend", atom.recommend_friend);
    putIfSet(body, "check_applicant", atom.check_applicant);
    putTextIfSet(body, "loc_latitude", atom.loc_latitude);
    putTextIfSet(body, "loc_longitude", atom.loc_longitude);
    configureGroupParam(body, atom);
    configureMediaFilesParam(body, atom);
    return body;
}

nlohmann::json voteOptions(const QVPublishAtom& atom) {
    nlohmann::json options = nlohmann::json::array();
    for (const auto& option : atom.options.value_or(std::vector<std::shared_ptr<QVVoteOption>>{})) {
        if (!option) {
            continue;
        }
        if (atom.vote_type == 1) {
            options.push_back({{"media_files", option->media_files ? mediaDictionary(*option->media_files, true)
                                                                   : nlohmann::json::object()}});
        } else {
            nlohmann::json entry = nlohmann::json::object();
            putIfSet(entry, "name", option->name);
            options.push_back(std::move(entry));
        }
    }
    return options;
}

nlohmann::json voteBody(const QVPublishAtom& atom) {
    nlohmann::json body = nlohmann::json::object();
    putIfSet(body, "title", atom.title);
    putIfSet(body, "text_content", atom.text_content);
    putIfSet(body, "end_time", atom.end_time);
    putParent(body, atom);
    putIfSet(body, "allow_joiner", atom.allow_joiner);
    putTextIfSet(body, "vote_type", atom.vote_type);
    if (!atom.vote_type || atom.vote_type == 0 || atom.vote_type == 1) {
        body["options"] = voteOptions(atom);
    }
    configureGroupParam(body, atom);
    configureMediaFilesParam(body, atom);
    return body;
}

nlohmann::json blogBody(const QVPublishAtom& atom) {
    nlohmann::json body = nlohmann::json::object();
    putTextIfSet(body, "type", atom.type);
    if (atom.text_content && !atom.text_content->empty()) {
        body["text_content"] = *atom.text_content;
    }
    putParent(body, atom);
    putIfSet(body, "allow_joiner", atom.allow_joiner);
    putIfSet(body, "uuid", atom.uuid);
    if (!atom.isActivityNotice()) {
        configureGroupParam(body, atom);
    }
    configureMediaFilesParam(body, atom);
    return body;
}

// The creation path of the post's kind; none for a kind the send queue does not take.
std::optional<std::string> creationPath(const QVPublishAtom& atom) {
    switch (atom.type.value_or(0)) {
    case QVPublishAtom::kTypeActivity:
        return "/activity/?organization_id=1&open='true'";
    case QVPublishAtom::kTypeVote:
        return "/vote/";
    case QVPublishAtom::kTypeBlog:
    case QVPublishAtom::kTypeActivityNotice:
        return "/publish/";
    default:
        return std::nullopt;
    }
}

// The server's ids of the post's files, matched by address; a file without a match keeps its
// temporary id.
void takeFileIDs(QVPublishAtom& atom, const QVPublishAtom& answer) {
    const auto answerFiles = answer.media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{});
    for (const auto& file : atom.media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{})) {
        for (const auto& stored : answerFiles) {
            if (file && file->url && stored && stored->url == file->url) {
                file->id = stored->id;
                break;
            }
        }
    }
}

// The server's ids and counts of the vote's options, matched by name or picture address.
void takeOptionIDs(QVPublishAtom& atom, const QVPublishAtom& answer) {
    const auto answerOptions = answer.options.value_or(std::vector<std::shared_ptr<QVVoteOption>>{});
    for (const auto& option : atom.options.value_or(std::vector<std::shared_ptr<QVVoteOption>>{})) {
        for (const auto& stored : answerOptions) {
            if (!option || !stored) {
                continue;
            }
            const bool sameName = option->name && stored->name == option->name;
            const bool samePicture = option->media_files && stored->media_files &&
                                     option->media_files->url && stored->media_files->url == option->media_files->url;
            if (sameName || samePicture) {
                option->id = stored->id;
                option->count = stored->count;
                break;
            }
        }
    }
}

// What the server made of the post: its id and times, its files' and options' ids, the vote flag.
void takeCreatedPost(QVPublishAtom& atom, const QVPublishAtom& answer) {
    atom.create_time = answer.create_time;
    atom.update_time = answer.update_time;
    atom.id = answer.id;
    takeFileIDs(atom, answer);
    atom.voted.set(answer.voted.get().value_or(false));
    takeOptionIDs(atom, answer);
}

}  // namespace

QVPublicTask::QVPublicTask(std::shared_ptr<QVPublishAtom> atom) : publishAtom_(std::move(atom)) {}

std::shared_ptr<QVPublicTask> QVPublicTask::initWithPublish(std::shared_ptr<QVPublishAtom> atom) {
    return std::shared_ptr<QVPublicTask>(new QVPublicTask(std::move(atom)));
}

nlohmann::json QVPublicTask::creationBody(const QVPublishAtom& atom) {
    switch (atom.type.value_or(0)) {
    case QVPublishAtom::kTypeActivity:
        return activityBody(atom);
    case QVPublishAtom::kTypeVote:
        return voteBody(atom);
    default:
        return blogBody(atom);
    }
}

void QVPublicTask::main() {
    if (!session_.isCurrent("publish task")) {
        return;
    }
    // A post that failed before (one given back from the outbox) waits for the user's retry:
    // nothing of it is sent, its files neither, until then.
    if (publishAtom_->publishState.get() == 2) {
        failed();
        return;
    }
    if (!QVUtils::checkNetWorkEnable(false)) {
        failed();
        return;
    }
    std::vector<std::shared_ptr<QVMediaFile>> files = filesToUpload(*publishAtom_);
    if (!files.empty()) {
        DispatchQueue::global().async(
            [self = shared_from_this(), files = std::move(files)]() mutable { self->uploadFiles(std::move(files)); });
        return;
    }
    postPublishToServer();
}

std::vector<std::shared_ptr<QVMediaFile>> QVPublicTask::filesToUpload(const QVPublishAtom& atom) {
    std::vector<std::shared_ptr<QVMediaFile>> files = atom.getMultiImagesAtom();
    for (const auto& option : atom.getVoteImageOptionAtom().value_or(std::vector<std::shared_ptr<QVMediaFile>>{})) {
        files.push_back(option);
    }
    if (std::shared_ptr<QVMediaFile> voice = atom.getSingleAudioAtom()) {
        files.push_back(voice);
    }
    // Every try uploads every file, also one an earlier try stored: the service takes a post's
    // files as the uploads registered for it.
    return files;
}

void QVPublicTask::uploadFiles(std::vector<std::shared_ptr<QVMediaFile>> files) {
    if (!session_.isCurrent("publish task")) {
        return;
    }
    // The job lives as long as its own requests and transfers; held here too, its handler would
    // hold this task in a cycle whenever an answer never comes.
    const std::shared_ptr<QVUploadUtils> upload = QVUploadUtils::create();
    if (publishAtom_->type == QVPublishAtom::kTypeBlog) {
        upload->setNeedSendOriginFile(publishAtom_->sendOriginFile.value_or(false));
    }
    upload->uploadImages(std::move(files), [self = shared_from_this()](bool success) {
        if (success) {
            self->postPublishToServer();
        } else {
            self->failed();
        }
    });
}

void QVPublicTask::postPublishToServer() {
    // The files may have taken long: the creation goes out only for the sign-in that wrote the
    // post, with its token, and its answer reaches only that user's post cache.
    if (!session_.isCurrent("publish task")) {
        return;
    }
    const std::optional<std::string> path = creationPath(*publishAtom_);
    if (!path) {
        failed();
        return;
    }
    auto self = shared_from_this();
    RestCall<QVPublishAtomResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath(*path),
                    .parameters = creationBody(*publishAtom_),
                    .networkCheck = NetworkCheck::Silent,
                    .completesOnCallbackQueue = true},
        .completion =
            [self](const RestCall<QVPublishAtomResponse>::Result& result) {
                if (!result.success) {
                    self->failed();
                    return;
                }
                self->succeeded(result.response ? result.response->data : nullptr);
            },
    }.send();
}

void QVPublicTask::succeeded(const std::shared_ptr<QVPublishAtom>& answer) {
    // The post is shared with the screens: the answer goes in on the publishing queue, where
    // they read it, and only while the sign-in that sent it lasts (a logout runs there too).
    onPublishingQueue([&] {
        if (!session_.isCurrent("publish task")) {
            return;
        }
        replaceAtomWithResponse(*publishAtom_, answer.get());
        if (publishSucceedHandle_) {
            publishSucceedHandle_(publishAtom_);
        }
    });
}

void QVPublicTask::failed() {
    if (!session_.isCurrent("publish task")) {
        return;
    }
    publishAtom_->publishState.set(2);
    if (publishFailedHandle_) {
        publishFailedHandle_(publishAtom_);
    }
}

void QVPublicTask::replaceAtomWithResponse(QVPublishAtom& atom, const QVPublishAtom* answer) {
    QVDBManager::sharedInstance().removePublishTask(atom.id);
    if (answer) {
        takeCreatedPost(atom, *answer);
    }
    atom.publishState.set(std::nullopt);
}

}  // namespace quelto
