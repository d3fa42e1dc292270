#include "feed/QVFeedListStore.h"

#include <optional>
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
    // Each post's text, the post kept with it while the store lasts, and where the text went in
    // the page stored.
    struct Text {
        std::shared_ptr<QVPublishAtom> post;
        std::string text;
        std::optional<std::size_t> placed;
    };
    std::unordered_map<const QVPublishAtom*, Text> texts;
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
    inPublishingTurns(
        [run = run_] { return step(*run); }, [run = run_] { finish(run); },
        "the store of a feed's list",
        run_->asked.size() <= kPostsPerPublishingTurn ? FirstTurn::Now : FirstTurn::Next);
}

// One post of the list a step, so that no step walks the whole list: a post without its text
// gets it, one with a text is passed over.
bool QVFeedListStore::step(Run& run) {
    if (run.next < run.asked.size()) {
        const std::shared_ptr<QVPublishAtom>& post = run.asked[run.next++];
        if (!run.texts.contains(post.get())) {
            run.texts.emplace(post.get(),
                              Run::Text{.post = post, .text = toJsonText(*post), .placed = std::nullopt});
        }
        return true;
    }
    // Every post walked has its text: stored once the list is still the one walked, or went;
    // else the list as it is now is walked.
    const std::shared_ptr<List> list = run.list.lock();
    Run::Posts now = list ? list->allObjects() : run.asked;
    if (now == run.asked) {
        run.shown = std::move(now);
        return false;
    }
    run.asked = std::move(now);
    run.next = 0;
    return true;
}

void QVFeedListStore::finish(const std::shared_ptr<Run>& run) {
    run->finished = true;
    std::vector<std::string> texts;
    texts.reserve(run->shown.size());
    // Each text moves into its place; a post listed twice copies it from its first.
    for (const auto& post : run->shown) {
        Run::Text& text = run->texts.at(post.get());
        if (!text.placed) {
            text.placed = texts.size();
            texts.push_back(std::move(text.text));
        } else {
            texts.push_back(texts[*text.placed]);
        }
    }
    run->asked.clear();
    run->shown.clear();
    QVDBManager::sharedInstance().updateReleation(run->key, run->head, std::move(texts));
    // The posts are let go on the main thread, a turn at a time like their texts were made:
    // thousands at once would hold it.
    inPublishingTurns(
        [run] {
            if (run->texts.empty()) {
                return false;
            }
            run->texts.erase(run->texts.begin());
            return true;
        },
        [] {}, "the release of a stored feed list's posts", FirstTurn::Next);
}

}  // namespace quelto
