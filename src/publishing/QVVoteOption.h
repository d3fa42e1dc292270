#pragma once
// One option of a vote. A new option (also one being read) holds an empty media file, so an
// option without a picture still has one to ask. The tick is the user's on this device only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/JsonFields.h"
#include "foundation/Observable.h"

namespace quelto {

class QVMediaFile;

class QVVoteOption {
public:
    QVVoteOption();

    std::optional<std::int64_t> id;
    std::optional<std::int32_t> count;  // votes received
    std::optional<std::string> name;
    std::shared_ptr<QVMediaFile> media_files;  // the one picture of a picture option
    // Ticked on this device; never sent or stored.
    Observable<std::optional<bool>> choosed;

    // A copy of its own, its picture's media file copied too, tick included.
    std::shared_ptr<QVVoteOption> deepCopy() const;

    static const JsonFields<QVVoteOption>& jsonFields();
};

}  // namespace quelto
