#pragma once
// The table cell that shows one post in a feed: it stacks the post's cards in a rounded
// container, covers a post whose send failed with a retry panel, and hands every user action
// to its host screen through one of its blocks (a block runs only when set and the cell has a
// post). Hosts pick the cell class by the post's kind (activities and votes have their own),
// set the width, options and blocks, then give the post with `setPublicAtomID`. Main thread.

#include <functional>
#include <memory>

#include "ui/UITableViewCell.h"

namespace quelto {

class QVPublishAtom;
class UITableView;

class QVCellCard : public UITableViewCell {
public:
    using PostHandle = std::function<void(const std::shared_ptr<QVPublishAtom>&)>;
    using VoteHandle = std::function<void(const std::shared_ptr<QVPublishAtom>&, bool)>;

    explicit QVCellCard(UITableViewCellStyle style = UITableViewCellStyle::Default,
                        std::string reuseIdentifier = {});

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

protected:
    std::shared_ptr<QVPublishAtom> atom_;

private:
    void callWithPost(const PostHandle& handle) const;
    void callWith(const PostHandle& handle, const std::shared_ptr<QVPublishAtom>& argument) const;

    double tableViewWidth_ = 0;
    bool limitLine_ = true;
    bool hideNotice_ = false;
    bool hideStick_ = false;
    bool showFriendJoin_ = false;
};

}  // namespace quelto
