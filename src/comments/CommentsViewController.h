#pragma once
// The list of every comment of one post, eight at a time: pull to load the first page, drag to
// the end for the next. The user writes a text or voice comment at the bottom, replies to
// someone else's comment by tapping it, deletes an own comment ("_QV_POST_COMMENT_DELETE_" with
// the comment tells the activity page) and opens a commenter's home page. An empty list shows
// its placeholder. The opener sets the post, then pushes the screen. Main thread only.

#include <memory>

#include "comments/QVCommentListViewController.h"

namespace quelto {

class QVPublishAtom;

class CommentsViewController : public QVCommentListViewController {
public:
    static constexpr const char* kCommentDeleteNotification = "_QV_POST_COMMENT_DELETE_";

    void setAtom(std::shared_ptr<QVPublishAtom> atom) { atom_ = std::move(atom); }
    const std::shared_ptr<QVPublishAtom>& atom() const { return atom_; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void setupUI() override;

    void sendGetFirstPageDataCommand() override { sendGetFirstCommentPage(); }
    void sendGetNextPageDataCommand() override { sendGetNextCommentPage(); }
    // A drag of the list closes the keyboard.
    void scrollViewWillBeginDragging(UIScrollView* scrollView) override;

    // The placeholder of a post without comments.
    std::shared_ptr<UIImage> imageForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> titleForEmptyDataSet(UIScrollView* scrollView) override;
    std::optional<NSAttributedString> descriptionForEmptyDataSet(UIScrollView* scrollView) override;

protected:
    std::shared_ptr<QVPublishAtom> commentedPost() const override { return atom_; }
    void commentDeleted(const std::shared_ptr<QVComment>& comment) override;

private:
    std::shared_ptr<QVPublishAtom> atom_;
};

}  // namespace quelto
