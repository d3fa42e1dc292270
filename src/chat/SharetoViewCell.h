#pragma once
// One conversation in the share-to-chat chooser and its search results: the chat's avatar
// and title. The row redraws its title and avatar when the chat's opener changes name or
// picture and, for a group chat, when the cached group's name or picture changes; the change
// may be heard on any thread and is drawn on the main queue while the row still shows that
// conversation. Main thread only.

#include <cstdint>
#include <memory>

#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

class QVConversation;
class QVImageView;
class UILabel;
class UIView;

class SharetoViewCell : public QVTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "SharetoViewCell";
    static constexpr double kHeight = 52;

    // A row laid out to the width of the table that shows it.
    explicit SharetoViewCell(double tableViewWidth);

    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    double tableViewWidth() const { return tableViewWidth_; }

    void setConversation(std::shared_ptr<QVConversation> conversation);
    const std::shared_ptr<QVConversation>& conversationAtom() const { return conversationAtom_; }

    void updateUI();
    void setConversationImage();
    void updateConversationImageAndName();

    QVImageView* avatarImageView() const { return avatarImageView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }

private:
    void observeConversation();

    double tableViewWidth_ = 0;
    std::shared_ptr<QVConversation> conversationAtom_;
    std::uint64_t observation_ = 0;
    std::shared_ptr<UIView> containView_;
    std::shared_ptr<QVImageView> avatarImageView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UIView> speratorLine_;
};

}  // namespace quelto
