#include "chat/QVGroupChatCell.h"

#include "chat/QVMessage.h"
#include "core/QVFileCache.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"

namespace quelto {

QVGroupChatCell::QVGroupChatCell(CGRect frame) : QVShareChatCard(frame) {}

std::optional<std::string> QVGroupChatCell::getTitle(const QVGroup* group) {
    if (!group) {
        return std::nullopt;
    }
    return NSLocalizedString("SHARE_TYPE_GROUP") + " " + group->group_name.get().value_or("");
}

double QVGroupChatCell::getCardHeight(const QVMessage& message, std::int32_t conversationType, double maxWidth) {
    const std::shared_ptr<QVGroup> group = message.getGroup();
    return cardHeightWithTitle(getTitle(group.get()), message, conversationType, maxWidth);
}

QVShareChatCard::SharedItem QVGroupChatCell::sharedItem() const {
    const std::shared_ptr<QVGroup> group = message()->getGroup();
    SharedItem item{.title = getTitle(group.get()), .pictureBorder = kIncomingColor};
    if (group) {
        item.content = group->group_description.value_or("");
        item.pictureURL = QVFileCache::sharedInstance().getThumbnailURLForAvtar(group->icon_url.get());
    }
    return item;
}

}  // namespace quelto
