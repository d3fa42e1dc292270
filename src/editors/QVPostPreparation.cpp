/*
 * Builds and trims the post objects that the editors work on. A new post gets its defaults here; a
 * draft is deep-copied by snapshot, then its groups are pruned on the copy. The trimming steps
 * share one pattern: they collect what stays in a new list and then put it in place of the old one
 * or return it. Whether a picture, clip or vote option stays depends on the album and on files
 * under the app's home at the time of the call.
 */
#include "editors/QVPostPreparation.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/ALAssetsHelper.h"
#include "core/IOS8601.h"
#include "foundation/AppContext.h"
#include "foundation/AppHome.h"
#include "foundation/Log.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "people/QVContactsManager.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"

namespace quelto {

namespace {

constexpr std::int32_t kPostBeingPrepared = 1;

// Gives a list of one group, or an empty list when there are no friend groups; callers test for
// empty and then leave the post's groups as they are.
std::vector<std::shared_ptr<QVGroup>> firstVisibilityGroupOnly() {
    const std::vector<std::shared_ptr<QVGroup>> groups = QVContactsManager::sharedInstance().getFriendsGroups();
    if (groups.empty()) {
        return {};
    }
    return {groups.front()};
}

// A local file of the post's that is still on the phone, inside the app's home.
bool postFileStillThere(const std::optional<std::string>& path) {
    // With an error_code, is_regular_file answers false on a failure instead of throwing. A
    // directory at the path doesn't count as a file.
    std::error_code error;
    return path && !path->empty() && AppContext::current().home().contains(*path) &&
           std::filesystem::is_regular_file(*path, error);
}

// Also fills in the picture's asset as it checks, so a picture that passes by its album URL is
// ready for use. When the album has nothing, asset is left null and the local file decides.
bool draftPictureStillThere(QVMediaFile& picture) {
    if (picture.assetURL) {
        picture.asset = ALAssetsHelper::retrieveAssetFromAssetURL(*picture.assetURL);
        if (picture.asset) {
            return true;
        }
    }
    return postFileStillThere(picture.localURL);
}

// A vote option the editor can still send: a text option, or a picture option whose picture
// is still there.
bool draftOptionStillThere(const std::shared_ptr<QVVoteOption>& option, bool pictureVote) {
    if (!option) {
        return false;
    }
    // A text vote's option passes without a look at any file.
    return !pictureVote || (option->media_files && draftPictureStillThere(*option->media_files));
}

}  // namespace

std::shared_ptr<QVPublishAtom> QVPostPreparation::newPost(std::int32_t type,
                                                          const std::shared_ptr<QVPublishAtom>& parent) {
    auto post = std::make_shared<QVPublishAtom>();
    const Date now = AppContext::current().clock().now();
    // Whole seconds since the clock's epoch; the cast drops the fraction, so 12.9 s becomes 12.
    post->id = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    post->type = type;
    post->publishState.set(kPostBeingPrepared);
    post->author = std::make_shared<QVUser>();
    post->create_time = IOS8601::toIOS8601String(now);
    // Copied from create_time, so a new post's two times are equal to the letter.
    post->update_time = post->create_time;
    if (auto groups = firstVisibilityGroupOnly(); !groups.empty()) {
        post->for_groups = std::move(groups);
    }
    if (parent) {
        post->parent = parent;
    }
    return post;
}

std::shared_ptr<QVPublishAtom> QVPostPreparation::postFromDraft(const QVPublishAtom& draft) {
    // The copy comes first, so pruning the groups never touches the caller's draft.
    auto post = snapshot(draft);
    keepExistingGroups(*post);
    return post;
}

std::shared_ptr<QVPublishAtom> QVPostPreparation::snapshot(const QVPublishAtom& post) {
    auto copy = std::make_shared<QVPublishAtom>();
    copy->id = post.id;
    copy->copyPublishAtom(post);
    // The media files and the vote's options are the copy's own: a send, a browser tick or an
    // edit on one never reaches the other.
    if (copy->media_files) {
        // Taken by reference, so the assignment replaces the pointer inside the copy's list.
        // Copying the list alone would leave both posts pointing at the same files. Empty places
        // stay empty.
        for (auto& file : *copy->media_files) {
            if (file) {
                file = std::make_shared<QVMediaFile>(*file);
            }
        }
    }
    if (copy->options) {
        for (auto& option : *copy->options) {
            if (option) {
                option = option->deepCopy();
            }
        }
    }
    return copy;
}

// A post without a group list is left alone. If groups 3, 5 and 8 are listed and only 5 is still
// known, 5 stays; if none is known, the first friend group takes their place; if there is no
// friend group either, the old list stands.
void QVPostPreparation::keepExistingGroups(QVPublishAtom& post) {
    if (!post.for_groups) {
        return;
    }
    std::vector<std::shared_ptr<QVGroup>> kept;
    for (const auto& group : *post.for_groups) {
        if (group && QVContactsManager::sharedInstance().getGroupByID(group->id)) {
            kept.push_back(group);
        }
    }
    if (kept.empty()) {
        kept = firstVisibilityGroupOnly();
    }
    if (!kept.empty()) {
        post.for_groups = std::move(kept);
    }
}

void QVPostPreparation::keepFoundMedia(QVPublishAtom& post, std::size_t maxPictures) {
    std::vector<std::shared_ptr<QVMediaFile>> kept;
    std::size_t pastTheBound = 0;
    for (const auto& picture : post.getMultiImagesAtom()) {
        // Presence is tested before the bound, so a lost picture uses up no place. With a bound of
        // 2 and pictures A (lost), B, C and D, the post keeps B and C, and D is counted as past
        // the bound.
        if (!draftPictureStillThere(*picture)) {
            debugLog("a picture of the draft ", post.uuid.value_or(""), " is gone; dropped");
        } else if (kept.size() < maxPictures) {
            kept.push_back(picture);
        } else {
            ++pastTheBound;
        }
    }
    if (pastTheBound > 0) {
        debugLog(pastTheBound, " pictures of the draft ", post.uuid.value_or(""), " past the editor's ", maxPictures,
                 " dropped");
    }
    // Read before media_files is replaced below, and not counted against maxPictures: a bound of 9
    // can leave ten entries.
    if (const std::shared_ptr<QVMediaFile> clip = post.getSingleAudioAtom()) {
        if (postFileStillThere(clip->localURL)) {
            kept.push_back(clip);
        } else {
            debugLog("the voice clip of the draft ", post.uuid.value_or(""), " is gone; dropped");
        }
    }
    // Set even when nothing was found, so the post ends with an empty list rather than its old
    // media.
    post.media_files = std::move(kept);
}

std::vector<std::shared_ptr<QVVoteOption>> QVPostPreparation::foundVoteOptions(const QVPublishAtom& vote,
                                                                              std::size_t maxOptions) {
    std::vector<std::shared_ptr<QVVoteOption>> kept;
    std::size_t dropped = 0;
    for (const auto& option : vote.options.value_or(std::vector<std::shared_ptr<QVVoteOption>>{})) {
        // The bound is tested first, so once the list is full no more pictures are looked up and
        // the remaining options count as dropped. The options returned are the vote's own objects,
        // and the lookup can set the asset of their pictures.
        if (kept.size() < maxOptions && draftOptionStillThere(option, vote.isImageVote())) {
            kept.push_back(option);
        } else {
            ++dropped;
        }
    }
    if (dropped > 0) {
        debugLog(dropped, " options of the draft ", vote.uuid.value_or(""), " gone or past the editor's ", maxOptions,
                 "; dropped");
    }
    return kept;
}

void QVPostPreparation::attachVoiceClip(QVPublishAtom& post, std::shared_ptr<QVMediaFile> clip) {
    std::vector<std::shared_ptr<QVMediaFile>> media;
    for (const auto& file : post.media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{})) {
        // Entries of type 2 give way to the new clip, and empty places go with them; the rest keep
        // their order.
        if (file && file->typeNumber() != 2) {
            media.push_back(file);
        }
    }
    media.push_back(std::move(clip));
    post.media_files = std::move(media);
}

bool QVPostPreparation::removeVoiceClip(QVPublishAtom& post) {
    const std::shared_ptr<QVMediaFile> clip = post.getSingleAudioAtom();
    if (!clip) {
        return false;
    }
    std::vector<std::shared_ptr<QVMediaFile>> media;
    for (const auto& file : *post.media_files) {
        // Compared by pointer, so exactly the object found above leaves and everything else, empty
        // places included, stays.
        if (file != clip) {
            media.push_back(file);
        }
    }
    post.media_files = std::move(media);
    return true;
}

}  // namespace quelto
