#pragma once
// The signed-in user's activity alerts: the list the server pages out (kept in memory only,
// until logout or the next first page), its size, the unread flag behind the red points of the
// messages tab and of its activity-alerts row, and the author's approval of an application and
// the short replies about one.
//
// Threads: the list and its page cursor belong to the main thread, where the screens read
// them; an answer changes them there, right before its result callback runs, and an answer of
// a sign-in that has ended meanwhile is dropped (RestCall). The two observable numbers notify
// on the setter's thread at every set, even of an equal value: the list's size is set on the
// main thread, the flag also where the user's database restores it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Observable.h"

namespace quelto {

class QVActivityRemind;
class QVPage;

class QVActivityRemindManager {
public:
    using Result = std::function<void(bool success)>;
    using Reminds = std::vector<std::shared_ptr<QVActivityRemind>>;

    static constexpr std::int64_t kPageSize = 16;
    // Alerts kept; a page beyond it adds nothing new.
    static constexpr std::size_t kMaxReminds = 1000;

    static QVActivityRemindManager& sharedInstance();

    // The size of the list, set after every change of it.
    Observable<std::int64_t> atomsCount{0};
    // 0 or 1: whether unread alerts exist.
    Observable<std::int64_t> unReadAtomsCount{0};

    // A copy of the alerts, in the server's order. Main thread.
    Reminds remindsArray() const { return reminds_; }
    // The held alert with this id, or none. Main thread.
    std::shared_ptr<QVActivityRemind> findRemind(std::int64_t remindID) const;

    // The first page replaces the list and lowers the flag; a next page is merged into it. The
    // result (may be empty) runs on the main thread after the list changed; it gets false at
    // once on the caller's thread without a network (with the no-network notice) or, for a next
    // page, without one on the API's own origin (nothing is sent). A failure changes nothing.
    void getReminds(Result result = {});
    void getNextPageReminds(Result result = {});
    // The next page's address, when the last page read names one on the API's own origin.
    std::optional<std::string> getNextPageURL() const;

    // The author approves an application, or a reply about it is sent (the text as typed). An
    // approved application reads as approved at once (its `apply_status`, on the main thread);
    // nothing else of the held alerts changes: the screens read again what they show.
    void requestApproveActivityApply(const std::shared_ptr<QVActivityRemind>& application, Result result = {});
    void requestCommentActivityApprove(const std::shared_ptr<QVActivityRemind>& application,
                                       const std::string& comment, Result result = {});

    // How an application shows to the signed-in user (QVActivityRemind::kState...): not
    // pending once the activity is no longer open; otherwise by the wire state, as the author
    // or as the applicant; anyone else sees it not approved.
    std::int32_t getActivityApplyStatus(const QVActivityRemind& application) const;

    // A page into the list: a first page (`isNew`) replaces it, keeping the later of two alerts
    // with one id; a next page appends the alerts not held yet. Then the size is set. Main thread.
    void addRemindAtoms(const Reminds& page, bool isNew);
    void clearRemindAtoms();

    // The flag, restored from the user's database without saving it.
    void setUnReadAtomsCount(std::int64_t count) { unReadAtomsCount.set(count); }
    // The flag 1 or 0, saved in the user's settings (after the database was released that
    // write reaches no file, so the stored flag outlives a logout).
    void increaseUnReadAtoms();
    void clearUnReadAtoms();

    // Logout, on the main thread after the database was released: the list emptied and the
    // flag lowered in memory.
    void clean();

private:
    void requestPage(std::string url, bool isFirst, Result result);

    Reminds reminds_;
    std::shared_ptr<QVPage> curPage_;
};

}  // namespace quelto
