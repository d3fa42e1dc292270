#pragma once
// A comment on a post, or a reply to another comment. The server's fields keep their JSON
// names; the send state and the temporary id are the device's own, stored but never taken
// from an answer. The send state is observed by the rows that show the comment.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "foundation/Observable.h"

namespace quelto {

class QVMediaFile;
class QVUser;

class QVComment {
public:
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

    // The alias the signed-in user gave the author as a friend when it is not empty, else the
    // author's nickname.
    std::optional<std::string> getAtomAuthorName() const;
    // The voice clip: the last media file of type "2", or none.
    std::shared_ptr<QVMediaFile> getSingleAudioAtom() const;

    static const JsonFields<QVComment>& jsonFields();
};

}  // namespace quelto
