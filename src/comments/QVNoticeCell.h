#pragma once
// What the rows of the new-likes and new-comments lists share: the container, the avatar and
// the name of the person who liked or commented (a tap on either runs the avatar action with
// that person), the time at the right and the summary of the post.
//
// A row observes the names and pictures of the two people it shows (the person and the post's
// author, and their friend records' aliases). A change heard on any thread lays the row out
// again on the main queue, only while the row lives and still shows the notice it observed
// for. Showing another notice ends the observations of the one before. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVTableViewCell.h"
#include "ui/CGGeometry.h"

namespace quelto {

class QVBaseView;
class QVImageView;
class QVPublishAtom;
class QVUser;
class SimpleMsgView;
class UILabel;

class QVNoticeCell : public QVTableViewCell {
public:
    using AvatarAction = std::function<void(const std::shared_ptr<QVUser>&)>;

    static constexpr double kColumnX = 60;

    explicit QVNoticeCell(UITableViewCellStyle style = UITableViewCellStyle::Subtitle,
                          std::string reuseIdentifier = {});
    ~QVNoticeCell() override;

    double tableViewWidth() const { return tableViewWidth_; }
    void setTableViewWidth(double width) { tableViewWidth_ = width; }
    void setAvatarAction(AvatarAction action) { avatarAction_ = std::move(action); }
    // Runs the avatar action with the person shown, when the row has both.
    void avatarClickAction();

    QVBaseView* containView() const { return containView_.get(); }
    QVImageView* avatarImageView() const { return avatarImageView_.get(); }
    UILabel* nicknameLable() const { return nicknameLable_.get(); }
    UILabel* timeLable() const { return timeLable_.get(); }
    SimpleMsgView* simpleMsgView() const { return simpleMsgView_.get(); }

    // The white shadow under the row's name and action texts.
    static void setShadowedText(UILabel& label, const std::string& text);

protected:
    // From now on the row shows `person` and `post`: the observations start anew, then the
    // row is laid out.
    void showNotice(std::shared_ptr<QVUser> person, std::shared_ptr<QVPublishAtom> post);
    virtual void updateUI() = 0;

    // The container `rowHeight` high, the avatar, and the time text at the right on a line
    // `lineHeight` high; gives the time's width.
    double layoutAvatarAndTime(double rowHeight, const std::string& time, double lineHeight);
    // The person's display name in `frame`.
    void layoutNickname(CGRect frame);
    // A new summary of the post in `frame`, in place of the one before.
    void layoutSummary(CGRect frame);
    // The person's display name as the row shows it ("" without a person).
    std::string displayName() const;

    const std::shared_ptr<QVUser>& person() const { return person_; }

private:
    void setupKVO();

    double tableViewWidth_ = 0;
    AvatarAction avatarAction_;
    std::shared_ptr<QVUser> person_;
    std::shared_ptr<QVPublishAtom> post_;
    // Moves on with every notice shown, so a redraw asked for an earlier one is dropped.
    std::uint64_t observation_ = 0;

    std::shared_ptr<QVBaseView> containView_;
    std::shared_ptr<QVImageView> avatarImageView_;
    std::shared_ptr<UILabel> nicknameLable_;
    std::shared_ptr<UILabel> timeLable_;
    std::shared_ptr<SimpleMsgView> simpleMsgView_;
};

}  // namespace quelto
