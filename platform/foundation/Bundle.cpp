/*
 * Keeps one resource folder for the whole process behind a mutex, with a change count that is read
 * without it.
 */
#include "foundation/Bundle.h"

#include <atomic>
#include <mutex>

namespace quelto {

namespace {
std::mutex g_mutex;
std::filesystem::path g_resourcePath = QUELTO_RESOURCES_DIR;
std::atomic<std::uint64_t> g_resourcePathChanges{0};
}  // namespace

std::filesystem::path Bundle::resourcePath() {
    std::lock_guard lock(g_mutex);
    return g_resourcePath;
}

void Bundle::setResourcePath(std::filesystem::path path) {
    std::lock_guard lock(g_mutex);
    g_resourcePath = std::move(path);
    // Raised after the path is stored, under the same lock: whoever sees the new count then reads
    // this folder or a later one.
    ++g_resourcePathChanges;
}

std::uint64_t Bundle::resourcePathChanges() {
    return g_resourcePathChanges.load();
}

std::string Bundle::shortVersionString() { return QUELTO_VERSION; }

}  // namespace quelto
