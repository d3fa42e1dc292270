#include "feed/QVFeedListStore.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/JsonMapper.h"
#include "core/QVDBManager.h"
#include "core/SignInSession.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomRelation.h"
#include "publishing/QVPublishingQueue.h"

namespace quelto {

struct QVFeedListStore::Run {
    using Posts = std::vector<std::shared_ptr<QVPublishAtom>>;

    std::string key;
    std::weak_ptr<List> list;
    QVPublishAtomRelation head;
    // The posts whose texts are asked for, and how far the turns have come through them.
    Posts asked;
    std::size_t next = 0;
    // Each post's text, the post kept with it while the store lasts.
    std::unordered_map<const QVPublishAtom*, std::pair<std::shared_ptr<QVPublishAtom>, std::string>> texts;
    // The list stored: as it was when every post of it had its text.
    Posts shown;
    SignInSession session;
    bool finished = false;
};

QVFeedListStore::QVFeedListStore() = default;
QVFeedListStore::~QVFeedListStore() = default;

void QVFeedListStore::store(const std::string& key, const std::shared_ptr<List>& list,
                            const QVPublishAtomRelation& head) {
    if (run_ && !run_->finished && !run_->session.hasEnded() && run_->key == key) {
        run_->list = list;
        run_->head = head;
        run_->asked = list->allObjects();
        run_->next = 0;
        return;
    }
    run_ = std::make_shared<Run>();
    run_->key = key;
    run_->list = list;
    run_->head = head;
    run_->asked = list->allObjects();
    // A short list is stored at once; a long one's first turn leaves the caller's turn alone.
    inPublishingTurns([run = run_] { return step(*run); }, [run = run_] { finish(*run); },
                      "the store of a feed's list",
                      run_->asked.size() <= kPostsPerPublishingTurn ? FirstTurn::Now : FirstTurn::Next);
}

bool QVFeedListStore::step(Run& run) {
    for (;;) {
        while (run.next < run.asked.size()) {
            const std::shared_ptr<QVPublishAtom>& post = run.asked[run.next++];
            if (!run.texts.contains(post.get())) {
                run.texts.emplace(post.get(), std::pair{post, toJsonText(*post)});
                return true;
            }
        }
        // Every post asked for has its text: the list as it is now, unless it went.
        const std::shared_ptr<List> list = run.list.lock();
        run.shown = list ? list->allObjects() : run.asked;
        run.asked = run.shown;
        run.next = 0;
        if (std::ranges::all_of(run.shown, [&](const auto& post) { return run.texts.contains(post.get()); })) {
            return false;
        }
    }
}

void QVFeedListStore::finish(Run& run) {
    run.finished = true;
    std::vector<std::string> texts;
    texts.reserve(run.shown.size());
    // Each text moves into its place; a post listed twice copies it from its first.
    std::unordered_map<const QVPublishAtom*, std::size_t> placed;
    for (const auto& post : run.shown) {
        const auto [first, isFirst] = placed.try_emplace(post.get(), texts.size());
        texts.push_back(isFirst ? std::move(run.texts.at(post.get()).second) : texts[first->second]);
    }
    // The posts are let go here, on the main thread.
    run.texts.clear();
    run.asked.clear();
    run.shown.clear();
    QVDBManager::sharedInstance().updateReleation(run.key, run.head, std::move(texts));
}

}  // namespace quelto
