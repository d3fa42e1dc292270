// The editors' shared steps on the post: a new post's defaults, a post opened from a draft and
// the groups it keeps, a reopened draft's media that are still there, the order of the media
// when pictures and a clip come, and a draft copy (media and vote options included) that the
// editor's later changes never reach.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "core/IOS8601.h"
#include "editors/EditorTestWorld.h"
#include "editors/QVChooseImage.h"
#include "editors/QVPostPreparation.h"
#include "media/AudioFilePaths.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"
#include "core/ALAssetsHelper.h"
#include "services/ALAsset.h"

namespace quelto {
namespace {

using testing::EditorTestWorld;

// Calls the preparation steps directly, without an editor on the screen, and checks the post they
// leave behind. Pictures and clips are real files in the album and recordings folders, so a test
// makes a medium "gone" by deleting its file after the medium was made. A draft goes through
// postFromDraft() first and keepFoundMedia() then trims that post in place. The order of a post's
// media is compared through kinds(), which turns the list into short strings. The snapshot tests
// change the original after copying and look for traces in the copy.
class PostPreparationTest : public EditorTestWorld {
protected:
    // The picture is written first, because the medium is built from the asset found under its
    // address.
    std::shared_ptr<QVMediaFile> albumMedia(const std::string& name) {
        return QVMediaFile::generateImageMediaFromAssetFile(ALAssetsHelper::retrieveAssetFromAssetURL(albumPicture(name)));
    }
    // A recorded clip's file in the recordings folder.
    std::shared_ptr<QVMediaFile> clip(const std::string& name) {
        const std::filesystem::path path = *AudioFilePaths::recordFolder() / (name + ".amr");
        // Just the header that opens an AMR file, with no sound after it; the tests that use it
        // care about the file being there, not about playing it.
        testing::writeFile(path, {'#', '!', 'A', 'M', 'R', '\n'});
        auto media = std::make_shared<QVMediaFile>();
        media->type = "2";
        media->localURL = path.string();
        return media;
    }
    // One string per medium, such as "0:" and the album address for a picture or "2:" and the path
    // for a clip. The album address wins when a medium has both. A post without a list and one
    // with an empty list both give an empty result, so a test that cares about the difference has
    // to look at the post itself.
    static std::vector<std::string> kinds(const QVPublishAtom& post) {
        std::vector<std::string> shown;
        for (const auto& media : post.media_files.value_or(std::vector<std::shared_ptr<QVMediaFile>>{})) {
            shown.push_back(*media->type + ":" + media->assetURL.value_or(media->localURL.value_or("")));
        }
        return shown;
    }
};

TEST_F(PostPreparationTest, ANewPostIsBeingPreparedWithTheFirstVisibilityGroupAndNoAuthorYet) {
    const auto activity = std::make_shared<QVPublishAtom>();
    // Made before the visibility groups are known, so there is no first group to take.
    auto plain = QVPostPreparation::newPost(QVPublishAtom::kTypeBlog, nullptr);
    EXPECT_FALSE(plain->for_groups) << "a user without visibility groups";
    useVisibilityGroups();
    auto post = QVPostPreparation::newPost(QVPublishAtom::kTypeActivityNotice, activity);
    const Date now = world.clock().now();
    // The provisional id is the clock's time in whole seconds. The comparison is exact because the
    // test's clock stands still between making the post and reading the time.
    EXPECT_EQ(post->id, std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
    EXPECT_EQ(post->type, QVPublishAtom::kTypeActivityNotice);
    EXPECT_EQ(post->publishState.get(), 1);
    ASSERT_TRUE(post->author);
    EXPECT_EQ(post->author->id, 0) << "the send queue puts the signed-in user there";
    EXPECT_EQ(post->create_time, IOS8601::toIOS8601String(now));
    EXPECT_EQ(post->update_time, post->create_time);
    // Of the five groups only the first is taken, the one with id 1.
    ASSERT_TRUE(post->for_groups && post->for_groups->size() == 1);
    EXPECT_EQ(post->for_groups->front()->id, 1);
    EXPECT_EQ(post->parent, activity);
    // Two posts of the same second share the provisional id and stay apart by uuid.
    EXPECT_EQ(plain->id, post->id);
    EXPECT_NE(plain->uuid, post->uuid);
}

TEST_F(PostPreparationTest, ADraftKeepsOnlyTheGroupsThatStillExist) {
    // The user's groups are 1, 2, 3, 11 and 12. A draft for 99 and 12 keeps 12. A draft for 98 and
    // 99 keeps none of its own and falls back to the first group, 1, as a new post would. Without
    // any groups there is nothing to fall back to, and the draft's list stays as it was.
    struct Case {
        const char* name;
        std::vector<std::int64_t> draftGroups;
        bool userHasGroups;
        std::vector<std::int64_t> kept;
    };
    const Case cases[] = {
        {"all still there", {11, 12}, true, {11, 12}},
        {"one deleted", {99, 12}, true, {12}},
        {"all deleted", {98, 99}, true, {1}},
        {"all deleted and no groups at all", {98, 99}, false, {98, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The manager is shared by all cases, so the groups of the case before have to go first.
        QVContactsManager::sharedInstance().clean();
        if (c.userHasGroups) {
            useVisibilityGroups();
        }
        QVPublishAtom draft;
        draft.id = 77;
        draft.type = QVPublishAtom::kTypeBlog;
        draft.text_content = "草稿";
        std::vector<std::shared_ptr<QVGroup>> groups;
        for (const std::int64_t id : c.draftGroups) {
            // These groups have an id and no name, so they can be matched by id alone.
            groups.push_back(fromJsonText<QVGroup>(R"({"id": )" + std::to_string(id) + "}"));
        }
        draft.for_groups = groups;
        const auto post = QVPostPreparation::postFromDraft(draft);
        EXPECT_EQ(post->id, 77);
        // Opening a draft continues the same post: both its id and its uuid are carried over.
        EXPECT_EQ(post->uuid, draft.uuid);
        EXPECT_EQ(post->text_content, "草稿");
        std::vector<std::int64_t> kept;
        for (const auto& group : *post->for_groups) {
            kept.push_back(group->id);
        }
        EXPECT_EQ(kept, c.kept);
    }
}

// Whatever the draft's kind: an activity's kind bits name no media, yet its pictures and clip
// come back as a blog's do.
TEST_F(PostPreparationTest, AReopenedDraftKeepsWhatIsStillOnThePhoneAndNotesWhatIsGone) {
    for (const std::int32_t type : {QVPublishAtom::kTypeBlog, QVPublishAtom::kTypeActivity}) {
        SCOPED_TRACE(type);
        QVPublishAtom draft;
        draft.type = type;
        // Made anew for each type, because the pass before deleted the files.
        auto kept = albumMedia("kept");
        auto gone = albumMedia("gone");
        auto voice = clip("voice");
        draft.media_files = std::vector{voice, kept, gone};
        // Deleted only now, so the medium still carries the address of a picture that no longer
        // exists.
        std::filesystem::remove(ALAssetsLibrary::albumFolder() / "gone.jpg");
        auto post = QVPostPreparation::postFromDraft(draft);
        QVPostPreparation::keepFoundMedia(*post, 9);
        EXPECT_EQ(kinds(*post), (std::vector<std::string>{"0:" + *kept->assetURL, "2:" + *voice->localURL}))
            << "the pictures first, then the clip";
        ASSERT_FALSE(post->media_files->empty());
        EXPECT_TRUE(post->media_files->front()->asset) << "found again";
        EXPECT_TRUE(world.logContains("is gone; dropped"));

        std::filesystem::remove(*voice->localURL);
        std::filesystem::remove(ALAssetsLibrary::albumFolder() / "kept.jpg");
        // A second call on the same post checks the files again instead of relying on what the
        // first one found.
        QVPostPreparation::keepFoundMedia(*post, 9);
        // The list itself has to remain; kinds() could not tell an empty one from a missing one.
        ASSERT_TRUE(post->media_files);
        EXPECT_TRUE(post->media_files->empty()) << "nothing left: an empty list";
    }
}

// No more pictures come back than the editor takes: the first ones still there, in order, and
// the clip after them.
TEST_F(PostPreparationTest, AReopenedDraftKeepsNoMorePicturesThanTheEditorTakes) {
    QVPublishAtom draft;
    draft.type = QVPublishAtom::kTypeBlog;
    std::vector<std::shared_ptr<QVMediaFile>> media{clip("voice")};
    std::vector<std::string> expected;
    for (int n = 0; n < 12; ++n) {
        media.push_back(albumMedia("p" + std::to_string(n)));
        // Picture 1 is deleted below, so the four expected are p0, p2, p3 and p4: a missing
        // picture takes up none of the places.
        if (n != 1 && expected.size() < 4) {
            expected.push_back("0:" + *media.back()->assetURL);
        }
    }
    std::filesystem::remove(ALAssetsLibrary::albumFolder() / "p1.jpg");
    expected.push_back("2:" + *media.front()->localURL);
    draft.media_files = media;
    auto post = QVPostPreparation::postFromDraft(draft);
    // The bound counts pictures only, so the clip stays as a fifth medium.
    QVPostPreparation::keepFoundMedia(*post, 4);
    EXPECT_EQ(kinds(*post), expected);
    // Twelve pictures less the missing one leave 11, and 11 - 4 = 7 are over the bound.
    EXPECT_TRUE(world.logContains("7 pictures of the draft"));
}

// A vote draft's options come back within the bound of the vote's kind; a picture vote keeps
// only the options whose picture is still there, and empty places go.
TEST_F(PostPreparationTest, AReopenedVoteKeepsItsOptionsThatAreThereWithinTheBound) {
    // The option is named after its picture, so a list of names shows which options were kept.
    const auto option = [&](const std::string& picture) {
        auto made = std::make_shared<QVVoteOption>();
        made->name = picture;
        if (!picture.empty()) {
            made->media_files = albumMedia(picture);
        }
        return made;
    };
    const auto names = [](const std::vector<std::shared_ptr<QVVoteOption>>& options) {
        std::vector<std::string> shown;
        for (const auto& kept : options) {
            shown.push_back(kept->name.value_or(""));
        }
        return shown;
    };
    QVPublishAtom vote;
    vote.type = QVPublishAtom::kTypeVote;
    vote.vote_type = 1;
    vote.options = std::vector{option("a"), option("gone"), std::shared_ptr<QVVoteOption>(), option("b"), option("c")};
    std::filesystem::remove(ALAssetsLibrary::albumFolder() / "gone.jpg");
    EXPECT_EQ(names(QVPostPreparation::foundVoteOptions(vote, 12)), (std::vector<std::string>{"a", "b", "c"}));
    // The bound is applied to the options that are left. Cutting to two first would leave "a" and
    // "gone", and then "a" alone.
    EXPECT_EQ(names(QVPostPreparation::foundVoteOptions(vote, 2)), (std::vector<std::string>{"a", "b"}));

    vote.vote_type = 0;  // text options: their pictures do not matter
    // The empty place goes here too; only the check for the picture is left out.
    EXPECT_EQ(names(QVPostPreparation::foundVoteOptions(vote, 20)),
              (std::vector<std::string>{"a", "gone", "b", "c"}));
    EXPECT_EQ(names(QVPostPreparation::foundVoteOptions(vote, 3)), (std::vector<std::string>{"a", "gone", "b"}));
}

TEST_F(PostPreparationTest, PicturesComeAfterTheClipAndAClipAfterThePictures) {
    QVPublishAtom post;
    const auto first = albumMedia("first");
    // Which kind comes first depends on the last call: generateMediaFiles() puts the clip ahead of
    // the pictures, attachVoiceClip() puts it behind them. The pictures keep their own order in
    // both.
    QVChooseImage::generateMediaFiles({first}, post);
    const auto voice = clip("one");
    QVPostPreparation::attachVoiceClip(post, voice);
    EXPECT_EQ(kinds(post), (std::vector<std::string>{"0:" + *first->assetURL, "2:" + *voice->localURL}));
    const auto second = albumMedia("second");
    QVChooseImage::generateMediaFiles({second}, post);
    EXPECT_EQ(kinds(post), (std::vector<std::string>{"2:" + *voice->localURL, "0:" + *first->assetURL,
                                                     "0:" + *second->assetURL}));
    // A new clip replaces the old one; the post never carries two.
    const auto replacement = clip("two");
    QVPostPreparation::attachVoiceClip(post, replacement);
    EXPECT_EQ(kinds(post), (std::vector<std::string>{"0:" + *first->assetURL, "0:" + *second->assetURL,
                                                     "2:" + *replacement->localURL}));
    // The result tells whether there was a clip to remove, so the second call gives false.
    EXPECT_TRUE(QVPostPreparation::removeVoiceClip(post));
    EXPECT_FALSE(post.getSingleAudioAtom());
    EXPECT_FALSE(QVPostPreparation::removeVoiceClip(post));
}

TEST_F(PostPreparationTest, ItemsBecomePicturesAtFullSizeOrReducedAndOthersAreSkipped) {
    const auto asset = ALAssetsHelper::retrieveAssetFromAssetURL(albumPicture("item"));
    // One usable asset, an empty string and a null asset. The last two leave no entry at all, not
    // an empty one, so each result has size 1.
    const std::vector<QVChooseImage::PickedItem> items = {asset, std::string(), std::shared_ptr<ALAsset>()};
    const auto reduced = QVChooseImage::mediaFilesFromItems(items, false);
    const auto full = QVChooseImage::mediaFilesFromItems(items, true);
    ASSERT_EQ(reduced.size(), 1u);
    ASSERT_EQ(full.size(), 1u);
    // The full size keeps the 64 of the album picture's width.
    EXPECT_EQ(full[0]->image_width, 64);
    EXPECT_EQ(reduced[0]->type, "0");
    EXPECT_TRUE(reduced[0]->localCacheSelected.value_or(false));
    // A missing id would count as 0 and fail the check.
    EXPECT_LT(reduced[0]->id.value_or(0), 0) << "a temporary id";
}

TEST_F(PostPreparationTest, ASnapshotSharesNoMediaWithTheEditorsPost) {
    QVPublishAtom post;
    post.id = 5;
    post.text_content = "原文";
    QVChooseImage::generateMediaFiles({albumMedia("shared")}, post);
    const auto saved = QVPostPreparation::snapshot(post);
    post.text_content = "改了";
    // Changed through the shared pointer, not by replacing it: a copy that had only taken over the
    // pointers would show the change.
    post.media_files->front()->localCacheSelected = false;
    post.media_files->front()->localURL = "/elsewhere.jpg";
    EXPECT_EQ(saved->text_content, "原文");
    EXPECT_EQ(saved->uuid, post.uuid);
    EXPECT_TRUE(saved->media_files->front()->localCacheSelected.value_or(false));
    // The medium had no local path when it was copied, so none may appear afterwards.
    EXPECT_FALSE(saved->media_files->front()->localURL);
}

// A vote's options and their pictures are the copy's own too: what the editor types, ticks off
// in the browser or deletes never reaches the draft box, and the other way round.
TEST_F(PostPreparationTest, ASnapshotSharesNoVoteOptionsWithTheEditorsPost) {
    QVPublishAtom vote;
    vote.type = QVPublishAtom::kTypeVote;
    vote.vote_type = 1;
    auto option = std::make_shared<QVVoteOption>();
    option->id = 9;
    option->name = "香山";
    option->media_files = albumMedia("hill");
    option->media_files->file_description = "红叶";
    // The second place is null on purpose, so the copy has to cope with an option that is not
    // there.
    vote.options = std::vector{option, std::shared_ptr<QVVoteOption>()};
    const auto saved = QVPostPreparation::snapshot(vote);
    // The changes reach two levels, the option and the medium inside it, since either could still
    // be shared after a shallow copy.
    option->name = "改了";
    option->media_files->file_description = "改了";
    option->media_files->localCacheSelected = false;
    ASSERT_EQ(saved->options->size(), 2u);
    const QVVoteOption& copy = *saved->options->front();
    EXPECT_NE(&copy, option.get());
    EXPECT_EQ(copy.id, 9);
    EXPECT_EQ(copy.name, "香山");
    ASSERT_TRUE(copy.media_files);
    // The medium is another object, yet its address below is equal: the values were copied, the
    // object was not shared.
    EXPECT_NE(copy.media_files, option->media_files);
    EXPECT_EQ(copy.media_files->file_description, "红叶");
    EXPECT_TRUE(copy.media_files->localCacheSelected.value_or(false));
    EXPECT_EQ(copy.media_files->assetURL, option->media_files->assetURL);
    // A snapshot keeps the number of places, unlike foundVoteOptions(), which closes the gaps.
    EXPECT_FALSE(saved->options->back()) << "an empty place stays empty";
}

}  // namespace
}  // namespace quelto
