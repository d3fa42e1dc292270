#include "shell/StartupTask.h"

#include <array>
#include <nlohmann/json.hpp>
#include <string_view>
#include <utility>

namespace quelto {

namespace {

constexpr std::array<std::pair<std::string_view, std::uint64_t>, 19> kLocKeyTasks = {{
    {"TEXT_MESSAGE_FORMAT", StartupTask::kChats},
    {"IMAGE_MESSAGE_FORMAT", StartupTask::kChats},
    {"AUDIO_MESSAGE_FORMAT", StartupTask::kChats},
    {"GROUP_TEXT_MESSAGE_FORMAT", StartupTask::kChats},
    {"GROUP_IMAGE_MESSAGE_FORMAT", StartupTask::kChats},
    {"GROUP_AUDIO_MESSAGE_FORMAT", StartupTask::kChats},
    {"FRIEND_INVITE_FORMAT", StartupTask::kFriendInvite},
    {"FRIEND_APPROVE_FORMAT", StartupTask::kFriendApprove},
    {"ACTIVITY_INVITE_FORMAT", StartupTask::kActivityAlerts},
    {"ACTIVITY_REMIND_FORMAT", StartupTask::kActivityAlerts},
    {"ACTIVITY_CANCEL_FORMAT", StartupTask::kActivityAlerts},
    {"ACTIVITY_QUIT_FORMAT", StartupTask::kActivityAlerts},
    {"ACTIVITY_JOINED_FORMAT", StartupTask::kActivityAlerts},
    {"BACKUP_MESSAGE1_FORMAT", StartupTask::kActivityAlerts},
    {"BACKUP_MESSAGE3_FORMAT", StartupTask::kActivityAlerts},
    {"BACKUP_MESSAGE4_FORMAT", StartupTask::kActivityAlerts},
    {"BACKUP_MESSAGE5_FORMAT", StartupTask::kActivityAlerts},
    {"BACKUP_MESSAGE6_FORMAT", StartupTask::kActivityAlerts},
    {"BACKUP_MESSAGE2_FORMAT", StartupTask::kGroup},
}};

}  // namespace

std::optional<std::uint64_t> StartupTask::forNotification(const nlohmann::json& aps) {
    if (!aps.is_object()) {
        return std::nullopt;
    }
    const auto alert = aps.find("alert");
    if (alert == aps.end() || !alert->is_object()) {
        return std::nullopt;
    }
    const auto locKey = alert->find("loc-key");
    if (locKey == alert->end() || !locKey->is_string()) {
        return std::nullopt;
    }
    const std::string& key = locKey->get_ref<const std::string&>();
    for (const auto& [name, task] : kLocKeyTasks) {
        if (key == name) {
            return task;
        }
    }
    return std::nullopt;
}

}  // namespace quelto
