// The sample service's state file journals what its areas name as changed, and no more: a commit
// with nothing changed asks nothing of the areas and writes nothing; a changed item of a long
// list is journaled alone, not the list; what is journaled reads back onto the state written
// whole, as does a journal of an older run, which journaled whole areas.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "foundation/FileManager.h"
#include "foundation/JsonText.h"
#include "sample-service/SampleChanges.h"
#include "sample-service/SampleStateFile.h"
#include "support/TempDir.h"

namespace quelto {
namespace {

using nlohmann::json;

constexpr const char* kOrigin = "https://127.0.0.1:1";
constexpr int kItems = 1000;

// An area of a thousand items, counting what the state file asks of it.
struct ListArea {
    ListArea() {
        for (int id = 0; id < kItems; ++id) {
            items.push_back({{"id", id}, {"text", std::string(40, 'x')}});
        }
    }

    json whole() {
        ++built;
        std::lock_guard lock(mutex);
        return {{"list", {{"items", items}, {"count", items.size()}}}};
    }

    std::optional<json> valueAt(const json& place) {
        ++asked;
        std::lock_guard lock(mutex);
        if (SampleChanges::pathOf(place) == SampleChanges::Path{"count"}) {
            return items.size();
        }
        return SampleChanges::itemIn(items, place);
    }

    // Adds an item at the front or changes one, as an area does: the change and its places under its lock.
    void put(const json& item) {
        std::lock_guard lock(mutex);
        bool found = false;
        for (json& kept : items) {
            if (kept["id"] == item["id"]) {
                kept = item;
                found = true;
            }
        }
        if (!found) {
            items.insert(items.begin(), item);
        }
        changes.changedItem({"items"}, "id", item["id"], true);
        changes.changed({"count"});
    }

    void remove(int id) {
        std::lock_guard lock(mutex);
        items.erase(std::find_if(items.begin(), items.end(), [&](const json& item) { return item["id"] == id; }));
        changes.changedItem({"items"}, "id", id, true);
        changes.changed({"count"});
    }

    std::mutex mutex;
    json items = json::array();
    SampleChanges changes;
    std::atomic<int> built{0};
    std::atomic<int> asked{0};
};

class SampleStateFileTest : public ::testing::Test {
protected:
    void startSaving(SampleStateFile& file) {
        file.startSaving([this] { return area.whole(); },
                         {{"list", &area.changes, [this](const json& place) { return area.valueAt(place); }}});
    }

    // What a start takes up from `folder`.
    static json takenUp(const std::filesystem::path& folder) { return SampleStateFile(folder, kOrigin).load(); }

    std::string journal() const { return FileManager::readFile(folder.path() / "state.journal").value_or(""); }

    testing::TempDir folder;
    ListArea area;
};

TEST_F(SampleStateFileTest, ACommitJournalsTheChangedPlacesAloneAndNothingWhenNoneChanged) {
    SampleStateFile file(folder.path(), kOrigin);
    EXPECT_TRUE(file.load().is_null());
    startSaving(file);
    EXPECT_EQ(area.built, 1) << "written whole at the start";

    EXPECT_TRUE(file.commit());
    EXPECT_EQ(area.built, 1);
    EXPECT_EQ(area.asked, 0);
    EXPECT_EQ(journal(), "");

    area.put({{"id", kItems}, {"text", "new"}});
    area.put({{"id", 7}, {"text", "changed"}});
    area.remove(3);
    EXPECT_TRUE(file.commit());
    EXPECT_TRUE(file.commit());
    EXPECT_EQ(area.built, 1) << "nothing is built whole for a change";
    // Three places (the saver may journal some of them first, in a line of their own).
    EXPECT_GE(area.asked, 4);
    EXPECT_LE(area.asked, 6);
    const std::string lines = journal();
    EXPECT_LT(lines.size(), 1000u) << "the items alone, not the list of " << kItems << ": " << lines;

    // A kill now: the state written at the start with the journal's changes on it.
    testing::TempDir killed;
    std::filesystem::copy(folder.path(), killed.path(), std::filesystem::copy_options::recursive);
    EXPECT_EQ(takenUp(killed.path()), area.whole());
}

// A state two changes below the sequence numbers' limit is taken up; its next change takes the
// last number, and the one after is not journaled under a number past it: the commit fails and
// says so. The change given the last number is taken up at the next start, not put aside.
TEST_F(SampleStateFileTest, NoChangeIsJournaledPastTheSequenceLimit) {
    const json last{{"version", 1}, {"sequence", SampleStateFile::kSequenceLimit - 2}, {"list", area.whole()["list"]}};
    ASSERT_TRUE(FileManager::writeAtomically(folder.path() / "state.json", jsonText(last)));
    SampleStateFile file(folder.path(), kOrigin);
    ASSERT_FALSE(file.load().is_null());
    startSaving(file);
    area.put({{"id", kItems}, {"text", "new"}});
    EXPECT_TRUE(file.commit());
    const std::string journaled = journal();
    EXPECT_NE(journaled.find(std::to_string(SampleStateFile::kSequenceLimit - 1)), std::string::npos) << journaled;
    ::testing::internal::CaptureStderr();
    area.put({{"id", kItems + 1}, {"text", "newer"}});
    EXPECT_FALSE(file.commit());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("its sequence numbers are used up"), std::string::npos);
    EXPECT_EQ(journal(), journaled);
    const json items = takenUp(folder.path())["list"]["items"];
    EXPECT_NE(items.dump().find("\"new\""), std::string::npos) << items;
}

// A journal line of an older run held whole areas: it is taken up, and a line that a fold
// stopped before it emptied the journal (one the state already holds) is passed over.
TEST_F(SampleStateFileTest, AJournalOfAnOlderRunIsTakenUp) {
    const json older{{"version", 1}, {"sequence", 4}, {"list", {{"items", json::array()}, {"count", 0}}}};
    ASSERT_TRUE(FileManager::writeAtomically(folder.path() / "state.json", jsonText(older)));
    const json held{{"items", {{{"id", 1}}}}, {"count", 1}};
    const json newer{{"items", {{{"id", 2}}, {{"id", 1}}}}, {"count", 2}};
    ASSERT_TRUE(FileManager::writeAtomically(folder.path() / "state.journal",
                                             jsonText({{"sequence", 4}, {"areas", {{"held", held}}}}) + "\n" +
                                                 jsonText({{"sequence", 5}, {"areas", {{"list", newer}}}}) + "\n"));
    EXPECT_EQ(takenUp(folder.path()), json({{"list", newer}}));
}

}  // namespace
}  // namespace quelto
