/*
 * Draws the header row of a post and turns taps on it into actions. An update keeps the post,
 * builds the views the first time, fills and places them through updateText, then follows the post
 * and its author; their changes come back over the main queue into updateText or update. The order
 * inside updateText matters, since the time label takes its place from the name and the like count
 * from the comment count's width. Share and pin taps go on to the parent cell, while a like goes
 * to QVDiscoversManager, whose answer may arrive after the card has gone.
 */
#include "feed/QVUserCard.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "BaseUI-Kit/QVAvatarView.h"
#include "core/GlobalData.h"
#include "core/IOS8601.h"
#include "core/QVUtils.h"
#include "discover/QVDiscoversManager.h"
#include "feed/QVCellCard.h"
#include "foundation/BoundedMemo.h"
#include "foundation/DispatchQueue.h"
#include "foundation/LocalizedStringTable.h"
#include "foundation/NotificationCenter.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "ui/NSStringDrawing.h"
#include "ui/NSTextAttachment.h"
#include "ui/UIButton.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"

namespace quelto {

namespace {

// The time label's row at the bottom; the name takes the height above it.
constexpr double kTimeLableHeight = 24;
// The gap above and below the avatar, between neighbouring views, and from the comment count to
// the card's right edge.
constexpr double kMargin = 6;
constexpr double kIconSide = 16;
// While publishState has this value, a share, pin or like tap shows an alert and goes no further.
constexpr std::int32_t kPublishing = 1;

UIColor authorCardGrey() {
    return UIColor::fromRGB(119, 132, 133);
}

TextAttributes authorCardTextStyle(const UIFont& font, const UIColor& color) {
    TextAttributes style;
    style.font = font;
    style.foregroundColor = color;
    return style;
}

// A negative offset lowers the icon below the text's baseline: with -4 the 16 high picture spans
// from 4 under the baseline to 12 above it, which centres it better on the digits beside it.
NSAttributedString inlineIcon(const char* name, double baselineOffset) {
    auto attachment = std::make_shared<NSTextAttachment>();
    attachment->image = UIImage::imageNamed(name);
    attachment->bounds = CGRectMake(0, baselineOffset, kIconSide, kIconSide);
    return NSAttributedString::attributedStringWithAttachment(attachment);
}

// An icon and " <count> " in the counts' font and grey.
NSAttributedString countTitle(const char* icon, std::int32_t count) {
    NSAttributedString title = inlineIcon(icon, -4);
    title.appendAttributedString(
        NSAttributedString(" " + std::to_string(count) + " ",
                           authorCardTextStyle(UIFont::systemFontOfSize(14), authorCardGrey())));
    return title;
}

// Rounded up, because a frame a fraction narrower than its text could cut it: 41.2 becomes 42.
double unboundedWidth(const NSAttributedString& text, const UIFont& font) {
    const CGSize unbounded = CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX);
    return std::ceil(NSStringDrawing::boundingRectWithSize(text, unbounded, font, {}).size.width);
}

// The width of a count's title. Rows show the same few counts again and again, and styled text
// with a picture is slow to measure: the widths are kept under what they depend on (the icon's
// bounds and the count's style are fixed above).
double countTitleWidth(const char* icon, std::int32_t count, const NSAttributedString& title,
                       const UIFont& font) {
    static BoundedMemo<std::string, double> widths(256);
    std::string key(icon);
    // The zero bytes keep the icon's name, the count and the weight letter apart, so that
    // different inputs can't run together into the same key. Anything new that changes the width
    // has to join the key too, or an old width would be given for it.
    key += '\0';
    key += std::to_string(count);
    key += '\0';
    key += font.isBold() ? 'b' : 'r';
    const double size = font.pointSize();
    // The size goes in as its raw bytes, so two sizes that differ by a small fraction still get
    // separate entries.
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    return widths.get(key, [&] { return unboundedWidth(title, font); });
}

// Sets the button's title, the icon and the count, and its width, its right edge at `right`;
// gives its width.
double placeCountButton(UIButton& button, const char* icon, std::int32_t count, double right) {
    const NSAttributedString title = countTitle(icon, count);
    button.setAttributedTitle(title, UIControlStateNormal);
    CGRect frame = button.frame();
    // The 16 is room added around the measured title and isn't part of the kept width. With a
    // title of 34 and `right` at 314, the button is 50 wide and starts at 264. Its y and height
    // stay as setupUI gave them.
    frame.size.width = countTitleWidth(icon, count, title, button.titleLabel()->font()) + 16;
    frame.origin.x = right - frame.size.width;
    button.setFrame(frame);
    return frame.size.width;
}

// The pinned notice's title: the pin mark, the pinned word in grey, then the notice's name.
NSAttributedString pinnedNoticeTitle(const UIFont& font, const UIColor& color) {
    NSAttributedString title = inlineIcon("zhiding", -3);
    title.appendAttributedString(NSAttributedString(" ", authorCardTextStyle(font, color)));
    title.appendAttributedString(
        NSAttributedString(NSLocalizedString("PUBLIC_ATOM_NOTICE_TOP"),
                           authorCardTextStyle(font, UIColor::grayColor())));
    title.appendAttributedString(NSAttributedString(
        " " + NSLocalizedString("PUBLIC_ATOM_NOTICE_NAME"), authorCardTextStyle(font, color)));
    return title;
}

std::shared_ptr<UIButton> cornerButton(CGRect frame, const char* normal, const char* highlighted,
                                       UIEdgeInsets insets) {
    auto button = std::make_shared<UIButton>(frame);
    button->setImage(UIImage::imageNamed(normal), UIControlStateNormal);
    button->setImage(UIImage::imageNamed(highlighted), UIControlStateHighlighted);
    button->setImageEdgeInsets(insets);
    // Hidden until updateButtons decides who may see it. The share and pin buttons get the same
    // frame, so showing both would lay one over the other.
    button->setHidden(true);
    return button;
}

}  // namespace

QVUserCard::QVUserCard(CGRect frame) : QVBaseCard(frame) {}

void QVUserCard::update(const std::shared_ptr<QVPublishAtom>& post) {
    atom_ = post;
    // The views must exist before updateText, which returns without drawing when containView_ is
    // missing. A reused card keeps its views and just gets new contents.
    if (!containView_) {
        setupUI();
    }
    updateText();
    initKVO();
}

// The sizes are read from the frame at this moment, and the avatar, corner and count row aren't
// measured again later, so the card needs its real size before its first post. At 60 high the
// avatar is 48 square and runs from x 3 to 51.
void QVUserCard::setupUI() {
    setBackgroundColor(UIColor::whiteColor());
    const CGSize size = frame().size;
    containView_ = std::make_shared<UIView>(CGRectMake(0, 0, size.width, size.height));
    addSubview(containView_);
    const double cw = size.width;
    const double ch = size.height;
    const auto tapToAuthor = [this](UIGestureRecognizer*) { avatarTapAction(); };

    avatarView_ =
        std::make_shared<QVAvatarView>(CGRectMake(3, kMargin, ch - 2 * kMargin, ch - 2 * kMargin));
    QVUtils::addTapGestureTarget(this, tapToAuthor, avatarView_.get());
    containView_->addSubview(avatarView_);

    nicknameLable_ = std::make_shared<UILabel>(CGRectZero);
    nicknameLable_->setFont(UIFont::boldSystemFontOfSize(15));
    nicknameLable_->setTextColor(authorCardGrey());
    // A label takes no touches by default, so without this the tap set up on the next line
    // wouldn't arrive.
    nicknameLable_->setUserInteractionEnabled(true);
    QVUtils::addTapGestureTarget(this, tapToAuthor, nicknameLable_.get());
    containView_->addSubview(nicknameLable_);

    // On a card 320 wide and 60 high the corner is 40 square, from x 274 to 314. The share insets
    // leave 16 by 16 for the picture at the right of that square, the pin insets 24 by 24 in its
    // middle, while the whole square takes the tap.
    const double side = ch * 2 / 3;
    const CGRect corner = CGRectMake(cw - 46, 0, side, side);
    shareBtn_ = cornerButton(corner, "share_green", "share_press", UIEdgeInsetsMake(12, 24, 12, 0));
    shareBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_SHARE"));
    shareBtn_->addTarget(this, &QVUserCard::shareAction, UIControlEventTouchUpInside);
    containView_->addSubview(shareBtn_);
    topBtn_ = cornerButton(corner, "xiala", "xiala", UIEdgeInsetsMake(8, 8, 8, 8));
    topBtn_->setAccessibilityLabel(NSLocalizedString("GLOBAL_MORE"));
    topBtn_->addTarget(this, &QVUserCard::topAction, UIControlEventTouchUpInside);
    containView_->addSubview(topBtn_);

    timeLable_ = std::make_shared<UILabel>(CGRectZero);
    timeLable_->setFont(UIFont::systemFontOfSize(14));
    timeLable_->setTextColor(authorCardGrey());
    containView_->addSubview(timeLable_);

    // The count buttons start with no width at the right edge; placeCountButton later sets x and
    // width and leaves this y and height alone.
    const CGRect countRow = CGRectMake(cw, ch - kTimeLableHeight, 0, kTimeLableHeight);
    commentBtn_ = std::make_shared<UIButton>(countRow);
    commentBtn_->setUserInteractionEnabled(false);
    likeBtn_ = std::make_shared<UIButton>(countRow);
    // Selected while liked: it reads as ticked then.
    likeBtn_->setAccessibilityTraits(UIAccessibilityTraitToggleButton);
    likeBtn_->addTarget(this, &QVUserCard::likeResponse, UIControlEventTouchUpInside);
    for (UIButton* button : {commentBtn_.get(), likeBtn_.get()}) {
        // This font is also the one that placeCountButton hands on for measuring, so it has to be
        // set before the first count is shown.
        button->titleLabel()->setFont(UIFont::systemFontOfSize(14));
        button->setTitleColor(authorCardGrey(), UIControlStateNormal);
    }
    containView_->addSubview(commentBtn_);
    containView_->addSubview(likeBtn_);
}

// The name is laid out first because the time label copies its x. The buttons come last and depend
// on the post alone, apart from the counts, which are placed from the card's right edge.
void QVUserCard::updateText() {
    if (!atom_ || !containView_) {
        return;
    }
    if (atom_->isActivityNotice()) {
        layoutNotice(kTimeLableHeight);
    } else {
        layoutAuthor(kTimeLableHeight);
    }
    const std::optional<Date> made = IOS8601::dateFromISO8601(atom_->create_time);
    // A time that can't be read leaves the label empty rather than showing the previous post's
    // time.
    timeLable_->setText(made ? QVUtils::getDateString(*made) : "");
    // Starting from the name's frame puts the time right under it: at x 57 beside an avatar, at x
    // 6 for a notice. On a card 60 high its y is 36, where the name's height ends.
    CGRect time = nicknameLable_->frame();
    time.origin.y = containView_->frame().size.height - kTimeLableHeight;
    time.size = QVUtils::computeTextSize(timeLable_->text(), timeLable_->font(),
                                         CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX));
    // The measured width is kept, but the height is set to the full row, so the time lines up with
    // the counts, which are just as high.
    time.size.height = kTimeLableHeight;
    timeLable_->setFrame(time);
    updateButtons();
    updateLikeCommentBtnFrame();
}

void QVUserCard::layoutNotice(double timeHeight) {
    avatarView_->setHidden(true);
    nicknameLable_->setFrame(
        CGRectMake(kMargin, 0, 200, containView_->frame().size.height - timeHeight));
    if (atom_->to_top.value_or(false)) {
        nicknameLable_->setAttributedText(
            pinnedNoticeTitle(nicknameLable_->font(), nicknameLable_->textColor()));
    } else {
        nicknameLable_->setText(NSLocalizedString("PUBLIC_ATOM_NOTICE_NAME"));
    }
}

void QVUserCard::layoutAuthor(double timeHeight) {
    avatarView_->setHidden(false);
    if (atom_->author) {
        avatarView_->setUser(*atom_->author);
    }
    const std::string name = atom_->getAtomAuthorName().value_or("");
    nicknameLable_->setText(name);
    // On a card 320 wide and 60 high, x is 57 and the corner starts at 274, which leaves 217 for
    // the name. A name 90 wide gets 90, so a tap beside it doesn't count as a tap on the author,
    // and one 300 wide is held to 217. The room is the same whether or not a corner button is
    // showing.
    const double x = CGRectGetMaxX(avatarView_->frame()) + kMargin;
    const double width =
        QVUtils::computeTextSize(name, nicknameLable_->font(), CGSizeMake(CGFLOAT_MAX, CGFLOAT_MAX))
            .width;
    // A long name stops short of the share and pin corner, so it never covers its button.
    const double room = std::max(0.0, shareBtn_->frame().origin.x - x);
    nicknameLable_->setFrame(
        CGRectMake(x, 0, std::min(width, room), containView_->frame().size.height - timeHeight));
}

// At most one of the two corner buttons shows. The user's own notice can have the pin button,
// subject to hideStick, and no share button; any other post, someone else's notice included, hides
// the pin button. With no signed-in user or no author, `mine` is false.
void QVUserCard::updateButtons() {
    const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
    const bool mine = atom_->author && me && atom_->author->id == me->id;
    if (atom_->isActivityNotice() && mine) {
        shareBtn_->setHidden(true);
        topBtn_->setHidden(hideStick());
        return;
    }
    topBtn_->setHidden(true);
    const bool official = atom_->author && atom_->author->role == 1;
    shareBtn_->setHidden(!(mine || official || atom_->isActivityCanShare()));
}

void QVUserCard::updateLikeCommentBtnFrame() {
    if (!atom_ || !containView_) {
        return;
    }
    const double cw = containView_->frame().size.width;
    // The comment count is placed first, since the like count stands to its left. With cw 320 and
    // a comment button 50 wide, that button spans 264 to 314 and the like button ends at 258,
    // which leaves a gap of 6. A missing count is shown as 0.
    const double commentWidth =
        showCount(*commentBtn_, commentShown_,
                  {"icon_comment", atom_->comment_count.get().value_or(0), cw - kMargin});
    const bool liked = atom_->has_me.get().value_or(false);
    const auto likes = atom_->like_count.get().value_or(0);
    // The selected state is more than looks: likeResponse reads it to choose between like and
    // unlike, so it has to follow has_me on each redraw.
    likeBtn_->setSelected(liked);
    // Its title shows the count beside a picture: read out, it says what it counts too.
    likeBtn_->setAccessibilityLabel(NSLocalizedString("ACCESSIBILITY_LIKE") + " " + std::to_string(likes));
    showCount(*likeBtn_, likeShown_,
              {liked ? "icon_like_selected" : "icon_like_normal", likes, cw - 2 * kMargin - commentWidth});
}

double QVUserCard::showCount(UIButton& button, std::optional<ShownCount>& shown,
                             const ShownCount& wanted) {
    // An empty `shown` differs from any wanted value, so the first call does place the button.
    // `right` is compared as well: when the comment count grows from 9 to 10, the like button has
    // to move although its own count is unchanged. The icon is kept as a view and passed on as a C
    // string, so it must be a string literal.
    if (shown != wanted) {
        placeCountButton(button, wanted.icon.data(), wanted.count, wanted.right);
        shown = wanted;
    }
    return button.frame().size.width;
}

namespace {

// The places of the card's kept observers, pointed at each post it shows.
enum UserCardObservation : std::size_t {
    kUserCardProfilePlace,
    kUserCardAliasPlace,
    kUserCardStatePlace,
};

}  // namespace

void QVUserCard::initKVO() {
    KVOController& kvo = kvoController();
    // Done before the test for a post, so that a card given none stops following the one it had.
    kvo.unobserveAll();
    if (!atom_) {
        return;
    }
    // Changes may be told on any thread: the card is touched only on the main queue, and only
    // while it lives. The observers are kept from post to post, so they draw the post the card
    // shows when they run.
    const std::weak_ptr<UIView> weak = weak_from_this();
    // Each step is a plain function that takes the card, so it can't capture `this`; the card is
    // reached through the locked pointer, which also keeps it alive while the step runs. The weak
    // pointer is empty unless a shared_ptr owns the card.
    const auto onMain = [weak](void (*step)(QVUserCard&)) {
        DispatchQueue::main().async([weak, step] {
            if (auto self = std::static_pointer_cast<QVUserCard>(weak.lock())) {
                step(*self);
            }
        });
    };
    const auto redrawText = [onMain] {
        return [onMain] { onMain([](QVUserCard& card) { card.updateText(); }); };
    };
    if (const std::shared_ptr<QVUser>& author = atom_->author) {
        kvo.follow(kUserCardProfilePlace, author->profileChanged, redrawText);
        // The alias is followed just for authors who have a friend record at this moment. The
        // lookup is repeated on each initKVO, so a record that appears later is picked up by the
        // next update.
        if (auto record = QVContactsManager::sharedInstance().getFriendByID(author->id)) {
            kvo.follow(kUserCardAliasPlace, record->aliasChanged, redrawText);
        }
    }
    // The like and comment counts and the "liked" flag, told with the post's other state.
    kvo.follow(kUserCardStatePlace, atom_->stateChanged, [onMain] {
        return [onMain] { onMain([](QVUserCard& card) { card.update(card.atom()); }); };
    });
}

// A card without a post counts as not publishing, so a caller that needs a post has to test for it
// itself, as likeResponse does.
bool QVUserCard::alertedWhilePublishing() const {
    if (!atom_ || atom_->publishState.get() != kPublishing) {
        return false;
    }
    QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_ALERT_PUBLISHING"));
    return true;
}

// Share and pin both come through here, so the publishing check stands in one place. A card that
// has no parent cell drops the tap.
void QVUserCard::passToCell(void (QVCellCard::*action)()) {
    if (alertedWhilePublishing()) {
        return;
    }
    if (auto cell = parentCell()) {
        (cell.get()->*action)();
    }
}

void QVUserCard::avatarTapAction() {
    if (!atom_ || atom_->isActivityNotice()) {
        return;
    }
    if (auto cell = parentCell()) {
        cell->userAvatarAction();
    }
}

void QVUserCard::shareAction() {
    passToCell(&QVCellCard::shareAction);
}

void QVUserCard::topAction() {
    passToCell(&QVCellCard::topAction);
}

void QVUserCard::likeResponse() {
    if (!atom_ || alertedWhilePublishing()) {
        return;
    }
    // What the button shows decides, not a fresh look at the post, so a tap undoes or does just
    // what the user saw.
    if (likeBtn_->isSelected()) {
        sendUnLikeCommandToServer();
    } else {
        sendLikeCommandToServer();
    }
}

void QVUserCard::sendLikeCommandToServer() {
    sendLikeChange(true);
}

void QVUserCard::sendUnLikeCommandToServer() {
    sendLikeChange(false);
}

void QVUserCard::sendLikeChange(bool like) {
    // Tested before the button is disabled: returning after that would leave it disabled, because
    // the completion is what enables it again.
    if (!QVUtils::checkNetWorkEnable(true)) {
        return;
    }
    likeBtn_->setEnabled(false);
    // The post is held firmly and the card weakly. A row may show another post, or be gone, by the
    // time the answer comes, and the result still has to be told for the post that was tapped.
    auto completion = [weak = weak_from_this(), post = atom_, like](bool success,
                                                                    std::int32_t code) {
        auto self = std::static_pointer_cast<QVUserCard>(weak.lock());
        if (self) {
            self->likeBtn_->setEnabled(true);
        }
        if (success) {
            // The other screens hear of it even when this row has gone meanwhile.
            if (self) {
                like ? self->likeSucceed(post) : self->unlikeSucceed(post);
            } else {
                NotificationCenter::defaultCenter().post(
                    QVPublishAtomManger::kPublishAtomUpdateNotification, post);
            }
            return;
        }
        // The code matters for a failed like alone, where an already liked post gets its own
        // message; a failed unlike has one message for all codes. The alert needs no card, so it
        // appears even when the row has gone.
        const char* message = !like ? "PUBLIC_ATOM_UNLIKE_FAILED"
                              : code == QVDiscoversManager::kAlreadyLikedCode
                                  ? "PUBLIC_ATOM_TERMINAL_LIKED_FAILED"
                                  : "PUBLIC_ATOM_LIKE_FAILED";
        QVUtils::showAlert(std::nullopt, NSLocalizedString(message));
    };
    QVDiscoversManager& manager = QVDiscoversManager::sharedInstance();
    if (like) {
        manager.likePublishAtomFromServer(atom_, std::move(completion));
    } else {
        manager.unlikePublishAtomFromServer(atom_, std::move(completion));
    }
}

// `post` is the one the server answered for, while updateText draws the post the card holds now;
// the two differ if the row was reused meanwhile.
void QVUserCard::likeSucceed(const std::shared_ptr<QVPublishAtom>& post) {
    NotificationCenter::defaultCenter().post(QVPublishAtomManger::kPublishAtomUpdateNotification,
                                             post);
    updateText();
}

void QVUserCard::unlikeSucceed(const std::shared_ptr<QVPublishAtom>& post) {
    NotificationCenter::defaultCenter().post(QVPublishAtomManger::kPublishAtomUpdateNotification,
                                             post);
    updateText();
}

}  // namespace quelto
