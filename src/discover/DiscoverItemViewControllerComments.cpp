// The detail page's comments: the pending ones first, the rows merged by id, the "no comments
// yet" header, a sent comment taking its row, and the authors kept in step with the people.

#include "discover/DiscoverItemViewController.h"

#include "comments/QVCommentManager.h"
#include "core/GlobalData.h"
#include "foundation/DispatchQueue.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "ui/UILabel.h"

namespace quelto {

void DiscoverItemViewController::addPublicComments(const std::vector<std::shared_ptr<QVComment>>& comments,
                                                   bool newer) {
    addComments(comments, newer);
}

// Authors are shared records: this runs on the main thread.
void DiscoverItemViewController::updateAtomsAuthorAsyncWithContacts(
    const std::vector<std::shared_ptr<QVComment>>& comments) {
    for (const std::shared_ptr<QVComment>& comment : comments) {
        if (!comment) {
            continue;
        }
        if (comment->author) {
            comment->author->takeCurrentProfile();
        }
        if (comment->parent && comment->parent->author) {
            comment->parent->author->takeCurrentProfile();
        }
    }
}

void DiscoverItemViewController::replacePublicComment(const std::shared_ptr<QVComment>& comment) {
    if (!comment || !comment->localID) {
        return;
    }
    const std::vector<std::shared_ptr<QVComment>> rows = atomArray->allObjects();
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (rows[row]->localID == comment->localID) {
            comment->localID.reset();
            atomArray->replaceObjectAtIndex(row, comment);
            return;
        }
    }
}

void DiscoverItemViewController::commentSent() {
    needShowNoCommentText_ = false;
    reloadData();
}

void DiscoverItemViewController::firstCommentPageCounted(std::int64_t count) { needShowNoCommentText_ = count < 1; }

// The broadcasts of the comment sender come on the main thread; the people's may come on any.
void DiscoverItemViewController::observeComments() {
    observeBroadcast(QVCommentManager::kCommentSucceedMessage, [this](const Notification& notification) {
        if (const auto* comment = notification.objectAs<std::shared_ptr<QVComment>>()) {
            replacePublicComment(*comment);
        }
        reloadData();
    });
    observeBroadcast(QVCommentManager::kCommentFailedMessage, [](const Notification&) {});
    observeBroadcast(QVContactsManager::kFriendInfoUpdateMessage,
                     [weak = weakPage()](const Notification&) {
                         if (const auto page = weak.lock()) {
                             page->refreshAuthorsOnMainQueue();
                         }
                     });
}

void DiscoverItemViewController::observeSignedInUser() {
    base_cleanKVO();
    base_setupKVO();
    kvoController()->keep(GlobalData::sharedInstance().observeUser(
        [weak = weakPage()](const QVUser& before, const QVUser& after) {
            const auto page = weak.lock();
            if (page && (before.nickname != after.nickname || before.icon_url != after.icon_url)) {
                page->refreshAuthorsOnMainQueue();
            }
        }));
}

// At once on the main thread, so the rows that hear the same broadcast after the page find the
// new names; from elsewhere on the main queue, while the page lives.
void DiscoverItemViewController::refreshAuthorsOnMainQueue() {
    if (DispatchQueue::main().isCurrent()) {
        updateAtomsAuthorAsyncWithContacts(atomArray->allObjects());
        return;
    }
    DispatchQueue::main().async([weak = weakPage()] {
        if (const auto page = weak.lock()) {
            page->refreshAuthorsOnMainQueue();
        }
    });
}

// The header.

std::optional<double> DiscoverItemViewController::tableViewHeightForHeaderInSection(UITableView* /*tableView*/,
                                                                                   std::size_t /*section*/) {
    return needShowNoCommentText_ ? kNoCommentHeaderHeight : 0.0;
}

std::shared_ptr<UIView> DiscoverItemViewController::tableViewViewForHeaderInSection(UITableView* table,
                                                                                   std::size_t /*section*/) {
    if (!needShowNoCommentText_) {
        return nullptr;
    }
    const CGRect frame = CGRectMake(0, 0, table->frame().size.width, kNoCommentHeaderHeight);
    auto header = std::make_shared<UIView>(frame);
    header->setBackgroundColor(UIColor::fromRGB(242, 242, 242));
    auto label = QVUtils::insertLabel(frame, "", header.get());
    label->setTextAlignment(NSTextAlignment::Center);
    label->setAttributedText(
        shadowedText("PUBLIC_ATOM_COMMENT_NO_COMMENT", UIFont::boldSystemFontOfSize(15), UIColor::lightGrayColor()));
    return header;
}

}  // namespace quelto
