/*
 * Keeps the notices of likes and comments on the user's posts, with one set of templates serving
 * both kinds. A request fetches a page, `takePage` stores the server's total and the link to the
 * next page, and `mergeNotices` updates the list and then publishes its new size. The next-page
 * calls depend on the link left by the answer before them, so a first page has to come first. The
 * lists are changed on the main thread by the refresh and clean calls, which post themselves there
 * when called elsewhere.
 */
#include "comments/LikeCommentManager.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "comments/QVComment.h"
#include "comments/QVCommentPushMsgResponse.h"
#include "core/NetWorkCore.h"
#include "core/QVPage.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "people/QVUser.h"
#include "publishing/QVLike.h"
#include "publishing/QVLikePushMsgResponse.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

// What tells the two kinds of notice apart: the first page's path, the answer, and the
// notice's own item (the like or the comment) that carries its id and its person.
template <class Notice>
struct NoticeKind;

// A new kind of notice needs a specialization like this one and its own `listOf`, `countOf` and
// `flagOf`. `item` returns a reference into the notice, which must outlive its use.
template <>
struct NoticeKind<QVLikePushMsgResponse> {
    using Answer = QVLikePushMsgListResponse;
    static constexpr const char* kFirstPagePath = "/publish/like/?page_size=8";
    static const std::shared_ptr<QVLike>& item(const QVLikePushMsgResponse& notice) { return notice.like; }
};

template <>
struct NoticeKind<QVCommentPushMsgResponse> {
    using Answer = QVCommentPushMsgListResponse;
    static constexpr const char* kFirstPagePath = "/publish/comment/?page_size=8";
    static const std::shared_ptr<QVComment>& item(const QVCommentPushMsgResponse& notice) { return notice.comment; }
};

// Two notices are the same by the id of their like or comment; one without it matches none.
template <class Notice>
bool sameNotice(const Notice& a, const Notice& b) {
    const auto& first = NoticeKind<Notice>::item(a);
    const auto& second = NoticeKind<Notice>::item(b);
    return first && second && first->id == second->id;
}

// The server's 64-bit count is clamped rather than cut, so 5,000,000,000 becomes 2,147,483,647
// instead of wrapping to an unrelated number. A missing count is 0.
std::int32_t noticeTotalOf(std::optional<std::int64_t> count) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(count.value_or(0), lowest, highest));
}

void refreshPerson(const std::shared_ptr<QVUser>& person) {
    if (person) {
        person->takeCurrentProfile();
    }
}

// At once on the main thread, else posted there.
void runNoticeWorkOnMain(std::function<void()> work) {
    DispatchQueue& main = DispatchQueue::main();
    // A caller on the main thread finds the work done on return; a caller on another thread does
    // not and must not read the lists as if it were.
    if (main.isCurrent()) {
        work();
    } else {
        main.async(std::move(work));
    }
}

// The end of the list is reported as false, just like a failed request, so a handler cannot tell
// the two apart. A missing handler is allowed.
void answerNoNextPage(const LikeCommentManager::Completion& handler) {
    if (handler) {
        handler(false);
    }
}

}  // namespace

LikeCommentManager& LikeCommentManager::sharedInstance() {
    return AppContext::current().shared<LikeCommentManager>();
}

// These specializations stand before the request methods because C++ wants them declared before
// the first use that would instantiate them.
template <>
LikeCommentManager::NoticeList<QVLikePushMsgResponse>& LikeCommentManager::listOf<QVLikePushMsgResponse>() {
    return likes_;
}
template <>
LikeCommentManager::NoticeList<QVCommentPushMsgResponse>& LikeCommentManager::listOf<QVCommentPushMsgResponse>() {
    return comments_;
}
template <>
Observable<std::int64_t>& LikeCommentManager::countOf<QVLikePushMsgResponse>() {
    return likesCount;
}
template <>
Observable<std::int64_t>& LikeCommentManager::countOf<QVCommentPushMsgResponse>() {
    return commentsCount;
}
template <>
Observable<std::int64_t>& LikeCommentManager::flagOf<QVLikePushMsgResponse>() {
    return unReadLikesCount;
}
template <>
Observable<std::int64_t>& LikeCommentManager::flagOf<QVCommentPushMsgResponse>() {
    return unReadCommentsCount;
}

void LikeCommentManager::requestLikesFromServer(Completion handler) {
    requestFirstPage<QVLikePushMsgResponse>(std::move(handler));
}

void LikeCommentManager::getNextPageLikes(Completion handler) {
    requestNextPage<QVLikePushMsgResponse>(std::move(handler));
}

void LikeCommentManager::requestCommentsFromServer(Completion handler) {
    requestFirstPage<QVCommentPushMsgResponse>(std::move(handler));
}

void LikeCommentManager::getNextPageComments(Completion handler) {
    requestNextPage<QVCommentPushMsgResponse>(std::move(handler));
}

template <class Notice>
void LikeCommentManager::requestFirstPage(Completion handler) {
    requestPage<Notice>(NetWorkCore::urlWithPath(NoticeKind<Notice>::kFirstPagePath), true, std::move(handler));
}

template <class Notice>
void LikeCommentManager::requestNextPage(Completion handler) {
    const std::shared_ptr<QVPage>& page = listOf<Notice>().page;
    // There is no page before the first answer, and no next link after the last one.
    if (!page || !page->next) {
        answerNoNextPage(handler);
        return;
    }
    // The token goes to the API only: a next page elsewhere ends the list.
    if (!NetWorkCore::isApiURL(*page->next)) {
        debugLog("next page outside the API, the list ends here");
        answerNoNextPage(handler);
        return;
    }
    requestPage<Notice>(*page->next, false, std::move(handler));
}

template <class Notice>
void LikeCommentManager::requestPage(std::string url, bool isFirst, Completion handler) {
    using Answer = typename NoticeKind<Notice>::Answer;
    // `isFirst` decides three things: whether a missing network alerts the user, whether the
    // answer replaces the list or is merged into it, and whether the unread count goes back to
    // zero.
    RestCall<Answer>{
        .request = {.url = std::move(url), .networkCheck = isFirst ? NetworkCheck::WithAlert : NetworkCheck::None},
        .completion =
            [isFirst, handler = std::move(handler)](const typename RestCall<Answer>::Result& result) {
                if (result.success && result.response) {
                    LikeCommentManager& manager = sharedInstance();
                    manager.takePage<Notice>(*result.response, isFirst);
                    if (isFirst) {
                        manager.flagOf<Notice>().set(0);
                    }
                }
                // Called after the list is updated, so a handler that reloads its table sees the
                // new notices.
                if (handler) {
                    handler(result.success);
                }
            },
    }.send();
}

template <class Notice, class Answer>
void LikeCommentManager::takePage(const Answer& answer, bool isNew) {
    NoticeList<Notice>& list = listOf<Notice>();
    // This is how many the server has; `countOf` below says how many are held here, which is fewer
    // until all pages are loaded.
    list.total = noticeTotalOf(answer.count);
    // An answer without paging details clears the link, and the next-page calls then end at once.
    list.page = answer.page ? std::make_shared<QVPage>(*answer.page) : nullptr;
    mergeNotices<Notice>(answer.data, isNew);
}

// With 5, 4, 3 listed, a following page of 3, 2 replaces 3 in its place and appends 2, giving 5,
// 4, 3, 2. Pages overlap like this when new notices push older ones down between two requests, or
// when the same page is asked for twice. A first page is taken as it comes, without the search.
template <class Notice>
void LikeCommentManager::mergeNotices(const std::vector<std::shared_ptr<Notice>>& page, bool isNew) {
    std::vector<std::shared_ptr<Notice>>& notices = listOf<Notice>().notices;
    if (isNew) {
        notices.clear();
    }
    // A page longer than a whole list is cut first, so the search below stays bounded.
    const std::size_t taken = std::min(page.size(), kMaxNotices);
    std::size_t dropped = page.size() - taken;
    for (std::size_t index = 0; index < taken; ++index) {
        const std::shared_ptr<Notice>& incoming = page[index];
        const auto listed = isNew ? notices.end()
                                  : std::find_if(notices.begin(), notices.end(), [&](const auto& notice) {
                                        return sameNotice(*notice, *incoming);
                                    });
        // Replacing needs no room, so a full list still takes newer versions of the notices it
        // holds.
        if (listed != notices.end()) {
            *listed = incoming;
        } else if (notices.size() < kMaxNotices) {
            notices.push_back(incoming);
        } else {
            ++dropped;
        }
    }
    if (dropped != 0) {
        debugLog(dropped, " notices past the list's ", kMaxNotices, " dropped");
    }
    // Set once after the whole page, so observers never hear of a half-merged list.
    countOf<Notice>().set(static_cast<std::int64_t>(notices.size()));
}

// Merges notices without touching the stored total or next link, unlike a page that comes through
// `takePage`.
void LikeCommentManager::addLikesAtom(const Likes& page, bool isNew) { mergeNotices(page, isNew); }

void LikeCommentManager::addCommentsAtom(const Comments& page, bool isNew) { mergeNotices(page, isNew); }

void LikeCommentManager::cleanCommentsAtom() { comments_.notices.clear(); }

void LikeCommentManager::updateLikeAtomsAuthorAsyncWithContacts() {
    runNoticeWorkOnMain([] { sharedInstance().refreshAuthors<QVLikePushMsgResponse>(); });
}

void LikeCommentManager::updateCommentAtomsAuthorAsyncWithContacts() {
    runNoticeWorkOnMain([] { sharedInstance().refreshAuthors<QVCommentPushMsgResponse>(); });
}

template <class Notice>
void LikeCommentManager::refreshAuthors() {
    // Refreshes both the person who liked or commented and the author of the object it was about.
    // The people are updated in place; list order and counts stay as they are, so the count
    // observers hear nothing.
    for (const std::shared_ptr<Notice>& notice : listOf<Notice>().notices) {
        if (const auto& item = NoticeKind<Notice>::item(*notice)) {
            refreshPerson(item->author);
        }
        if (notice->object) {
            refreshPerson(notice->object->author);
        }
    }
}

void LikeCommentManager::clean() {
    // A clean belongs to no sign-in: posted, it still runs.
    runNoticeWorkOnMain([] {
        LikeCommentManager& manager = sharedInstance();
        // Each list is emptied before its count is set, so an observer that reads the list on
        // hearing 0 finds it empty.
        manager.likes_.notices.clear();
        manager.likesCount.set(0);
        manager.comments_.notices.clear();
        manager.commentsCount.set(0);
        manager.updateUnReadLikes(0);
        manager.updateUnReadComments(0);
        debugLog("like and comment notices cleaned");
    });
}

}  // namespace quelto
