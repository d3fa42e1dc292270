/*
 * Puts the liker's name, the action text and the time on one line, with the post's summary below.
 * Setting a notice stores it before the base class is told its people, and updateUI then measures
 * the texts to share out the line.
 */
#include "comments/NewLikeCell.h"

#include "BaseUI-Kit/QVBaseView.h"
#include "comments/SimpleMsgView.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "foundation/LocalizedStringTable.h"
#include "publishing/QVLike.h"
#include "publishing/QVLikePushMsgResponse.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

constexpr double kLikeLineHeight = 40;

// Measured with unlimited width, so the result is the text's full length on one line.
double likeLineTextWidth(const std::string& text, const UIFont& font) {
    return QVUtils::computeTextSize(text, font, CGSizeMake(CGFLOAT_MAX, kLikeLineHeight)).width;
}

}  // namespace

void NewLikeCell::setLikePushMsg(std::shared_ptr<QVLikePushMsgResponse> notice) {
    atom_ = std::move(notice);
    const std::shared_ptr<QVLike> like = atom_ ? atom_->like : nullptr;
    showNotice(like ? like->author : nullptr, atom_ ? atom_->object : nullptr);
}

void NewLikeCell::updateUI() {
    const std::shared_ptr<QVLike> like = atom_ ? atom_->like : nullptr;
    std::string time;
    if (const auto date = IOS8601::dateFromISO8601(like ? like->create_time : std::nullopt)) {
        time = QVUtils::getDateString(*date);
    }
    const double width = tableViewWidth();
    const double timeWidth = layoutAvatarAndTime(kRowHeight, time, kLikeLineHeight);

    // The name gives up its end so that the action text stays whole.
    const std::string action = NSLocalizedString("CHAT_LIKE_YOU");
    const double room = width - timeWidth - kColumnX;
    const double nameWidth = likeLineTextWidth(displayName(), UIFont::boldSystemFontOfSize(14));
    const double actionWidth = likeLineTextWidth(action, UIFont::systemFontOfSize(14));
    // With room for 200, a name of 150 and an action of 80, the line is crowded: the name is cut
    // to 120 and the action fills the last 80.
    const bool crowded = room < nameWidth + actionWidth;
    layoutNickname(CGRectMake(kColumnX, 0, crowded ? room - actionWidth : nameWidth, kLikeLineHeight));
    // Made once and kept when the cell is reused; later layouts change its frame and text.
    if (!actionLable_) {
        actionLable_ = QVUtils::insertLabel(CGRectZero, "", containView());
        actionLable_->setFont(UIFont::systemFontOfSize(14));
        actionLable_->setTextColor(SimpleMsgView::kGreyColor);
    }
    const double actionX = crowded ? kColumnX + room - actionWidth : kColumnX + 2 + nameWidth;
    actionLable_->setFrame(CGRectMake(actionX, 0, actionWidth, kLikeLineHeight));
    setShadowedText(*actionLable_, action);

    // 40 + 70 leaves 6 of the row's 116 free at the bottom.
    layoutSummary(CGRectMake(kColumnX, kLikeLineHeight, width - 66, 70));
}

}  // namespace quelto
