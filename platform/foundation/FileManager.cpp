/*
 * Replaces files whole and reads them back. New contents go to a sibling file, so that the final
 * rename stays within one folder; the order is write, flush, rename, and only then a sweep of
 * leftovers. writeAtomically does the writing itself and ends in moveIntoPlace, which callers of
 * temporaryPathFor use directly. The process id in a sibling's name lets a later sweep tell
 * abandoned files from those still being written.
 */
#include "foundation/FileManager.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <sstream>

namespace quelto {

namespace {

// write may take fewer bytes than offered: if it takes 4096 of 10000, the next round offers the
// other 5904.
bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0) {
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// A temporary sibling is named "<name>.tmp-<process id>-<counter>".
constexpr std::string_view kTemporaryMark = ".tmp-";

std::filesystem::path temporarySibling(const std::filesystem::path& path) {
    static std::atomic<unsigned> counter{0};
    return path.string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" +
           std::to_string(counter.fetch_add(1));
}

// The process that wrote `name` if it is one of the temporary siblings whose names begin with
// `stem` ("<name>.tmp-").
std::optional<pid_t> temporaryWriter(std::string_view name, std::string_view stem) {
    if (!name.starts_with(stem)) {
        return std::nullopt;
    }
    name.remove_prefix(stem.size());
    pid_t writer = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), writer);
    // For "a.json.tmp-812-3" the number parsed is 812 and parsing stops at the dash. Zero and
    // negative numbers are refused because kill would take them as process groups, not as one
    // process.
    if (error != std::errc() || writer <= 0 || end == name.data() + name.size() || *end != '-') {
        return std::nullopt;
    }
    return writer;
}

// Removes the temporary siblings of `path` whose writer no longer runs: a write it never
// finished because it was killed. Our own and other running processes' writes are left alone.
void removeStaleTemporaries(const std::filesystem::path& path) {
    const std::string stem = path.filename().string() + std::string(kTemporaryMark);
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::optional<pid_t> writer = temporaryWriter(entry->path().filename().native(), stem);
        // Signal 0 sends nothing and only asks whether the process exists. Failing with EPERM
        // means it does, so only ESRCH allows removal.
        if (writer && *writer != ::getpid() && ::kill(*writer, 0) != 0 && errno == ESRCH) {
            // Kept apart from `error`, which the loop tests: a file that cannot be removed does
            // not end the sweep.
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

}  // namespace

bool FileManager::writeAtomically(const std::filesystem::path& path, std::string_view contents) {
    const std::filesystem::path temporary = temporarySibling(path);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = writeAll(fd, contents);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        ::unlink(temporary.c_str());
        return false;
    }
    return moveIntoPlace(temporary, path);
}

std::filesystem::path FileManager::temporaryPathFor(const std::filesystem::path& path) {
    return temporarySibling(path);
}

bool FileManager::moveIntoPlace(const std::filesystem::path& temporary, const std::filesystem::path& path) {
    // Opened afresh because the writer has already closed its descriptor; fsync flushes the file's
    // data whichever descriptor wrote it.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CLOEXEC);
    const bool flushed = fd >= 0 && ::fsync(fd) == 0;
    const bool closed = fd >= 0 && ::close(fd) == 0;
    if (!flushed || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    removeStaleTemporaries(path);
    return true;
}

std::optional<std::string> FileManager::readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream contents;
    contents << in.rdbuf();
    return std::move(contents).str();
}

}  // namespace quelto
