#pragma once
// A running app context on the system clock over a home folder of the benchmark's own, removed
// when the benchmark ends; `signInAs` makes a user signed in over a fresh database.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "core/GlobalData.h"
#include "core/QVDBManager.h"
#include "foundation/AppContext.h"
#include "foundation/Clock.h"
#include "people/QVUser.h"

namespace quelto {

struct BenchHome {
    explicit BenchHome(const std::string& name)
        : home(std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()))),
          context(std::make_shared<SystemClock>(), home) {}
    ~BenchHome() { std::filesystem::remove_all(home); }

    void signInAs(std::int64_t userID) const {
        std::filesystem::remove_all(home / "Documents" / "DataBase");
        auto user = std::make_shared<QVUser>();
        user->id = userID;
        GlobalData::sharedInstance().setUser(user);
        QVDBManager::sharedInstance().initWithCurrentUserDB();
    }

    std::filesystem::path home;
    AppContext context;
};

}  // namespace quelto
