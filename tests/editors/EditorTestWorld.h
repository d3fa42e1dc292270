#pragma once
// What the editors' tests share: a signed-in user with a database (drafts and the outbox are
// stored), the visibility groups of a user, a window of 375 by 667 with a navigation stack
// whose root is a plain screen, readers of toasts and alerts, and the draft box's road.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BaseUI-Kit/QVViewController.h"
#include "BaseUI-Kit/QVBtn.h"
#include "core/JsonMapper.h"
#include "editors/QVPostEditorViewController.h"
#include "editors/QVPostEditors.h"
#include "groups/QVGroup.h"
#include "people/QVContactsManager.h"
#include "publishing/QVDraftManager.h"
#include "publishing/QVPublishManager.h"
#include "services/ALAssetsLibrary.h"
#include "support/RestTest.h"
#include "support/SignedInUser.h"
#include "support/TestPictures.h"
#include "ui/ImageCodec.h"
#include "ui/ToastView.h"
#include "ui/UIButton.h"
#include "ui/UIAlertView.h"
#include "ui/UINavigationController.h"
#include "ui/UIScreen.h"
#include "ui/UIWindow.h"

namespace quelto::testing {

inline constexpr std::int64_t kEditorTestUser = 42;

class EditorTestWorld : public RestTest {
protected:
    EditorTestWorld() {
        UIScreen::mainScreen().setBounds(CGRectMake(0, 0, 375, 667));
        signInWithDatabase(kEditorTestUser);
        window = std::make_shared<UIWindow>(UIScreen::mainScreen().bounds());
        stack = std::make_shared<UINavigationController>(root);
        stack->setNavigationBarHidden(true, false);  // the app's screens draw their own bars
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        ALAssetsLibrary::defaultAssetsLibrary().photosQuestion().setStatus(ALAuthorizationStatus::Authorized);
    }

    // The built-in audiences (named by the people manager) and two friend groups.
    static std::vector<std::shared_ptr<QVGroup>> visibilityGroups() {
        std::vector<std::shared_ptr<QVGroup>> groups;
        for (const char* json : {R"({"id": 1, "group_name": "public"})", R"({"id": 2, "group_name": "friends"})",
                                 R"({"id": 3, "group_name": "private"})", R"({"id": 11, "group_name": "同事"})",
                                 R"({"id": 12, "group_name": "家人"})"}) {
            groups.push_back(fromJsonText<QVGroup>(json));
        }
        return groups;
    }
    void useVisibilityGroups() { QVContactsManager::sharedInstance().addFriendGroupsAtom(visibilityGroups()); }

    // An album picture "<name>.jpg" of noise; its address.
    std::string albumPicture(const std::string& name, unsigned seed = 1) {
        writeFile(ALAssetsLibrary::albumFolder() / (name + ".jpg"),
                  ImageCodec::encodeJPEG(noiseBitmap(64, 48, seed), 0.9));
        return *ALAssetsLibrary::assetURLForFileName(name + ".jpg");
    }

    void push(std::shared_ptr<UIViewController> screen) {
        stack->pushViewController(std::move(screen), false);
        pump();
    }
    void pump() {
        while (world.loop().pump() > 0) {
        }
        window->layoutIfNeeded();
    }
    UIViewController* top() const { return stack->topViewController(); }

    std::vector<std::string> toastTexts() const {
        std::vector<std::string> texts;
        for (ToastView* toast : window->findViewsOfType<ToastView>()) {
            if (!toast->isHidden()) {
                texts.push_back(toast->title().value_or(toast->message()));
            }
        }
        return texts;
    }
    void letToastsGo() {
        world.clock().advance(std::chrono::seconds(3));
        pump();
    }
    static std::shared_ptr<UIAlertView> shownAlert() {
        const auto alerts = UIAlertView::visibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }

    // The page's button titled `title`, tapped.
    static void tapButton(UIViewController& page, const std::string& title) {
        for (UIButton* button : page.view()->findViewsOfType<UIButton>()) {
            if (button->currentTitle() == title) {
                button->tap();
                return;
            }
        }
        ADD_FAILURE() << "no button " << title;
    }

    // Drafts: leaving through the back button with the draft question's `answer`, the draft
    // box, and the editor of a draft opened from it.
    void leave(QVPostEditorViewController& editor, std::size_t answer) {
        editor.cancelAction();
        pump();
        ASSERT_TRUE(shownAlert());
        shownAlert()->tapButtonAtIndex(answer);
        pump();
    }
    static std::vector<std::shared_ptr<QVPublishAtom>> drafts() {
        return QVDraftManager::sharedInstance().getDraftArray().allObjects();
    }
    template <class Editor>
    Editor* reopen(const std::shared_ptr<QVPublishAtom>& draft) {
        QVPostEditors::pushDraftEditor(*stack, draft);
        pump();
        return dynamic_cast<Editor*>(top());
    }
    // The post `editor`'s save button hands to the send queue; none when it hands none.
    std::shared_ptr<QVPublishAtom> send(QVPostEditorViewController& editor) {
        QMSafeMutableArray<QVPublishAtom>& queue = QVPublishManager::sharedInstance().getPublishArray();
        const std::size_t before = queue.count();
        editor.saveButton()->tap();
        pump();
        return queue.count() == before + 1 ? queue.allObjects().back() : nullptr;
    }

    std::shared_ptr<QVViewController> root = std::make_shared<QVViewController>();
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UINavigationController> stack;
};

}  // namespace quelto::testing
