#pragma once
// A post of any kind: 2 blog, 3 vote, 4 activity, 5 activity notice. The server's fields keep
// their JSON names; the device's own (send state, full-size choice) are stored with the post
// but never taken from an answer, and a few are never stored at all. Screens observe the
// counts and flags that the server changes.
//
// A new post (also one being read) gets a fresh uuid and an empty author. The model holds no
// lock: the post cache and the draft store change shared posts on the main queue only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/IOS8601.h"
#include "core/JsonFields.h"
#include "core/ModelPart.h"
#include "core/QVCheckedResponse.h"
#include "core/QVDataResponse.h"
#include "core/QVListResponse.h"
#include "core/QVTextResponse.h"
#include "foundation/ChangeSignal.h"
#include "foundation/MadeOnFirstUse.h"
#include "foundation/Observable.h"
#include "ui/NSIndexPath.h"

namespace quelto {

class QVFriend;
class QVGroup;
class QVMediaFile;
class QVUser;
class QVVoteOption;
class TextLayoutMemo;

// An activity's enrolment and contact details and who joined it, which the other posts (most
// of a page) do not carry. Also a vote's contact, which its editor fills in.
struct QVActivityDetails {
    std::optional<std::string> deadline;  // of the enrolment
    std::optional<std::string> email;
    std::optional<std::int32_t> organization;
    std::optional<std::string> phone_no;
    std::optional<std::string> activity_type;
    std::optional<std::vector<std::shared_ptr<QVUser>>> users_joined;
    std::optional<std::int32_t> friends_joined_count;
    std::optional<std::vector<std::shared_ptr<QVFriend>>> friends_joined;
};

class QVPublishAtom {
public:
    static constexpr std::int32_t kTypeBlog = 2;
    static constexpr std::int32_t kTypeVote = 3;
    static constexpr std::int32_t kTypeActivity = 4;
    static constexpr std::int32_t kTypeActivityNotice = 5;  // a blog pinned inside an activity

    QVPublishAtom();
    ~QVPublishAtom();

    std::int64_t id = 0;  // the server's id, or a provisional one until sent
    std::optional<std::string> uuid;
    std::optional<std::string> share_uuid;
    std::shared_ptr<QVUser> author;
    std::optional<std::int32_t> type;  // one of the kinds below
    std::optional<std::string> title;
    std::optional<std::string> text_content;
    // Told after any of the counts and flags below is set, on the setter's thread: a row redraws
    // the same way whichever changed, so it follows this one signal instead of each of them.
    ChangeSignal stateChanged;
    Observable<std::optional<bool>> has_me{std::nullopt, stateChanged};
    Observable<std::optional<std::int32_t>> comment_count{std::nullopt, stateChanged};
    Observable<std::optional<std::int32_t>> like_count{std::nullopt, stateChanged};
    std::optional<std::string> create_time;
    std::optional<std::string> update_time;

    // Activities.
    std::optional<std::string> address;
    std::optional<std::string> start_time;
    std::optional<std::string> end_time;  // also the end of voting
    ModelPart<QVActivityDetails> activityDetails;  // under their own JSON keys
    Observable<std::optional<bool>> joined{std::nullopt, stateChanged};
    Observable<std::optional<std::int32_t>> joined_count{std::nullopt, stateChanged};
    std::optional<std::int32_t> max_count;  // 0 or absent: no limit
    // 0 open, 1 enrolment closed, 2 started, 3 cancelled, 4 ended.
    Observable<std::optional<std::int32_t>> status{std::nullopt, stateChanged};
    std::optional<bool> allow_invite;
    std::optional<bool> recommend_friend;
    std::optional<bool> check_applicant;
    Observable<std::optional<std::int32_t>> apply_status{std::nullopt, stateChanged};
    std::optional<double> loc_longitude;
    std::optional<double> loc_latitude;

    // Posts inside an activity.
    std::shared_ptr<QVPublishAtom> parent;
    std::optional<bool> allow_joiner;
    std::optional<bool> to_top;

    std::optional<std::vector<std::shared_ptr<QVGroup>>> for_groups;  // sent as "groups"
    std::optional<std::vector<std::shared_ptr<QVMediaFile>>> media_files;

    // Votes.
    Observable<std::optional<bool>> voted{std::nullopt, stateChanged};
    std::optional<std::int32_t> vote_type;  // 0 text options, 1 picture options
    std::optional<std::vector<std::shared_ptr<QVVoteOption>>> options;

    // The device's own, stored with the post.
    std::optional<bool> sendOriginFile;                    // upload the pictures at full size
    // Absent or 0 sent, 1 sending, 2 failed.
    Observable<std::optional<std::int32_t>> publishState{std::nullopt, stateChanged};

    // Never stored. The height its row was last measured at: a list's estimate for the row
    // until the row comes into sight.
    std::optional<double> cellHeight;
    // The layouts of the texts a feed row shows, kept while the post lives: a page's rows are
    // measured ahead, long before a row's cell measures its texts again, and thousands of other
    // texts would push them out of the shared memo in between. Made when first asked for (most
    // posts of a long page are never shown); safe on any thread.
    TextLayoutMemo& textLayouts() const;
    // Its row's local date texts (an activity's times), kept for the same reason.
    IOS8601::LocalTexts& localTexts() const;
    std::optional<bool> showAll;
    std::optional<NSIndexPath> indexPath;
    std::string leaveForwardMessage;

    // The changes the user makes here to a post's own fields: a like or an unlike sets
    // `has_me` and `like_count`, a comment sent or deleted `comment_count`.
    enum class OwnChange : std::uint8_t { Like, CommentCount };
    // Never stored. Stamps of the post cache's clock (QVPublishAtomManger::stampNow): when the
    // copy of the service's this post holds was asked for, and when the user last made each own
    // change here. A copy asked for before one of them is older than what it stamps.
    std::uint64_t copiedAt = 0;
    struct OwnChangeStamps {
        std::uint64_t like = 0;
        std::uint64_t commentCount = 0;
    };
    ModelPart<OwnChangeStamps> ownChanges;  // made at the first own change: most posts have none
    void stampOwnChange(OwnChange change, std::uint64_t stamp);

    // Merges a fresher copy into this one: only present values are taken, counts and flags are
    // set only when they change (observers hear each change once), `voted` never goes back to
    // false, lists are replaced when present and the author is merged in place; the fields of
    // an own change made here that the other does not know of (its stamp of that change is
    // older) stay. `id` and the fields that are never stored are left alone, except the own
    // changes' stamps, which keep the later of the two.
    void copyPublishAtom(const QVPublishAtom& other);
    // Merges a copy of this post asked for at `askedAt`, a stamp of the post cache's clock. A copy
    // asked for before the one this post holds only fills in what this one lacks (and ends up
    // holding the merge); any other is taken as copyPublishAtom takes it, except the fields of
    // the own changes made since it was asked for, and becomes the copy this post holds. Says
    // whether the copy's values were taken.
    bool mergeCopyAskedAt(QVPublishAtom& copy, std::uint64_t askedAt);
    // Fills in what this post lacks from an older copy of it (its stored row): every value this
    // one has stays. `older` ends up holding the merge.
    void copyMissingFrom(QVPublishAtom& older);
    // Takes over the row height, text layouts and local texts measured on a fresher copy just
    // merged into this one: a page's rows are measured ahead on the callback queue, on the
    // page's own posts, and their texts are now this post's. Main thread, while no other thread
    // measures either.
    void takeMeasurementsOf(QVPublishAtom& fresher);
    // Carries the other post's option ticks over to the options of the same id.
    void copyVoteStates(const QVPublishAtom& other) const;

    // The friend's alias for the author when there is one, else the author's nickname.
    std::optional<std::string> getAtomAuthorName() const;

    // Content kind bits.
    static constexpr std::int32_t kAtomText = 1;
    static constexpr std::int32_t kAtomPicture = 2;
    static constexpr std::int32_t kAtomVoice = 4;
    static constexpr std::int32_t kAtomOtherMedia = 8;
    static constexpr std::int32_t kAtomActivity = 16;
    static constexpr std::int32_t kAtomVote = 32;
    std::int32_t getAtomType() const;

    std::int32_t getAtomImageCount() const;
    std::shared_ptr<QVMediaFile> getSingleImageAtom() const;
    // The pictures (media type 0), in order; empty when there are none.
    std::vector<std::shared_ptr<QVMediaFile>> getMultiImagesAtom() const;
    // The voice clip (media type 2): the last one when there are several.
    std::shared_ptr<QVMediaFile> getSingleAudioAtom() const;
    // The option pictures of a picture vote; none (not an empty list) for any other post.
    std::optional<std::vector<std::shared_ptr<QVMediaFile>>> getVoteImageOptionAtom() const;

    bool isImageVote() const;
    bool isActivity() const;
    bool isActivityNotice() const;
    bool isActivityShow() const;  // posted inside an activity
    std::shared_ptr<QVVoteOption> getVoteOption(std::int64_t optionID) const;
    std::int64_t getTotalVoteCount() const;
    std::int64_t getMaxVoteCount() const;
    bool isCreateBySelf() const;

    // A feed row reads the post's record and then the texts, author and lists it points to, each
    // a load from memory the row heights touched long before. Asking for the record a row ahead
    // and for its parts once the record has come lets those loads overlap the rows shown
    // meanwhile. Hints only: neither changes anything. The main thread's.
    void prefetchRecord() const;
    void prefetchParts() const;  // reads the record

    // Activity state: the server's status or the time texts compared as plain text with now
    // in UTC, either one enough.
    bool isActivityCanceled() const;
    bool isActivityEnrollBegin() const;
    bool isActivityEnrollEnd() const;
    bool isActivityStarted() const;
    bool isActivityEnd() const;
    bool isActivityMemeberOverflow() const;
    bool isActivityCanShare() const;
    // The localised state line of an activity.
    std::string getActivityStatus() const;
    // "<n> hours" or "<n> minutes" until the start; none within the last minute or after it.
    std::optional<std::string> getActivityAlertTime() const;

    // A post read back from the device's own tables points again at this run's files and
    // album pictures. Every local file, of the post and of its vote options, is moved into
    // this run's folder of its kind or dropped.
    void retrieveNewLocalURLs() const;
    void retrieveAssetFromAssetURL() const;
    void retrieveAssetFromOptionAssetURL() const;

    static const JsonFields<QVPublishAtom>& jsonFields();

private:
    // copyPublishAtom's fields of `other`, asked for at `otherAskedAt` (0: not known).
    void copyFields(const QVPublishAtom& other, std::uint64_t otherAskedAt);
    std::uint64_t ownChangeStamp(OwnChange change) const;
    // Whether `other` knows of the latest `change` made here: it was asked for after it, or
    // holds it.
    bool knowsOwnChange(OwnChange change, const QVPublishAtom& other, std::uint64_t otherAskedAt) const;

    MadeOnFirstUse<TextLayoutMemo> textLayouts_;
    MadeOnFirstUse<IOS8601::LocalTexts> localTexts_;
};

using QVPublishAtomResponse = QVDataResponse<std::shared_ptr<QVPublishAtom>>;
using QVPublishAtomListResponse = QVCheckedResponse<QVListResponse<QVPublishAtom>, RequiredKeys::Data>;

// One-line answers about a post, judged by their `meta`, which they must carry.
using QVActivityEnrollResponse = QVCheckedResponse<QVTextResponse, RequiredKeys::Meta>;
using QVVoteResponse = QVCheckedResponse<QVTextResponse, RequiredKeys::Meta>;
using QVReportResponse = QVCheckedResponse<QVTextResponse, RequiredKeys::Meta>;
using QVStickResponse = QVCheckedResponse<QVTextResponse, RequiredKeys::Meta>;

}  // namespace quelto
