/*
 * Turns the shared comment list into a full screen by adding a title, the input view, a first load
 * on appearing and the empty-list placeholder. Rows and page requests stay in the base class,
 * which learns the post through `commentedPost`, so the post must be set before the screen
 * appears.
 */
#include "comments/CommentsViewController.h"

#include "chat/QVInputView.h"
#include "foundation/NotificationCenter.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

void CommentsViewController::viewDidLoad() {
    QVCommentListViewController::viewDidLoad();
    setupNav(NSLocalizedString("CHAT_NEW_COMMENT"));
    setupUI();
}

void CommentsViewController::setupUI() {
    QVCommentListViewController::setupUI();
    setupInputView();
}

void CommentsViewController::viewDidAppear(bool animated) {
    QVCommentListViewController::viewDidAppear(animated);
    // Appearing starts the pull, so coming back from a commenter's home page loads the first page
    // again.
    autoPullToRefresh();
}

// A drag goes through the same action as a tap, so both end typing alike.
void CommentsViewController::scrollViewWillBeginDragging(UIScrollView* /*scrollView*/) { tapAction(); }

void CommentsViewController::commentDeleted(const std::shared_ptr<QVComment>& comment) {
    // The comment itself travels with the notification, so listeners need not look it up in this
    // list.
    NotificationCenter::defaultCenter().post(kCommentDeleteNotification, comment);
    reloadTableView();
}

std::shared_ptr<UIImage> CommentsViewController::imageForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return QVUtils::resizeImage(UIImage::imageNamed("gudie_content_empty"), CGSizeMake(200, 150));
}

std::optional<NSAttributedString> CommentsViewController::titleForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return shadowedText("CHAT_NO_COMMENTS", UIFont::boldSystemFontOfSize(18), UIColor::fromRGB(46, 183, 144));
}

std::optional<NSAttributedString> CommentsViewController::descriptionForEmptyDataSet(UIScrollView* /*scrollView*/) {
    return shadowedText("CHAT_NO_COMMENTS_DETAIL", UIFont::systemFontOfSize(17),
                             UIColor::colorWithRed(0.56, 0.56, 0.58, 1));
}

}  // namespace quelto
