#pragma once
// A full disk under SQLite, for tests: while it is filled, every write to a file whose name ends
// with one of the given endings fails as a full disk fails it (SQLITE_FULL); reads, and writes to
// other files, go on. It stands as the process's default SQLite file system while it lives (one at
// a time), over the one that was the default before.

#include <atomic>
#include <string>
#include <vector>

namespace quelto::testing {

class FullDisk {
public:
    explicit FullDisk(std::vector<std::string> endings);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    void fill() { full_.store(true); }
    void makeRoom() { full_.store(false); }
    // How many writes it has refused so far.
    int refusedWrites() const { return refused_.load(); }

    // For the file system's own calls: whether it fails the writes to that file while full, and
    // whether it is full (a refusal counted).
    bool watches(const std::string& file) const;
    bool refusesWrite();

private:
    std::vector<std::string> endings_;
    std::atomic<bool> full_{false};
    std::atomic<int> refused_{0};
};

}  // namespace quelto::testing
