/*
 * Checks how posts and their companion records are read from JSON, merged, classified and written
 * back. Two readers run through the tests: fromJsonText takes a server's answer, while
 * fromStoredJsonText takes text the device saved itself and also accepts the fields that belong to
 * the device. Merge tests build two posts, run copyPublishAtom from one into the other, and
 * compare both the resulting values and how often observers were told. Tests that depend on the
 * clock, the home folders or the contacts run on a WorldTest fixture, and the activity tests fix
 * its clock so that their relative times stay exact.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>

#include <nlohmann/json.hpp>

#include "core/IOS8601.h"
#include "core/JsonMapper.h"
#include "foundation/AppHome.h"
#include "foundation/NSUUID.h"
#include "media/QVMediaFile.h"
#include "people/QVContactsManager.h"
#include "people/QVFriend.h"
#include "people/QVUser.h"
#include "publishing/QVActivityCheckIn.h"
#include "publishing/QVActivityCheckInMemberListResponse.h"
#include "publishing/QVLike.h"
#include "publishing/QVLikePushMsgResponse.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVPublishAtomRelation.h"
#include "publishing/QVShareURL.h"
#include "publishing/QVVoteOption.h"
#include "support/TestWorld.h"

namespace quelto {
namespace {

// An id is read alike from the text "42" and the number 42, but without one the whole post is
// refused and the reader returns null.
TEST(PostModelTest, APostNeedsItsIdAndGetsAFreshUuidAndAnEmptyAuthorWhenTheyAreMissing) {
    EXPECT_EQ(fromJsonText<QVPublishAtom>(R"({"type":2,"text_content":"hi"})"), nullptr);
    auto first = fromJsonText<QVPublishAtom>(R"({"id":"42","type":2})");
    auto second = fromJsonText<QVPublishAtom>(R"({"id":42,"type":2})");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, 42);
    ASSERT_TRUE(first->uuid && second->uuid);
    // 36 characters is the usual written form of a UUID: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(first->uuid->size(), 36u);
    EXPECT_NE(first->uuid, second->uuid);
    ASSERT_TRUE(first->author);
    EXPECT_FALSE(first->author->id);
}

// Both readers get the very same text, so any difference in the results comes from the reader
// alone.
TEST(PostModelTest, TheDevicesOwnFieldsAreStoredButNeverTakenFromAnAnswer) {
    const std::string text =
        R"({"id":1,"sendOriginFile":1,"publishState":2,"voted":1,"comment_count":3,"media_files":[]})";
    auto answer = fromJsonText<QVPublishAtom>(text);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->sendOriginFile);
    // get() yields an optional, so this asks for no value at all; a state read as 0 would fail
    // here.
    EXPECT_FALSE(answer->publishState.get());
    EXPECT_EQ(answer->voted.get(), true);
    EXPECT_EQ(answer->comment_count.get(), 3);
    ASSERT_TRUE(answer->media_files);  // present and empty is not absent
    EXPECT_TRUE(answer->media_files->empty());

    auto stored = fromStoredJsonText<QVPublishAtom>(text);
    EXPECT_EQ(stored->sendOriginFile, true);
    EXPECT_EQ(stored->publishState.get(), 2);
    // These two are set in memory after reading, to show that writing leaves them out while
    // publishState, also the device's own, is kept.
    stored->cellHeight = 120;
    stored->leaveForwardMessage = "look";
    const nlohmann::json written = toJson(*stored);
    EXPECT_FALSE(written.contains("cellHeight"));
    EXPECT_FALSE(written.contains("leaveForwardMessage"));
    EXPECT_EQ(written.at("publishState"), 2);
}

TEST(PostModelTest, PicturesAreTheTypeZeroFilesAndTheVoiceClipIsTheLastTypeTwo) {
    // The type may come as text or as a number: files 1 and 4 are both pictures. Files 2 and 5 are
    // voice clips, of which the later is returned, and file 3 with type 1 is neither.
    auto atom = fromJsonText<QVPublishAtom>(
        R"({"id":1,"media_files":[{"id":1,"type":"0"},{"id":2,"type":"2"},{"id":3,"type":"1"},
                                   {"id":4,"type":0},{"id":5,"type":"2"},{"id":6,"type":"x"}]})");
    ASSERT_TRUE(atom);
    std::vector<std::int64_t> pictures;
    for (const auto& media : atom->getMultiImagesAtom()) {
        pictures.push_back(*media->id);
    }
    EXPECT_EQ(pictures, (std::vector<std::int64_t>{1, 4, 6}));  // text that is not a number reads as 0
    EXPECT_EQ(atom->getSingleAudioAtom()->id, 5);
    // A post without any media gives an empty list and a null clip, so callers must check the clip
    // before using it.
    QVPublishAtom empty;
    EXPECT_TRUE(empty.getMultiImagesAtom().empty());
    EXPECT_EQ(empty.getSingleAudioAtom(), nullptr);
}

// Option 11 comes without a media file yet gets an empty one, so code may read its url without
// first checking media_files for null. The tick in `choosed` lives in memory and does not reach
// the JSON.
TEST(PostModelTest, AVoteOptionAlwaysHoldsAMediaFileAndItsTickIsNeverWritten) {
    auto atom = fromJsonText<QVPublishAtom>(
        R"({"id":1,"type":3,"vote_type":1,
            "options":[{"id":11,"name":"A"},{"id":12,"media_files":{"url":"http://img/b.jpg"}}]})");
    ASSERT_TRUE(atom && atom->options);
    const auto& options = *atom->options;
    ASSERT_EQ(options.size(), 2u);
    ASSERT_TRUE(options[0]->media_files);
    EXPECT_FALSE(options[0]->media_files->url);
    EXPECT_EQ(options[1]->media_files->url, "http://img/b.jpg");
    options[0]->choosed.set(true);
    EXPECT_FALSE(toJson(*options[0]).contains("choosed"));
}

// Reads a post as the device saved it. A failed read is recorded with EXPECT, because ASSERT
// cannot be used in a function that returns a value; the caller then still receives the null
// pointer.
std::shared_ptr<QVPublishAtom> stored(const std::string& text) {
    auto atom = fromStoredJsonText<QVPublishAtom>(text);
    EXPECT_TRUE(atom) << text;
    return atom;
}

// How often an observable field of a post was told of a change during `work`.
template <class T>
int notificationsOf(Observable<std::optional<T>>& field, const std::function<void()>& work) {
    // Declared before the token, so the counter outlives it; the callback writes to it by
    // reference.
    int heard = 0;
    ObserverToken token = field.observe([&](const std::optional<T>&) { ++heard; });
    work();
    return heard;
}

// One row of the merge table: a field's value on both sides, the merged value and how often
// the field's observers heard of it.
template <class T>
struct MergeCase {
    // The JSON name used to fill in both sides. It must name the same field as the member pointer
    // below, or the row would set one field and check another.
    const char* key;
    Observable<std::optional<T>> QVPublishAtom::*field;
    // An empty value on either side leaves the key out of that side's JSON, which is how a row
    // expresses "absent" as opposed to 0 or false.
    std::optional<T> mine;
    std::optional<T> theirs;
    std::optional<T> merged;
    // Expected count for the field's own observers and for the post's state signal alike.
    int heard;
};

template <class T, std::size_t N>
void checkMerges(const MergeCase<T> (&cases)[N]) {
    for (const MergeCase<T>& row : cases) {
        // Both sides are built through stored JSON, not by assignment, so the rows also cover
        // reading. It has to be the stored form because publishState is dropped from an answer.
        nlohmann::json mine = {{"id", 1}}, theirs = {{"id", 1}};
        if (row.mine) mine[row.key] = *row.mine;
        if (row.theirs) theirs[row.key] = *row.theirs;
        auto target = stored(mine.dump());
        auto other = stored(theirs.dump());
        int stateHeard = 0;
        // Observed only after the post has been read, so that the changes made by reading are not
        // counted.
        ObserverToken state = target->stateChanged.observe([&] { ++stateHeard; });
        const int heard = notificationsOf(*target.*row.field, [&] { target->copyPublishAtom(*other); });
        EXPECT_EQ((*target.*row.field).get(), row.merged) << row.key << " " << mine << " <- " << theirs;
        EXPECT_EQ(heard, row.heard) << row.key << " " << mine << " <- " << theirs;
        // The post's state signal hears each change its field's observers hear, and no other.
        EXPECT_EQ(stateHeard, row.heard) << row.key << " " << mine << " <- " << theirs;
    }
}

TEST(PostMergeTest, CountsAndFlagsTakeOnlyPresentChangesAndTellTheirObserversOnce) {
    // The other side's value is taken when it is present and differs from ours, with a missing
    // value of ours read as 0. So 2 <- 0 gives 0 and one notification, while absent <- 0 tells
    // nobody and leaves the field absent rather than 0.
    const MergeCase<std::int32_t> counts[] = {
        {"comment_count", &QVPublishAtom::comment_count, std::nullopt, 0, std::nullopt, 0},  // both read as 0
        {"comment_count", &QVPublishAtom::comment_count, 3, 5, 5, 1},
        {"like_count", &QVPublishAtom::like_count, 3, 3, 3, 0},
        {"like_count", &QVPublishAtom::like_count, 3, std::nullopt, 3, 0},
        {"joined_count", &QVPublishAtom::joined_count, 2, 0, 0, 1},
        {"publishState", &QVPublishAtom::publishState, 2, 1, 1, 1},
        {"publishState", &QVPublishAtom::publishState, std::nullopt, 0, std::nullopt, 0},
    };
    checkMerges(counts);
    // Flags follow the same rule with a missing value read as false: has_me goes from true to
    // false when told so. The exception is `voted`, which moves from false or absent to true but
    // not back.
    const MergeCase<bool> flags[] = {
        {"has_me", &QVPublishAtom::has_me, std::nullopt, false, std::nullopt, 0},
        {"has_me", &QVPublishAtom::has_me, true, false, false, 1},
        {"joined", &QVPublishAtom::joined, true, true, true, 0},
        {"voted", &QVPublishAtom::voted, true, false, true, 0},  // a vote is never taken back
        {"voted", &QVPublishAtom::voted, std::nullopt, true, true, 1},
        {"voted", &QVPublishAtom::voted, false, true, true, 1},
    };
    checkMerges(flags);
}

// Rows follow the post's one state signal instead of each count and flag.
TEST(PostModelTest, EveryCountAndFlagTellsThePostsStateOnceASet) {
    QVPublishAtom post;
    int heard = 0;
    ObserverToken token = post.stateChanged.observe([&] { ++heard; });
    // The counts and the flags need separate loops, since a braced list of member pointers must
    // have one common type. Every field starts unset on the new post, so its set is a real change,
    // and the counter is cleared first so that each field is judged alone.
    for (auto field : {&QVPublishAtom::comment_count, &QVPublishAtom::like_count,
                       &QVPublishAtom::joined_count, &QVPublishAtom::status,
                       &QVPublishAtom::apply_status, &QVPublishAtom::publishState}) {
        heard = 0;
        (post.*field).set(1);
        EXPECT_EQ(heard, 1);
    }
    for (auto field : {&QVPublishAtom::has_me, &QVPublishAtom::joined, &QVPublishAtom::voted}) {
        heard = 0;
        (post.*field).set(true);
        EXPECT_EQ(heard, 1);
    }
}

TEST(PostMergeTest, ListsAuthorUuidAndTextsFollowTheirOwnRules) {
    auto target = stored(R"({"id":1,"uuid":"MINE","title":"t","text_content":"x","author":{"id":7,"nickname":"a"},
                           "media_files":[{"id":1,"type":"0"}],"options":[{"id":5}],"status":0})");
    // Kept to tell a merge into the existing author object from a replacement by the answer's
    // author; whoever holds this pointer sees the new nickname.
    const std::shared_ptr<QVUser> author = target->author;
    target->cellHeight = 80;

    // An answer without lists or uuid: the lists stay, the reader's fresh uuid comes over.
    auto answer = fromJsonText<QVPublishAtom>(R"({"id":99,"author":{"id":7,"nickname":"b"},"status":0})");
    // The answer has id 99 and no title, text or lists, which separates what a merge skips on
    // purpose from what it skips because it is absent.
    target->copyPublishAtom(*answer);
    EXPECT_EQ(target->id, 1);  // never merged
    EXPECT_EQ(target->uuid, answer->uuid);
    EXPECT_EQ(target->author, author);  // merged in place
    EXPECT_EQ(author->nickname, "b");
    EXPECT_EQ(target->title, "t");
    EXPECT_EQ(target->media_files->size(), 1u);
    EXPECT_EQ(target->cellHeight, 80);
    // Status is copied whenever present, so its observers hear it even unchanged.
    EXPECT_EQ(notificationsOf(target->status, [&] { target->copyPublishAtom(*answer); }), 1);

    // Present lists replace, even empty; their elements are shared, not copied.
    auto lists = fromJsonText<QVPublishAtom>(R"({"id":1,"media_files":[],"options":[{"id":6}]})");
    target->copyPublishAtom(*lists);
    EXPECT_TRUE(target->media_files->empty());
    ASSERT_EQ(target->options->size(), 1u);
    EXPECT_EQ(target->options->front(), lists->options->front());
    // Each post has a list of its own holding the same option objects: adding to one list leaves
    // the other as it was, but a change to an option shows through both.
    EXPECT_NE(&*target->options, &*lists->options);
}

TEST(PostMergeTest, AnActivitysDetailsTakeWhatIsPresent) {
    auto target = stored(R"({"id":1,"deadline":"D1","phone_no":"110","friends_joined_count":2})");
    // The source carries no activity details here, and the target's must come through untouched.
    target->copyPublishAtom(*stored(R"({"id":1,"type":2})"));
    EXPECT_EQ(target->activityDetails.get().deadline, "D1");
    // A field-by-field merge: D2 replaces D1, the email is added, and the phone number and
    // friends' count, absent from the source, stay.
    target->copyPublishAtom(*stored(R"({"id":1,"deadline":"D2","email":"e@q.cn"})"));
    const QVActivityDetails& details = target->activityDetails.get();
    EXPECT_EQ(details.deadline, "D2");
    EXPECT_EQ(details.email, "e@q.cn");
    EXPECT_EQ(details.phone_no, "110");
    EXPECT_EQ(details.friends_joined_count, 2);

    auto blog = stored(R"({"id":2,"type":2})");
    blog->copyPublishAtom(*stored(R"({"id":2,"type":2})"));
    // Merging two posts without activity details must not bring a details object into being, as
    // isMade would then report it.
    EXPECT_FALSE(blog->activityDetails.isMade());
}

TEST(PostMergeTest, VoteTicksCarryOverByOptionId) {
    auto mine = fromJsonText<QVPublishAtom>(R"({"id":1,"options":[{"id":5},{"id":6}]})");
    auto theirs = fromJsonText<QVPublishAtom>(R"({"id":1,"options":[{"id":6},{"id":9}]})");
    // Ours holds options 5 and 6, theirs 6 and 9, and the ticks are 5 on our side and both on
    // theirs. Option 6 matches and takes the tick, 5 keeps its own, and 9 is not added to our
    // list.
    theirs->options->at(0)->choosed.set(true);
    theirs->options->at(1)->choosed.set(true);
    mine->options->at(0)->choosed.set(true);
    mine->copyVoteStates(*theirs);
    EXPECT_EQ(mine->options->at(0)->choosed.get(), true);  // no match: left alone
    EXPECT_EQ(mine->options->at(1)->choosed.get(), true);
    EXPECT_EQ(mine->getVoteOption(9), nullptr);
}

TEST(PostKindTest, KindBitsFollowTheTypeThenTheTextAndTheMedia) {
    struct Case {
        const char* json;
        std::int32_t bits;
    };
    // A vote gives 32 and an activity 16 whatever text and media they carry. Otherwise the bits
    // add up: text alone is 1, and text with pictures and a voice clip is 7, the second picture
    // adding nothing more. A post without a type still counts its text, while type 6 gives 0 even
    // with text.
    const Case cases[] = {
        {R"({"id":1,"type":3,"text_content":"q","media_files":[{"type":"0"}]})", 32},
        {R"({"id":1,"type":4,"text_content":"q","media_files":[{"type":"2"}]})", 16},
        {R"({"id":1,"type":2,"text_content":"q","media_files":[{"type":"0"},{"type":"0"},{"type":"2"}]})", 7},
        {R"({"id":1,"type":2})", 0},
        {R"({"id":1,"text_content":"q"})", 1},
        {R"({"id":1,"type":5,"text_content":"q","media_files":[{"type":"1"},{"type":"7"}]})", 9},
        {R"({"id":1,"type":6,"text_content":"q"})", 0},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(fromJsonText<QVPublishAtom>(row.json)->getAtomType(), row.bits) << row.json;
    }
    // With vote_type 0 there is no list of picture options at all, as opposed to an empty one.
    auto textVote = fromJsonText<QVPublishAtom>(R"({"id":1,"type":3,"vote_type":0,"options":[{"id":1}]})");
    EXPECT_FALSE(textVote->getVoteImageOptionAtom());
    EXPECT_FALSE(textVote->isImageVote());
    auto pictureVote = fromJsonText<QVPublishAtom>(
        R"({"id":1,"type":3,"vote_type":1,"options":[{"id":1,"count":4,"media_files":{"type":"0"}},{"id":2,"count":9,"media_files":{"type":"2"}}]})");
    EXPECT_TRUE(pictureVote->isImageVote());
    // Option 2 holds a type 2 file, so it is left out of the picture options. Its votes still
    // count: the total is 4 + 9 = 13 and the maximum is 9.
    EXPECT_EQ(pictureVote->getVoteImageOptionAtom()->size(), 1u);
    EXPECT_EQ(pictureVote->getTotalVoteCount(), 13);
    EXPECT_EQ(pictureVote->getMaxVoteCount(), 9);
}

class ActivityStateTest : public testing::WorldTest {
protected:
    // Stops the world's clock at the instant from which minutesFromNow also counts. The two
    // literals must stay equal, or every relative time in the tables shifts.
    void SetUp() override { world.clock().setNow(*IOS8601::dateFromISO8601("2026-03-01T10:00:00")); }

    static std::string minutesFromNow(int minutes) {
        using namespace std::chrono;
        return IOS8601::toIOS8601String(*IOS8601::dateFromISO8601("2026-03-01T10:00:00") + std::chrono::minutes(minutes));
    }

    // Takes the fields by value, so the id and type added here do not show up in the caller's row.
    // Type 4 makes the post an activity.
    std::shared_ptr<QVPublishAtom> activity(nlohmann::json fields) {
        fields["id"] = 1;
        fields["type"] = 4;
        return fromJsonText<QVPublishAtom>(fields.dump());
    }
};

TEST_F(ActivityStateTest, StatusAndTimeTextsJoinWithOr) {
    struct Case {
        nlohmann::json fields;
        const char* state;
    };
    // Cancelled wins over an end time already past. Enrolment is full once joined_count reaches
    // max_count, 2 of 2, but a max_count of 0 sets no limit, so 9 joined still reads as not
    // started. The last rows rest on text order: against "10:00:00Z" both "10:00:00" and
    // "10:00:00.5" sort earlier, the first as a prefix and the second because "." comes before
    // "Z", while the identical text is not earlier.
    const Case cases[] = {
        {{{"status", 3}, {"end_time", minutesFromNow(-5)}}, "MY_ACTIVITY_STATE_CANCEL"},
        {{{"status", 0}, {"end_time", minutesFromNow(-5)}}, "MY_ACTIVITY_STATE_END"},
        // Ended by status, but without an end time the line goes on to the other tests.
        {{{"status", 4}, {"deadline", minutesFromNow(30)}}, "MY_ACTIVITY_STATE_NO_START"},
        {{{"status", 0}, {"start_time", minutesFromNow(-1)}}, "MY_ACTIVITY_STATE_STARTED"},
        {{{"status", 0}, {"deadline", minutesFromNow(-1)}}, "PUBLIC_ATOM_ACTIVITY_DEADLINE"},
        {{{"status", 0}, {"max_count", 2}, {"joined_count", 2}}, "PUBLIC_ATOM_ACTIVITY_MAX_COUNT"},
        {{{"status", 0}, {"max_count", 0}, {"joined_count", 9}}, "MY_ACTIVITY_STATE_NO_START"},
        // A stored time without "Z" naming this very second sorts before now.
        {{{"status", 0}, {"start_time", "2026-03-01T10:00:00"}}, "MY_ACTIVITY_STATE_STARTED"},
        {{{"status", 0}, {"start_time", "2026-03-01T10:00:00.5"}}, "MY_ACTIVITY_STATE_STARTED"},
        {{{"status", 0}, {"start_time", "2026-03-01T10:00:00Z"}}, "MY_ACTIVITY_STATE_NO_START"},
    };
    for (const Case& row : cases) {
        EXPECT_EQ(activity(row.fields)->getActivityStatus(), row.state) << row.fields;
    }
    auto both = activity({{"status", 0}, {"deadline", minutesFromNow(-1)}});
    // The two questions are not opposites: with no start time and a deadline already past,
    // enrolment counts as both begun and ended.
    EXPECT_TRUE(both->isActivityEnrollBegin());
    EXPECT_TRUE(both->isActivityEnrollEnd());
}

TEST_F(ActivityStateTest, TheReminderCountsWholeHoursThenWholeMinutes) {
    struct Case {
        std::optional<std::string> start;
        std::optional<std::string> text;
    };
    // The larger unit wins and the remainder is dropped: 61 minutes gives 1 hour, 59 stays in
    // minutes. A start 30 seconds away holds no whole minute, so there is no text, just as for a
    // past or missing start.
    const Case cases[] = {
        {minutesFromNow(61), "1 ACTIVITY_ALERT_TIME_HOUR"},
        {minutesFromNow(60), "1 ACTIVITY_ALERT_TIME_HOUR"},
        {minutesFromNow(59), "59 ACTIVITY_ALERT_TIME_MINUTE"},
        {"2026-03-01T10:00:30Z", std::nullopt},
        {minutesFromNow(-61), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& row : cases) {
        nlohmann::json fields = nlohmann::json::object();
        if (row.start) fields["start_time"] = *row.start;
        EXPECT_EQ(activity(fields)->getActivityAlertTime(), row.text) << row.start.value_or("none");
    }
}

class PostInWorldTest : public testing::WorldTest {};

// The home folder can differ between runs, so a stored absolute path is good only for its file
// name and the folder it was in; the start of the path is exchanged for this run's.
TEST_F(PostInWorldTest, StoredFilePathsPointIntoThisRunsFoldersOrNowhere) {
    const std::string documents = world.context().home().documents().string();
    const std::string photo = NSUUID().UUIDString() + ".jpg";
    struct Case {
        const char* type;
        std::string stored;
        std::optional<std::string> restored;
    };
    // A picture must come from Camera_Cache and a voice clip from Audio_Record; a type 1 file gets
    // no path even from Camera_Cache. Paths that climb with ".." end as absent. One row gives its
    // length, 21, because the text before the zero byte has 20 characters and a plain literal
    // would lose that byte.
    const Case cases[] = {
        {"0", "/old/run/Documents/Camera_Cache/" + photo, documents + "/Camera_Cache/" + photo},
        {"0", "/old/run/Documents/Elsewhere/" + photo, std::nullopt},
        {"0", "/old/Camera_Cache/../../secret.jpg", std::nullopt},
        {"0", "/etc/passwd", std::nullopt},
        {"2", "/old/run/Documents/Audio_Record/A1.wav", documents + "/Audio_Record/A1.wav"},
        {"2", "/old/Audio_Record/../../../etc/passwd", std::nullopt},
        {"2", "/old/Audio_Record/..", std::nullopt},
        {"2", std::string("/old/Audio_Record/..\0", 21), std::nullopt},
        {"2", "/old/run/Documents/voice.wav", std::nullopt},
        {"1", "/old/run/Documents/Camera_Cache/" + photo, std::nullopt},
    };
    for (const Case& row : cases) {
        // The file after a voice clip among the post's media files, and as a vote option's.
        const nlohmann::json file{{"type", row.type}, {"localURL", row.stored}};
        const nlohmann::json voice{{"type", "2"}, {"localURL", "/old/Audio_Record/first.wav"}};
        // The extra braces around the option make `options` an array of one object, while the
        // media files form an array of two.
        auto atom = fromStoredJsonText<QVPublishAtom>(
            nlohmann::json{{"id", 1}, {"media_files", {voice, file}}, {"options", {{{"media_files", file}}}}}.dump());
        atom->retrieveNewLocalURLs();
        EXPECT_EQ(atom->media_files->at(1)->localURL, row.restored) << row.stored;
        EXPECT_EQ(atom->options->at(0)->media_files->localURL, row.restored) << "option " << row.stored;
        // The clip in front is restored whatever becomes of the file after it, so one unusable
        // path does not stop the others.
        EXPECT_EQ(atom->media_files->at(0)->localURL, documents + "/Audio_Record/first.wav") << row.stored;
    }
    // An album picture that is gone leaves the file without an asset.
    auto picked = fromStoredJsonText<QVPublishAtom>(
        R"({"id":1,"media_files":[{"type":"0","assetURL":"assets-library://gone"}],
            "options":[{"id":1,"media_files":{"type":"0","assetURL":"assets-library://gone"}}]})");
    picked->retrieveAssetFromOptionAssetURL();
    picked->retrieveAssetFromAssetURL();
    EXPECT_FALSE(picked->media_files->at(0)->asset);
    EXPECT_FALSE(picked->options->at(0)->media_files->asset);
}

TEST_F(PostInWorldTest, TheAuthorIsShownByTheFriendsAliasWhenThereIsOne) {
    std::vector<std::shared_ptr<QVFriend>> friends;
    // Friend 7 has an alias and friend 8 an empty one; author 9 below is no friend at all.
    for (auto [userID, alias] : {std::pair{7, "Mum"}, std::pair{8, ""}}) {
        auto record = std::make_shared<QVFriend>();
        record->id = userID;
        record->alias = alias;
        record->friend_info = std::make_shared<QVUser>();
        record->friend_info->id = userID;
        // Differs from the nicknames in the posts, so a fallback to the friend's record instead of
        // the post's author would show up as a wrong name.
        record->friend_info->nickname = "friend's own name";
        friends.push_back(record);
    }
    QVContactsManager::sharedInstance().importFriendsFromDB(friends);
    // An empty alias counts as none: author 8 falls back to the nickname in the post, exactly like
    // the stranger 9.
    for (auto [json, name] : {std::pair{R"({"id":1,"author":{"id":7,"nickname":"n7"}})", "Mum"},
                              std::pair{R"({"id":1,"author":{"id":8,"nickname":"n8"}})", "n8"},
                              std::pair{R"({"id":1,"author":{"id":9,"nickname":"n9"}})", "n9"}}) {
        EXPECT_EQ(fromJsonText<QVPublishAtom>(json)->getAtomAuthorName(), name) << json;
    }
}

// The member isCheckedIn goes by "signed" in JSON in both directions. It is read from the number 1
// but written as a boolean.
TEST(PostCompanionsTest, CheckInStateTravelsAsSigned) {
    auto checkIn = fromJsonText<QVActivityCheckIn>(R"({"id":3,"signed":1,"status":0})");
    ASSERT_TRUE(checkIn);
    EXPECT_EQ(checkIn->isCheckedIn.get(), true);
    const nlohmann::json written = toJson(*checkIn);
    EXPECT_EQ(written.at("signed"), true);
    EXPECT_FALSE(written.contains("isCheckedIn"));
}

TEST(PostCompanionsTest, EnvelopesRequireWhatTheirAnswersMustCarry) {
    // A cached page without its list is no page.
    EXPECT_FALSE(fromJsonText<QVPublishAtomRelation>(R"({"count":3})"));
    auto empty = fromJsonText<QVPublishAtomRelation>(R"({"data":[]})");
    ASSERT_TRUE(empty);
    // The empty list has to be written as [] and not left out, because a page without "data" is
    // refused when it is read again.
    EXPECT_EQ(toJson(*empty).at("data"), nlohmann::json::array());  // an empty page reads back
    // Lists: only the post list needs its data.
    EXPECT_FALSE(fromJsonText<QVPublishAtomListResponse>(R"({"meta":{"code":200}})"));
    EXPECT_TRUE(fromJsonText<QVPublishAtomListResponse>(R"({"data":[{"id":1}]})"));
    EXPECT_TRUE(fromJsonText<QVLikePushMsgListResponse>(R"({"meta":{"code":200}})"));
    auto members = fromJsonText<QVActivityCheckInMemberListResponse>(
        R"({"meta":{"code":200},"count":2,"signed_count":1,"data":[{"id":1,"status":1,"user":{"id":4}}]})");
    ASSERT_TRUE(members);
    EXPECT_EQ(members->signed_count, 1);
    EXPECT_EQ(members->data.at(0)->user->id, 4);
    // Answers whose meta is required.
    const char* noMeta = R"({"data":{"id":1}})";
    EXPECT_FALSE(fromJsonText<QVLikeResponse>(noMeta));
    EXPECT_FALSE(fromJsonText<QVShareURLResponse>(noMeta));
    EXPECT_FALSE(fromJsonText<QVActivityCheckInResponse>(noMeta));
    EXPECT_FALSE(fromJsonText<QVVoteResponse>(R"({"data":"ok"})"));
    EXPECT_FALSE(fromJsonText<QVActivityMemberCheckInResponse>("{}"));
    // The same text that the answers above refuse is accepted here: this one does not require its
    // meta.
    EXPECT_TRUE(fromJsonText<QVPublishAtomResponse>(noMeta));
    // An object where text is expected in "data" does not spoil the answer, since the meta is
    // there.
    auto vote = fromJsonText<QVVoteResponse>(R"({"meta":{"code":200},"data":{"not":"text"}})");
    ASSERT_TRUE(vote);  // judged by meta alone
    EXPECT_EQ(vote->meta->code, 200);
}

TEST(PostCompanionsTest, TheRefreshDateIsLocalTimeWithItsOffsetAndReadsBack) {
    const char* saved = std::getenv("TZ");
    // Copied into a string before setenv runs, because the pointer from getenv may not stay valid
    // once the environment changes.
    const std::string previous = saved ? saved : "";
    setenv("TZ", "Asia/Shanghai", 1);
    // Makes the C library take up the changed TZ before any local time is worked out.
    tzset();
    QVPublishAtomRelation page;
    // Read as UTC: 10:00:05 plus Shanghai's 8 hours gives the 18:00:05+0800 expected below.
    const Date when = *IOS8601::dateFromISO8601("2026-03-01T10:00:05");
    page.setLastRefreshDate(when);
    EXPECT_EQ(page.lastRefreshDate, "2026-03-01T18:00:05+0800");
    EXPECT_EQ(page.getLastRefreshDate(), when);
    page.lastRefreshDate = "2026-03-01T18:00:05+08:00";  // the colons are taken out before reading
    EXPECT_EQ(page.getLastRefreshDate(), when);
    // Three ways to fail, each giving no date instead of a guess: an offset left out, text that is
    // no date, and a month 13.
    for (const char* bad : {"2026-03-01T18:00:05", "yesterday", "2026-13-01T18:00:05+0800"}) {
        page.lastRefreshDate = bad;
        EXPECT_FALSE(page.getLastRefreshDate()) << bad;
    }
    setenv("TZ", previous.c_str(), 1);
    tzset();
}

}  // namespace
}  // namespace quelto
