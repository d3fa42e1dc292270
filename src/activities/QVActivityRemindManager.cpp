/*
 * Pages activity alerts from the server into one list in memory and sends the approval of, and
 * replies to, applications. Both page requests go through requestPage, whose completion stores the
 * page cursor, merges the alerts with addRemindAtoms and, for a first page, lowers the unread
 * flag. The next page's address comes from that stored cursor, so a first page has to be read
 * before a next one can be asked for. Application requests share one sender and report just
 * success or failure. The list's size and the unread flag are observable, and list changes end by
 * setting the size.
 */
#include "activities/QVActivityRemindManager.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "activities/QVActivityRemind.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/QVDBManager.h"
#include "core/QVPage.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/Log.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "services/URLQuery.h"

namespace quelto {

namespace {

// Callers may leave the result out; calling an empty std::function would throw, so it is tested
// first.
void answerAtOnce(const QVActivityRemindManager::Result& result, bool success) {
    if (result) {
        result(success);
    }
}

// The address of `before`, the application's 64-bit id, then `after`.
std::string applicationURL(const char* before, const QVActivityRemind& application, const char* after) {
    // With id 42, "/activity/alert/" and "/" give the path "/activity/alert/42/", which
    // urlWithPath turns into the full address.
    return NetWorkCore::urlWithPath(before + std::to_string(application.id) + after);
}

// A request about one application, judged by its `meta` alone.
void sendApplicationRequest(RestRequest request, const QVActivityRemindManager::Result& result) {
    // The completion holds its own copy of the result, so the caller's one may be gone by the time
    // the answer arrives.
    RestCall<QVActivityApplyResponse>{
        .request = std::move(request),
        .completion = [result](const RestCall<QVActivityApplyResponse>::Result& outcome) {
            answerAtOnce(result, outcome.success);
        },
    }.send();
}

}  // namespace

// The instance is held by the current AppContext, not by a static here, so it goes with that
// context.
QVActivityRemindManager& QVActivityRemindManager::sharedInstance() {
    return AppContext::current().shared<QVActivityRemindManager>();
}

// A plain scan is enough for a list capped at kMaxReminds. The entries can be read without a null
// test because addRemindAtoms leaves null ones out.
std::shared_ptr<QVActivityRemind> QVActivityRemindManager::findRemind(std::int64_t remindID) const {
    for (const auto& remind : reminds_) {
        if (remind->id == remindID) {
            return remind;
        }
    }
    return nullptr;
}

// --- The pages ---

void QVActivityRemindManager::getReminds(Result result) {
    requestPage(NetWorkCore::urlWithPath("/activity/alert/?" + URLQuery{{"page_size", kPageSize}}.text()), true,
                std::move(result));
}

void QVActivityRemindManager::getNextPageReminds(Result result) {
    // Covers three cases alike: no page read yet, a last page without a next address, and an
    // address outside the API.
    const std::optional<std::string> next = getNextPageURL();
    if (!next) {
        answerAtOnce(result, false);
        return;
    }
    requestPage(*next, false, std::move(result));
}

std::optional<std::string> QVActivityRemindManager::getNextPageURL() const {
    if (!curPage_ || !curPage_->next) {
        return std::nullopt;
    }
    // The token goes to the API only: a next page elsewhere ends the list.
    if (!NetWorkCore::isApiURL(*curPage_->next)) {
        debugLog("next page outside the API, the list ends here");
        return std::nullopt;
    }
    return curPage_->next;
}

void QVActivityRemindManager::requestPage(std::string url, bool isFirst, Result result) {
    RestCall<QVActivityRemindListResponse>{
        .request = {.url = std::move(url)},
        .completion =
            [isFirst, result = std::move(result)](const RestCall<QVActivityRemindListResponse>::Result& outcome) {
                // A failed or unread answer skips the whole block, which leaves the cursor, the
                // list and the flag as they were.
                if (outcome.success && outcome.response) {
                    QVActivityRemindManager& manager = sharedInstance();
                    const auto& page = outcome.response->page;
                    // Set before the list, because addRemindAtoms notifies the observers of the
                    // size, and one that asks for the next page there must get the new cursor. An
                    // answer without page data clears the cursor and so ends the paging.
                    manager.curPage_ = page ? std::make_shared<QVPage>(*page) : nullptr;
                    manager.addRemindAtoms(outcome.response->data, isFirst);
                    if (isFirst) {
                        // Reading the first page counts as having seen the alerts; later pages
                        // leave the flag alone.
                        manager.clearUnReadAtoms();
                    }
                }
                answerAtOnce(result, outcome.success);
            },
    }.send();
}

// Works in three steps: collect the ids already held, pick the new alerts from the page, then
// append as many as the cap allows.
void QVActivityRemindManager::addRemindAtoms(const Reminds& page, bool isNew) {
    std::unordered_set<std::int64_t> held;
    if (isNew) {
        reminds_.clear();
    }
    for (const auto& remind : reminds_) {
        held.insert(remind->id);
    }
    // A first page keeps the later of two alerts with one id, in the page's order; a next page
    // keeps the alert held before.
    Reminds added;
    // insert reports true just for an id not seen so far, so one test drops both repeats within
    // the page and alerts already in the list. Null entries are dropped too.
    const auto take = [&](const std::shared_ptr<QVActivityRemind>& remind) {
        if (remind && held.insert(remind->id).second) {
            added.push_back(remind);
        }
    };
    if (isNew) {
        // Walking backwards lets the later of two equal ids win, and the reversal restores the
        // page's order. Ids 7, 8, 7 are taken as 7 (the last), 8 and end up as 8, 7.
        std::for_each(page.rbegin(), page.rend(), take);
        std::reverse(added.begin(), added.end());
    } else {
        std::for_each(page.begin(), page.end(), take);
    }
    // The inner min keeps the unsigned subtraction from wrapping below zero. With 990 alerts held
    // the room is 10, so a page of 16 new ones loses its last 6.
    const std::size_t room = kMaxReminds - std::min(kMaxReminds, reminds_.size());
    if (added.size() > room) {
        debugLog(added.size() - room, " alerts past the list's ", kMaxReminds, " dropped");
        added.resize(room);
    }
    reminds_.insert(reminds_.end(), added.begin(), added.end());
    // Set even when the page added nothing, so observers hear of each page that was read.
    atomsCount.set(static_cast<std::int64_t>(reminds_.size()));
}

void QVActivityRemindManager::clearRemindAtoms() {
    reminds_.clear();
    atomsCount.set(0);
}

// --- Applications ---

void QVActivityRemindManager::requestApproveActivityApply(const std::shared_ptr<QVActivityRemind>& application,
                                                          Result result) {
    if (!application) {
        answerAtOnce(result, false);
        return;
    }
    // On the service's yes the application reads as approved at once, so no row offers the
    // approval again before the list is read anew.
    sendApplicationRequest({.method = HTTPMethod::PUT, .url = applicationURL("/activity/alert/", *application, "/")},
                           [application, result](bool success) {
                               // The captured pointer keeps the alert alive if the list is
                               // replaced before the answer comes. While the alert is still held
                               // there, the list sees the new status too, since both share the
                               // object.
                               if (success) {
                                   application->apply_status = QVActivityRemind::kApplyApproved;
                               }
                               answerAtOnce(result, success);
                           });
}

void QVActivityRemindManager::requestCommentActivityApprove(const std::shared_ptr<QVActivityRemind>& application,
                                                            const std::string& comment, Result result) {
    if (!application) {
        answerAtOnce(result, false);
        return;
    }
    sendApplicationRequest({.method = HTTPMethod::POST,
                            .url = applicationURL("/activity/check/", *application, "/reply/"),
                            .parameters = {{"comment", comment}}},
                           result);
}

std::int32_t QVActivityRemindManager::getActivityApplyStatus(const QVActivityRemind& application) const {
    using Remind = QVActivityRemind;
    // Both tables are indexed by the wire value. A waiting application (2) shows as pending to the
    // author but as applying to the applicant; 1 and 3 show as not approved to both.
    static constexpr std::int32_t kAsOwner[] = {Remind::kStateAdded, Remind::kStateNotApproved, Remind::kStatePending,
                                                Remind::kStateNotApproved};
    static constexpr std::int32_t kAsSender[] = {Remind::kStateApproved, Remind::kStateNotApproved,
                                                 Remind::kStateApplying, Remind::kStateNotApproved};
    // Comes before the wire state, so even an approved application shows as not approved once the
    // activity's status is not 0. A missing status counts as 0.
    if (application.activity && application.activity->status.get().value_or(0) != 0) {
        return Remind::kStateNotApproved;
    }
    const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
    const std::int64_t myID = me ? me->id : 0;
    // A missing `apply_status` reads as approved: added for the author, approved for the
    // applicant.
    const std::int32_t wire = application.apply_status.value_or(Remind::kApplyApproved);
    const auto byWireState = [wire](const std::int32_t (&table)[4]) {
        // Values outside the four table entries, such as -1 or 4, fall back to not approved
        // instead of reading past the table.
        return wire >= 0 && wire < 4 ? table[wire] : Remind::kStateNotApproved;
    };
    // Tested before the applicant, so a user who is both gets the author's view.
    if ((application.owner ? application.owner->id : 0) == myID) {
        return byWireState(kAsOwner);
    }
    if ((application.sender ? application.sender->id : 0) == myID) {
        return byWireState(kAsSender);
    }
    return Remind::kStateNotApproved;
}

// --- The flag ---

void QVActivityRemindManager::increaseUnReadAtoms() {
    // The flag changes first because the save takes no value of its own.
    setUnReadAtomsCount(1);
    QVDBManager::sharedInstance().updateSettingsForUser();
}

void QVActivityRemindManager::clearUnReadAtoms() {
    setUnReadAtomsCount(0);
    QVDBManager::sharedInstance().updateSettingsForUser();
}

void QVActivityRemindManager::clean() {
    // The next user's list starts at its own first page.
    curPage_.reset();
    clearRemindAtoms();
    clearUnReadAtoms();
}

}  // namespace quelto
