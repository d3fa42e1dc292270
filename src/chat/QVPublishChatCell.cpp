#include "chat/QVPublishChatCell.h"

#include "chat/QVMessage.h"
#include "core/QVFileCache.h"
#include "foundation/LocalizedStringTable.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

constexpr UIColor kSharedPostPictureBorder = UIColor::fromRGB(128, 173, 202);

}  // namespace

QVPublishChatCell::QVPublishChatCell(CGRect frame) : QVShareChatCard(frame) {}

std::optional<std::string> QVPublishChatCell::getTitle(const QVPublishAtom* post) {
    if (!post) {
        return std::nullopt;
    }
    const std::int32_t kinds = post->getAtomType();
    if (kinds & QVPublishAtom::kAtomActivity) {
        return NSLocalizedString("SHARE_TYPE_ACTIVITY") + " " + post->title.value_or("");
    }
    if (kinds & QVPublishAtom::kAtomVote) {
        return NSLocalizedString("SHARE_TYPE_VOTE") + " " + post->title.value_or("");
    }
    if (kinds & (QVPublishAtom::kAtomText | QVPublishAtom::kAtomPicture | QVPublishAtom::kAtomVoice)) {
        return NSLocalizedString("SHARE_TYPE_BLOG");
    }
    return std::nullopt;
}

double QVPublishChatCell::getCardHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth) {
    const std::shared_ptr<QVPublishAtom> post = message.getPublishAtom();
    return cardHeightWithTitle(getTitle(post.get()), message, conversationType, maxWidth);
}

QVShareChatCard::SharedItem QVPublishChatCell::sharedItem() const {
    const std::shared_ptr<QVPublishAtom> post = message()->getPublishAtom();
    SharedItem item{.title = getTitle(post.get()), .pictureBorder = kSharedPostPictureBorder};
    if (!post) {
        return item;
    }
    item.content = post->text_content.value_or("");
    if (const auto pictures = post->getMultiImagesAtom(); !pictures.empty()) {
        item.pictureURL = QVFileCache::sharedInstance().getThumbnailURLForPublish(*pictures.front());
    }
    if (const auto voice = post->getSingleAudioAtom()) {
        item.voiceMilliseconds = voice->duration.value_or(0);
    }
    return item;
}

}  // namespace quelto
