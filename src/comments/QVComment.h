#pragma once
// A comment on a post, or a reply to another comment. The server's fields keep their JSON
// names; the send state and the temporary id are the device's own, stored but never taken
// from an answer. The send state is observed by the rows that show the comment.
//
// A comment made on this device is shared once published (the pending list, its send and the
// screens hold the same object); from then on it changes on the main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "core/QVCheckedResponse.h"
#include "core/QVDataResponse.h"
#include "core/QVListResponse.h"
#include "foundation/Observable.h"

namespace quelto {

class QVMediaFile;
class QVUser;

class QVComment {
public:
    // Send states.
    static constexpr std::int32_t kStateSending = 1;
    static constexpr std::int32_t kStateFailed = 2;

    std::int64_t id = 0;  // the server's id, or the negative temporary one until sent
    std::shared_ptr<QVUser> author;
    std::shared_ptr<QVComment> parent;        // the comment answered
    std::optional<std::int64_t> object_id;    // the post's id
    std::optional<std::int32_t> object_type;  // the post's type
    std::optional<std::string> create_time;
    std::optional<std::string> text;
    std::optional<std::vector<std::shared_ptr<QVMediaFile>>> media_files;

    // The device's own.
    std::optional<std::int64_t> localID;  // the temporary id while sending
    // Absent or 0 sent, 1 sending, 2 failed.
    Observable<std::optional<std::int32_t>> commentState;

    // A comment written here, at state 1: a new temporary id (negative, unique in this run, also
    // within one second) as its id and localID, a copy of the signed-in user as its author and
    // now as its time.
    static std::shared_ptr<QVComment> generateTextComment(std::optional<std::string> text);
    // The same without text, carrying the recorded voice file at `path`.
    static std::shared_ptr<QVComment> generateAudioComment(const std::string& path);

    // The alias the signed-in user gave the author as a friend when it is not empty, else the
    // author's nickname.
    std::optional<std::string> getAtomAuthorName() const;
    // The voice clip: the last media file of type "2", or none.
    std::shared_ptr<QVMediaFile> getSingleAudioAtom() const;

    static const JsonFields<QVComment>& jsonFields();
};

// One page of a post's comments; a page without "data" does not read.
using QVCommentListResponse = QVCheckedResponse<QVListResponse<QVComment>, RequiredKeys::Data>;
// The answer to sending or deleting one comment.
using QVCommentResponse = QVDataResponse<std::shared_ptr<QVComment>>;

}  // namespace quelto
