#pragma once
// The row of one comment: the author's avatar, a name line ("name:" or, for a reply, "name
// replies to name:"), the time at the right, then the comment's text and voice clip. Its height
// is a class operation over the comment and the table's width, and the layout stacks the same
// terms, so both always agree. While a comment is shown the row follows its send state (laid
// out again) and the people broadcast: a new avatar is shown again, a changed name asks the
// host to reload. Main thread only; changes heard on other threads act on the main queue, and
// only while the row still shows that comment.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "BaseUI-Kit/QVBaseView.h"
#include "ui/UITableViewCell.h"

namespace quelto {

class KVOController;
class QVAvatarView;
class QVBaseView;
class QVComment;
class QVCommentAudioElement;

class QVCommentCellCard : public UITableViewCell {
public:
    using CommentHandle = std::function<void(const std::shared_ptr<QVComment>&)>;
    using RowHandle = std::function<void(QVCommentCellCard&)>;

    static constexpr double kMinimumHeight = 52;

    explicit QVCommentCellCard(UITableViewCellStyle style = UITableViewCellStyle::Default,
                               std::string reuseIdentifier = {});
    ~QVCommentCellCard() override;

    static double computeCommentAtomHeight(const QVComment& comment, double maxWidth);

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    void setAvatarAction(CommentHandle action) { avatarAction_ = std::move(action); }
    void setAuthorNameUpdateHandle(RowHandle handle) {
        authorNameUpdateHandle_ = std::move(handle);
    }

    // Shows the comment: observes it and lays the row out.
    void setCommentAtom(const std::shared_ptr<QVComment>& comment);
    const std::shared_ptr<QVComment>& atom() const { return atom_; }
    void avatarTapAction();

    QVAvatarView* avatarView() const { return avatarView_.get(); }
    UILabel* timeLable() const { return timeLable_.get(); }
    UILabel* authorLable() const { return authorLable_.get(); }
    // None while the comment has no text.
    UILabel* textCommentLable() const { return textCommentLable_.get(); }
    // None while the comment has no voice clip.
    QVCommentAudioElement* audioCommentView() const { return audioCommentView_.get(); }
    UIView* spLineView() const { return spLineView_.get(); }

private:
    // What the height and the layout share.
    struct Terms {
        std::string time;
        double timeWidth = 0;
        std::string authorName;
        std::optional<std::string> repliedName;  // a reply to a comment with an author
        double columnWidth = 0;
        double nameHeight = 0;
        double textHeight = 0;
        bool hasText = false;
        bool hasVoice = false;
    };
    static Terms terms(const QVComment& comment, double tableWidth);
    static void readNames(const QVComment& comment, Terms& terms);
    static std::string nameLine(const Terms& terms);

    void updateUI();
    void layoutAvatar();
    void layoutNameAndTime(const Terms& terms);
    double layoutText(const Terms& terms, double y);
    double layoutVoice(double y);
    void initKVO();
    void peopleChanged();
    std::optional<std::string> shownAvatarAddress() const;

    std::shared_ptr<QVComment> atom_;
    double tableViewWidth_ = 0;
    CommentHandle avatarAction_;
    RowHandle authorNameUpdateHandle_;

    std::shared_ptr<QVAvatarView> avatarView_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<UILabel> authorLable_;
    std::shared_ptr<UILabel> textCommentLable_;
    std::shared_ptr<QVCommentAudioElement> audioCommentView_;
    std::shared_ptr<QVBaseView> spLineView_;

    // What the row shows of the people, to tell a change from a repeat.
    std::string shownNameLine_;
    std::optional<std::string> shownAvatar_;
    std::unique_ptr<KVOController> observations_;
    std::uint64_t observation_ = 0;
};

}  // namespace quelto
