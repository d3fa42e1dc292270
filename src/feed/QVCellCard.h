#pragma once
// The table cell that shows one post in a feed: it stacks the post's cards in a rounded
// container, covers a post whose send failed with a retry panel, and hands every user action
// to its host screen through one of its blocks (a block runs only when set and the cell has a
// post). Hosts pick the cell class by the post's kind (activities and votes have their own),
// set the width, options and blocks, then give the post with `setPublicAtomID`.
//
// Row heights are class operations over the post and the options alone, so a table sizes its
// rows without making cells; the layout stacks the same terms. Main thread only: the post's
// send state and vote may change on other threads, and the cell reacts on the main queue,
// holding itself weakly, and only while it still observes that post.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>

#include "BaseUI-Kit/QVBaseView.h"
#include "feed/AtomHeightParam.h"
#include "ui/UITableViewCell.h"

namespace quelto {

class KVOController;
class QVActivityCard;
class QVActivityShowTitleCard;
class QVAudioCard;
class QVImageCard;
class QVPublishAtom;
class QVTextCard;
class QVUserCard;
class QVVoteCard;
class UIButton;
class UILabel;
class UITableView;

class QVCellCard : public UITableViewCell {
public:
    using PostHandle = std::function<void(const std::shared_ptr<QVPublishAtom>&)>;
    using VoteHandle = std::function<void(const std::shared_ptr<QVPublishAtom>&, bool)>;

    static constexpr double kMargin = 6;

    explicit QVCellCard(UITableViewCellStyle style = UITableViewCellStyle::Default,
                        std::string reuseIdentifier = {});
    ~QVCellCard() override;

    // The row height of a post in a feed, and with its text expanded.
    static double computePublicAtomHeight(const QVPublishAtom& post, const AtomHeightParam& param);
    static double computeDetailAtomHeight(const QVPublishAtom& post, const AtomHeightParam& param);
    // The width of the container and its cards in a table `tableWidth` wide, in the single
    // precision row heights are computed in, so layout and heights measure alike.
    static float cardWidth(float tableWidth);

    // Shows the post: observes it, lays out its cards and shows or hides the retry panel.
    void setPublicAtomID(const std::shared_ptr<QVPublishAtom>& post);
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    bool limitLine() const { return limitLine_; }
    void setLimitLine(bool limit) { limitLine_ = limit; }
    bool hideNotice() const { return hideNotice_; }
    void setHideNotice(bool hide) { hideNotice_ = hide; }
    bool hideStick() const { return hideStick_; }
    void setHideStick(bool hide) { hideStick_ = hide; }
    bool showFriendJoin() const { return showFriendJoin_; }
    void setShowFriendJoin(bool show) { showFriendJoin_ = show; }

    // The host's handlers of what the user does in the row.
    PostHandle avatarAction;
    PostHandle retrySendHandle;
    PostHandle deleteHandle;
    PostHandle inviteFriendsHandle;
    PostHandle applyActivityHandle;
    VoteHandle voteHandle;
    PostHandle shareHandle;
    PostHandle stickHandle;
    PostHandle showActivityDetailHandle;
    PostHandle showFriendsJoinedHandle;
    PostHandle showJoinedMembersHandle;
    PostHandle showHandle;
    PostHandle locationHandle;
    PostHandle enrollStateChangeHandle;

    // What the cards and the retry panel call; each passes the post to its host block.
    void userAvatarAction();
    void retryPublishAction();
    void deletePublishAction();
    void inviteFriensAction(const std::shared_ptr<QVPublishAtom>& activity);
    void applyActivityAction();
    void applyActivityAction(const std::shared_ptr<QVPublishAtom>& activity);
    void shareAction();
    void topAction();
    // Hands the post's activity to the host; nothing for a post outside an activity.
    void showActivityDetailAction();
    void showFriendsJoinedDetailAction();
    void showJoinedMembersDetailAction();
    void shoWDetailAction();
    void locationAction(const std::shared_ptr<QVPublishAtom>& activity);
    void enrollStateChangeAction();
    // After the post's vote changed and its row height was computed again.
    void updateVote();

    // The table view that holds the cell, when it is in one.
    UITableView* relatedTable() const;

    // Ends the cell's observation of its post and its cards' observations.
    void cleanKVO();

    QVBaseView* cellContainView() const { return cellContainView_.get(); }
    QVTextCard* textCard() const { return textCard_.get(); }
    QVImageCard* imageCard() const { return imageCard_.get(); }
    QVAudioCard* audioCard() const { return audioCard_.get(); }
    QVActivityShowTitleCard* showTitleCard() const { return showTitleCard_.get(); }
    QVUserCard* userCard() const { return userCard_.get(); }
    QVVoteCard* voteCard() const { return voteCard_.get(); }
    QVActivityCard* activityCard() const { return activityCard_.get(); }
    // The panel over a post whose send failed; none otherwise.
    UIView* retryView() const { return retryView_.get(); }
    UIButton* retryBtn() const { return retryBtn_.get(); }
    UIButton* deleteBtn() const { return deleteBtn_.get(); }
    UILabel* retrylable() const { return retrylable_.get(); }

protected:
    // Stacks the post's cards in the container; the activity and vote cells stack their own.
    virtual void updateUI();
    // The activity and vote rows: the author, the show-title strip, then `kindCard`.
    void stackKindCard(double (QVCellCard::*kindCard)(double));
    // Places the container at the cell's margins, as wide as the cards and `height` high.
    void placeContainer(double height);
    // Each card step takes the running y offset in the container and returns it below the card.
    double updateUserCard(double y);
    double updateVoteCard(double y);
    double updateActivityCard(double y);
    double updateActivityShowCard(double y);
    double updateTextCard(double y);
    double updateAudioCard(double y);
    double updateImageCard(double y);

    // One card of the stack: hidden, and y unchanged, when the post has no such part; else made
    // once, placed at y across the container with `height`, given its options and the post.
    template <class Card>
    double stackCard(std::shared_ptr<Card>& card, bool shown, double y, double height,
                     const std::type_identity_t<std::function<void(Card&)>>& configure = {});
    // As stackCard, for a card that measures its rows as it lays them out: placed at the
    // height it had, then fitted to its rows (fitHeightToRows).
    template <class Card>
    double stackFittedCard(std::shared_ptr<Card>& card, bool shown, double y,
                           const std::type_identity_t<std::function<void(Card&)>>& configure = {});
    // Drops a card the row no longer shows.
    template <class Card>
    static void dropCard(std::shared_ptr<Card>& card);

    std::shared_ptr<QVCellCard> selfCell();
    // A card's handle that calls `action` on this cell while the cell lives.
    PostHandle weakCellAction(void (QVCellCard::*action)(const std::shared_ptr<QVPublishAtom>&));
    // The cell's options as the row heights take them, and its cards' width.
    AtomHeightParam heightParam() const;
    double cardWidth() const;

    // Whether the post shown has a part of `kind` (a QVPublishAtom::kAtom... bit).
    bool shows(std::int32_t kind) const { return (atomKinds_ & kind) != 0; }

    std::shared_ptr<QVPublishAtom> atom_;
    std::shared_ptr<QVBaseView> cellContainView_;

private:
    // The post's kinds of parts, read once as it comes: every card step asks.
    std::int32_t atomKinds_ = 0;

    void setupUI();
    void callWithPost(const PostHandle& handle) const;
    void callWith(const PostHandle& handle, const std::shared_ptr<QVPublishAtom>& argument) const;

    void updateKVO();
    void voteKVOHandle();

    void updateRetryView();
    void showRetryView();
    void hideRetryView();
    void makeRetryView();

    std::shared_ptr<QVUserCard> userCard_;
    std::shared_ptr<QVVoteCard> voteCard_;
    std::shared_ptr<QVActivityCard> activityCard_;
    std::shared_ptr<QVActivityShowTitleCard> showTitleCard_;
    std::shared_ptr<QVTextCard> textCard_;
    std::shared_ptr<QVAudioCard> audioCard_;
    std::shared_ptr<QVImageCard> imageCard_;

    std::shared_ptr<UIView> retryView_;
    std::shared_ptr<UIView> retryBGView_;
    std::shared_ptr<UIButton> retryBtn_;
    std::shared_ptr<UIButton> deleteBtn_;
    std::shared_ptr<UILabel> retrylable_;

    std::unique_ptr<KVOController> fbKVOController_;
    // Moves on with every new observation, so a reaction posted for an earlier one is dropped.
    const std::shared_ptr<std::atomic<std::uint64_t>> observation_ =
        std::make_shared<std::atomic<std::uint64_t>>(0);

    double tableViewWidth_ = 0;
    bool limitLine_ = true;
    bool hideNotice_ = false;
    bool hideStick_ = false;
    bool showFriendJoin_ = false;
};

template <class Card>
double QVCellCard::stackCard(std::shared_ptr<Card>& card, bool shown, double y, double height,
                             const std::type_identity_t<std::function<void(Card&)>>& configure) {
    if (!shown) {
        if (card) {
            card->setHidden(true);
        }
        return y;
    }
    const CGRect frame = CGRectMake(0, y, cellContainView()->frame().size.width, height);
    if (!card) {
        card = std::make_shared<Card>(frame);
        cellContainView()->addSubview(card);
    }
    card->setHidden(false);
    card->setFrame(frame);
    if (configure) {
        configure(*card);
    }
    card->update(atom_);
    return y + height;
}

template <class Card>
double QVCellCard::stackFittedCard(std::shared_ptr<Card>& card, bool shown, double y,
                                   const std::type_identity_t<std::function<void(Card&)>>& configure) {
    stackCard(card, shown, y, card ? card->frame().size.height : 0, configure);
    if (!shown) {
        return y;
    }
    card->fitHeightToRows();
    return y + card->frame().size.height;
}

template <class Card>
void QVCellCard::dropCard(std::shared_ptr<Card>& card) {
    if (card) {
        card->cleanKVO();
        card->removeFromSuperview();
        card.reset();
    }
}

}  // namespace quelto
