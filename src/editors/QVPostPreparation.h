#pragma once
// The steps the post editors share for the post they edit, apart from their screens: a new
// post's defaults, a post opened from a draft (the editor works on its own copy and keeps the
// draft's uuid, so saving or publishing finds the same draft), the visibility groups that
// still exist, the media and vote options of a reopened draft that are still there and within
// the editor's bounds, and the voice clip of a post. Main thread only (they read the people
// manager's groups and the album).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace quelto {

class QVMediaFile;
class QVPublishAtom;
class QVVoteOption;

class QVPostPreparation {
public:
    // A new post of `type`: a fresh uuid, the current second as its provisional id, being
    // prepared (publishState 1), an empty author for the send queue to fill, now as its times,
    // the first visibility group when there is one, and `parent` when given.
    static std::shared_ptr<QVPublishAtom> newPost(std::int32_t type, const std::shared_ptr<QVPublishAtom>& parent);

    // The editor's own copy of a draft, with the draft's id and uuid and only the visibility
    // groups that still exist (the first visibility group when none does; the draft's when
    // there are none at all).
    static std::shared_ptr<QVPublishAtom> postFromDraft(const QVPublishAtom& draft);
    static void keepExistingGroups(QVPublishAtom& post);

    // A reopened draft's media, whatever its kind: the first `maxPictures` pictures whose album
    // picture (or local file) is still there, in their order, then the voice clip when its file
    // is; whatever is gone or past the editor's bound is dropped and noted in the log, so it is
    // never sent.
    static void keepFoundMedia(QVPublishAtom& post, std::size_t maxPictures);
    // A reopened vote draft's options, in order, at most `maxOptions`: a picture vote keeps
    // only the options whose picture is still there. Empty places are dropped too.
    static std::vector<std::shared_ptr<QVVoteOption>> foundVoteOptions(const QVPublishAtom& vote,
                                                                       std::size_t maxOptions);

    // The post's voice clip becomes `clip`: any earlier one leaves the media, the new one ends
    // them. Removing takes the clip out; whether there was one.
    static void attachVoiceClip(QVPublishAtom& post, std::shared_ptr<QVMediaFile> clip);
    static bool removeVoiceClip(QVPublishAtom& post);

    // A copy of the post as it stands, its media files and vote options (with their pictures)
    // copied too: what the editor changes later never reaches a saved draft, and what the
    // draft box holds never changes under an editor.
    static std::shared_ptr<QVPublishAtom> snapshot(const QVPublishAtom& post);
};

}  // namespace quelto
