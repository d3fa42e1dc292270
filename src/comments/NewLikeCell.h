#pragma once
// A row of the new-likes list: who liked, with "liked you" after the name, when, and the
// summary of the liked post. Every row is kRowHeight high. Main thread only.

#include <memory>

#include "comments/QVNoticeCell.h"

namespace quelto {

class QVLikePushMsgResponse;

class NewLikeCell : public QVNoticeCell {
public:
    static constexpr double kRowHeight = 116;
    static constexpr const char* kReuseIdentifier = "NewLikeCell";

    using QVNoticeCell::QVNoticeCell;

    // Shows the notice: lays the row out and observes its people anew.
    void setLikePushMsg(std::shared_ptr<QVLikePushMsgResponse> notice);
    const std::shared_ptr<QVLikePushMsgResponse>& atom() const { return atom_; }

    UILabel* actionLable() const { return actionLable_.get(); }

protected:
    void updateUI() override;

private:
    std::shared_ptr<QVLikePushMsgResponse> atom_;
    std::shared_ptr<UILabel> actionLable_;
};

}  // namespace quelto
