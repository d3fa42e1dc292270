#pragma once
// The settings page of a one-to-one chat: the peer's card (avatar, name, the button that
// turns the chat into a group chat through the contact picker), the chat's mute switch and the row that clears its
// history. The title carries a small mark while the chat is muted.
//
// The peer is looked up afresh each time through the chat manager (its friendship record).
// Muting is the friendship record's `disturb_mode` on the server: the switch asks, shows the
// waiting indicator, and on the server's yes the record is merged into the people manager's
// cache (so the list's mute mark and the chat's sounds follow); on anything else it goes back
// to what the cached record says and a toast tells the user. The title and the switch follow
// the record whenever it changes (also on a page opened again while another's request waits),
// the switch only once this page's own request, if any, has its answer. Without a friendship
// record there is nobody to ask about: the switch and the avatar do nothing. Main thread only.

#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"

namespace quelto {

class ActionSheet;
class QVAvatarView;
class QVBtn;
class QVConversation;
class QVFriend;
class QVUser;
class UILabel;
class UINavigationController;
class UISwitch;

class SingleChatViewController : public QVViewController {
public:
    // What the chat screen does: makes the page, hands it the chat and pushes it.
    static void open(UINavigationController* navigation, const std::shared_ptr<QVConversation>& conversation);

    void setConversation(std::shared_ptr<QVConversation> conversation) { conversation_ = std::move(conversation); }
    const std::shared_ptr<QVConversation>& conversation() const { return conversation_; }

    void viewDidLoad() override;

    void updateTitle();
    void updateUserNickname();
    // The switch's actions.
    void noDisAction();
    void clearMessageAction();
    void clearMessage();
    void targetUserAction();
    void plusAction();
    // Posts the chosen chat for the main screen to open on the Messages tab.
    static void conversationAction(const std::shared_ptr<QVConversation>& conversation);

    // For tests and the outline.
    UILabel* titleLable() const { return titleLable_; }
    UILabel* userNickNameLable() const { return userNickNameLable_.get(); }
    QVAvatarView* avatarView() const { return avatarView_.get(); }
    // Starts a group chat with the peer and friends chosen in the contact picker.
    QVBtn* addButton() const { return addButton_.get(); }
    UISwitch* noDisturbSwitch() const { return noDisturbSwitch_.get(); }
    UIView* clearRow() const { return clearRow_.get(); }
    ActionSheet* clearSheet() const;

private:
    void setupNav();
    void setupUI();
    void setKVO();
    void setupPeerCard(double y);
    void setupMuteRow(double y);
    void setupClearRow(double y);
    std::shared_ptr<UIView> insertBlock(double y, double height);
    // The peer's friendship record, or null.
    std::shared_ptr<QVFriend> targetFriend() const;
    std::shared_ptr<QVUser> targetUser() const;
    bool isMuted() const;
    // The switch follows the cached record, except while this page's request waits.
    void showMuteSwitch();
    void muteAnswered(bool accepted);
    std::weak_ptr<SingleChatViewController> weakSelf();

    std::shared_ptr<QVConversation> conversation_;
    UILabel* titleLable_ = nullptr;
    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<QVBtn> addButton_;
    std::shared_ptr<UILabel> userNickNameLable_;
    std::shared_ptr<UISwitch> noDisturbSwitch_;
    bool muteAsked_ = false;  // this page's mute request waits for its answer
    std::shared_ptr<UIView> clearRow_;
    std::weak_ptr<ActionSheet> clearSheet_;
};

}  // namespace quelto
