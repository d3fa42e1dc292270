/*
 * Answers POST /group/ by checking the body and sending back a freshly numbered group record; the
 * group itself is not kept. The one thing remembered is nextGroupID_, guarded by mutex_, which
 * saved and restore carry over a restart. The guard passed to route supplies the caller's profile,
 * which createGroup puts in the answer as the owner.
 */
#include "sample-service/SampleGroupChats.h"

#include <string>

#include "foundation/JsonText.h"
#include "foundation/UTF16.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

using json = nlohmann::json;

namespace {

constexpr int kBadGroupBody = 400;
constexpr std::size_t kMaxGroupNameUnits = 20;

bool fitsNewGroup(const json& body) {
    // The type has to be the text "0"; the number 0 is refused.
    if (!body.is_object() || body.value("group_type", json()) != "0" || !body.contains("apply_mode") ||
        !body["apply_mode"].is_boolean()) {
        return false;
    }
    const json& name = body.value("group_name", json());
    const json& members = body.value("members", json());
    // The name is measured in UTF-16 units, not bytes: twenty Chinese characters fit, though they
    // take 60 bytes in UTF-8.
    if (!name.is_string() || name.get<std::string>().empty() ||
        UTF16::length(name.get<std::string>()) > kMaxGroupNameUnits || !members.is_array() || members.empty() ||
        members.size() > SampleGroupChats::kMaxMembers) {
        return false;
    }
    for (const json& member : members) {
        if (!member.is_number_integer()) {
            return false;
        }
    }
    return true;
}

}  // namespace

json SampleGroupChats::saved() {
    std::lock_guard lock(mutex_);
    return {{"next_group_id", nextGroupID_}};
}

void SampleGroupChats::restore(const json& saved) {
    const json next = saved.is_object() ? saved.value("next_group_id", json()) : json();
    std::lock_guard lock(mutex_);
    // The counter moves forward only, so a saved number at or below the present one cannot make an
    // id come up twice.
    if (next.is_number_integer() && next.get<std::int64_t>() > nextGroupID_) {
        nextGroupID_ = next.get<std::int64_t>();
    }
}

void SampleGroupChats::route(httplib::Server& server, const Guard& signedIn) {
    server.Post("/group/", signedIn([this](const json& profile, const auto& request, auto& response) {
                    createGroup(profile, request, response);
                }));
}

void SampleGroupChats::createGroup(const json& profile, const httplib::Request& request,
                                   httplib::Response& response) {
    const json body = parseJsonText(request.body);
    if (!fitsNewGroup(body)) {
        sample::refuse(response, kBadGroupBody, kBadGroupBody,
                       "a group needs group_type \"0\", a name of 1 to 20 characters, members and apply_mode");
        return;
    }
    std::int64_t id = 0;
    {
        // The lock covers just the drawing of the id, so two requests at once get different
        // numbers.
        std::lock_guard lock(mutex_);
        id = nextGroupID_++;
    }
    // The caller joins the listed members: three ids give a count of 4.
    const auto memberCount = static_cast<std::int64_t>(body["members"].size()) + 1;
    sample::answerData(response, json{{"id", id},
                                      {"group_name", body["group_name"]},
                                      {"group_type", 0},
                                      {"apply_mode", body["apply_mode"]},
                                      {"owner", profile},
                                      {"member_count", memberCount},
                                      {"max_member", SampleGroupChats::kMaxMembers}});
}

}  // namespace quelto
