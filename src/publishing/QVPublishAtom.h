#pragma once
// A post of any kind: 2 blog, 3 vote, 4 activity, 5 activity notice. The server's fields keep
// their JSON names; the device's own (send state, full-size choice) are stored with the post
// but never taken from an answer, and a few are never stored at all. Screens observe the
// counts and flags that the server changes.
//
// A new post (also one being read) gets a fresh uuid and an empty author. The model holds no
// lock: whoever shares a post across threads serialises its changes.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/JsonFields.h"
#include "foundation/Observable.h"
#include "ui/NSIndexPath.h"

namespace quelto {

class QVFriend;
class QVGroup;
class QVMediaFile;
class QVUser;
class QVVoteOption;

class QVPublishAtom {
public:
    QVPublishAtom();

    std::int64_t id = 0;  // the server's id, or a provisional one until sent
    std::optional<std::string> uuid;
    std::optional<std::string> share_uuid;
    std::shared_ptr<QVUser> author;
    std::optional<std::int32_t> type;
    std::optional<std::string> title;
    std::optional<std::string> text_content;
    Observable<std::optional<bool>> has_me;
    Observable<std::optional<std::int32_t>> comment_count;
    Observable<std::optional<std::int32_t>> like_count;
    std::optional<std::string> create_time;
    std::optional<std::string> update_time;

    // Activities.
    std::optional<std::string> address;
    std::optional<std::string> deadline;
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;  // also the end of voting
    std::optional<std::string> email;
    std::optional<std::int32_t> organization;
    std::optional<std::string> phone_no;
    Observable<std::optional<bool>> joined;
    std::optional<std::vector<std::shared_ptr<QVUser>>> users_joined;
    Observable<std::optional<std::int32_t>> joined_count;
    std::optional<std::int32_t> max_count;  // 0 or absent: no limit
    // 0 open, 1 enrolment closed, 2 started, 3 cancelled, 4 ended.
    Observable<std::optional<std::int32_t>> status;
    std::optional<bool> allow_invite;
    std::optional<bool> recommend_friend;
    std::optional<bool> check_applicant;
    Observable<std::optional<std::int32_t>> apply_status;
    std::optional<std::string> activity_type;
    std::optional<double> loc_longitude;
    std::optional<double> loc_latitude;
    std::optional<std::int32_t> friends_joined_count;
    std::optional<std::vector<std::shared_ptr<QVFriend>>> friends_joined;

    // Posts inside an activity.
    std::shared_ptr<QVPublishAtom> parent;
    std::optional<bool> allow_joiner;
    std::optional<bool> to_top;

    std::optional<std::vector<std::shared_ptr<QVGroup>>> for_groups;  // sent as "groups"
    std::optional<std::vector<std::shared_ptr<QVMediaFile>>> media_files;

    // Votes.
    Observable<std::optional<bool>> voted;
    std::optional<std::int32_t> vote_type;  // 0 text options, 1 picture options
    std::optional<std::vector<std::shared_ptr<QVVoteOption>>> options;

    // The device's own, stored with the post.
    std::optional<bool> sendOriginFile;                    // upload the pictures at full size
    Observable<std::optional<std::int32_t>> publishState;  // absent or 0 sent, 1 sending, 2 failed

    // Never stored.
    std::optional<double> cellHeight;
    std::optional<bool> showAll;
    std::optional<NSIndexPath> indexPath;
    std::string leaveForwardMessage;

    // The pictures (media type 0), in order; empty when there are none.
    std::vector<std::shared_ptr<QVMediaFile>> getMultiImagesAtom() const;
    // The voice clip (media type 2): the last one when there are several.
    std::shared_ptr<QVMediaFile> getSingleAudioAtom() const;

    static const JsonFields<QVPublishAtom>& jsonFields();
};

}  // namespace quelto
