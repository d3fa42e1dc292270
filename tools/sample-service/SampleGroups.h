#pragma once
// The chat groups of the sample service (sample-groups.json beside the data set), their
// members and the applications to join them with their threads, as the signed-in user (the
// sample user or an account signed up here) sees and changes them while the service runs:
//
//   GET /group/?page_size=<n>          the caller's groups, each with the caller's membership
//   GET /group/<id>/                   one group; to someone not in it meta.code 2050001 with the
//                                      group
//   PATCH /group/<id>/                 the owner's or an administrator's change of
//                                      "group_name" (1 to 20 characters), "description" (at most
//                                      1000), "image_desc" (at most 9 pictures), "icon_url",
//                                      "apply_mode" (true or false)
//   POST /group/                       a new group chat of the caller and "members": see
//                                      fitsNewGroup in the source
//   POST /group/<id>/member_quit/      leaving; the owner dissolves a group of 3 members or
//                                      fewer and, above that, is refused with meta.code 2050005
//   POST /group/<id>/apply/            {"comment": text}: joins at once a group without approval,
//                                      else files an application; 2050002 no such group, 2050003
//                                      already in it, 2050004 applied already
//   GET /group/<id>/member?page_size=<n>  the first n members (all without n), "count" all
//   POST /group/<id>/member/           {"user_ids": [numbers]}: the owner or an administrator
//                                      adds those people; the new members in "data"
//   POST /group/<id>/member/remove/    {"member_ids": [decimal texts]}: the owner removes
//                                      anyone else, an administrator ordinary members
//   PATCH /group/<id>/member/<member id>/  one's own "alias" or "disturb_mode"; the owner's
//                                      "group_role" ("1" or "2") of another member
//   POST /group/<id>/transfer/         {"member_id": number}: the owner hands the group to that
//                                      member and becomes an ordinary member
//   POST /group/facetoface/apply/      {"code": four digits}: the group of that code (made by
//                                      the first to type it), the caller in it; "data" holds
//                                      "group" and the caller's "member"
//   POST /group/<id>/approve/          {"user_id": id}: the owner or an administrator approves
//                                      that user's pending application; the new member in "data"
//   GET /group/<id>/pending/           the group's pending applications (owner, administrators)
//   GET /group/request/                the caller's applications and those to groups the caller
//                                      manages, newest first
//   GET /group/request/<id>/           one application with its thread
//   POST /group/request/<id>/comment/  {"text": text}: a message in the thread
//   GET /group/<id>/shareurl/          the group's share link, on the service's origin
//
// The service tells the people concerned by an in-app event in their chat queue: a group one
// joined (action 1, to the joiner), a new application (action 9, to the group's owner and
// administrators) and someone joining a face-to-face group (action 14, to those in it). A
// group may list "sample_members": that many people with made-up names join it as the
// service starts. New groups get ids above 2^31. Bodies that do not fit answer HTTP 400 with meta.code 400; a
// caller without the right HTTP 403. Requests arrive on the server's threads; the state is
// kept under one lock.

#include <httplib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sample-service/SampleChanges.h"
#include "sample-service/SampleEnvelopes.h"

namespace quelto {

class SampleChat;
class SamplePeople;
class SamplePosts;

class SampleGroups {
public:
    // Called with the caller's profile.
    using UserHandler = sample::UserHandler;
    using Guard = sample::UserGuard;

    static constexpr std::int64_t kFirstGroupID = 3000000001;
    static constexpr std::int64_t kFirstSampleMemberID = 30001;
    static constexpr std::size_t kMaxMembers = 500;
    static constexpr std::size_t kMaxNameUnits = 20;
    static constexpr std::size_t kMaxDescriptionUnits = 1000;
    static constexpr std::size_t kMaxPictures = 9;
    static constexpr std::size_t kMaxCommentBytes = 2000;

    // Reads the file; `people` knows the users a new group's members are (with their avatars).
    // The pictures the groups name are made by the posts' media; events go out through `chat`.
    // Throws std::runtime_error when the file is not a groups data set.
    SampleGroups(const std::filesystem::path& file, const SamplePeople& people, SamplePosts& posts, SampleChat& chat);

    // The service's own address, before the first request.
    void setOrigin(const std::string& origin);
    void route(httplib::Server& server, const Guard& signedIn);

    // The ids of the group's members, or none when there is no such group.
    std::optional<std::vector<long long>> memberIDs(long long groupID) const;
    // The group as a card shared in a chat shows it to anyone: without its members, with their
    // count; none when there is no such group.
    std::optional<nlohmann::json> cardOf(long long groupID) const;

    // The groups with their members and the applications as they stand, and back (a state
    // that is not one is left aside); see SampleStateFile.
    nlohmann::json saved() const;
    void restore(const nlohmann::json& saved);
    // Where the groups and applications changed since the state file last took them, and what
    // is there now: each by its id.
    SampleChanges& changes() { return changes_; }
    std::optional<nlohmann::json> savedAt(const nlohmann::json& place) const;

    // The ids of the members of the group of that id (its decimal text) when the user of
    // `userID` is one of them; none otherwise.
    std::vector<long long> memberIDs(const std::string& groupID, long long userID) const;

private:
    using Handler = std::function<void(SampleGroups&, const nlohmann::json& caller, nlohmann::json& group,
                                       const httplib::Request&, httplib::Response&)>;
    // Runs `handler` under the lock with the group of the path's first number, or answers 404.
    httplib::Server::Handler withGroup(const Guard& signedIn, Handler handler);

    void listGroups(const nlohmann::json& caller, httplib::Response& response);
    void showGroup(const nlohmann::json& caller, const nlohmann::json& group, httplib::Response& response) const;
    void changeGroup(const nlohmann::json& caller, nlohmann::json& group, const httplib::Request& request,
                     httplib::Response& response);
    void createGroup(const nlohmann::json& caller, const httplib::Request& request, httplib::Response& response);
    void quit(const nlohmann::json& caller, nlohmann::json& group, httplib::Response& response);
    void apply(const nlohmann::json& caller, const httplib::Request& request, httplib::Response& response);
    void changeMember(const nlohmann::json& caller, nlohmann::json& group, const httplib::Request& request,
                      httplib::Response& response);
    void approve(const nlohmann::json& caller, nlohmann::json& group, const httplib::Request& request,
                 httplib::Response& response);
    void addMembers(const nlohmann::json& caller, nlohmann::json& group, const httplib::Request& request,
                    httplib::Response& response);
    void removeMembers(const nlohmann::json& caller, nlohmann::json& group, const httplib::Request& request,
                       httplib::Response& response);
    void transfer(const nlohmann::json& caller, nlohmann::json& group, const httplib::Request& request,
                  httplib::Response& response);
    void faceToFace(const nlohmann::json& caller, const httplib::Request& request, httplib::Response& response);
    void listMembers(const nlohmann::json& caller, const nlohmann::json& group, const httplib::Request& request,
                     httplib::Response& response) const;
    void pending(const nlohmann::json& caller, const nlohmann::json& group, httplib::Response& response) const;
    void requests(const nlohmann::json& caller, httplib::Response& response) const;
    void thread(const nlohmann::json& caller, const httplib::Request& request, httplib::Response& response) const;
    void comment(const nlohmann::json& caller, const httplib::Request& request, httplib::Response& response);

    // Under the lock. The group as `caller` sees it: without its members, with the member count and the
    // caller's own membership when there is one.
    nlohmann::json viewOf(const nlohmann::json& group, const nlohmann::json& caller) const;
    nlohmann::json applicationOf(const nlohmann::json& application, bool withThread) const;
    bool manages(const nlohmann::json& caller, const nlohmann::json& group) const;
    nlohmann::json addMember(nlohmann::json& group, const nlohmann::json& user, int role);
    // Gives the groups that ask for them their made-up members.
    void addSampleMembers();
    nlohmann::json userOf(long long id) const;
    // Tells the group's new member that they are in it.
    void announceJoin(const nlohmann::json& group, const nlohmann::json& user);
    // Under the lock: the last member and application ids there are.
    void recountIds();
    // Names a group or an application among the changes. Under the lock.
    void changedGroup(const nlohmann::json& group);
    void changedApplication(const nlohmann::json& application);

    SampleChat& chat_;
    const SamplePeople& people_;
    mutable std::mutex mutex_;
    nlohmann::json groups_;
    nlohmann::json applications_;
    std::string origin_;
    std::int64_t nextGroupID_ = kFirstGroupID;
    std::int64_t nextMemberID_ = 0;
    std::int64_t nextApplicationID_ = 0;
    // The face-to-face groups by their codes.
    std::map<std::string, std::int64_t> faceToFaceGroups_;
    SampleChanges changes_;
};

}  // namespace quelto
