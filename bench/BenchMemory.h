#pragma once
// What the benchmark's process holds in memory.

#include <fstream>
#include <string>

namespace quelto {

// The process's resident memory, in MiB.
inline double residentMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stod(line.substr(6)) / 1024;
        }
    }
    return 0;
}

}  // namespace quelto
