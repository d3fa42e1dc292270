/*
 * Serves the group chats of the sample service: their records, memberships and the applications to
 * join them, kept as JSON in groups_ and applications_ under one lock. Requests for one existing
 * group mostly pass through withGroup, which takes the lock, finds the group and notes it as
 * changed before the handler runs; the other handlers lock and note changes themselves. Handlers
 * check the caller's membership or role, then the body, and only then edit the record. Answers
 * show a group through viewOf, which swaps the member list for a count, and people who are added
 * hear of it through the chat.
 */
#include "sample-service/SampleGroups.h"

#include <algorithm>
#include <stdexcept>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "foundation/UTF16.h"
#include "sample-service/SampleChat.h"
#include "sample-service/SampleEnvelopes.h"
#include "sample-service/SampleMedia.h"
#include "sample-service/SamplePeople.h"
#include "sample-service/SamplePosts.h"
#include "sample-service/SampleTimes.h"

namespace quelto {

using json = nlohmann::json;
using sample::answer;
using sample::answerData;
using sample::answerList;
using sample::notFound;
using sample::refuse;
using sample::text;

namespace {

// These codes travel in meta.code of an answer with HTTP status 200; see answerCode.
constexpr int kNotMember = 2050001;
constexpr int kNoSuchGroup = 2050002;
constexpr int kAlreadyJoined = 2050003;
constexpr int kAlreadyApplied = 2050004;
constexpr int kMustTransfer = 2050005;
// The smaller number is the higher rank, and removeMembers compares roles by that order.
constexpr int kOwnerRole = 0;
constexpr int kAdminRole = 1;
constexpr int kMemberRole = 2;
// The owner counts too: an owner with two others may dissolve the group, with three others must
// hand it over first.
constexpr std::size_t kDissolvableMembers = 3;
// The in-app events: a group one is now in, a new application to a group one manages.
constexpr int kGroupJoinedEvent = 1;
constexpr int kApplicationEvent = 9;
// Sent to the members already in a face-to-face group when another person joins by its code.
constexpr int kFaceToFaceJoinEvent = 14;

// Reads the "id" of groups, members, users and applications alike. A record that is no object, or
// whose id is missing or a text, reads as 0.
long long groupIdOf(const json& record) {
    const json id = record.is_object() ? record.value("id", json()) : json();
    return id.is_number_integer() ? id.get<long long>() : 0;
}

// The code of a refusal that the client reads from an answer, with what the answer carries.
void answerCode(httplib::Response& response, int code, const json& data = json()) {
    // The HTTP status stays 200 even for a refusal; "data" is left out altogether when there is
    // none, not sent as null.
    json body{{"meta", {{"code", code}}}};
    if (!data.is_null()) {
        body["data"] = data;
    }
    answer(response, 200, body);
}

void forbid(httplib::Response& response) { refuse(response, 403, 403, "not allowed"); }

void badBody(httplib::Response& response, const std::string& detail) { refuse(response, 400, 400, detail); }

bool fitsUnits(const json& value, std::size_t least, std::size_t most) {
    if (!value.is_string()) {
        return false;
    }
    // Both ends are included, so a least of 0 lets an empty text through, as a description may be.
    const std::size_t units = UTF16::length(value.get<std::string>());
    return units >= least && units <= most;
}

// A new group chat: group_type "0", a name of 1 to 20 characters, 1 to 500 member ids (numbers)
// and apply_mode true or false.
bool fitsNewGroup(const json& body) {
    if (!body.is_object() || body.value("group_type", json()) != "0" || !body.contains("apply_mode") ||
        !body["apply_mode"].is_boolean()) {
        return false;
    }
    const json& members = body.value("members", json());
    if (!fitsUnits(body.value("group_name", json()), 1, SampleGroups::kMaxNameUnits) || !members.is_array() ||
        members.empty() || members.size() > SampleGroups::kMaxMembers) {
        return false;
    }
    return std::all_of(members.begin(), members.end(), [](const json& member) { return member.is_number_integer(); });
}

// A change of a group's face; what it leaves out stays.
bool fitsGroupChange(const json& body) {
    // Each key is checked only when present, but a key that is present with null is refused. An
    // empty object fits and changes nothing but the update time.
    if (!body.is_object()) {
        return false;
    }
    if (body.contains("group_name") && !fitsUnits(body["group_name"], 1, SampleGroups::kMaxNameUnits)) {
        return false;
    }
    if (body.contains("description") && !fitsUnits(body["description"], 0, SampleGroups::kMaxDescriptionUnits)) {
        return false;
    }
    if (body.contains("icon_url") && !body["icon_url"].is_string()) {
        return false;
    }
    if (body.contains("apply_mode") && !body["apply_mode"].is_boolean()) {
        return false;
    }
    if (body.contains("image_desc")) {
        const json& pictures = body["image_desc"];
        // Each picture has to be an object with a text under "url"; one bad entry refuses the
        // whole change.
        if (!pictures.is_array() || pictures.size() > SampleGroups::kMaxPictures ||
            !std::all_of(pictures.begin(), pictures.end(), [](const json& picture) {
                return picture.is_object() && picture.value("url", json()).is_string();
            })) {
            return false;
        }
    }
    return true;
}

// The active membership of that user, as const as the group.
template <class Group>
auto membershipOf(Group& group, long long userID) -> decltype(&group["members"][0]) {
    // The result points into the members array, so it holds only until a member is added or
    // removed. The status is stored as a number and compared as text.
    for (auto& member : group.at("members")) {
        if (groupIdOf(member.value("member", json())) == userID && text(member.value("status", json())) == "0") {
            return &member;
        }
    }
    return nullptr;
}

// The element of `list` whose "id" reads as `id`, as const as the list.
template <class List>
auto recordWithId(List& list, const std::string& id) -> decltype(&list[0]) {
    // Ids are compared as text, so a number from the data and digits from a request path meet. An
    // element without "id" makes at() throw. The pointer holds only until the list grows or
    // shrinks.
    for (auto& item : list) {
        if (text(item.at("id")) == id) {
            return &item;
        }
    }
    return nullptr;
}

// A record without a readable role counts as a plain member, the lowest rank, so it gains no
// rights by default.
int roleOf(const json& member) {
    const json role = member.value("group_role", json());
    return role.is_number_integer() ? role.get<int>() : kMemberRole;
}

// Asks `doomed` about each item before that item is moved, so the predicate still sees it whole.
// The order of the rest is kept, but the list is replaced: pointers and references to its elements
// are dead afterwards.
template <class Doomed>
void removeRecords(json& list, Doomed doomed) {
    json kept = json::array();
    for (json& item : list) {
        if (!doomed(item)) {
            kept.push_back(std::move(item));
        }
    }
    list = std::move(kept);
}

// Whether `data` holds the lists of groups and applications; a group without members gets an
// empty list.
bool readableGroups(json& data) {
    // The contains test comes before data[key] because the non-const operator[] would add a
    // missing key as null.
    const auto listOfObjects = [&](const char* key) {
        return data.is_object() && data.contains(key) && data[key].is_array() &&
               std::all_of(data[key].begin(), data[key].end(), [](const json& item) { return item.is_object(); });
    };
    if (!listOfObjects("groups") || !listOfObjects("applications")) {
        return false;
    }
    // With an array in place for each group, later code can loop over "members" and take its size
    // without asking whether it is there.
    for (json& group : data["groups"]) {
        if (!group.contains("members") || !group["members"].is_array()) {
            group["members"] = json::array();
        }
    }
    return true;
}

json readGroups(const std::filesystem::path& file) {
    const std::optional<std::string> content = FileManager::readFile(file);
    // A file that cannot be read becomes a discarded value, so it ends in the same error as one
    // with the wrong content.
    json data = content ? parseJsonText(*content) : json(json::value_t::discarded);
    if (!readableGroups(data)) {
        throw std::runtime_error("sample service: " + file.string() + " is not a groups data set");
    }
    return data;
}

// The user ids of the group's present members.
std::vector<long long> memberIDsOf(const json& group) {
    std::vector<long long> ids;
    for (const json& member : group.at("members")) {
        if (text(member.value("status", json())) == "0") {
            ids.push_back(groupIdOf(member.value("member", json())));
        }
    }
    return ids;
}

}  // namespace

// Dresses the people of the data set with their avatars while the lists are still local, then
// moves them into place. Throws through readGroups when the file does not hold both lists.
SampleGroups::SampleGroups(const std::filesystem::path& file, const SamplePeople& people, SamplePosts& posts,
                           SampleChat& chat)
    : chat_(chat), people_(people) {
    json data = readGroups(file);
    posts.addMedia(data);
    // The people look as in the posts.
    for (json& group : data["groups"]) {
        for (json& member : group["members"]) {
            if (member.contains("member")) {
                member["member"] = posts.withAvatar(member["member"]);
            }
        }
    }
    for (json& application : data["applications"]) {
        if (application.contains("user")) {
            application["user"] = posts.withAvatar(application["user"]);
        }
        if (!application.contains("comments") || !application["comments"].is_array()) {
            continue;
        }
        for (json& comment : application["comments"]) {
            if (comment.is_object() && comment.contains("author")) {
                comment["author"] = posts.withAvatar(comment["author"]);
            }
        }
    }
    groups_ = std::move(data["groups"]);
    applications_ = std::move(data["applications"]);
    // Has to follow the two moves, since the ids are counted from groups_ and applications_.
    recountIds();
}

// Sets both counters to the highest id in use, not to the next free one; users of them increment
// first. With 41 as the highest membership id, the next member gets 42. Starting from 0 lets
// restore call it again for other records.
void SampleGroups::recountIds() {
    nextMemberID_ = 0;
    nextApplicationID_ = 0;
    for (const json& group : groups_) {
        for (const json& member : group["members"]) {
            nextMemberID_ = std::max<std::int64_t>(nextMemberID_, groupIdOf(member));
        }
    }
    for (const json& application : applications_) {
        nextApplicationID_ = std::max<std::int64_t>(nextApplicationID_, groupIdOf(application));
    }
    // Comes last because it draws membership ids itself; before the count is complete they could
    // repeat ids of the data set.
    addSampleMembers();
}

// Made-up people: a surname and a given name of the tables, in turn, with ids from 30001.
void SampleGroups::addSampleMembers() {
    static const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄",
                                            "赵", "吴", "周", "徐", "孙", "马", "朱",
                                            "胡", "郭", "何", "高", "林", "罗"};
    static const char* const kGivenNames[] = {"伟", "芳", "娜", "敏",   "静", "丽", "强",
                                              "磊", "军", "洋", "勇",   "艳", "杰", "娟",
                                              "涛", "明", "超", "秀英", "霞", "平"};
    // The user id runs on from group to group, so two groups that want 3 and 2 people get 30001 to
    // 30003 and 30004 to 30005, with no id shared.
    std::int64_t nextUser = kFirstSampleMemberID;
    for (json& group : groups_) {
        const json wanted = group.value("sample_members", json());
        // A group without the key, or with a negative number or a text there, is left as it is.
        if (!wanted.is_number_unsigned()) {
            continue;
        }
        const std::size_t count = std::min<std::size_t>(wanted.get<std::size_t>(), kMaxMembers);
        for (std::size_t index = 0; index < count; ++index, ++nextUser) {
            // The surname turns with each step and the given name shifts by one more after each
            // round of 20. Index 0 gives 王伟, index 1 李芳 and index 20 王芳, so a name comes back only
            // after 400 people.
            const std::string name =
                std::string(kSurnames[index % std::size(kSurnames)]) +
                kGivenNames[(index / std::size(kSurnames) + index) % std::size(kGivenNames)];
            addMember(group, json{{"id", nextUser}, {"nickname", name}}, kMemberRole);
        }
        // The wish is removed once met; otherwise the state would be saved with it and a restore
        // would add the people a second time.
        group.erase("sample_members");
    }
}

// The membership and application counters are not saved, since recountIds finds them again from
// the records. The group counter is, because a dissolved group leaves no record from which its id
// could be known.
json SampleGroups::saved() const {
    std::lock_guard lock(mutex_);
    return {{"groups", groups_}, {"applications", applications_}, {"next_group_id", nextGroupID_}};
}

std::optional<json> SampleGroups::savedAt(const json& place) const {
    const SampleChanges::Path path = SampleChanges::pathOf(place);
    std::lock_guard lock(mutex_);
    // The first step of the path is one of the names given to changes_ in this class:
    // "next_group_id", "groups" or, for what is left, "applications". A new kind of change needs
    // its own case here.
    if (path.at(0) == "next_group_id") {
        return nextGroupID_;
    }
    return SampleChanges::itemIn(path.at(0) == "groups" ? groups_ : applications_, place);
}

// Notes just which group changed, by its id; savedAt looks the record up later under the lock. The
// call may therefore come before the edit, as in withGroup, as long as the lock is held over both.
void SampleGroups::changedGroup(const json& group) { changes_.changedItem({"groups"}, "id", group["id"], false); }

void SampleGroups::changedApplication(const json& application) {
    changes_.changedItem({"applications"}, "id", application["id"], false);
}

void SampleGroups::restore(const json& saved) {
    // Works on a copy, because readableGroups may fill in member lists and the two lists are then
    // moved out.
    json data = saved;
    // Saved data without both lists is ignored as a whole, and the records from the data set stay.
    if (!readableGroups(data)) {
        return;
    }
    const json next = data.value("next_group_id", json());
    std::lock_guard lock(mutex_);
    groups_ = std::move(data["groups"]);
    applications_ = std::move(data["applications"]);
    recountIds();
    // The group counter is only ever raised here, so an id already given out is not given again.
    if (next.is_number_integer() && next.get<std::int64_t>() > nextGroupID_) {
        nextGroupID_ = next.get<std::int64_t>();
    }
}

// Keeps the origin for share links and puts it into the media addresses of both lists under one
// lock, so no request sees one list done and the other not.
void SampleGroups::setOrigin(const std::string& origin) {
    std::lock_guard lock(mutex_);
    origin_ = origin;
    SampleMedia::makeAbsolute(groups_, origin);
    SampleMedia::makeAbsolute(applications_, origin);
}

// An unknown group and a user who is not in the group both give an empty list. The other overload
// does tell an unknown group apart, with nullopt.
std::vector<long long> SampleGroups::memberIDs(const std::string& groupID, long long userID) const {
    std::lock_guard lock(mutex_);
    const json* group = recordWithId(groups_, groupID);
    return group && membershipOf(*group, userID) ? memberIDsOf(*group) : std::vector<long long>{};
}

// Wraps a handler for one existing group. The lock is held until the handler returns, which keeps
// the group reference valid, so the handlers passed here take no lock of their own. An id that is
// not found answers 404 without calling the handler.
httplib::Server::Handler SampleGroups::withGroup(const Guard& signedIn, Handler handler) {
    return signedIn([this, handler = std::move(handler)](const json& caller, const auto& request, auto& response) {
        std::lock_guard lock(mutex_);
        json* group = recordWithId(groups_, request.matches[1].str());
        if (!group) {
            notFound(response);
            return;
        }
        // What is not a GET may change the group (or dissolve it).
        if (request.method != "GET") {
            // Noted before the handler runs because member_quit may destroy the group, after which
            // its id could not be read. A request that is then refused is noted as well, though
            // nothing changed.
            changedGroup(*group);
        }
        handler(*this, caller, *group, request, response);
    });
}

void SampleGroups::route(httplib::Server& server, const Guard& guard) {
    // The caller stands in the groups as others see them.
    const Guard signedIn = [&guard](UserHandler handler) {
        // Only the handler goes into the stored closure. The reference to `guard` is used while
        // route runs and need not outlive it.
        return guard([handler = std::move(handler)](const json& caller, const auto& request, auto& response) {
            handler(sample::personOf(caller), request, response);
        });
    };
    server.Get("/group/", signedIn([this](const json& caller, const auto&, auto& response) {
                   listGroups(caller, response);
               }));
    server.Post("/group/", signedIn([this](const json& caller, const auto& request, auto& response) {
                    createGroup(caller, request, response);
                }));
    server.Get("/group/request/", signedIn([this](const json& caller, const auto&, auto& response) {
                   requests(caller, response);
               }));
    server.Get(R"(/group/request/(\d+)/)", signedIn([this](const json& caller, const auto& request, auto& response) {
                   thread(caller, request, response);
               }));
    server.Post(R"(/group/request/(\d+)/comment/)",
                signedIn([this](const json& caller, const auto& request, auto& response) {
                    comment(caller, request, response);
                }));
    // Not wrapped in withGroup: an unknown group is answered here with a code the client reads,
    // not with 404, and apply notes a change only when there is one.
    server.Post(R"(/group/(\d+)/apply/)", signedIn([this](const json& caller, const auto& request, auto& response) {
                    apply(caller, request, response);
                }));
    // Handlers that do not need the request have a shorter parameter list, so a lambda adapts them
    // to what withGroup calls.
    server.Get(R"(/group/(\d+)/)", withGroup(signedIn, [](SampleGroups& self, const json& caller, json& group,
                                                          const auto&, auto& response) {
                   self.showGroup(caller, group, response);
               }));
    // This one takes the caller, group, request and response in withGroup's order, so the member
    // function can be passed as it is, with the object as its first argument.
    server.Patch(R"(/group/(\d+)/)", withGroup(signedIn, &SampleGroups::changeGroup));
    server.Post(R"(/group/(\d+)/member_quit/)", withGroup(signedIn, [](SampleGroups& self, const json& caller,
                                                                       json& group, const auto&, auto& response) {
                    self.quit(caller, group, response);
                }));
    server.Post("/group/facetoface/apply/",
                signedIn([this](const json& caller, const auto& request, auto& response) {
                    faceToFace(caller, request, response);
                }));
    server.Get(R"(/group/(\d+)/member)",
               withGroup(signedIn, [](SampleGroups& self, const json& caller, json& group,
                                      const auto& request, auto& response) {
                   self.listMembers(caller, group, request, response);
               }));
    server.Post(R"(/group/(\d+)/member/)", withGroup(signedIn, &SampleGroups::addMembers));
    server.Post(R"(/group/(\d+)/member/remove/)",
                withGroup(signedIn, &SampleGroups::removeMembers));
    server.Post(R"(/group/(\d+)/transfer/)", withGroup(signedIn, &SampleGroups::transfer));
    server.Patch(R"(/group/(\d+)/member/(\d+)/)", withGroup(signedIn, &SampleGroups::changeMember));
    server.Post(R"(/group/(\d+)/approve/)", withGroup(signedIn, &SampleGroups::approve));
    server.Get(R"(/group/(\d+)/pending/)", withGroup(signedIn, [](SampleGroups& self, const json& caller, json& group,
                                                                  const auto&, auto& response) {
                   self.pending(caller, group, response);
               }));
    server.Get(R"(/group/(\d+)/shareurl/)", withGroup(signedIn, [](SampleGroups& self, const json&, json& group,
                                                                   const auto&, auto& response) {
                   answerData(response, sample::shareLink(group["id"], self.origin_, "group-" + text(group["id"])));
               }));
}

std::optional<std::vector<long long>> SampleGroups::memberIDs(long long groupID) const {
    std::lock_guard lock(mutex_);
    const json* group = recordWithId(groups_, std::to_string(groupID));
    // An unknown group gives nullopt, while a known group without present members gives an empty
    // list.
    if (!group) {
        return std::nullopt;
    }
    return memberIDsOf(*group);
}

std::optional<json> SampleGroups::cardOf(long long groupID) const {
    std::lock_guard lock(mutex_);
    const json* group = recordWithId(groups_, std::to_string(groupID));
    // A null caller reads as user id 0, so the card shows the group as an outsider sees it,
    // without "member_info".
    return group ? std::optional(viewOf(*group, json())) : std::nullopt;
}

// --- Lookups, under the lock ---

json SampleGroups::viewOf(const json& group, const json& caller) const {
    json view = group;
    view.erase("members");
    // Counted from the stored group, since the copy has just lost its list.
    view["member_count"] = group["members"].size();
    if (const json* mine = membershipOf(group, groupIdOf(caller))) {
        view["member_info"] = *mine;
    }
    return view;
}

// True for the owner and for admins. Someone without an active membership manages nothing,
// whatever role an old record may hold.
bool SampleGroups::manages(const json& caller, const json& group) const {
    const json* mine = membershipOf(group, groupIdOf(caller));
    return mine && (roleOf(*mine) == kOwnerRole || roleOf(*mine) == kAdminRole);
}

json SampleGroups::userOf(long long id) const {
    const std::optional<json> person = people_.profile(std::to_string(id));
    // An id that belongs to nobody known still gives a usable person, with the id alone.
    return person ? sample::personOf(*person) : json{{"id", id}};
}

// Appends without looking for an existing membership, a full group or the change list; those are
// the callers' part. The append may move the array, so earlier membershipOf pointers are dead
// after it. That is also why a copy of the new record is returned.
json SampleGroups::addMember(json& group, const json& user, int role) {
    json member{{"id", ++nextMemberID_}, {"group", group["id"]}, {"group_role", role},
                {"disturb_mode", false}, {"status", 0},          {"member", user}};
    group["members"].push_back(member);
    return member;
}

void SampleGroups::announceJoin(const json& group, const json& user) {
    // Has to run after addMember: the view is made for the person who joined, and "member_info" is
    // in it only once they are a member.
    chat_.deliver(groupIdOf(user), sample::eventCarrier(kGroupJoinedEvent, viewOf(group, user), groupIdOf(user)));
}

// The stored application holds just the group's id under "group"; here it becomes a short record
// with the group's present name, icon and approval setting. Expects the lock to be held.
json SampleGroups::applicationOf(const json& application, bool withThread) const {
    json shown = application;
    // If the group cannot be found, the answer still names its id.
    json group{{"id", application["group"]}};
    if (const json* current = recordWithId(groups_, text(application["group"]))) {
        group = json{{"id", (*current)["id"]},
                     {"group_name", current->value("group_name", json())},
                     {"icon_url", current->value("icon_url", json())},
                     {"apply_mode", current->value("apply_mode", json())}};
    }
    shown["group"] = group;
    shown["type"] = 0;
    const json& comments = application.value("comments", json::array());
    if (!comments.empty()) {
        // The list forms drop the thread but keep its last message, so a list can show it without
        // carrying all the comments.
        shown["latest_comment"] = comments.back();
    }
    if (!withThread) {
        shown.erase("comments");
    }
    return shown;
}

// --- Groups ---

void SampleGroups::listGroups(const json& caller, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    json mine = json::array();
    for (const json& group : groups_) {
        if (membershipOf(group, groupIdOf(caller))) {
            mine.push_back(viewOf(group, caller));
        }
    }
    answerList(response, mine);
}

void SampleGroups::showGroup(const json& caller, const json& group, httplib::Response& response) const {
    // Someone outside the group gets the same view, but with the not-a-member code and without
    // "member_info".
    if (membershipOf(group, groupIdOf(caller))) {
        answerData(response, viewOf(group, caller));
    } else {
        answerCode(response, kNotMember, viewOf(group, caller));
    }
}

void SampleGroups::changeGroup(const json& caller, json& group, const httplib::Request& request,
                               httplib::Response& response) {
    if (!manages(caller, group)) {
        forbid(response);
        return;
    }
    const json body = parseJsonText(request.body);
    if (!fitsGroupChange(body)) {
        badBody(response, "a change of a group's name, description, pictures, avatar or approval");
        return;
    }
    // Only these keys are copied, so an "id", "owner" or "members" in the body has no effect on
    // the group.
    for (const char* key : {"group_name", "description", "icon_url", "apply_mode", "image_desc"}) {
        if (body.contains(key)) {
            group[key] = body[key];
        }
    }
    group["update_time"] = sample::nowText();
    answerData(response, viewOf(group, caller));
}

void SampleGroups::createGroup(const json& caller, const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    // The body is checked before the lock is taken and an id is drawn, so a refused request uses
    // up no number.
    if (!fitsNewGroup(body)) {
        badBody(response, "a group needs group_type \"0\", a name of 1 to 20 characters, members and apply_mode");
        return;
    }
    std::lock_guard lock(mutex_);
    json group{{"id", nextGroupID_++},
               {"group_name", body["group_name"]},
               {"group_type", 0},
               {"apply_mode", body["apply_mode"]},
               {"owner", caller},
               {"max_member", kMaxMembers},
               {"create_time", sample::nowText()},
               {"members", json::array()}};
    // The caller goes in first and becomes the owner.
    addMember(group, caller, kOwnerRole);
    for (const json& id : body["members"]) {
        // Skips the caller's own id and ids already added: if user 9 sends 5, 5, 7 and 9, the
        // members are 9, 5 and 7.
        if (id.get<long long>() != groupIdOf(caller) && !membershipOf(group, id.get<long long>())) {
            addMember(group, userOf(id.get<long long>()), kMemberRole);
        }
    }
    // The list gets a copy. The local group serves the rest of the method, so an edit made to it
    // after this line would not be kept.
    groups_.push_back(group);
    changedGroup(group);
    changes_.changed({"next_group_id"});
    // The members hear of the group as when added later, so their chat with it has its name
    // before its first message.
    for (const json& member : group["members"]) {
        if (groupIdOf(member["member"]) != groupIdOf(caller)) {
            announceJoin(group, member["member"]);
        }
    }
    answerData(response, viewOf(group, caller));
}

// A member or admin simply leaves, while the owner can only dissolve a small group. The owner of a
// larger one is told to transfer it first.
void SampleGroups::quit(const json& caller, json& group, httplib::Response& response) {
    json* mine = membershipOf(group, groupIdOf(caller));
    if (!mine) {
        notFound(response);
        return;
    }
    // Taken while the caller is still a member, so it includes their "member_info" and counts
    // them. It is a copy and outlives the group when that is dissolved.
    const json view = viewOf(group, caller);
    if (roleOf(*mine) != kOwnerRole) {
        json& members = group["members"];
        // The array lies in one piece, so the distance from its first element is the member's
        // index.
        members.erase(members.begin() + (mine - &members[0]));
        answerData(response, view);
        return;
    }
    // With 4 members the owner gets the code to transfer; with 3 the group is dissolved.
    if (group["members"].size() > kDissolvableMembers) {
        answerCode(response, kMustTransfer, view);
        return;
    }
    // The owner of a small group dissolves it, and its applications go with it.
    const std::string id = text(group["id"]);
    // The applications are noted here one by one, since withGroup has noted only the group. The
    // note is made inside the predicate, while the record still exists.
    removeRecords(applications_, [&](const json& application) {
        const bool gone = text(application["group"]) == id;
        if (gone) {
            changedApplication(application);
        }
        return gone;
    });
    answerData(response, view);
    // Destroys the record that `group` and `mine` refer to, so neither may be used after this. The
    // comparison uses the id copied earlier.
    removeRecords(groups_, [&](const json& candidate) { return text(candidate["id"]) == id; });
}

void SampleGroups::apply(const json& caller, const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    // A missing comment counts as an empty one and is accepted; a body that is no object leaves
    // null here and is refused below.
    const json comment = body.is_object() ? body.value("comment", json("")) : json();
    if (!comment.is_string() || comment.get<std::string>().size() > kMaxCommentBytes) {
        badBody(response, "an application needs a comment");
        return;
    }
    std::lock_guard lock(mutex_);
    json* group = recordWithId(groups_, request.matches[1].str());
    if (!group) {
        answerCode(response, kNoSuchGroup);
        return;
    }
    const long long me = groupIdOf(caller);
    if (membershipOf(*group, me)) {
        answerCode(response, kAlreadyJoined);
        return;
    }
    // Only an application still at status 0 stands in the way. Once approve has set it to 1, a
    // person who has left the group can apply again.
    const bool applied = std::any_of(applications_.begin(), applications_.end(), [&](const json& application) {
        return text(application["group"]) == text((*group)["id"]) && groupIdOf(application["user"]) == me &&
               text(application["status"]) == "0";
    });
    if (applied) {
        answerCode(response, kAlreadyApplied);
        return;
    }
    // Without approval there is no application at all: the caller becomes a member at once and the
    // comment is dropped.
    if (!group->value("apply_mode", false)) {
        addMember(*group, caller, kMemberRole);
        changedGroup(*group);
        answerData(response, viewOf(*group, caller));
        announceJoin(*group, caller);
        return;
    }
    json application{{"id", ++nextApplicationID_}, {"group", (*group)["id"]}, {"status", 0},
                     {"create_time", sample::nowText()}, {"user", caller}, {"comments", json::array()}};
    if (!comment.get<std::string>().empty()) {
        application["comments"].push_back({{"text", comment}, {"author", caller}, {"create_time", sample::nowText()}});
    }
    // Has to come before the move on the next line, which empties the local record. The lock is
    // still held, so savedAt cannot look for the application before it is in the list.
    changedApplication(application);
    applications_.push_back(std::move(application));
    answerData(response, viewOf(*group, caller));
    const json event{{"group", {{"id", (*group)["id"]}, {"group_name", group->value("group_name", json())}}},
                       {"member", {{"group", (*group)["id"]}, {"status", 0}, {"member", caller}}}};
    // The owner and the admins are told, each in an event addressed to them.
    for (const json& member : (*group)["members"]) {
        if (roleOf(member) == kOwnerRole || roleOf(member) == kAdminRole) {
            const long long manager = groupIdOf(member["member"]);
            chat_.deliver(manager, sample::eventCarrier(kApplicationEvent, event, manager));
        }
    }
}

// --- Members ---

void SampleGroups::changeMember(const json& caller, json& group, const httplib::Request& request,
                                httplib::Response& response) {
    // The path names a membership id, not a user id, whereas the caller's own record is found by
    // user id.
    json* target = nullptr;
    for (json& member : group["members"]) {
        if (text(member["id"]) == request.matches[2].str()) {
            target = &member;
        }
    }
    const json* mine = membershipOf(group, groupIdOf(caller));
    if (!target || !mine) {
        notFound(response);
        return;
    }
    const json body = parseJsonText(request.body);
    // Both pointers lead into the same array, so equal addresses mean the caller's own membership.
    const bool own = target == mine;
    // The whole body is judged before anything is written, so a refused one changes nothing. Alias
    // and mute belong to the member alone. A role is set only by the owner, for someone else, and
    // as the text "1" or "2"; ownership (0) passes through transfer.
    const bool fits = body.is_object() && !body.empty() &&
                      (!body.contains("alias") || (own && fitsUnits(body["alias"], 0, kMaxNameUnits))) &&
                      (!body.contains("disturb_mode") || (own && body["disturb_mode"].is_boolean())) &&
                      (!body.contains("group_role") ||
                       (roleOf(*mine) == kOwnerRole && !own && (body["group_role"] == "1" || body["group_role"] == "2")));
    if (!fits) {
        badBody(response, "one's own alias or mute switch, or the owner's change of another member's role");
        return;
    }
    for (const char* key : {"alias", "disturb_mode"}) {
        if (body.contains(key)) {
            (*target)[key] = body[key];
        }
    }
    // The check above let through just "1" and "2", so stoi cannot fail. The role is stored as a
    // number because roleOf reads only numbers.
    if (body.contains("group_role")) {
        (*target)["group_role"] = std::stoi(body["group_role"].get<std::string>());
    }
    answerData(response, *target);
}

void SampleGroups::listMembers(const json& caller, const json& group,
                               const httplib::Request& request, httplib::Response& response) const {
    if (!membershipOf(group, groupIdOf(caller))) {
        notFound(response);
        return;
    }
    const json& members = group["members"];
    std::size_t shown = members.size();
    if (request.has_param("page_size")) {
        const std::string size = request.get_param_value("page_size");
        // Six digits at most keep stoul well within range; a sign or an empty value is refused
        // too.
        if (size.empty() || size.size() > 6 || !std::all_of(size.begin(), size.end(), ::isdigit)) {
            badBody(response, "page_size is a number");
            return;
        }
        // A size beyond the list shows the whole list, and 0 shows nobody.
        shown = std::min<std::size_t>(shown, std::stoul(size));
    }
    // "count" is the size of the whole group, not of the part shown: 12 members with page_size=5
    // give a count of 12 and 5 records.
    answer(response, 200,
           json{{"count", members.size()},
                {"meta", {{"code", 200}}},
                {"page", {{"total_page", 1}}},
                {"data",
                 json(members.begin(), members.begin() + static_cast<std::ptrdiff_t>(shown))}});
}

void SampleGroups::addMembers(const json& caller, json& group, const httplib::Request& request,
                              httplib::Response& response) {
    if (!manages(caller, group)) {
        forbid(response);
        return;
    }
    const json body = parseJsonText(request.body);
    const json ids = body.is_object() ? body.value("user_ids", json()) : json();
    const bool fits =
        ids.is_array() && !ids.empty() && ids.size() <= kMaxMembers &&
        std::all_of(ids.begin(), ids.end(), [](const json& id) { return id.is_number_integer(); });
    if (!fits) {
        badBody(response, "adding members needs user_ids, numbers");
        return;
    }
    // Counts the ids as if all were new. With 498 members and a limit of 500, three ids are
    // refused even if one of them is in the group already.
    if (group["members"].size() + ids.size() > group.value("max_member", kMaxMembers)) {
        forbid(response);
        return;
    }
    json added = json::array();
    for (const json& id : ids) {
        // Looked up afresh for each id, so an id given twice is added once: the second time its
        // member is found.
        if (!membershipOf(group, id.get<long long>())) {
            added.push_back(addMember(group, userOf(id.get<long long>()), kMemberRole));
            announceJoin(group, added.back()["member"]);
        }
    }
    answerList(response, added);
}

void SampleGroups::removeMembers(const json& caller, json& group, const httplib::Request& request,
                                 httplib::Response& response) {
    // May be null; it is read only after the manages check, which fails for anyone without a
    // membership.
    const json* mine = membershipOf(group, groupIdOf(caller));
    if (!manages(caller, group)) {
        forbid(response);
        return;
    }
    const json body = parseJsonText(request.body);
    const json ids = body.is_object() ? body.value("member_ids", json()) : json();
    // Membership ids travel as decimal texts.
    const bool fits =
        ids.is_array() && !ids.empty() &&
        std::all_of(ids.begin(), ids.end(), [](const json& id) { return id.is_string(); });
    if (!fits) {
        badBody(response, "removing members needs member_ids, decimal texts");
        return;
    }
    // Copied now, because removeRecords replaces the array that `mine` points into.
    const int myRole = roleOf(*mine);
    for (const json& id : ids) {
        const json* target = recordWithId(group["members"], id.get<std::string>());
        // One may remove only people of a lower rank: an admin (1) can remove a member (2) but not
        // another admin, and the owner (0) can remove both but not themselves. All ids are checked
        // before the first removal, so a refusal removes nobody; unknown ids are passed over.
        if (target && roleOf(*target) <= myRole) {
            forbid(response);
            return;
        }
    }
    removeRecords(group["members"], [&](const json& member) {
        return std::any_of(ids.begin(), ids.end(),
                           [&](const json& id) { return text(member["id"]) == id; });
    });
    answerData(response, viewOf(group, caller));
}

void SampleGroups::transfer(const json& caller, json& group, const httplib::Request& request,
                            httplib::Response& response) {
    json* mine = membershipOf(group, groupIdOf(caller));
    if (!mine || roleOf(*mine) != kOwnerRole) {
        forbid(response);
        return;
    }
    const json body = parseJsonText(request.body);
    const json id = body.is_object() ? body.value("member_id", json()) : json();
    // The member_id is a membership id and a number here, whereas removeMembers takes texts.
    json* heir = id.is_number_integer() ? recordWithId(group["members"], text(id)) : nullptr;
    // The heir has to be somebody else and a present member; without this a group could end up
    // with an owner who has left.
    if (!heir || heir == mine || text(heir->value("status", json())) != "0") {
        badBody(response, "a transfer needs the member_id of another member");
        return;
    }
    (*heir)["group_role"] = kOwnerRole;
    (*mine)["group_role"] = kMemberRole;
    // The group's "owner" repeats who holds the owner role, so both have to change together.
    group["owner"] = (*heir)["member"];
    answerData(response, viewOf(group, caller));
}

// People who send the same four digits meet in one group: the first makes it and owns it, later
// ones join it, and one who is already in just gets the group and their membership again.
void SampleGroups::faceToFace(const json& caller, const httplib::Request& request,
                              httplib::Response& response) {
    const json body = parseJsonText(request.body);
    const json given = body.is_object() ? body.value("code", json()) : json();
    const std::string code = given.is_string() ? given.get<std::string>() : "";
    if (code.size() != 4 || !std::all_of(code.begin(), code.end(), ::isdigit)) {
        badBody(response, "a face-to-face group needs a code of four digits");
        return;
    }
    std::lock_guard lock(mutex_);
    const auto known = faceToFaceGroups_.find(code);
    // The code may lead to a group that has since been dissolved. That counts as no group, and the
    // new one takes over the code.
    json* group = known == faceToFaceGroups_.end()
                      ? nullptr
                      : recordWithId(groups_, std::to_string(known->second));
    if (!group) {
        groups_.push_back(json{{"id", nextGroupID_},
                               {"group_name", "面对面群" + code},
                               {"group_type", 0},
                               {"apply_mode", false},
                               {"owner", caller},
                               {"max_member", kMaxMembers},
                               {"create_time", sample::nowText()},
                               {"members", json::array()}});
        // The record above took the same number; the counter moves on only here, after both uses.
        faceToFaceGroups_[code] = nextGroupID_++;
        changes_.changed({"next_group_id"});
        // Taken after the append, which may have moved the groups.
        group = &groups_.back();
        addMember(*group, caller, kOwnerRole);
        changedGroup(*group);
    } else if (!membershipOf(*group, groupIdOf(caller))) {
        const json joined = addMember(*group, caller, kMemberRole);
        changedGroup(*group);
        // Everyone but the newcomer is told, each with the group as they see it themselves.
        for (const json& member : (*group)["members"]) {
            const long long other = groupIdOf(member["member"]);
            if (other != groupIdOf(caller)) {
                chat_.deliver(other,
                              sample::eventCarrier(kFaceToFaceJoinEvent,
                                                   json{{"group", viewOf(*group, member["member"])},
                                                        {"member", joined}},
                                                   other));
            }
        }
    }
    // Each path above leaves the caller a member, so the lookup cannot come back null here.
    answerData(response, json{{"group", viewOf(*group, caller)},
                              {"member", *membershipOf(*group, groupIdOf(caller))}});
}

void SampleGroups::approve(const json& caller, json& group, const httplib::Request& request,
                           httplib::Response& response) {
    if (!manages(caller, group)) {
        forbid(response);
        return;
    }
    const json body = parseJsonText(request.body);
    const json user = body.is_object() ? body.value("user_id", json()) : json();
    if (!user.is_number_integer()) {
        badBody(response, "an approval needs the applicant's user_id");
        return;
    }
    // The applicant is named by user id, and only a waiting application to this very group counts.
    // Without one the answer is 404.
    for (json& application : applications_) {
        if (text(application["group"]) == text(group["id"]) && groupIdOf(application["user"]) == user.get<long long>() &&
            text(application["status"]) == "0") {
            // Status 1 takes it off the pending list and keeps it from being approved a second
            // time.
            application["status"] = 1;
            // withGroup has noted the group, but the application is a record of its own and needs
            // its own note.
            changedApplication(application);
            answerData(response, addMember(group, application["user"], kMemberRole));
            announceJoin(group, application["user"]);
            return;
        }
    }
    notFound(response);
}

// --- Applications ---

void SampleGroups::pending(const json& caller, const json& group, httplib::Response& response) const {
    if (!manages(caller, group)) {
        forbid(response);
        return;
    }
    json shown = json::array();
    for (const json& application : applications_) {
        // Only applications still waiting are listed, in the order they came in.
        if (text(application["group"]) == text(group["id"]) && text(application["status"]) == "0") {
            shown.push_back(applicationOf(application, false));
        }
    }
    answerList(response, shown);
}

void SampleGroups::requests(const json& caller, httplib::Response& response) const {
    std::lock_guard lock(mutex_);
    json shown = json::array();
    // Walks backwards, so the newest application comes first.
    for (auto application = applications_.rbegin(); application != applications_.rend(); ++application) {
        const json* group = recordWithId(groups_, text((*application)["group"]));
        // Shows the caller's own applications, whatever their status, and those to groups they
        // manage. The group can be null, so it is tested before manages is asked.
        if (groupIdOf((*application)["user"]) == groupIdOf(caller) || (group && manages(caller, *group))) {
            shown.push_back(applicationOf(*application, false));
        }
    }
    answerList(response, shown);
}

void SampleGroups::thread(const json& caller, const httplib::Request& request, httplib::Response& response) const {
    std::lock_guard lock(mutex_);
    const json* application = recordWithId(applications_, request.matches[1].str());
    const json* group = application ? recordWithId(groups_, text((*application)["group"])) : nullptr;
    // Open to the applicant and to those who manage the group. Anyone else gets the same 404 as
    // for an unknown id, so the answer does not reveal that the application exists.
    if (!application || (groupIdOf((*application)["user"]) != groupIdOf(caller) && !(group && manages(caller, *group)))) {
        notFound(response);
        return;
    }
    answerData(response, applicationOf(*application, true));
}

void SampleGroups::comment(const json& caller, const httplib::Request& request, httplib::Response& response) {
    const json body = parseJsonText(request.body);
    const json said = body.is_object() ? body.value("text", json()) : json();
    // The limit is in bytes, unlike that for names: a Chinese character usually takes three in
    // UTF-8.
    if (!said.is_string() || said.get<std::string>().size() > kMaxCommentBytes) {
        badBody(response, "a message needs its text");
        return;
    }
    std::lock_guard lock(mutex_);
    // Both lookups need the lock, which stays held so that the application is still in place when
    // the message is appended.
    json* application = recordWithId(applications_, request.matches[1].str());
    const json* group = application ? recordWithId(groups_, text((*application)["group"])) : nullptr;
    if (!application || (groupIdOf((*application)["user"]) != groupIdOf(caller) && !(group && manages(caller, *group)))) {
        notFound(response);
        return;
    }
    json message{{"text", said}, {"author", caller}, {"create_time", sample::nowText()}};
    (*application)["comments"].push_back(message);
    changedApplication(*application);
    answerData(response, message);
}

}  // namespace quelto
