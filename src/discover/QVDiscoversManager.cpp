/*
 * Sends the requests that fetch, delete, pin and like posts, and brings the local copies in line
 * with the answers. Each request checks its post first, then captures it by shared pointer, so the
 * post lives until the answer is handled. A fetched post is merged through the cache and a deleted
 * one is removed there, while pins and likes change the held post directly once the server agreed.
 * Apart from the requests, a change of the signed-in user's name or picture queues a refresh of
 * the stored authors on the main queue.
 */
#include "discover/QVDiscoversManager.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "chat/QVChatsManager.h"
#include "comments/LikeCommentManager.h"
#include "core/GlobalData.h"
#include "core/NetWorkCore.h"
#include "core/RestCall.h"
#include "foundation/AppContext.h"
#include "foundation/DispatchQueue.h"
#include "foundation/Log.h"
#include "foundation/NotificationCenter.h"
#include "people/QVUser.h"
#include "publishing/QVLike.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomManger.h"
#include "services/URLQuery.h"

namespace quelto {

namespace {

// Ids are written whole: a 32-bit form would address another post once ids pass 2^31.
std::string postOperationURL(const char* prefix, std::int64_t id, const char* suffix = "") {
    // The slash after the id is added here, and a suffix brings its own: id 42 with "like/" gives
    // /publish/42/like/.
    return NetWorkCore::urlWithPath(std::string(prefix) + std::to_string(id) + "/" + suffix);
}

// A share id comes from a scanned code or a link: it is a query value, never part of the path.
std::string postFetchURL(const QVPublishAtom& atom) {
    if (atom.share_uuid) {
        return NetWorkCore::urlWithPath("/publish/0/?" +
                                        URLQuery{{"share_id", *atom.share_uuid}}.text());
    }
    return postOperationURL("/publish/", atom.id);
}

// Callers may pass no handler.
template <class Handler, class... Arguments>
void callIfSet(const Handler& handler, Arguments&&... arguments) {
    if (handler) {
        handler(std::forward<Arguments>(arguments)...);
    }
}

// A 404 means the post is gone already, which serves a deletion as well, so repeating one still
// succeeds.
bool isDeletedOrGoneCode(std::int32_t code) {
    return RestRule::isSuccessCode(code) || code == 404;
}

// The count moved by one, kept within 0 and the field's range whatever the server sent.
std::int32_t likeCountMovedByOne(std::optional<std::int32_t> count, bool up) {
    // The sum is taken in 64 bits, because adding 1 to 2147483647 in 32 bits would overflow before
    // the clamp could act. A missing count starts from 0: a like gives 1, an unlike gives -1,
    // which is clamped to 0.
    const std::int64_t moved = std::int64_t{count.value_or(0)} + (up ? 1 : -1);
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(moved, 0, std::numeric_limits<std::int32_t>::max()));
}

// Takes the fetched post, asked for at `askedAt`, into the post cache and into the post the
// caller holds; main thread.
void mergeFetchedPost(QVPublishAtom& atom, const std::shared_ptr<QVPublishAtom>& fetched,
                      QVPublishAtomManger::Stamp askedAt) {
    if (atom.share_uuid) {
        // Opened by share id with a provisional id: from now on it is the server's post.
        atom.id = fetched->id;
        atom.copyPublishAtom(*fetched);
    }
    const std::shared_ptr<QVPublishAtom> shared =
        QVPublishAtomManger::sharedInstance().mergeFetchedCopy(fetched, askedAt);
    // The caller's post copies the record the cache hands back, not the raw answer, so what the
    // cache settled with the help of `askedAt` reaches it too. If the caller holds that very
    // record, or the cache returns none, nothing is copied here.
    if (shared && shared.get() != &atom) {
        atom.copyPublishAtom(*shared);
    }
}

}  // namespace

QVDiscoversManager::QVDiscoversManager()
    : userObservation_(GlobalData::sharedInstance().observeUser(
          [this](const QVUser& before, const QVUser& after) {
              signedInUserChanged(before, after);
          })) {}

QVDiscoversManager& QVDiscoversManager::sharedInstance() {
    return AppContext::current().shared<QVDiscoversManager>();
}

void QVDiscoversManager::updatePublishAtom(const std::shared_ptr<QVPublishAtom>& atom,
                                           const std::shared_ptr<QVUser>& /*user*/, Succeed succeed,
                                           Fail fail) {
    if (!atom) {
        callIfSet(fail, 0, nullptr);
        return;
    }
    RestCall<QVPublishAtomResponse>{
        .request = {.url = postFetchURL(*atom),
                    .networkCheck = NetworkCheck::None,
                    .postsTokenExpiry = false},
        .completion =
            [atom, succeed = std::move(succeed), fail = std::move(fail),
             askedAt = QVPublishAtomManger::sharedInstance().stampNow()](const auto& result) {
                // Read from a refusal as well, since `fail` passes on a post that came in the
                // body. A success without a post also ends in `fail`, with code 0.
                const std::shared_ptr<QVPublishAtom> fetched =
                    result.response ? result.response->data : nullptr;
                if (result.success && fetched) {
                    // The caller's post is merged before `succeed` runs. The argument is the post
                    // as fetched, so a handler that wants the merged state reads the post it
                    // passed in.
                    mergeFetchedPost(*atom, fetched, askedAt);
                    callIfSet(succeed, fetched);
                    return;
                }
                // Whatever went wrong, the caller hears of it: also without any answer.
                callIfSet(fail, result.success ? 0 : result.code,
                          result.httpFailure ? nullptr : fetched);
            },
        .readsRefusalAsErrorBody = true,
    }
        .send();
}

void QVDiscoversManager::deletePublishAtomFromServer(const std::shared_ptr<QVPublishAtom>& atom,
                                                     Handle handle) {
    deleteFromServer(atom, false, std::move(handle));
}

void QVDiscoversManager::deleteActivityAtomFromServer(const std::shared_ptr<QVPublishAtom>& atom,
                                                      Handle handle) {
    deleteFromServer(atom, true, std::move(handle));
}

void QVDiscoversManager::deleteFromServer(const std::shared_ptr<QVPublishAtom>& atom, bool activity,
                                          Handle handle) {
    if (!atom) {
        callIfSet(handle, false);
        return;
    }
    // The cache calls come before the handler and the notification goes out last, so observers
    // hear of the deletion after the requesting screen did. The notification carries the post,
    // which the capture keeps alive. On a refusal only the handler runs.
    auto finish = [atom, handle = std::move(handle)](const RestRule::Outcome& outcome) {
        if (outcome.success) {
            QVPublishAtomManger& cache = QVPublishAtomManger::sharedInstance();
            cache.deletePublishAtom(atom->id);
            cache.syncDeletePublishToUserCacheTable(atom);
        }
        callIfSet(handle, outcome.success);
        if (outcome.success) {
            NotificationCenter::defaultCenter().post(kPublishAtomDeleteNotification, atom);
        }
    };
    // The two kinds differ in path, in postsTokenExpiry and in the type the answer is read as;
    // that type is a template argument, so sending takes two branches below.
    const RestRequest request{
        .method = HTTPMethod::DELETE,
        .url = postOperationURL(activity ? "/activity/" : "/publish/", atom->id),
        .networkCheck = NetworkCheck::None,
        .postsTokenExpiry = activity,
        .successCodes = isDeletedOrGoneCode,
        .errorSuccessCodes = [](std::int32_t code) { return code == 404; }};
    if (activity) {
        RestCall<QVActivityDeleteResponse>{
            .request = request, .completion = std::move(finish), .readsRefusalAsErrorBody = true}
            .send();
    } else {
        RestCall<QVPublishAtomResponse>{
            .request = request, .completion = std::move(finish), .readsRefusalAsErrorBody = true}
            .send();
    }
}

void QVDiscoversManager::strckPublishAtom(const std::shared_ptr<QVPublishAtom>& atom, bool top,
                                          Handle handle) {
    if (!atom) {
        callIfSet(handle, false);
        return;
    }
    RestCall<QVStickResponse>{
        .request = {.method = HTTPMethod::POST,
                    .url = NetWorkCore::urlWithPath("/publish/top/"),
                    .parameters = {{"publish_id", atom->id}, {"type", top ? "1" : "0"}}},
        .completion =
            [atom, top, handle = std::move(handle)](const auto& result) {
                // The pinned state changes only after the server accepted it, and before the
                // handler, which can read it from the post.
                if (result.success) {
                    atom->to_top = top;
                }
                callIfSet(handle, result.success);
            },
    }
        .send();
}

void QVDiscoversManager::likePublishAtomFromServer(const std::shared_ptr<QVPublishAtom>& atom,
                                                   CodeHandle handle) {
    sendLikeCommand(atom, true, std::move(handle));
}

void QVDiscoversManager::unlikePublishAtomFromServer(const std::shared_ptr<QVPublishAtom>& atom,
                                                     CodeHandle handle) {
    sendLikeCommand(atom, false, std::move(handle));
}

void QVDiscoversManager::sendLikeCommand(const std::shared_ptr<QVPublishAtom>& atom, bool like,
                                         CodeHandle handle) {
    if (!atom) {
        callIfSet(handle, false, 0);
        return;
    }
    RestCall<QVLikeResponse>{
        .request = {.method = like ? HTTPMethod::POST : HTTPMethod::DELETE,
                    .url = postOperationURL("/publish/", atom->id, "like/")},
        .completion =
            [atom, like, handle = std::move(handle)](const auto& result) {
                if (result.success) {
                    // A copy of the post asked for before now does not take the like back.
                    QVPublishAtomManger::sharedInstance().stampOwnChange(
                        *atom, QVPublishAtom::OwnChange::Like);
                    // Both fields change before the handler runs. The new count is worked out from
                    // the one held here, not read from the answer.
                    atom->has_me.set(like);
                    atom->like_count.set(likeCountMovedByOne(atom->like_count.get(), like));
                }
                // Only a like tells why it was refused, and only for an answer the server sent.
                const bool alreadyLiked = like && !result.success && !result.httpFailure &&
                                          result.code == kAlreadyLikedCode;
                // The code is either kAlreadyLikedCode or 0, so 0 with a false result covers a
                // refused unlike, a failed connection and other refusals alike.
                callIfSet(handle, result.success, alreadyLiked ? kAlreadyLikedCode : 0);
            },
        .readsRefusalAsErrorBody = true,
    }
        .send();
}

void QVDiscoversManager::clean() {
    logFunctionAndLine();
}

void QVDiscoversManager::signedInUserChanged(const QVUser& before, const QVUser& after) {
    // Changing both the name and the picture counts 2 and queues two refreshes; changing neither
    // queues none.
    const int changes =
        (before.nickname != after.nickname ? 1 : 0) + (before.icon_url != after.icon_url ? 1 : 0);
    // The session is noted here and compared again in the queued block, because the user may have
    // signed out or switched by the time it runs, and the refresh reads whoever is signed in then.
    const std::uint64_t session = GlobalData::sharedInstance().signInSession();
    for (int i = 0; i < changes; ++i) {
        // The authors it refreshes are shared records, which change on the main thread only.
        DispatchQueue::main().async([session] {
            if (GlobalData::sharedInstance().signInSession() != session) {
                debugLog("own profile refresh dropped: its sign-in has ended");
                return;
            }
            sharedInstance().updateUserInfomation();
        });
    }
}

// Needs a signed-in user, whose record is dereferenced for the chats. Observers are notified after
// the three update calls have returned.
void QVDiscoversManager::updateUserInfomation() {
    LikeCommentManager& likes = LikeCommentManager::sharedInstance();
    likes.updateLikeAtomsAuthorAsyncWithContacts();
    likes.updateCommentAtomsAuthorAsyncWithContacts();
    QVChatsManager::sharedInstance().updateMessageAuthorAsyncWithUser(
        *GlobalData::sharedInstance().user());
    NotificationCenter::defaultCenter().post(kFriendInfoUpdateNotification);
}

}  // namespace quelto
