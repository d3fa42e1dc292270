#pragma once
// A running app context on the system clock over a home folder of the benchmark's own, removed
// when the benchmark ends.

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "foundation/AppContext.h"
#include "foundation/Clock.h"

namespace quelto {

struct BenchHome {
    explicit BenchHome(const std::string& name)
        : home(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))),
          context(std::make_shared<SystemClock>(), home) {}
    ~BenchHome() { std::filesystem::remove_all(home); }

    std::filesystem::path home;
    AppContext context;
};

}  // namespace quelto
