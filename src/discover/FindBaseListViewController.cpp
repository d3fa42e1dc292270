/*
 * Turns a FindListKind into a working list: title, first-page request, storage key, accepted
 * posts, banners and empty-list texts all come from the kind. For a personal list they also depend
 * on the listed user, so the user must be set before viewDidLoad loads the stored list. Appearing
 * may start a refresh when the new-posts flag is up, and an accepted first page takes the flag
 * down.
 */
#include "discover/FindBaseListViewController.h"

#include "BaseUI-Kit/QVColors.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtomManger.h"
#include "publishing/QVPublishManager.h"
#include "services/URLQuery.h"

namespace quelto {

namespace {

TextAttributes emptyListStyle(const UIFont& font, const UIColor& color) {
    TextAttributes style;
    style.font = font;
    style.foregroundColor = color;
    style.shadow = NSShadow{UIColor::whiteColor(), CGSizeMake(1, 1), 0};
    return style;
}

}  // namespace

void FindBaseListViewController::viewDidLoad() {
    QVBasePublishTableViewController::viewDidLoad();
    setupNav(NSLocalizedString(texts().title));
    // Set before the stored list is loaded, as is the user that relationKey relies on.
    contentElementType = static_cast<std::uint32_t>(kind_.type);
    loadStoredList();
}

std::int64_t FindBaseListViewController::listedUserID() const {
    // Without a user the id is 0, and a personal list would then ask for user_id 0.
    return user_ ? user_->id : 0;
}

bool FindBaseListViewController::isOwnList() const {
    const std::shared_ptr<QVUser> signedIn = GlobalData::sharedInstance().user();
    // Worked out at each call, so a change of the signed-in user shows in the next text or
    // request.
    return kind_.personal && user_ && signedIn && signedIn->id == user_->id;
}

const FindListTexts& FindBaseListViewController::texts() const {
    return kind_.personal && !isOwnList() ? kind_.otherTexts : kind_.texts;
}

std::string FindBaseListViewController::firstPageURL() const {
    // The signed-in user's votes go to "/vote/user/?page_size=..." with no user id. Another user's
    // go to "/publish/" with type, page_size and user_id, and so does an own list without a path
    // of its own.
    if (isOwnList() && kind_.ownPath) {
        return NetWorkCore::urlWithPath(std::string(kind_.ownPath) + "?" +
                                        URLQuery{{"page_size", kPageSize}}.text());
    }
    URLQuery query{{"type", kind_.type}, {"page_size", kPageSize}};
    if (kind_.personal) {
        query.add("user_id", listedUserID());
    }
    return NetWorkCore::urlWithPath("/publish/?" + query.text());
}

std::string FindBaseListViewController::relationKey() const {
    // The id keeps users' lists apart: "SELF_PAGE_VOTE_KEY" for user 42 becomes
    // "SELF_PAGE_VOTE_KEY_42".
    const std::string key = kind_.relationKey;
    return kind_.personal ? key + "_" + std::to_string(listedUserID()) : key;
}

bool FindBaseListViewController::acceptsSentPost(const QVPublishAtom& atom) const {
    if (!QVBasePublishTableViewController::acceptsSentPost(atom)) {
        return false;
    }
    // A post without an author is refused by a personal list, as it cannot be matched to the user.
    return !kind_.personal || (atom.author && atom.author->id == listedUserID());
}

std::shared_ptr<UIView> FindBaseListViewController::getHeaderView() {
    // Kinds that name no send queue, such as the personal ones, have no banners.
    if (!kind_.postsInFlight) {
        return nullptr;
    }
    const auto inFlight = (QVPublishManager::sharedInstance().*kind_.postsInFlight)();
    return inFlight.empty() ? nullptr : getPublishingAtomView(inFlight);
}

// The new-posts flag.

void FindBaseListViewController::clearNewPostsFlag() const {
    if (kind_.clearNewPostsFlag) {
        (QVPublishAtomManger::sharedInstance().*kind_.clearNewPostsFlag)();
    }
}

void FindBaseListViewController::refreshOnAppear() {
    QVBasePublishTableViewController::refreshOnAppear();
    PullToRefreshView* pull = pullToRefreshView();
    if (!kind_.newPostsFlag || !pull) {
        return;
    }
    // The base's own refreshOnAppear may already have started a refresh; a second one is not
    // triggered then.
    if (!pull->isAnimating() &&
        (QVPublishAtomManger::sharedInstance().*kind_.newPostsFlag).get() >= 1) {
        pull->triggerRefresh();
    }
    // Only a refresh under way takes the flag down: one that could not start leaves it up.
    if (pull->isAnimating()) {
        clearNewPostsFlag();
    }
}

void FindBaseListViewController::didAcceptFirstPage() {
    clearNewPostsFlag();
}

// The empty-list placeholder.

std::shared_ptr<UIImage> FindBaseListViewController::imageForEmptyDataSet(
    UIScrollView* /*scrollView*/) {
    return QVUtils::resizeImage(UIImage::imageNamed("gudie_content_empty"), CGSizeMake(200, 150));
}

std::optional<NSAttributedString> FindBaseListViewController::titleForEmptyDataSet(
    UIScrollView* /*scrollView*/) {
    return NSAttributedString(
        NSLocalizedString(texts().emptyTitle),
        emptyListStyle(UIFont::boldSystemFontOfSize(18), QVColors::kAppGreen));
}

std::optional<NSAttributedString> FindBaseListViewController::descriptionForEmptyDataSet(
    UIScrollView* /*scrollView*/) {
    // A null text means no description at all, rather than an empty line under the title.
    if (!texts().emptyDescription) {
        return std::nullopt;
    }
    return NSAttributedString(
        NSLocalizedString(texts().emptyDescription),
        emptyListStyle(UIFont::systemFontOfSize(17), UIColor::colorWithRed(0.56, 0.56, 0.58, 1)));
}

}  // namespace quelto
