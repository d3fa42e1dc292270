#pragma once
// A push inbox file that is no inbox (not SQLite, damaged, of another shape, with no room left in
// its sequence), put aside beside it as "<name>.damaged-<UTC time>" with its log and
// shared-memory files, so the inbox can start afresh in its place; what of it still reads can be
// moved into the fresh one. The files aside stay as they were found.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quelto {

class QVPushInboxConnection;

class QVDamagedInbox {
public:
    // What moveWhatReads moved.
    struct Moved {
        std::size_t rows = 0;
        std::int64_t lastSequence = 0;
    };

    // Renames `file` and its "-wal" and "-shm" aside (logged with `why`); none, with the files
    // where they were, when it cannot be renamed.
    static std::optional<QVDamagedInbox> putAside(const std::filesystem::path& file, const std::string& why);

    // Whether the file at `file` begins as every SQLite file does. SQLite deletes the log of a
    // file it does not take for one, so such a file goes aside before anything opens it.
    static bool hasSQLiteHeader(const std::filesystem::path& file);

    const std::filesystem::path& path() const { return aside_; }

    // Inserts into `into` (an inbox, in a transaction of the caller's) every row of the file aside
    // that reads, whose sequence is above `after`, in the order of a plain scan from its first
    // leaf up to the first row that does not read (a seek through a damaged root would read
    // nothing): each with its sequence, skipping any not above the last one moved, as a page
    // copied over another hands out again. A payload longer than `maxPayloadBytes` is not read.
    // A sequence past QVPushInbox::kMostSequence (only damage makes one) is numbered anew after
    // the last moved.
    Moved moveWhatReads(QVPushInboxConnection& into, std::int64_t after, std::size_t maxPayloadBytes) const;

private:
    explicit QVDamagedInbox(std::filesystem::path aside) : aside_(std::move(aside)) {}

    std::filesystem::path aside_;
};

}  // namespace quelto
