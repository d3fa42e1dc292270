/*
 * Turns the group a message carries into the title, text and picture of a share card. The base
 * class receives sharedItemOf as a function, through which it gets these without a group type in
 * its interface.
 */
#include "chat/QVGroupChatCell.h"

#include "chat/QVMessage.h"
#include "core/QVFileCache.h"
#include "foundation/LocalizedStringTable.h"
#include "groups/QVGroup.h"

namespace quelto {

QVGroupChatCell::QVGroupChatCell(CGRect frame) : QVShareChatCard(frame, &sharedItemOf) {}

QVShareChatCard::SharedItem QVGroupChatCell::sharedItemOf(const QVMessage& message) {
    SharedItem item{.pictureBorder = kIncomingColor};
    if (const std::shared_ptr<QVGroup> group = message.getGroup()) {
        item.title = NSLocalizedString("SHARE_TYPE_GROUP") + " " + group->group_name.get().value_or("");
        item.content = group->group_description.get().value_or("");
        item.pictureURL = QVFileCache::sharedInstance().getThumbnailURLForAvtar(group->icon_url.get());
    }
    return item;
}

}  // namespace quelto
