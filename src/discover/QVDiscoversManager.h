#pragma once
// The operations on one post that every screen asks of the server: fetch it afresh (by id or
// by share id), delete a blog, vote or notice, delete an activity, pin or unpin a notice, like
// and unlike. It keeps the post cache in step and tells the other screens of a deletion with
// "_QV_PUBLISH_ATOM_DELETE_".
//
// Threads: call from the main thread. Every callback, every change of a post and every
// broadcast runs on the main thread; the cache merge of a fetch runs where the post cache puts
// it (the publishing queue). An answer that arrives after a logout calls nothing. Pin, like
// and unlike check the network first: without it the no-network notice shows and the handler
// runs at once, on the calling thread.
//
// It also follows the signed-in user: when the own nickname or avatar changes, the authors
// shown in the likes, comments and chats are refreshed and "_FRIEND_INFO_UPDATE_MSG_" is
// posted, on the main thread.

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/ObserverToken.h"

namespace quelto {

class QVPublishAtom;
class QVUser;

class QVDiscoversManager {
public:
    // Posted on the main thread after a deletion, with the deleted post.
    static constexpr const char* kPublishAtomDeleteNotification = "_QV_PUBLISH_ATOM_DELETE_";
    static constexpr const char* kFriendInfoUpdateNotification = "_FRIEND_INFO_UPDATE_MSG_";
    // The like answer's meta.code when the user already likes the post.
    static constexpr std::int32_t kAlreadyLikedCode = 1000004;

    using Handle = std::function<void(bool success)>;
    using CodeHandle = std::function<void(bool success, std::int32_t code)>;
    using Succeed = std::function<void(const std::shared_ptr<QVPublishAtom>& atom)>;
    // The answer's meta.code (0 when there was none) and the answer's post, when it had one.
    using Fail = std::function<void(std::int32_t code, const std::shared_ptr<QVPublishAtom>& atom)>;

    QVDiscoversManager();
    static QVDiscoversManager& sharedInstance();

    // Fetches the post by its share id when it has one, else by its id; a post opened by share
    // id takes the server's id. On success the answer is merged into the cached post, as a copy
    // asked for when the fetch went out (QVPublishAtomManger::mergeFetchedCopy: a like made
    // meanwhile stays), and into `atom`, then `succeed` gets the answer's post. Every failure
    // calls `fail`, also one without any answer (code 0). `user` is not used. Never posts the
    // token-expiry broadcast.
    void updatePublishAtom(const std::shared_ptr<QVPublishAtom>& atom,
                           const std::shared_ptr<QVUser>& user, Succeed succeed, Fail fail);
    // Deletes a blog, vote or notice; an answer 404 counts as deleted. On success the post
    // leaves the post cache and the cached lists, `handle` runs, then the delete broadcast.
    // Never posts the token-expiry broadcast.
    void deletePublishAtomFromServer(const std::shared_ptr<QVPublishAtom>& atom, Handle handle);
    // The same for an activity; a refusal with 401 then posts the token-expiry broadcast.
    void deleteActivityAtomFromServer(const std::shared_ptr<QVPublishAtom>& atom, Handle handle);
    // Pins (`top` true) or unpins the notice. Its `to_top` takes the new state only once the
    // server agreed, so a refusal leaves the post as it was.
    void strckPublishAtom(const std::shared_ptr<QVPublishAtom>& atom, bool top, Handle handle);
    // On success `has_me` becomes true and `like_count` one more, an own change of the post
    // (QVPublishAtomManger::stampOwnChange), before `handle(true, 0)`. A refusal passes
    // kAlreadyLikedCode when the server says so, else 0.
    void likePublishAtomFromServer(const std::shared_ptr<QVPublishAtom>& atom, CodeHandle handle);
    // On success `has_me` becomes false and `like_count` one less, never below 0. The code is
    // always 0.
    void unlikePublishAtomFromServer(const std::shared_ptr<QVPublishAtom>& atom, CodeHandle handle);

    // Keeps no per-user state: only logs.
    void clean();

    // Merges the signed-in user's profile into the authors the likes, comments and chats
    // show, then posts "_FRIEND_INFO_UPDATE_MSG_".
    void updateUserInfomation();

private:
    void deleteFromServer(const std::shared_ptr<QVPublishAtom>& atom, bool activity, Handle handle);
    void sendLikeCommand(const std::shared_ptr<QVPublishAtom>& atom, bool like, CodeHandle handle);
    // Runs the own-profile refresh for each of the name and the avatar that changed.
    void signedInUserChanged(const QVUser& before, const QVUser& after);

    ObserverToken userObservation_;
};

}  // namespace quelto
