#pragma once
// The base of the screens that list a post's comments (the post detail page and the comment
// list of a post): the comment rows and their heights, the pages of comments, the input
// container at the bottom that follows the keyboard, sending a text or voice comment, replying
// to someone else's comment, deleting an own comment after a confirmation, and opening a
// commenter's home page.
//
// A comment sent here takes the top row at once, and the post's comment count goes one up and
// is announced with "_QV_PUBLISH_ATOM_UPDATE_"; a deletion takes the row away and the count one
// down, announced the same way. The rows, the post's count and the broadcast change on the main
// thread only, where the table reads them; the comment sender does the rest of a send. Answers
// (pages, deletions) reach the screen only while it lives. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVBaseTableViewController.h"
#include "comments/QVComment.h"

namespace quelto {

class ActionSheet;
class QVInputView;
class QVPublishAtom;
class QVUser;

class QVCommentListViewController : public QVBaseTableViewController<QVComment> {
public:
    static constexpr const char* kCommentCellIdentifier = "QVCommentCellCard";
    static constexpr std::int32_t kCommentPageSize = 8;

    QVInputView* inputView() const { return inputView_.get(); }
    const std::shared_ptr<QVComment>& curReplyComment() const { return curReplyComment_; }
    // The confirmation of a deletion while it shows.
    ActionSheet* deleteCommentSheet() const;

    // The input container's handlers: its frame, its reply strip closed, what it sends.
    void updateFrame(CGRect frame, double duration);
    void subViewRemoved();
    void sendTextCommentCommandToServer(const std::string& text);
    void sendAudioCommentCommandToServer(const std::string& path);

    // Closes the keyboard when it is shown.
    void tapAction();
    // Asks whether to delete the comment; its first button deletes.
    void deleteCommentAction(const std::shared_ptr<QVComment>& comment);
    void deleteComment(const std::shared_ptr<QVComment>& comment);
    void avatarActionFromComment(const std::shared_ptr<QVComment>& comment);
    // Goes back to the screen on the stack that shows the user, or opens the user's home page.
    void openUserPage(const std::shared_ptr<QVUser>& user);
    // The newest screen of the stack that shows `user`: the main screen on its "me" tab for the
    // signed-in user; none when there is none.
    static UIViewController* findPushTarget(UINavigationController* navigation, const QVUser& user);

    // The comment rows.
    std::shared_ptr<UITableViewCell> tableViewCellForRowAtIndexPath(UITableView* tableView,
                                                                    NSIndexPath indexPath) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;
    // A tap with the keyboard up only closes it; an own comment asks to be deleted, anyone
    // else's becomes the reply target.
    void tableViewDidSelectRowAtIndexPath(UITableView* tableView, NSIndexPath indexPath) override;

    // Merges comments into `rows` by id: a comment whose id a row holds takes that row; the
    // others go on top, in their own order, or at the bottom.
    static void mergeComments(std::vector<std::shared_ptr<QVComment>>& rows,
                              const std::vector<std::shared_ptr<QVComment>>& incoming, bool onTop);

    // The text of `key` in `font` and `color` with the white shadow of the lists' notes.
    static NSAttributedString shadowedText(const char* key, const UIFont& font, const UIColor& color);

protected:
    // The post whose comments are listed.
    virtual std::shared_ptr<QVPublishAtom> commentedPost() const = 0;
    // After a comment sent here took the top row.
    virtual void commentSent() { reloadTableView(); }
    // After an own comment's row was taken away.
    virtual void commentDeleted(const std::shared_ptr<QVComment>& /*comment*/) { reloadTableView(); }
    // The count the first page of comments gave.
    virtual void firstCommentPageCounted(std::int64_t /*count*/) {}
    // Comments about to be merged into the rows, from a page or a send.
    virtual void prepareComments(const std::vector<std::shared_ptr<QVComment>>& /*comments*/) {}

    // Puts the container with its input bar at the bottom of the view and ends the table above it.
    void setupInputView();

    // Merges comments into the rows, on top or at the bottom.
    void addComments(const std::vector<std::shared_ptr<QVComment>>& comments, bool onTop);

    // The pages of comments of the post: the first replaces the rows, a next one merges into them.
    void sendGetFirstCommentPage();
    void sendGetNextCommentPage();

private:
    using Publish = std::function<std::shared_ptr<QVComment>(const QVPublishAtom& post,
                                                             std::shared_ptr<QVComment> replay)>;
    void sendComment(const Publish& publish);
    void replyTo(const std::shared_ptr<QVComment>& comment);
    bool isOwnComment(const QVComment& comment) const;
    void commentDeletedOnServer(const std::shared_ptr<QVComment>& comment);
    void sendCommentPage(const std::string& url, bool first);
    void receivedCommentPage(const QVCommentListResponse& answer, bool first);
    // Moves the post's comment count, an own change of the post (a refresh asked for before it
    // leaves it alone), and tells the screens that show it.
    void changeCommentCount(std::int32_t count);
    // Back to a home page of the user already on the stack, else a new one.
    void pushUserHomePage(const std::shared_ptr<QVUser>& user);
    std::weak_ptr<QVCommentListViewController> weakSelf();

    std::shared_ptr<QVInputView> inputView_;
    std::shared_ptr<QVComment> curReplyComment_;
    std::weak_ptr<ActionSheet> deleteCommentSheet_;
};

}  // namespace quelto
