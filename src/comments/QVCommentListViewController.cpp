/*
 * Runs a screen that lists a post's comments and lets the user write, answer and delete them.
 * Pages from the server and comments just written pass through mergeComments, which keeps one row
 * per id in atomArray, the array the table reads. Sending and deleting go through the comment
 * manager, after which the post's count is changed and announced. The reply target in
 * curReplyComment_ is set by tapping another person's comment and applies until the reply strip is
 * removed. Answers that arrive later hold the screen weakly and do nothing once it is gone.
 */
#include "comments/QVCommentListViewController.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "BaseUI-Kit/QVConfirmSheet.h"
#include "chat/QVInputView.h"
#include "comments/QVCommentManager.h"
#include "core/GlobalData.h"
#include "core/RestCall.h"
#include "feed/QVAccessoryView.h"
#include "feed/QVCardCount.h"
#include "feed/QVCommentCellCard.h"
#include "feed/QVPostNavigation.h"
#include "feed/QVReplayAccessoryView.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/URLQuery.h"
#include "shell/ViewController.h"
#include "ui/ActionSheet.h"
#include "ui/UIButton.h"
#include "ui/UIViewAnimator.h"

namespace quelto {

namespace {

// A count from outside, within what the screens keep.
std::int32_t commentTotal(std::int64_t count) {
    // Limited while still 64 bits wide, since narrowing first could wrap: -3 becomes 0 and
    // 5000000000 becomes 2147483647.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(count, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

std::weak_ptr<QVCommentListViewController> QVCommentListViewController::weakSelf() {
    // shared_from_this needs a screen already owned by a shared_ptr, so this cannot be called from
    // a constructor.
    return std::static_pointer_cast<QVCommentListViewController>(shared_from_this());
}

ActionSheet* QVCommentListViewController::deleteCommentSheet() const {
    // The screen does not keep the sheet alive; one that is gone or hidden reads as no sheet.
    const auto sheet = deleteCommentSheet_.lock();
    return sheet && sheet->isVisible() ? sheet.get() : nullptr;
}

NSAttributedString QVCommentListViewController::shadowedText(const char* key, const UIFont& font, const UIColor& color) {
    TextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = color;
    attributes.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
    return NSAttributedString(NSLocalizedString(key), attributes);
}

// The input container.

void QVCommentListViewController::setupInputView() {
    const CGSize size = view()->frame().size;
    const double height = QVInputView::kInputBarHeight;
    inputView_ = std::make_shared<QVInputView>(CGRectMake(0, size.height - height, size.width, height));
    // The container is the view's, so its handlers may reach the screen directly.
    inputView_->setFrameChangeHandle([this](CGRect frame, double duration) { updateFrame(frame, duration); });
    inputView_->setSubViewRemovedHandle([this] { subViewRemoved(); });
    inputView_->setSendAudioHandle([this](const std::string& path) { sendAudioCommentCommandToServer(path); });
    inputView_->setSendTextHandle([this](const std::string& text) { sendTextCommentCommandToServer(text); });
    view()->addSubview(inputView_);
    inputView_->insertInputBarView();
}

// The container sits right above the keyboard (or the bottom) and the table ends at its top,
// so the last comment is never under the bar.
void QVCommentListViewController::updateFrame(CGRect frame, double duration) {
    // The handler can report a frame when the table or the container does not exist, and then
    // there is nothing to arrange.
    if (!inputView_ || !tableView) {
        return;
    }
    // The reported y is ignored and worked out here. In a view 800 high, a container of 50 over a
    // keyboard of 300 sits at 450, and a table starting at 64 becomes 386 high.
    const double y = view()->frame().size.height - frame.size.height - inputView_->keyboardHeight();
    view()->bringSubviewToFront(inputView_.get());
    UIView::animateWithDuration(duration, [&] {
        inputView_->setFrame(CGRectMake(frame.origin.x, y, frame.size.width, frame.size.height));
        const CGRect table = tableView->frame();
        // A container reaching above the table's top would otherwise give a negative height.
        tableView->setFrame(CGRectMake(table.origin.x, table.origin.y, table.size.width,
                                       std::max(0.0, y - table.origin.y)));
    });
}

// Once the strip is gone, the next comment sent is a plain one and no longer a reply.
void QVCommentListViewController::subViewRemoved() { curReplyComment_.reset(); }

void QVCommentListViewController::tapAction() {
    if (inputView_ && inputView_->keyboardShow()) {
        inputView_->dismissKeyboard();
    }
}

// Sending.

void QVCommentListViewController::sendTextCommentCommandToServer(const std::string& text) {
    logFunctionAndLine();
    // The text is captured by reference, which holds only because sendComment calls the function
    // before it returns; a deferred call would need a copy.
    sendComment([&text](const QVPublishAtom& post, std::shared_ptr<QVComment> replay) {
        return QVCommentManager::sharedInstance().publishTextComment(text, post, std::move(replay));
    });
}

void QVCommentListViewController::sendAudioCommentCommandToServer(const std::string& path) {
    logFunctionAndLine();
    // The path is borrowed in the same way, for the length of this call.
    sendComment([&path](const QVPublishAtom& post, std::shared_ptr<QVComment> replay) {
        return QVCommentManager::sharedInstance().publishAudioComment(path, post, std::move(replay));
    });
}

// The reply target stays for every comment sent until the reply strip is closed.
void QVCommentListViewController::sendComment(const Publish& publish) {
    const std::shared_ptr<QVPublishAtom> post = commentedPost();
    if (!post) {
        return;
    }
    const std::shared_ptr<QVComment> comment = publish(*post, curReplyComment_);
    // Without a comment from the manager, neither the rows nor the count change.
    if (!comment) {
        return;
    }
    // The row and the count change as soon as the comment exists, without waiting here for the
    // server's answer. The commentSent hook runs last and so finds both in place.
    addComments({comment}, true);
    changeCommentCount(QVCardCount::raised(post->comment_count.get()));
    commentSent();
}

// The post is used unchecked, so callers must have made sure that there is one.
void QVCommentListViewController::changeCommentCount(std::int32_t count) {
    const std::shared_ptr<QVPublishAtom> post = commentedPost();
    // A copy of the post asked for before now does not take the count back.
    QVPublishAtomManger::sharedInstance().stampOwnChange(*post, QVPublishAtom::OwnChange::CommentCount);
    post->comment_count.set(count);
    // Announced after the count is set, so that listeners reading the post find the new value.
    NotificationCenter::defaultCenter().post(QVPublishAtomManger::kPublishAtomUpdateNotification, post);
}

// Rows.

void QVCommentListViewController::mergeComments(std::vector<std::shared_ptr<QVComment>>& rows,
                                                const std::vector<std::shared_ptr<QVComment>>& incoming,
                                                bool onTop) {
    const auto place = [&rows, onTop](const std::shared_ptr<QVComment>& comment) {
        if (!comment) {
            return;
        }
        // Rows are matched by id and must not hold null, as each one is read here; null comments
        // are kept out above.
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const std::shared_ptr<QVComment>& shown) { return shown->id == comment->id; });
        // A known comment is replaced where it stands, even when adding on top, so an update does
        // not move its row.
        if (row != rows.end()) {
            *row = comment;
        } else if (onTop) {
            rows.insert(rows.begin(), comment);
        } else {
            rows.push_back(comment);
        }
    };
    // From the last to the first on top, so they end there in their own order.
    if (onTop) {
        // Adding 5, 4 on top of 3, 2 places 4 first and then 5, which gives 5, 4, 3, 2.
        std::for_each(incoming.rbegin(), incoming.rend(), place);
    } else {
        std::for_each(incoming.begin(), incoming.end(), place);
    }
}

void QVCommentListViewController::addComments(const std::vector<std::shared_ptr<QVComment>>& comments, bool onTop) {
    prepareComments(comments);
    // The merge works on a copy of the rows, and the array then changes once instead of once per
    // comment.
    std::vector<std::shared_ptr<QVComment>> rows = atomArray->allObjects();
    mergeComments(rows, comments, onTop);
    atomArray->replaceAllObjects(std::move(rows));
}

std::shared_ptr<UITableViewCell> QVCommentListViewController::tableViewCellForRowAtIndexPath(UITableView* table,
                                                                                          NSIndexPath indexPath) {
    auto cell = std::dynamic_pointer_cast<QVCommentCellCard>(table->dequeueReusableCellWithIdentifier(kCommentCellIdentifier));
    if (!cell) {
        cell = std::make_shared<QVCommentCellCard>(UITableViewCellStyle::Subtitle, kCommentCellIdentifier);
        cell->selectionStyle = UITableViewCellSelectionStyle::None;
    }
    // The same width as in the height computation below, so that the cell's content fits the row
    // it gets.
    cell->setTableViewWidth(table->frame().size.width);
    // The cell is the table's, so its handles may reach the screen directly.
    cell->setAvatarAction([this](const std::shared_ptr<QVComment>& comment) { avatarActionFromComment(comment); });
    // A changed name reloads the whole table, which also asks for the row heights again.
    cell->setAuthorNameUpdateHandle([this](QVCommentCellCard&) {
        if (tableView) {
            tableView->reloadData();
        }
    });
    cell->setCommentAtom(atomArray->objectAtIndex(indexPath.row));
    return cell;
}

std::optional<double> QVCommentListViewController::tableViewHeightForRowAtIndexPath(UITableView* table,
                                                                                   NSIndexPath indexPath) {
    const std::shared_ptr<QVComment> comment = atomArray->objectAtIndex(indexPath.row);
    // An index without a comment gets a row of no height.
    if (!comment) {
        return 0.0;
    }
    return QVCommentCellCard::computeCommentAtomHeight(*comment, table->frame().size.width);
}

void QVCommentListViewController::tableViewDidSelectRowAtIndexPath(UITableView* table, NSIndexPath indexPath) {
    table->deselectRowAtIndexPath(indexPath, true);
    // With the keyboard up, a tap on a row just closes it; it takes a second tap to reply or
    // delete.
    if (inputView_ && inputView_->keyboardShow()) {
        tapAction();
        return;
    }
    const std::shared_ptr<QVComment> comment = atomArray->objectAtIndex(indexPath.row);
    if (!comment) {
        return;
    }
    if (isOwnComment(*comment)) {
        deleteCommentAction(comment);
    } else {
        replyTo(comment);
    }
}

bool QVCommentListViewController::isOwnComment(const QVComment& comment) const {
    // A comment without an author counts as someone else's, so tapping it starts a reply and not a
    // deletion.
    return comment.author && comment.author->id == GlobalData::sharedInstance().user()->id;
}

void QVCommentListViewController::replyTo(const std::shared_ptr<QVComment>& comment) {
    if (!inputView_) {
        return;
    }
    // The strip has to be inserted before it can be fetched and given the name of the person
    // answered.
    inputView_->insertAccessoryView();
    const auto& host = inputView_->accessoryView();
    if (const auto strip = std::dynamic_pointer_cast<QVReplayAccessoryView>(host ? host->getAccessoryView() : nullptr)) {
        strip->textLable()->setText(NSLocalizedString("PUBLIC_ATOM_COMMENT_REPLY") + " " +
                                    comment->getAtomAuthorName().value_or(""));
    }
    // Set last, so the target stands even if inserting the strip runs subViewRemoved, and it is
    // set even when no strip of the expected type was found.
    curReplyComment_ = comment;
}

// Deleting.

void QVCommentListViewController::deleteCommentAction(const std::shared_ptr<QVComment>& comment) {
    const std::shared_ptr<ActionSheet> sheet =
        QVConfirmSheet::show("PUBLIC_DELETE_COMMENT", view(), [weak = weakSelf(), comment] {
            if (const auto self = weak.lock()) {
                self->deleteComment(comment);
            }
        });
    deleteCommentSheet_ = sheet;
}

// The comment sender knows what a comment can be: a failed one only leaves its list, one still
// being sent is refused (its send would store it afterwards), any other is deleted on the server.
void QVCommentListViewController::deleteComment(const std::shared_ptr<QVComment>& comment) {
    const std::shared_ptr<QVPublishAtom> post = commentedPost();
    if (!post || !comment) {
        return;
    }
    // Shown before the request and taken down first in its handler, whatever the result.
    showWaittingView();
    QVCommentManager::sharedInstance().deleteComment(
        *post, comment, [weak = weakSelf(), comment](QVCommentManager::DeleteResult result) {
            const auto self = weak.lock();
            if (!self) {
                return;
            }
            self->hideWaittingView();
            // Any result other than these two changes no row or count here and shows no alert.
            if (result == QVCommentManager::DeleteResult::Deleted) {
                self->commentDeletedOnServer(comment);
            } else if (result == QVCommentManager::DeleteResult::Failed) {
                QVUtils::showAlert(std::nullopt, NSLocalizedString("PUBLIC_DELETE_COMMENT_FAILED"));
            }
        });
}

// The count goes down with the row, so the post's count does not drift above its comments.
void QVCommentListViewController::commentDeletedOnServer(const std::shared_ptr<QVComment>& comment) {
    // The rows may have been replaced while the server was working, so the comment can be missing
    // here; the count is lowered all the same.
    const std::size_t row = atomArray->indexOfObject(comment);
    if (row != QMSafeMutableArray<QVComment>::NSNotFound) {
        atomArray->removeObjectAtIndex(row);
    }
    // The post is looked up again because changeCommentCount needs one.
    if (commentedPost()) {
        changeCommentCount(QVCardCount::lowered(commentedPost()->comment_count.get()));
    }
    commentDeleted(comment);
}

// Opening people.

void QVCommentListViewController::avatarActionFromComment(const std::shared_ptr<QVComment>& comment) {
    if (comment && comment->author) {
        openUserPage(comment->author);
    }
}

void QVCommentListViewController::openUserPage(const std::shared_ptr<QVUser>& user) {
    UINavigationController* navigation = navigationController();
    if (!navigation || !user) {
        return;
    }
    // Going back to a page already on the stack avoids stacking a second copy of it.
    if (UIViewController* target = findPushTarget(navigation, *user)) {
        navigation->popToViewController(target, true);
        return;
    }
    pushUserHomePage(user);
}

UIViewController* QVCommentListViewController::findPushTarget(UINavigationController* navigation, const QVUser& user) {
    if (!navigation) {
        return nullptr;
    }
    // Only the signed-in user can have a target here; for anyone else the search finds nothing and
    // openUserPage goes on to pushUserHomePage.
    const bool signedInUser = user.id == GlobalData::sharedInstance().user()->id;
    const auto screens = navigation->viewControllers();
    // Searched from the top of the stack, so the nearest matching screen is taken. The pointer
    // returned is borrowed from the stack and should be used before the stack changes.
    for (auto screen = screens.rbegin(); screen != screens.rend(); ++screen) {
        const auto* main = dynamic_cast<const ViewController*>(screen->get());
        if (main && signedInUser && main->checkPersonalCenterVisable()) {
            return screen->get();
        }
    }
    return nullptr;
}

// Back to the user's page already on the stack, else a new one.
void QVCommentListViewController::pushUserHomePage(const std::shared_ptr<QVUser>& user) {
    QVPostNavigation::openUserHomePage(navigationController(), user);
}

// Pages of comments.

void QVCommentListViewController::sendGetFirstCommentPage() {
    const std::shared_ptr<QVPublishAtom> post = commentedPost();
    if (!post) {
        // No request follows, so no answer would come to end the refresh the user started.
        stopPullRefresh();
        return;
    }
    sendCommentPage(NetWorkCore::urlWithPath("/publish/" + std::to_string(post->id) + "/comment/?" +
                                             URLQuery{{"page_size", kCommentPageSize}}.text()),
                    true);
}

void QVCommentListViewController::sendGetNextCommentPage() {
    // The address of the next page comes from the last page read; without one the list is at its
    // end and the loading sign is stopped here.
    const std::optional<std::string> next = nextPageURL();
    if (!next) {
        stopLoadMoreRefresh();
        return;
    }
    sendCommentPage(*next, false);
}

void QVCommentListViewController::sendCommentPage(const std::string& url, bool first) {
    RestCall<QVCommentListResponse>{
        .request = {.url = url},
        .completion =
            [weak = weakSelf(), first](const RestCall<QVCommentListResponse>::Result& result) {
                const auto self = weak.lock();
                if (!self) {
                    return;
                }
                // A success without a readable body is handled as a failure: the rows stay and the
                // refresh that belongs to this request is stopped.
                if (result.success && result.response) {
                    self->receivedCommentPage(*result.response, first);
                } else {
                    first ? self->stopPullRefresh() : self->stopLoadMoreRefresh();
                }
            },
    }.send();
}

void QVCommentListViewController::receivedCommentPage(const QVCommentListResponse& answer, bool first) {
    const std::int32_t count = commentTotal(answer.count.value_or(0));
    // A first page starts from nothing and so drops the old rows; a next page starts from those
    // already shown.
    std::vector<std::shared_ptr<QVComment>> rows = first ? std::vector<std::shared_ptr<QVComment>>{}
                                                         : atomArray->allObjects();
    prepareComments(answer.data);
    // The first page is merged too, which leaves out nulls and repeated ids. When comments shift
    // between requests, rows 5, 4, 3 and a page 3, 2 give 5, 4, 3, 2, with 3 renewed in place.
    mergeComments(rows, answer.data, false);
    if (first) {
        // The count hook runs before the rows are handed on.
        firstCommentPageCounted(count);
        didReceiveFirstPage(rows, answer.page, count);
    } else {
        totoalCourseNum = count;
        // The empty view follows the server's count and not the number of rows held.
        needShowEmptyView = count == 0;
        atomArray->replaceAllObjects(std::move(rows));
        // The list is empty because the page's comments are already in atomArray; passing them
        // would hand them over twice. The page itself is still needed as the cursor for the next
        // request.
        didReceiveNextPage({}, answer.page);
    }
}

}  // namespace quelto
