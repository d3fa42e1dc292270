#pragma once
// Pieces shared by the people manager's request sources. Include from source files only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "core/NetWorkCore.h"
#include "people/QVContactsManager.h"

namespace quelto::contacts {

// An answer handler that runs `work(manager, answer)` only while the manager is alive: answers
// may arrive after the context that made it has gone.
template <class Work>
auto withManager(std::weak_ptr<QVContactsManager> manager, Work work) {
    return [manager = std::move(manager), work = std::move(work)](auto& answer) {
        if (auto self = manager.lock()) {
            work(*self, answer);
        }
    };
}

// A completion that reports the success flag alone.
inline auto reportSuccess(QVContactsManager::GroupResult result) {
    return [result = std::move(result)](const auto& outcome) {
        if (result) {
            result(outcome.success);
        }
    };
}

// "/group/<id>/<rest>" under the API base URL; ids go out as 64-bit decimals.
inline std::string groupURL(std::int64_t groupID, std::string_view rest = {}) {
    return NetWorkCore::urlWithPath("/group/" + std::to_string(groupID) + "/" + std::string(rest));
}

}  // namespace quelto::contacts
