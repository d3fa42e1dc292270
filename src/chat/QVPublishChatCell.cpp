/*
 * Turns a message's shared post into the values the base card shows; the cell's constructor only
 * hands this conversion to the base class.
 */
#include "chat/QVPublishChatCell.h"

#include "chat/QVMessage.h"
#include "core/QVFileCache.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

constexpr UIColor kSharedPostPictureBorder = UIColor::fromRGB(128, 173, 202);

std::optional<std::string> sharedPostTitle(const QVPublishAtom& post) {
    const std::int32_t kinds = post.getAtomType();
    // Kinds are tested as bits, so the order decides: a post with both the activity and picture
    // bits is titled as an activity and never reaches the blog test. A missing title leaves the
    // label with its trailing space.
    if (kinds & QVPublishAtom::kAtomActivity) {
        return NSLocalizedString("SHARE_TYPE_ACTIVITY") + " " + post.title.value_or("");
    }
    if (kinds & QVPublishAtom::kAtomVote) {
        return NSLocalizedString("SHARE_TYPE_VOTE") + " " + post.title.value_or("");
    }
    if (kinds & (QVPublishAtom::kAtomText | QVPublishAtom::kAtomPicture | QVPublishAtom::kAtomVoice)) {
        return NSLocalizedString("SHARE_TYPE_BLOG");
    }
    return std::nullopt;
}

}  // namespace

QVPublishChatCell::QVPublishChatCell(CGRect frame) : QVShareChatCard(frame, &sharedItemOf) {}

QVShareChatCard::SharedItem QVPublishChatCell::sharedItemOf(const QVMessage& message) {
    SharedItem item{.pictureBorder = kSharedPostPictureBorder};
    const std::shared_ptr<QVPublishAtom> post = message.getPublishAtom();
    if (!post) {
        // Only the border colour is set here; the other fields keep their defaults.
        return item;
    }
    item.title = sharedPostTitle(*post);
    item.content = post->text_content.value_or("");
    // The emptiness test must come first, as front() on an empty list is undefined.
    if (const auto pictures = post->getMultiImagesAtom(); !pictures.empty()) {
        item.pictureURL = QVFileCache::sharedInstance().getThumbnailURLForPublish(*pictures.front());
    }
    if (const auto voice = post->getSingleAudioAtom()) {
        // A clip without a stored duration counts as 0 milliseconds.
        item.voiceMilliseconds = voice->duration.value_or(0);
    }
    return item;
}

}  // namespace quelto
