#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "core/JsonMapper.h"
#include "media/QVMediaFile.h"
#include "people/QVUser.h"
#include "publishing/QVPublishAtom.h"
#include "publishing/QVVoteOption.h"

namespace quelto {
namespace {

TEST(PostModelTest, APostNeedsItsIdAndGetsAFreshUuidAndAnEmptyAuthorWhenTheyAreMissing) {
    EXPECT_EQ(fromJsonText<QVPublishAtom>(R"({"type":2,"text_content":"hi"})"), nullptr);
    auto first = fromJsonText<QVPublishAtom>(R"({"id":"42","type":2})");
    auto second = fromJsonText<QVPublishAtom>(R"({"id":42,"type":2})");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->id, 42);
    ASSERT_TRUE(first->uuid && second->uuid);
    EXPECT_EQ(first->uuid->size(), 36u);
    EXPECT_NE(first->uuid, second->uuid);
    ASSERT_TRUE(first->author);
    EXPECT_FALSE(first->author->id);
}

TEST(PostModelTest, TheDevicesOwnFieldsAreStoredButNeverTakenFromAnAnswer) {
    const std::string text =
        R"({"id":1,"sendOriginFile":1,"publishState":2,"voted":1,"comment_count":3,"media_files":[]})";
    auto answer = fromJsonText<QVPublishAtom>(text);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->sendOriginFile);
    EXPECT_FALSE(answer->publishState.get());
    EXPECT_EQ(answer->voted.get(), true);
    EXPECT_EQ(answer->comment_count.get(), 3);
    ASSERT_TRUE(answer->media_files);  // present and empty is not absent
    EXPECT_TRUE(answer->media_files->empty());

    auto stored = fromStoredJsonText<QVPublishAtom>(text);
    EXPECT_EQ(stored->sendOriginFile, true);
    EXPECT_EQ(stored->publishState.get(), 2);
    stored->cellHeight = 120;
    stored->leaveForwardMessage = "look";
    const nlohmann::json written = toJson(*stored);
    EXPECT_FALSE(written.contains("cellHeight"));
    EXPECT_FALSE(written.contains("leaveForwardMessage"));
    EXPECT_EQ(written.at("publishState"), 2);
}

TEST(PostModelTest, PicturesAreTheTypeZeroFilesAndTheVoiceClipIsTheLastTypeTwo) {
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
    QVPublishAtom empty;
    EXPECT_TRUE(empty.getMultiImagesAtom().empty());
    EXPECT_EQ(empty.getSingleAudioAtom(), nullptr);
}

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

}  // namespace
}  // namespace quelto
