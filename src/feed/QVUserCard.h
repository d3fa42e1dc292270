#pragma once
// The header of every post row, 60 points high: the author's avatar and name (for an activity
// notice its title, with the pin mark when pinned), when the post was made, the like and
// comment counts, and a share or pin button for those allowed to use it.
//
// A like goes through the post operations manager and is not optimistic: the button waits,
// disabled, for the server; the post changes only after it agreed, and the card draws what
// the post then holds. The card follows the author's name and avatar, the alias the user gave
// the author, and the post's like state and counts; every change is drawn on the main queue,
// and a change that arrives after the card went does nothing. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "BaseUI-Kit/QVBaseCard.h"

namespace quelto {

class QVAvatarView;
class QVCellCard;
class QVPublishAtom;
class UIButton;
class UILabel;

class QVUserCard : public QVBaseCard {
public:
    static constexpr double kCardHeight = 60;

    explicit QVUserCard(CGRect frame = CGRectZero);

    static double getCardHeight() { return kCardHeight; }
    // Keeps the post, builds the views on first use, lays out the texts and renews the
    // observations.
    void update(const std::shared_ptr<QVPublishAtom>& post) override;

    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }
    const std::shared_ptr<QVAvatarView>& avatarView() const { return avatarView_; }
    const std::shared_ptr<UILabel>& nicknameLable() const { return nicknameLable_; }
    const std::shared_ptr<UIButton>& shareBtn() const { return shareBtn_; }
    const std::shared_ptr<UIButton>& topBtn() const { return topBtn_; }
    const std::shared_ptr<UILabel>& timeLable() const { return timeLable_; }
    const std::shared_ptr<UIButton>& commentBtn() const { return commentBtn_; }
    const std::shared_ptr<UIButton>& likeBtn() const { return likeBtn_; }

    void initKVO();
    void setupUI();
    void updateLikeCommentBtnFrame();
    void updateText();

    // A tap on the avatar or the name: the author's page, except for a notice.
    void avatarTapAction();
    void shareAction();
    void topAction();

    // After the server agreed: tells the post cache and the other screens, and redraws.
    void likeSucceed(const std::shared_ptr<QVPublishAtom>& post);
    void unlikeSucceed(const std::shared_ptr<QVPublishAtom>& post);
    // The like button: like, or unlike what is liked.
    void likeResponse();
    void sendLikeCommandToServer();
    void sendUnLikeCommandToServer();

private:
    // Shows the notice and says so when the post is still being sent: it takes no action then.
    bool alertedWhilePublishing() const;
    // A share or pin tap goes to the row's host.
    void passToCell(void (QVCellCard::*action)());
    void layoutNotice(double timeHeight);
    void layoutAuthor(double timeHeight);
    void updateButtons();
    // Sends the like or the unlike with the button disabled until the answer.
    void sendLikeChange(bool like);

    // What a count button shows and where its right edge is: a reused card that shows the same
    // again (most posts have the same few counts) builds no title.
    struct ShownCount {
        std::string_view icon;
        std::int32_t count = 0;
        double right = 0;
        friend bool operator==(const ShownCount&, const ShownCount&) = default;
    };
    // Places the count on `button` unless it shows it already; gives the button's width.
    static double showCount(UIButton& button, std::optional<ShownCount>& shown,
                            const ShownCount& wanted);

    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UIButton> shareBtn_;
    std::shared_ptr<UIButton> topBtn_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<UIButton> commentBtn_;
    std::shared_ptr<UIButton> likeBtn_;
    std::optional<ShownCount> commentShown_;
    std::optional<ShownCount> likeShown_;
};

}  // namespace quelto
