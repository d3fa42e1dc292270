/*
 * Merges copies of one post into the object the app keeps, answers questions about its kind, media
 * and votes, and maps it to JSON. Copies go through mergeCopyAskedAt, which uses the request's
 * stamp to let the copy win or only fill gaps; both ways end in copyFields. The user's own likes
 * and comment counts carry stamps in ownChanges, and copyFields checks these before it overwrites
 * has_me, like_count or comment_count. Stamps and askedAt are compared directly, so they must come
 * from one rising sequence. The queries read the optional lists through mediaOf and optionsOf and
 * tolerate null entries.
 */
#include "publishing/QVPublishAtom.h"

#include <algorithm>

#include "core/GlobalData.h"
#include "core/JsonMapper.h"
#include "foundation/NSUUID.h"
#include "foundation/Prefetch.h"
#include "groups/QVGroup.h"
#include "media/QVMediaFile.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVVoteOption.h"
#include "ui/TextLayoutMemo.h"

namespace quelto {

namespace {

// These are compared with QVMediaFile::typeNumber(); getAtomType uses -1 for a null file, so none
// of them may become -1.
constexpr std::int32_t kPictureType = 0;
constexpr std::int32_t kOtherMediaType = 1;
constexpr std::int32_t kVoiceType = 2;
// A row's texts: a post's text, or a vote's or an activity's few rows.
constexpr std::size_t kKeptLayoutsPerPost = 16;
// An activity's start and end.
constexpr std::size_t kKeptLocalTextsPerPost = 2;

// An absent list reads as one shared empty vector, so callers can loop without a check. The
// reference points into the post and must not be kept across a change of media_files.
const std::vector<std::shared_ptr<QVMediaFile>>& mediaOf(const QVPublishAtom& atom) {
    static const std::vector<std::shared_ptr<QVMediaFile>> none;
    return atom.media_files ? *atom.media_files : none;
}

const std::vector<std::shared_ptr<QVVoteOption>>& optionsOf(const QVPublishAtom& atom) {
    static const std::vector<std::shared_ptr<QVVoteOption>> none;
    return atom.options ? *atom.options : none;
}

// An absent source leaves the target alone, so a merge can add or replace a value but not clear
// one. A present but empty text or list does count as a value and replaces.
template <class T>
void copyPresent(T& target, const T& source) {
    if (source) {
        target = source;
    }
}

// Sets a present value without comparing it with the old one, unlike copyChanged below.
template <class T>
void copyPresent(Observable<std::optional<T>>& target, const Observable<std::optional<T>>& source) {
    if (std::optional<T> value = source.get()) {
        target.set(value);
    }
}

void copyPresentDetails(QVActivityDetails& mine, const QVActivityDetails& theirs) {
    // The braced list needs one member type throughout; a field of another type gets its own
    // copyPresent line.
    for (auto field : {&QVActivityDetails::deadline, &QVActivityDetails::email,
                       &QVActivityDetails::phone_no, &QVActivityDetails::activity_type}) {
        copyPresent(mine.*field, theirs.*field);
    }
    copyPresent(mine.organization, theirs.organization);
    copyPresent(mine.friends_joined_count, theirs.friends_joined_count);
    copyPresent(mine.friends_joined, theirs.friends_joined);
    copyPresent(mine.users_joined, theirs.users_joined);
}

// Being a template lets one function serve const and mutable stamps, as auto& keeps the constness.
// Whatever is not Like lands on commentCount, so a third OwnChange needs its own branch here.
template <class Stamps>
auto& ownChangeStampIn(Stamps& stamps, QVPublishAtom::OwnChange change) {
    return change == QVPublishAtom::OwnChange::Like ? stamps.like : stamps.commentCount;
}

// Counts and flags: a present value that differs from this one, absent reading as 0 or false,
// so observers hear only real changes.
template <class T>
void copyChanged(Observable<std::optional<T>>& target, const Observable<std::optional<T>>& source) {
    const std::optional<T> value = source.get();
    // A present 0 over an absent count is no change: the target stays absent and set is not
    // called. Over a 3, the same 0 is written.
    if (value && *value != target.get().value_or(T{})) {
        target.set(value);
    }
}

}  // namespace

// A page of posts makes thousands of them.
static_assert(sizeof(QVPublishAtom) <= kQuickAllocationModelBytes);

// A new post has a uuid and an empty author at once; both can still be replaced later, so readers
// go on checking author for null.
QVPublishAtom::QVPublishAtom() : uuid(NSUUID().UUIDString()), author(std::make_shared<QVUser>()) {}

QVPublishAtom::~QVPublishAtom() = default;

TextLayoutMemo& QVPublishAtom::textLayouts() const {
    return textLayouts_.get([] { return std::make_unique<TextLayoutMemo>(kKeptLayoutsPerPost); });
}

IOS8601::LocalTexts& QVPublishAtom::localTexts() const {
    return localTexts_.get(
        [] { return std::make_unique<IOS8601::LocalTexts>(kKeptLocalTextsPerPost); });
}

// Passes 0 as the asking time, so only the other post's own stamps can show that it knows a change
// made here. With a like stamped 7 here and 5 there, has_me and like_count stay; with 9 there they
// are taken and the stamp rises to 9. copiedAt is not touched.
void QVPublishAtom::copyPublishAtom(const QVPublishAtom& other) {
    copyFields(other, 0);
    if (other.ownChanges.isMade()) {
        const OwnChangeStamps& theirs = other.ownChanges.get();
        stampOwnChange(OwnChange::Like, theirs.like);
        stampOwnChange(OwnChange::CommentCount, theirs.commentCount);
    }
}

// Returns true only if the copy's values were taken as the current ones. With copiedAt 20, a copy
// asked at 15 only fills gaps and copiedAt stays 20; one asked at 20 or later is taken and moves
// it on. The copy may be modified, so the caller must not count on its old contents.
bool QVPublishAtom::mergeCopyAskedAt(QVPublishAtom& copy, std::uint64_t askedAt) {
    if (&copy == this) {
        return false;
    }
    if (askedAt < copiedAt) {
        copyMissingFrom(copy);
        return false;
    }
    copyFields(copy, askedAt);
    copiedAt = askedAt;
    return true;
}

void QVPublishAtom::stampOwnChange(OwnChange change, std::uint64_t stamp) {
    // 0 means no own change. Leaving before edit() keeps a post without own changes from getting
    // the stamps part just to store a zero.
    if (stamp == 0) {
        return;
    }
    std::uint64_t& field = ownChangeStampIn(ownChanges.edit(), change);
    // The stamp only rises, so merging an older copy cannot make a newer own change look known.
    field = std::max(field, stamp);
}

std::uint64_t QVPublishAtom::ownChangeStamp(OwnChange change) const {
    return ownChanges.isMade() ? ownChangeStampIn(ownChanges.get(), change) : 0;
}

// True when the other copy may overwrite what the change touched: it was asked for at or after the
// change, or carries a stamp at least as new. A like stamped 12 survives a copy asked at 10 with
// no stamps (12 > 10) and yields to one asked at 15. Without a stamp here the left side is 0 and
// the answer is true.
bool QVPublishAtom::knowsOwnChange(OwnChange change, const QVPublishAtom& other, std::uint64_t otherAskedAt) const {
    return ownChangeStamp(change) <= std::max(otherAskedAt, other.ownChangeStamp(change));
}

// The hand-kept list of what a merge carries; a new field must be added here or merges drop it.
// The id, copiedAt, the stamps and the measurements are left out.
void QVPublishAtom::copyFields(const QVPublishAtom& other, std::uint64_t otherAskedAt) {
    if (other.author) {
        if (!author) {
            author = std::make_shared<QVUser>();
        }
        // The author object is updated in place rather than exchanged, so others holding it see
        // the new values.
        author->copyUser(*other.author);
    }
    copyPresent(parent, other.parent);
    copyPresent(uuid, other.uuid);
    copyPresent(share_uuid, other.share_uuid);
    copyPresent(type, other.type);
    copyPresent(title, other.title);
    copyPresent(text_content, other.text_content);
    // An own change here that the other copy does not know of is newer than it.
    if (knowsOwnChange(OwnChange::Like, other, otherAskedAt)) {
        copyChanged(has_me, other.has_me);
        copyChanged(like_count, other.like_count);
    }
    if (knowsOwnChange(OwnChange::CommentCount, other, otherAskedAt)) {
        copyChanged(comment_count, other.comment_count);
    }
    for (auto field :
         {&QVPublishAtom::create_time, &QVPublishAtom::update_time, &QVPublishAtom::address,
          &QVPublishAtom::start_time, &QVPublishAtom::end_time}) {
        copyPresent(this->*field, other.*field);
    }
    // Asking isMade() first avoids making the details part for a post that merges with one that
    // has none.
    if (other.activityDetails.isMade()) {
        copyPresentDetails(activityDetails.edit(), other.activityDetails.get());
    }
    copyChanged(joined, other.joined);
    copyChanged(joined_count, other.joined_count);
    copyPresent(status, other.status);
    copyPresent(max_count, other.max_count);
    // An absent state does not clear a failed one (2) here; QVPublicTask::replaceAtomWithResponse
    // does that by setting nullopt.
    copyChanged(publishState, other.publishState);
    copyPresent(allow_invite, other.allow_invite);
    copyPresent(recommend_friend, other.recommend_friend);
    copyPresent(check_applicant, other.check_applicant);
    copyPresent(apply_status, other.apply_status);
    copyPresent(allow_joiner, other.allow_joiner);
    copyPresent(to_top, other.to_top);
    copyPresent(loc_latitude, other.loc_latitude);
    copyPresent(loc_longitude, other.loc_longitude);
    // Merging moves this flag only from unset or false to true; a copy that says false cannot take
    // a vote back.
    if (other.voted.get() == true && voted.get() != true) {
        voted.set(true);
    }
    copyPresent(vote_type, other.vote_type);
    copyPresent(sendOriginFile, other.sendOriginFile);
    // Copying these lists copies shared pointers: afterwards both posts hold the same option and
    // file objects, and a change made through one shows in the other.
    copyPresent(options, other.options);
    copyPresent(for_groups, other.for_groups);
    copyPresent(media_files, other.media_files);
}

// Works in two passes: the older copy first takes what is present here, then the completed result
// comes back. With title A and no address here, and title B and address X there, the older one
// becomes A with X, and this post gains X. An own change stamped newer in the older copy survives
// the first pass and so arrives here too.
void QVPublishAtom::copyMissingFrom(QVPublishAtom& older) {
    older.copyPublishAtom(*this);
    copyPublishAtom(older);
}

// The memos are swapped, not copied, so the fresher post is left with the ones from here. Each
// swap happens only if the fresher post has made its memo; otherwise this post would lose its own
// for nothing.
void QVPublishAtom::takeMeasurementsOf(QVPublishAtom& fresher) {
    if (fresher.cellHeight) {
        cellHeight = fresher.cellHeight;
    }
    if (fresher.textLayouts_.ifMade()) {
        textLayouts_.swap(fresher.textLayouts_);
    }
    if (fresher.localTexts_.ifMade()) {
        localTexts_.swap(fresher.localTexts_);
    }
}

// Can be const because it writes to the shared option objects, not to the post's fields. Options
// are matched by id; those without an id or a match here are skipped, and an absent choice over
// there clears the one here to false.
void QVPublishAtom::copyVoteStates(const QVPublishAtom& other) const {
    for (const auto& theirs : optionsOf(other)) {
        if (!theirs || !theirs->id) {
            continue;
        }
        if (auto mine = getVoteOption(*theirs->id)) {
            mine->choosed.set(theirs->choosed.get().value_or(false));
        }
    }
}

std::optional<std::string> QVPublishAtom::getAtomAuthorName() const {
    return author ? author->getAliasOrNickname() : std::nullopt;
}

void QVPublishAtom::prefetchRecord() const { prefetchMemory(this, sizeof *this); }

// Finding the parts means reading this record's own fields, so prefetchRecord should run some time
// earlier or this call waits for that memory itself.
void QVPublishAtom::prefetchParts() const {
    for (const std::optional<std::string>* text : {&text_content, &create_time, &title}) {
        if (*text) {
            prefetchMemory((*text)->data(), (*text)->size());
        }
    }
    if (author) {
        prefetchMemory(author.get(), sizeof *author);
    }
    if (media_files) {
        // Only the array of pointers is fetched, not the files behind it. front() sits inside
        // sizeof and is not evaluated, so an empty list is fine.
        prefetchMemory(media_files->data(), media_files->size() * sizeof media_files->front());
    }
    if (options) {
        prefetchMemory(options->data(), options->size() * sizeof options->front());
    }
}

// A vote or an activity gives its single value whatever text or media it holds; other kinds give a
// combination of bits. A blog with text and two pictures gives kAtomText | kAtomPicture, the
// second picture setting the same bit again. An absent type reads as 0 and still counts its text.
std::int32_t QVPublishAtom::getAtomType() const {
    const std::int32_t kind = type.value_or(0);
    if (kind == kTypeVote) {
        return kAtomVote;
    }
    if (kind == kTypeActivity) {
        return kAtomActivity;
    }
    std::int32_t bits = 0;
    if ((kind == kTypeBlog || kind == kTypeActivityNotice || kind == 0) && text_content &&
        !text_content->empty()) {
        bits |= kAtomText;
    }
    for (const auto& media : mediaOf(*this)) {
        switch (media ? media->typeNumber() : -1) {
            case kPictureType:
                bits |= kAtomPicture;
                break;
            case kOtherMediaType:
                bits |= kAtomOtherMedia;
                break;
            case kVoiceType:
                bits |= kAtomVoice;
                break;
            default:
                break;
        }
    }
    return bits;
}

std::int32_t QVPublishAtom::getAtomImageCount() const {
    return static_cast<std::int32_t>(getMultiImagesAtom().size());
}

std::shared_ptr<QVMediaFile> QVPublishAtom::getSingleImageAtom() const {
    const auto pictures = getMultiImagesAtom();
    return pictures.empty() ? nullptr : pictures.front();
}

// Builds a new vector at each call but shares the files, in list order; getSingleImageAtom relies
// on that order for the first picture.
std::vector<std::shared_ptr<QVMediaFile>> QVPublishAtom::getMultiImagesAtom() const {
    std::vector<std::shared_ptr<QVMediaFile>> pictures;
    for (const auto& media : mediaOf(*this)) {
        if (media && media->typeNumber() == kPictureType) {
            pictures.push_back(media);
        }
    }
    return pictures;
}

// The loop runs on after a match, so with several voices the last one wins, and QVPublicTask
// uploads only that one.
std::shared_ptr<QVMediaFile> QVPublishAtom::getSingleAudioAtom() const {
    std::shared_ptr<QVMediaFile> audio;
    for (const auto& media : mediaOf(*this)) {
        if (media && media->typeNumber() == kVoiceType) {
            audio = media;
        }
    }
    return audio;
}

// nullopt means this is no picture vote (vote_type absent or not 1); an empty list means a picture
// vote whose options hold no pictures. The post's own type is not looked at.
std::optional<std::vector<std::shared_ptr<QVMediaFile>>> QVPublishAtom::getVoteImageOptionAtom() const {
    if (vote_type != 1) {
        return std::nullopt;
    }
    std::vector<std::shared_ptr<QVMediaFile>> pictures;
    for (const auto& option : optionsOf(*this)) {
        if (option && option->media_files && option->media_files->typeNumber() == kPictureType) {
            pictures.push_back(option->media_files);
        }
    }
    return pictures;
}

bool QVPublishAtom::isImageVote() const { return getAtomType() == kAtomVote && vote_type == 1; }

bool QVPublishAtom::isActivity() const { return type == kTypeActivity; }

bool QVPublishAtom::isActivityNotice() const { return type == kTypeActivityNotice; }

// Looks only at the parent's type, so a vote or a blog published under an activity both count.
bool QVPublishAtom::isActivityShow() const { return parent && parent->type == kTypeActivity; }

// Gives the live option, not a copy, or null if there is none. An option without an id matches
// nothing, and the first of two equal ids wins.
std::shared_ptr<QVVoteOption> QVPublishAtom::getVoteOption(std::int64_t optionID) const {
    for (const auto& option : optionsOf(*this)) {
        if (option && option->id == optionID) {
            return option;
        }
    }
    return nullptr;
}

// Null options and absent counts add 0: counts of 3, absent and 5 give 8 here and 5 from
// getMaxVoteCount. Both give 0 before the first vote, so check before dividing.
std::int64_t QVPublishAtom::getTotalVoteCount() const {
    std::int64_t total = 0;
    for (const auto& option : optionsOf(*this)) {
        total += option ? option->count.value_or(0) : 0;
    }
    return total;
}

std::int64_t QVPublishAtom::getMaxVoteCount() const {
    std::int64_t most = 0;
    for (const auto& option : optionsOf(*this)) {
        most = std::max<std::int64_t>(most, option ? option->count.value_or(0) : 0);
    }
    return most;
}

bool QVPublishAtom::isCreateBySelf() const {
    // One user object is fetched for both the null check and the comparison. With nobody signed
    // in, or no author, the answer is false.
    const auto user = GlobalData::sharedInstance().user();
    return author && user && author->id == user->id;
}

// Built once, at the first call, and shared by all posts. Deadline, email and the other activity
// fields are reached through activityDetails, and need an entry in copyPresentDetails to survive
// merges. QVPublicTask writes its creation body by hand, so a key added here is not sent with a
// new post. The own-change stamps and copiedAt have no key.
const JsonFields<QVPublishAtom>& QVPublishAtom::jsonFields() {
    static const auto fields =
        JsonFields<QVPublishAtom>()
            .required("id", &QVPublishAtom::id)
            .optional("uuid", &QVPublishAtom::uuid)
            .optional("share_uuid", &QVPublishAtom::share_uuid)
            .optional("author", &QVPublishAtom::author)
            .optional("type", &QVPublishAtom::type)
            .optional("title", &QVPublishAtom::title)
            .optional("text_content", &QVPublishAtom::text_content)
            .optional("has_me", &QVPublishAtom::has_me)
            .optional("comment_count", &QVPublishAtom::comment_count)
            .optional("like_count", &QVPublishAtom::like_count)
            .optional("create_time", &QVPublishAtom::create_time)
            .optional("update_time", &QVPublishAtom::update_time)
            .optional("address", &QVPublishAtom::address)
            .optional("deadline", &QVPublishAtom::activityDetails, &QVActivityDetails::deadline)
            .optional("start_time", &QVPublishAtom::start_time)
            .optional("end_time", &QVPublishAtom::end_time)
            .optional("email", &QVPublishAtom::activityDetails, &QVActivityDetails::email)
            .optional("organization", &QVPublishAtom::activityDetails,
                      &QVActivityDetails::organization)
            .optional("phone_no", &QVPublishAtom::activityDetails, &QVActivityDetails::phone_no)
            .optional("joined", &QVPublishAtom::joined)
            .optional("users_joined", &QVPublishAtom::activityDetails,
                      &QVActivityDetails::users_joined)
            .optional("joined_count", &QVPublishAtom::joined_count)
            .optional("max_count", &QVPublishAtom::max_count)
            .optional("status", &QVPublishAtom::status)
            .optional("allow_invite", &QVPublishAtom::allow_invite)
            .optional("recommend_friend", &QVPublishAtom::recommend_friend)
            .optional("check_applicant", &QVPublishAtom::check_applicant)
            .optional("apply_status", &QVPublishAtom::apply_status)
            .optional("activity_type", &QVPublishAtom::activityDetails,
                      &QVActivityDetails::activity_type)
            .optional("parent", &QVPublishAtom::parent)
            .optional("allow_joiner", &QVPublishAtom::allow_joiner)
            .optional("to_top", &QVPublishAtom::to_top)
            .optional("loc_longitude", &QVPublishAtom::loc_longitude)
            .optional("loc_latitude", &QVPublishAtom::loc_latitude)
            .optional("friends_joined_count", &QVPublishAtom::activityDetails,
                      &QVActivityDetails::friends_joined_count)
            .optional("friends_joined", &QVPublishAtom::activityDetails,
                      &QVActivityDetails::friends_joined)
            .optional("for_groups", &QVPublishAtom::for_groups)
            .optional("media_files", &QVPublishAtom::media_files)
            .local("sendOriginFile", &QVPublishAtom::sendOriginFile)
            .optional("voted", &QVPublishAtom::voted)
            .optional("vote_type", &QVPublishAtom::vote_type)
            .optional("options", &QVPublishAtom::options)
            .local("publishState", &QVPublishAtom::publishState);
    return fields;
}

}  // namespace quelto
