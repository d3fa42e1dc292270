// QVCellCard: the row heights, from the post and the options alone.

#include "feed/QVActivityCard.h"
#include "feed/QVActivityShowTitleCard.h"
#include "feed/QVCellCard.h"
#include "feed/QVImageCard.h"
#include "feed/QVTextCard.h"
#include "feed/QVUserCard.h"
#include "feed/QVVoteCard.h"
#include "media/QVAudioCard.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// The two modes differ in one term alone, the height of the text card; the rest of the row adds up
// alike.
enum class RowTextHeight { Feed, Detail };

double feedRowHeight(const QVPublishAtom& post, const AtomHeightParam& param, RowTextHeight text) {
    // A hidden notice takes no room at all, not even its margins, which matches the empty
    // container updateUI gives it.
    if (post.isActivityNotice() && param.hideNotice) {
        return 0;
    }
    const float cardWidth = QVCellCard::cardWidth(param.width);
    // The margins above and below the container are counted once for the whole row: cards that add
    // up to 200 need a row of 212.
    double height = QVUserCard::getCardHeight() + 2 * QVCellCard::kMargin;
    if (post.isActivityShow()) {
        height += QVActivityShowTitleCard::getCardHeight(post, cardWidth, param.lineLimit);
    }
    const std::int32_t kind = post.getAtomType();
    // Activity and vote rows return early, so text, picture and voice parts of such a post add
    // nothing. A post with both bits set is measured as an activity. The param is rebuilt because
    // this card measures in the container's width, not the table's.
    if ((kind & QVPublishAtom::kAtomActivity) != 0) {
        return height +
               QVActivityCard::getCardHeight(post, AtomHeightParam{cardWidth, param.lineLimit,
                                                                   param.hideNotice,
                                                                   param.showFriendJoin});
    }
    if ((kind & QVPublishAtom::kAtomVote) != 0) {
        return height + QVVoteCard::getCardHeight(post, cardWidth, param.lineLimit);
    }
    if ((kind & QVPublishAtom::kAtomText) != 0) {
        height += text == RowTextHeight::Feed
                      ? QVTextCard::getCardHeight(post, cardWidth, param.lineLimit)
                      : QVTextCard::getCardDetailHeight(post, cardWidth, param.lineLimit);
    }
    if ((kind & QVPublishAtom::kAtomPicture) != 0) {
        height += QVImageCard::getCardHeight();
    }
    if ((kind & QVPublishAtom::kAtomVoice) != 0) {
        height += QVAudioCard::getCardHeight();
    }
    return height;
}

}  // namespace

double QVCellCard::computePublicAtomHeight(const QVPublishAtom& post,
                                           const AtomHeightParam& param) {
    return feedRowHeight(post, param, RowTextHeight::Feed);
}

double QVCellCard::computeDetailAtomHeight(const QVPublishAtom& post,
                                           const AtomHeightParam& param) {
    return feedRowHeight(post, param, RowTextHeight::Detail);
}

}  // namespace quelto
