/*
 * Wraps SQLite's default file system in a copy with its own xOpen, so that each file SQLite opens
 * through it carries a small header in front of the real file's storage. Calls arriving at the
 * header are passed on to the real methods, except that a write may be answered with SQLITE_FULL
 * and a memory-mapped fetch is declined. The constructor remembers the previous default, publishes
 * the disk in `current` and registers the copy; the destructor puts the old default back.
 * Connections opened before that keep using the file system they started with.
 */
#include "support/FullDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>
#include <stdexcept>

namespace quelto::testing {

namespace {

// A file of the stand-in: the real file follows it in the same allocation.
struct ShimFile {
    // Has to stay the first member: SQLite holds just a sqlite3_file pointer, which shim() casts
    // back to the whole struct.
    sqlite3_file base;
    // The disk that stood at opening, or null; shimWrite compares it with `current` before using
    // it, as a file may outlive its disk.
    FullDisk* disk;
    bool watched;
    sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};

ShimFile* shim(sqlite3_file* file) { return reinterpret_cast<ShimFile*>(file); }
const sqlite3_io_methods* realMethods(sqlite3_file* file) { return shim(file)->real()->pMethods; }

sqlite3_vfs* underlying = nullptr;
// A file opened while a full disk stood keeps writing once it has gone, as a real disk would.
std::atomic<FullDisk*> current{nullptr};

int shimClose(sqlite3_file* file) { return realMethods(file)->xClose(shim(file)->real()); }
int shimRead(sqlite3_file* file, void* buffer, int amount, sqlite3_int64 offset) {
    return realMethods(file)->xRead(shim(file)->real(), buffer, amount, offset);
}
int shimWrite(sqlite3_file* file, const void* buffer, int amount, sqlite3_int64 offset) {
    ShimFile* self = shim(file);
    // refusesWrite() counts a refusal, so it is asked last, once the file is known to be watched
    // and its disk still stands.
    if (self->watched && current.load() == self->disk && self->disk->refusesWrite()) {
        return SQLITE_FULL;
    }
    return realMethods(file)->xWrite(self->real(), buffer, amount, offset);
}
int shimTruncate(sqlite3_file* file, sqlite3_int64 size) { return realMethods(file)->xTruncate(shim(file)->real(), size); }
int shimSync(sqlite3_file* file, int flags) { return realMethods(file)->xSync(shim(file)->real(), flags); }
int shimFileSize(sqlite3_file* file, sqlite3_int64* size) { return realMethods(file)->xFileSize(shim(file)->real(), size); }
int shimLock(sqlite3_file* file, int level) { return realMethods(file)->xLock(shim(file)->real(), level); }
int shimUnlock(sqlite3_file* file, int level) { return realMethods(file)->xUnlock(shim(file)->real(), level); }
int shimCheckReservedLock(sqlite3_file* file, int* held) {
    return realMethods(file)->xCheckReservedLock(shim(file)->real(), held);
}
int shimFileControl(sqlite3_file* file, int operation, void* argument) {
    return realMethods(file)->xFileControl(shim(file)->real(), operation, argument);
}
int shimSectorSize(sqlite3_file* file) { return realMethods(file)->xSectorSize(shim(file)->real()); }
int shimDeviceCharacteristics(sqlite3_file* file) {
    return realMethods(file)->xDeviceCharacteristics(shim(file)->real());
}
int shimShmMap(sqlite3_file* file, int region, int size, int extend, void volatile** mapped) {
    return realMethods(file)->xShmMap(shim(file)->real(), region, size, extend, mapped);
}
int shimShmLock(sqlite3_file* file, int offset, int count, int flags) {
    return realMethods(file)->xShmLock(shim(file)->real(), offset, count, flags);
}
void shimShmBarrier(sqlite3_file* file) { realMethods(file)->xShmBarrier(shim(file)->real()); }
int shimShmUnmap(sqlite3_file* file, int deleteFlag) { return realMethods(file)->xShmUnmap(shim(file)->real(), deleteFlag); }
int shimFetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** page) {
    // No memory maps: every write goes through shimWrite.
    *page = nullptr;
    (void)file, (void)offset, (void)amount;
    // Success with a null page makes SQLite fall back to xRead.
    return SQLITE_OK;
}
int shimUnfetch(sqlite3_file* file, sqlite3_int64 offset, void* page) {
    return realMethods(file)->xUnfetch(shim(file)->real(), offset, page);
}

const sqlite3_io_methods shimMethods = {
    3,           shimClose,         shimRead,         shimWrite,      shimTruncate,
    shimSync,    shimFileSize,      shimLock,         shimUnlock,     shimCheckReservedLock,
    shimFileControl, shimSectorSize, shimDeviceCharacteristics, shimShmMap, shimShmLock,
    shimShmBarrier, shimShmUnmap,   shimFetch,        shimUnfetch,
};

int shimOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    ShimFile* self = shim(file);
    // Null methods tell SQLite there is nothing to close, so they are set only once the real file
    // has its own.
    self->base.pMethods = nullptr;
    self->disk = current.load();
    // Temporary files come without a name and are not watched. The answer holds until the file is
    // closed.
    self->watched = name != nullptr && self->disk && self->disk->watches(name);
    const int result = underlying->xOpen(underlying, name, self->real(), flags, outFlags);
    if (result == SQLITE_OK && self->real()->pMethods) {
        self->base.pMethods = &shimMethods;
    }
    return result;
}

// SQLite keeps a pointer to this, not a copy, so it needs static storage.
sqlite3_vfs shimSystem;

}  // namespace

FullDisk::FullDisk(std::vector<std::string> endings) : endings_(std::move(endings)) {
    if (current.load()) {
        throw std::logic_error("one full disk at a time");
    }
    sqlite3_initialize();
    underlying = sqlite3_vfs_find(nullptr);
    shimSystem = *underlying;
    shimSystem.zName = "quelto-full-disk";
    // SQLite allocates this many bytes for each file: the header, then the real file's structure
    // that real() points to.
    shimSystem.szOsFile = static_cast<int>(sizeof(ShimFile)) + underlying->szOsFile;
    shimSystem.xOpen = shimOpen;
    current = this;
    sqlite3_vfs_register(&shimSystem, 1);
}

FullDisk::~FullDisk() {
    // Registering the old one again only makes it the default; it comes first so that a default
    // remains throughout.
    sqlite3_vfs_register(underlying, 1);
    sqlite3_vfs_unregister(&shimSystem);
    current = nullptr;
}

bool FullDisk::refusesWrite() {
    if (!full_.load()) {
        return false;
    }
    ++refused_;
    return true;
}

bool FullDisk::watches(const std::string& file) const {
    for (const std::string& ending : endings_) {
        // The size test keeps the subtraction from wrapping. For "/tmp/a.db-wal" (13) and "-wal"
        // (4), the comparison starts at 9.
        if (file.size() >= ending.size() && file.compare(file.size() - ending.size(), ending.size(), ending) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace quelto::testing
