#pragma once
// One conversation of the Messages tab: avatar, title, preview, time, a point while it holds
// unread messages and a mark while it is muted. A tap on the avatar runs `avatarAction`.
//
// What the row shows of the conversation itself (its newest message and draft, its type and
// who opened it) belongs to the chat queue, so the row reads the copy the chat queue published
// (QVChatsManager::faceOf) as one `Summary`, never waiting for the chat queue's turn; the people's names, pictures and mute flags are
// read on the main thread, where the people manager keeps them. Each change the row hears
// (the conversation's operation, the unread total, the opener's profile, the group's fields,
// a friend's change, the friend or group list itself) is redrawn on the main queue, and only while the row still shows the
// conversation it heard it for. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BaseUI-Kit/QVTableViewCell.h"
#include "ui/NSAttributedString.h"

namespace quelto {

class QVConversation;
class QVImageView;
class QVMessage;
class QVUser;

class ConversationCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "ConversationCell";
    static constexpr double kHeight = 60;
    // The revealed delete button's width.
    static constexpr double kDeleteButtonWidth = 70;

    // What the row shows of a conversation, copied on the chat queue.
    struct Summary {
        std::int32_t type = 0;
        std::shared_ptr<QVUser> fromUser;
        // The newest message's kind, text and time; none without one.
        std::shared_ptr<QVMessage> newest;
        // The draft's text ("" for a draft without text); none without a draft.
        std::optional<std::string> draftText;
    };
    static Summary summaryOf(const QVConversation& conversation);

    // The preview line, first match wins: the draft, nothing, then by the newest message's kind.
    static NSAttributedString previewOf(const Summary& summary);
    // The newest message's local time as the lists show it; "" without one.
    static std::string timeOf(const Summary& summary);

    explicit ConversationCell(double tableViewWidth);

    void setConversation(std::shared_ptr<QVConversation> conversation);
    const std::shared_ptr<QVConversation>& conversationAtom() const { return conversationAtom_; }
    double tableViewWidth() const { return tableViewWidth_; }

    // Set by the list; no gesture calls it (a tap anywhere on the row opens the chat).
    std::function<void(const std::shared_ptr<QVConversation>&)> avatarAction;

    QVImageView* avatarImageView() const { return avatarImageView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }
    UILabel* messageLable() const { return messageLable_.get(); }
    UILabel* timeLable() const { return timeLable_.get(); }
    UILabel* redPointLable() const { return redPointLable_.get(); }
    UIImageView* noDisturbImageView() const { return noDisturbImageView_.get(); }

    // The whole row again; and its parts. What the chat's face says (its newest message, its
    // time, its unread point) is drawn together, from one reading of it.
    void updateUI();
    void updateFace();
    void updateTitleAndAvatar();
    void updateUnreadPoint();
    void updateMuteMark();

    // The revealed delete button is the app's own: 70 wide, the red background, a picture and
    // no title.
    void setFrame(CGRect frame) override;

private:
    void setupViews();
    void observeConversation();
    void observeGroup();
    void styleDeleteButton();

    double tableViewWidth_;
    std::shared_ptr<QVConversation> conversationAtom_;
    // The opener whose profile the row observes.
    std::shared_ptr<QVUser> observedUser_;
    // Moves on with every conversation shown, so a late change of the last one is dropped.
    std::uint64_t observation_ = 0;

    std::shared_ptr<UIView> containView_;
    std::shared_ptr<QVImageView> avatarImageView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UILabel> messageLable_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<UILabel> redPointLable_;
    std::shared_ptr<UIImageView> noDisturbImageView_;
    std::shared_ptr<UIView> speratorLine_;
};

}  // namespace quelto
