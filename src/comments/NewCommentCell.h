#pragma once
// A row of the new-comments list: who commented, when, the comment (a reply line first when it
// answers another comment, then its text or the length of its voice clip) and the summary of
// the commented post. The height depends only on whether the comment has text and whether it
// is a reply. Main thread only.

#include <memory>
#include <string>

#include "comments/QVNoticeCell.h"
#include "foundation/Clock.h"

namespace quelto {

class QVCommentPushMsgResponse;

class NewCommentCell : public QVNoticeCell {
public:
    static constexpr const char* kReuseIdentifier = "NewCommentCell";

    using QVNoticeCell::QVNoticeCell;

    static double commentCellHeight(const QVCommentPushMsgResponse& notice);
    // The time as the comment rows write it: the year only when it is not this year's, the
    // word for today before a time of today (see the rules in the source).
    static std::string getDateString(Date date);
    // The voice bar's width for a clip of `milliseconds`: 60 to 140 over the first 30 s.
    static double computeWidth(double milliseconds);

    // Shows the notice: lays the row out and observes its people anew.
    void setCommentPushMsg(std::shared_ptr<QVCommentPushMsgResponse> notice);
    const std::shared_ptr<QVCommentPushMsgResponse>& atom() const { return atom_; }

    // Rebuilt at every layout.
    QVBaseView* commentView() const { return commentView_.get(); }

protected:
    void updateUI() override;

private:
    void setupCommentView(CGRect frame);

    std::shared_ptr<QVCommentPushMsgResponse> atom_;
    std::shared_ptr<QVBaseView> commentView_;
};

}  // namespace quelto
