#pragma once
// The like and comment notices of the signed-in user's posts: two lists the server pages out,
// kept in memory only, with each list's total, page cursor, size and unread flag.
//
// Threads: the lists, totals and cursors belong to the main thread, where the list screens
// read them and where the notices' authors (shared user records) are merged. Page answers are
// merged there before their handler runs; clean and the author refreshes asked for from
// another thread are posted there. The four observable numbers may be set from any thread
// (the push dispatcher raises the flags on the chat queue) and notify on the setter's thread
// at every set, even of an equal value.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Observable.h"

namespace quelto {

class QVCommentPushMsgResponse;
class QVLikePushMsgResponse;
class QVPage;

class LikeCommentManager {
public:
    using Completion = std::function<void(bool success)>;
    using Likes = std::vector<std::shared_ptr<QVLikePushMsgResponse>>;
    using Comments = std::vector<std::shared_ptr<QVCommentPushMsgResponse>>;

    // Notices kept of each list; a page beyond it adds nothing new (the screens show 8 a page).
    static constexpr std::size_t kMaxNotices = 1000;

    static LikeCommentManager& sharedInstance();

    // The size of each list, set after every merge and at clean.
    Observable<std::int64_t> likesCount{0};
    Observable<std::int64_t> commentsCount{0};
    // The unread flags: 0 or 1, never a number of notices.
    Observable<std::int64_t> unReadLikesCount{0};
    Observable<std::int64_t> unReadCommentsCount{0};

    // The lists themselves, on the main thread; screens that keep rows take a copy.
    const Likes& getLikes() const { return likes_.notices; }
    const Comments& getComments() const { return comments_.notices; }
    // The count of the last page read; -1 until one arrived.
    std::int32_t getTotalLikes() const { return likes_.total; }
    std::int32_t getTotalComments() const { return comments_.total; }

    // The first page replaces its list and lowers its flag; a next page is merged into it.
    // The handler (may be empty) runs on the main thread after the list changed; it gets false
    // at once on the caller's thread without a network (first page, with the no-network
    // notice) or without a next page on the API's own origin (next page; nothing is sent).
    void requestLikesFromServer(Completion handler = {});
    void getNextPageLikes(Completion handler = {});
    void requestCommentsFromServer(Completion handler = {});
    void getNextPageComments(Completion handler = {});

    // The two flags, raised by the like and comment events.
    void updateUnReadLikes(std::int32_t value) { unReadLikesCount.set(value); }
    void updateUnReadComments(std::int32_t value) { unReadCommentsCount.set(value); }

    // Merges the signed-in user's or the friend's current profile into the people a list's
    // notices show (the liker or commenter, the post's author), in place.
    void updateLikeAtomsAuthorAsyncWithContacts();
    void updateCommentAtomsAuthorAsyncWithContacts();

    // Logout: empties both lists and lowers their sizes and flags; totals and cursors stay.
    void clean();

    // A page into its list: `isNew` (a first page) makes the list exactly the page; otherwise
    // each notice replaces the first listed one of the same id, or is appended. Main thread.
    void addLikesAtom(const Likes& page, bool isNew);
    void addCommentsAtom(const Comments& page, bool isNew);
    // Empties the comment list without touching its size.
    void cleanCommentsAtom();

private:
    template <class Notice>
    struct NoticeList {
        std::vector<std::shared_ptr<Notice>> notices;
        std::int32_t total = -1;
        std::shared_ptr<QVPage> page;  // the manager's own copy
    };

    template <class Notice>
    void requestFirstPage(Completion handler);
    template <class Notice>
    void requestNextPage(Completion handler);
    // The first page (`isFirst`, after the network check) or a next one; merged on the main
    // thread before the handler runs there.
    template <class Notice>
    void requestPage(std::string url, bool isFirst, Completion handler);
    // A page that answered: the total, the cursor, the list and its size, in that order.
    template <class Notice, class Answer>
    void takePage(const Answer& answer, bool isNew);
    template <class Notice>
    void mergeNotices(const std::vector<std::shared_ptr<Notice>>& page, bool isNew);
    template <class Notice>
    void refreshAuthors();

    template <class Notice>
    NoticeList<Notice>& listOf();
    template <class Notice>
    Observable<std::int64_t>& countOf();
    template <class Notice>
    Observable<std::int64_t>& flagOf();

    NoticeList<QVLikePushMsgResponse> likes_;
    NoticeList<QVCommentPushMsgResponse> comments_;
};

}  // namespace quelto
