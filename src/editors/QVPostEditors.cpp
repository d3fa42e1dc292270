/*
 * Makes post editors, hands each its post type, parent or draft, and pushes it animated onto a
 * navigation controller. A reopened draft is routed by the kind that the draft box screen assigns
 * to it. The chooser works in two steps: it is presented with a set of buttons, and the kind
 * picked later comes back to a callback that ends in the same push methods as the other routes.
 * Each editor is set up before its push, because the push moves the pointer away. No state is kept
 * between calls.
 */
#include "editors/QVPostEditors.h"

#include "core/GlobalData.h"
#include "editors/PostActivityViewController.h"
#include "editors/PostBlogViewController.h"
#include "editors/PostChooseViewController.h"
#include "editors/PostVoteViewController.h"
#include "people/QVUser.h"
#include "publishing/PublishDraftBoxViewController.h"
#include "publishing/QVPublishAtom.h"
#include "ui/UINavigationController.h"

namespace quelto {

namespace {

bool isOwnActivity(const QVPublishAtom& activity) {
    // False when nobody is signed in or the activity has no author, so such a page offers the
    // member's buttons.
    const std::shared_ptr<QVUser> me = GlobalData::sharedInstance().user();
    return me && activity.author && activity.author->id == me->id;
}

}  // namespace

void QVPostEditors::pushBlogEditor(UINavigationController& navigation, std::uint64_t postType,
                                   const std::shared_ptr<QVPublishAtom>& parent) {
    auto editor = std::make_shared<PostBlogViewController>();
    editor->setPostType(postType);
    editor->setParentPublish(parent);
    navigation.pushViewController(std::move(editor), true);
}

void QVPostEditors::pushDraftEditor(UINavigationController& navigation, const std::shared_ptr<QVPublishAtom>& draft) {
    // A missing draft opens nothing; the check must come before the switch, which dereferences the
    // draft.
    if (!draft) {
        return;
    }
    switch (PublishDraftBoxViewController::editorForDraft(*draft)) {
        case PublishDraftBoxViewController::DraftEditor::Blog: {
            auto editor = std::make_shared<PostBlogViewController>();
            editor->setDraftPublish(draft);
            navigation.pushViewController(std::move(editor), true);
            break;
        }
        case PublishDraftBoxViewController::DraftEditor::Vote:
            // A vote draft opens with the main flow type and no parent, whatever the draft holds.
            pushVoteEditor(navigation, PostBlogViewController::kMainFlowPost, nullptr, draft);
            break;
        case PublishDraftBoxViewController::DraftEditor::Activity:
            pushActivityEditor(navigation, draft);
            break;
        case PublishDraftBoxViewController::DraftEditor::None:
            break;
    }
}

void QVPostEditors::openActivityChooser(UIViewController& page, const std::shared_ptr<QVPublishAtom>& activity) {
    if (!activity) {
        return;
    }
    // Ownership is settled once, as the chooser opens, and isn't looked at again when a kind is
    // picked.
    const std::uint64_t set = isOwnActivity(*activity) ? PostChooseViewController::kActivityAuthorSet
                                                       : PostChooseViewController::kActivityMemberSet;
    // The page is held weakly, so an open chooser doesn't keep it alive, while the activity is
    // held strongly and is still there when a kind is picked. A page not owned by a shared_ptr
    // gives an empty weak pointer, and the pick would then do nothing.
    PostChooseViewController::present(page, set, [weak = page.weak_from_this(), activity](std::int64_t kind) {
        const auto shown = weak.lock();
        // Looked up at the moment of the pick, since the page may have gone or left its navigation
        // controller in the meantime.
        UINavigationController* navigation = shown ? shown->navigationController() : nullptr;
        if (!navigation) {
            return;
        }
        switch (kind) {
            case PostChooseViewController::kKindBlog:
                pushBlogEditor(*navigation, PostBlogViewController::kPostInActivity, activity);
                break;
            case PostChooseViewController::kKindNotice:
                pushBlogEditor(*navigation, PostBlogViewController::kActivityNotice, activity);
                break;
            case PostChooseViewController::kKindVote:
                pushVoteEditor(*navigation, PostBlogViewController::kPostInActivity, activity, nullptr);
                break;
            // A kind without an editor here is ignored.
            default:
                break;
        }
    });
}

void QVPostEditors::pushActivityEditor(UINavigationController& navigation, const std::shared_ptr<QVPublishAtom>& draft) {
    auto editor = std::make_shared<PostActivityViewController>();
    editor->setDraftPublish(draft);
    navigation.pushViewController(std::move(editor), true);
}

void QVPostEditors::pushVoteEditor(UINavigationController& navigation, std::uint64_t postType,
                                   const std::shared_ptr<QVPublishAtom>& parent,
                                   const std::shared_ptr<QVPublishAtom>& draft) {
    auto editor = std::make_shared<PostVoteViewController>();
    editor->setPostType(postType);
    // Parent and draft are both passed on even when null; a vote inside an activity comes with a
    // parent, a reopened one with a draft.
    editor->setParentPublish(parent);
    editor->setDraftPublish(draft);
    navigation.pushViewController(std::move(editor), true);
}

}  // namespace quelto
