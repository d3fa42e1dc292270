// The group's editors: the name and alias fields' limit, the name handed back to the info
// editor, the alias saved at once, and the info editor's description limit, its photos and the
// one change it sends (uploading only what is new).

#include <gtest/gtest.h>

#include "GroupScreensFixture.h"
#include "editors/PickerImageView.h"
#include "foundation/JsonText.h"
#include "foundation/UTF16.h"
#include "groups/EditGroupInfoViewController.h"
#include "groups/ModifyGroupNameViewController.h"
#include "groups/ModifyMyGroupAliasViewController.h"
#include "media/QVMediaFile.h"
#include "publishing/QVPublishAtom.h"
#include "support/TestPictures.h"
#include "ui/UIImage.h"
#include "ui/UILabel.h"
#include "ui/UITextField.h"
#include "ui/UITextView.h"

namespace quelto {
namespace {

using testing::answer;
using testing::FakeResponse;

class GroupEditorsTest : public testing::GroupScreensTest {
protected:
    std::shared_ptr<QVGroup> pictured(std::int64_t id) {
        auto made = cachedGroup(id, 0);
        made->group_description.set(std::string("每周六出发"));
        auto kept = std::make_shared<QVMediaFile>();
        kept->id = 71;
        kept->type = "0";
        kept->url = "https://files.example/kept.jpg";
        kept->thumbnail_url = "https://files.example/kept.jpg";
        kept->image_width = 800;
        kept->image_height = 600;
        kept->localURL = "/somewhere/on/the/phone.jpg";
        made->image_desc.set({kept});
        return made;
    }

    EditGroupInfoViewController& openEditor(std::shared_ptr<QVGroup> group) {
        auto editor = std::make_shared<EditGroupInfoViewController>();
        editor->setGroup(std::move(group));
        return push(editor);
    }

    // A photo stored as the crop editor hands it over, placed as a picture or as the avatar.
    void addPhoto(EditGroupInfoViewController& editor, bool avatar, int seed) {
        const std::size_t pictures = editor.atomForPickImage()->getMultiImagesAtom().size();
        avatar ? editor.editGroupAvatarAction() : editor.addImageAction();
        editor.generateImageToLocal(std::make_shared<UIImage>(testing::noiseBitmap(64, 36, seed)));
        ASSERT_TRUE(world.runUntil([&] {
            return avatar ? editor.avatarMediaFile() != nullptr
                          : editor.atomForPickImage()->getMultiImagesAtom().size() > pictures;
        }));
        settle();
    }

    nlohmann::json lastPatch() const {
        const auto requests = server.requests();
        for (auto request = requests.rbegin(); request != requests.rend(); ++request) {
            if (request->method == "PATCH") {
                return parseJsonText(request->body);
            }
        }
        return nullptr;
    }
};

// An edit goes in while the text with the replacement added at its end, trimmed, stays within 20
// units (a selection is not taken out first), or when it holds a line feed.
TEST_F(GroupEditorsTest, TheNameAndAliasFieldsKeepTwentyUnitsWithoutTheirEdgeSpaces) {
    const std::string twenty(20, 'a');
    const struct Case {
        const char* what;
        std::string current;
        std::string replacement;
        bool accepted;
    } cases[] = {
        {"twenty", std::string(19, 'a'), "b", true},
        {"twenty-one", twenty, "b", false},
        {"twenty with spaces around", "  " + std::string(19, 'a'), "b  ", true},
        {"a paste past the limit", "abc", std::string(18, 'x'), false},
        {"a line feed", twenty, "\n", true},
        {"a selection replaced, measured as appended", twenty, "c", false},
        {"Chinese counts units", "一二三四五六七八九十一二三四五六七八九", "十", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupFieldEditorViewController::acceptsChange(c.current, c.replacement), c.accepted) << c.what;
    }
}

// The name editor hands the trimmed name back after closing; a blank or unchanged name keeps it
// open and hands nothing.
TEST_F(GroupEditorsTest, TheNameEditorHandsBackAChangedName) {
    auto groupOf = cachedGroup(5, 0, 3, "徒步队");
    std::vector<std::string> handed;
    auto editor = std::make_shared<ModifyGroupNameViewController>();
    editor->setGroupInfo(groupOf);
    editor->setResultHandle([&](const std::string& name) { handed.push_back(name); });
    push(editor);
    UITextField* field = editor->aliasTextField();
    EXPECT_EQ(field->text(), "徒步队");
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_EQ(field->accessibilityLabel(), "GROUP_NAME_TITLE") << "the field goes by what it holds";
    for (const char* kept : {"   ", " 徒步队 "}) {
        field->setText(kept);
        editor->saveAction();
        settle();
        EXPECT_EQ(top(), editor.get()) << kept;
    }
    field->setText("  夜跑团 ");
    field->pressReturnKey();
    settle();
    EXPECT_EQ(handed, std::vector<std::string>{"夜跑团"});
    EXPECT_NE(top(), editor.get());
    EXPECT_EQ(groupOf->group_name.get(), "徒步队") << "nothing sent, nothing changed";
    EXPECT_EQ(server.requestCount(), 0u);
}

// The alias is sent at once, an empty one too; the membership takes it only on the service's
// yes, and a refusal says so and keeps the screen.
TEST_F(GroupEditorsTest, TheAliasEditorSendsAtOnceAndKeepsTheRecordOnARefusal) {
    auto groupOf = cachedGroup(6, 2);
    const auto membership = groupOf->member_info.get();
    membership->alias = "老王";
    auto editor = std::make_shared<ModifyMyGroupAliasViewController>();
    editor->setGroupInfo(groupOf);
    editor->setGroupMember(membership);
    bool told = false;
    editor->setResultHandle([&](bool success) { told = success; });
    push(editor);
    EXPECT_EQ(editor->aliasTextField()->text(), "老王");

    server.route("PATCH", "/group/6/member/906/", answer("null", 500, 500));
    editor->aliasTextField()->setText(" 王哥 ");
    editor->saveAction();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"GROUP_UPDATE_MY_ALIAS_FAILED"});
    EXPECT_EQ(lastPatch(), (nlohmann::json{{"alias", "王哥"}}));
    EXPECT_EQ(membership->alias, "老王") << "the shared record as it was";
    EXPECT_EQ(top(), editor.get());

    server.route("PATCH", "/group/6/member/906/", answer(R"({"id":6})"));
    editor->aliasTextField()->setText("");
    editor->saveAction();
    ASSERT_TRUE(world.runUntil([&] { return told; }));
    settle();
    EXPECT_EQ(lastPatch(), (nlohmann::json{{"alias", ""}}));
    EXPECT_EQ(membership->alias, "");
    EXPECT_NE(top(), editor.get());
}

// Typing that would pass 1000 units is refused whole; an input method's composition may pass it
// and is cut once it ends; the counter never shows more than 1000. A blank description is not
// sent.
TEST_F(GroupEditorsTest, TheDescriptionKeepsAThousandUnitsAndMustNotBeBlank) {
    EditGroupInfoViewController& editor = openEditor(pictured(7));
    UITextView* text = editor.descriptionTextView();
    text->becomeFirstResponder();
    text->setText(std::string(996, 'a'));
    EXPECT_FALSE(text->insertText("bcdef"));
    EXPECT_TRUE(text->insertText("bc"));
    EXPECT_EQ(editor.counterLable()->text(), "998/1000");
    EXPECT_TRUE(text->setMarkedText("zh"));
    EXPECT_TRUE(text->setMarkedText("zhong")) << "a composition under way may pass the limit";
    EXPECT_EQ(UTF16::length(text->text()), 1003u);
    EXPECT_EQ(editor.counterLable()->text(), "1000/1000");
    text->unmarkText();
    editor.textViewDidChange(text);
    EXPECT_EQ(UTF16::length(text->text()), 1000u) << "cut once the composition ended";

    // Blank text is text to the placeholder and the counter, and nothing to the save, which
    // shakes the placeholder instead.
    text->setText(" \n \t");
    editor.textViewDidChange(text);
    EXPECT_TRUE(editor.placeholderLable()->isHidden());
    EXPECT_EQ(editor.counterLable()->text(), "4/1000");
    EXPECT_FALSE(editor.placeholderLable()->layer().animationForKey("position"));
    editor.saveAction();
    settle();
    EXPECT_TRUE(editor.placeholderLable()->layer().animationForKey("position"));
    EXPECT_EQ(server.requestCount(), 0u) << "nothing saved";
    text->setText("");
    editor.textViewDidChange(text);
    EXPECT_FALSE(editor.placeholderLable()->isHidden());
    EXPECT_EQ(editor.counterLable()->text(), "0/1000");
}

// Saving what came sends the name, the description and the kept pictures (their service fields
// only) and no avatar; nothing is uploaded. On the service's yes the editor closes.
TEST_F(GroupEditorsTest, SavingWithoutNewPicturesSendsEveryFieldAndNoAvatar) {
    server.route("PATCH", "/group/8/", answer(R"({"id":8,"group_name":"徒步队","description":"每周六出发"})"));
    auto groupOf = pictured(8);
    EditGroupInfoViewController& editor = openEditor(groupOf);
    EXPECT_NE(editor.pickerImageView()->addCell(), nullptr);
    editor.saveAction();
    ASSERT_TRUE(world.runUntil([&] { return top() != &editor; }));
    EXPECT_EQ(lastPatch(), (nlohmann::json{{"group_name", "徒步队"},
                                           {"description", "每周六出发"},
                                           {"image_desc",
                                            {{{"type", "0"},
                                              {"image_height", 600},
                                              {"image_width", 800},
                                              {"url", "https://files.example/kept.jpg"},
                                              {"thumbnail_url", "https://files.example/kept.jpg"}}}}}));
    for (const auto& request : server.requests()) {
        EXPECT_NE(request.path, "/file/upload/");
    }
}

// A new avatar and a new picture go up in one job, the avatar first; the change carries the
// avatar's address and every picture. A failed upload sends nothing and keeps the edits, and the
// next save uploads the new picture again, never the kept one.
TEST_F(GroupEditorsTest, NewPhotosAreUploadedFirstAndOnlyTheyAre) {
    auto groupOf = pictured(9);
    EditGroupInfoViewController& editor = openEditor(groupOf);
    addPhoto(editor, true, 1);
    addPhoto(editor, false, 2);
    const auto avatar = editor.avatarMediaFile();
    const auto added = editor.atomForPickImage()->getMultiImagesAtom().back();
    ASSERT_EQ(editor.atomForPickImage()->getMultiImagesAtom().size(), 2u);
    EXPECT_FALSE(editor.checkImageDescNeedUpload(*editor.atomForPickImage()->getMultiImagesAtom().front()));
    EXPECT_TRUE(editor.checkImageDescNeedUpload(*added));

    server.route("POST", "/file/upload/", answer("null", 500, 500));
    editor.saveAction();
    ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
    EXPECT_EQ(toasts(), std::vector<std::string>{"GROUP_UPDATE_FAILED"});
    EXPECT_EQ(lastPatch(), nullptr);
    EXPECT_EQ(top(), &editor);
    letToastsGo();

    const auto granted = [&](const QVMediaFile& file, const std::string& name) {
        return nlohmann::json{{"id", *file.id}, {"url", server.baseURL() + "/store/" + name + "?sig=1"}};
    };
    server.route("POST", "/file/upload/",
                 answer(jsonText(nlohmann::json::array({granted(*avatar, "avatar"), granted(*added, "picture")}))));
    server.routeUpload("/store/avatar");
    server.routeUpload("/store/picture");
    server.route("PATCH", "/group/9/", answer(R"({"id":9})"));
    editor.saveAction();
    ASSERT_TRUE(world.runUntil([&] { return top() != &editor; }));
    nlohmann::json registered;
    for (const auto& request : server.requests()) {
        if (request.path == "/file/upload/") {
            registered = parseJsonText(request.body);
        }
    }
    ASSERT_EQ(registered["files"].size(), 2u) << registered;
    EXPECT_EQ(registered["files"][0]["id"], *avatar->id) << "the avatar first";
    const nlohmann::json patch = lastPatch();
    EXPECT_EQ(patch["icon_url"], server.baseURL() + "/store/avatar");
    ASSERT_EQ(patch["image_desc"].size(), 2u);
    EXPECT_EQ(patch["image_desc"][1]["url"], server.baseURL() + "/store/picture");
    EXPECT_FALSE(patch["image_desc"][1].contains("localURL"));
}

// A photo that cannot be stored (a strip too thin for any JPEG) is placed neither as a picture
// nor as the avatar, and the user is told.
TEST_F(GroupEditorsTest, APhotoThatCannotBeStoredIsNotPlacedAndSaysSo) {
    EditGroupInfoViewController& editor = openEditor(pictured(10));
    for (const bool avatar : {false, true}) {
        SCOPED_TRACE(avatar ? "avatar" : "picture");
        avatar ? editor.editGroupAvatarAction() : editor.addImageAction();
        editor.generateImageToLocal(std::make_shared<UIImage>(testing::noiseBitmap(60000, 8)));
        ASSERT_TRUE(world.runUntil([&] { return !toasts().empty(); }));
        EXPECT_EQ(toasts(), std::vector<std::string>{"GROUP_UPDATE_FAILED"});
        EXPECT_EQ(editor.atomForPickImage()->getMultiImagesAtom().size(), 1u);
        EXPECT_EQ(editor.avatarMediaFile(), nullptr);
        EXPECT_FALSE(editor.progressView());
        letToastsGo();
    }
}

}  // namespace
}  // namespace quelto
