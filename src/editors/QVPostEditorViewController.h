#pragma once
// What the post editors share around the post they edit: the kind of editor (a main-flow post,
// a post inside an activity, an activity notice), its parent activity and the draft it was
// opened on, all set before the view loads; the order of loading (a new post unless a draft
// was given, the bar and the form, then the form filled from the draft); leaving (the form is
// captured into the post, and when there is something worth keeping the user is asked whether
// to save it as a draft); and what follows publishing (the draft leaves the draft box, then a
// main-flow editor asks the main screen to open its list and an editor inside an activity pops
// itself).
//
// Each editor gives its own part of every step. A draft is saved as a copy of the post in one
// write, so nothing the editor still does afterwards reaches it. Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "BaseUI-Kit/QVViewController.h"
#include "ui/UIAlertViewDelegate.h"

namespace quelto {

class QVBtn;
class QVPublishAtom;
class UIAlertView;
class UINavigationBar;

class QVPostEditorViewController : public QVViewController, public UIAlertViewDelegate {
public:
    // Kinds of editor.
    static constexpr std::uint64_t kMainFlowPost = 0;
    static constexpr std::uint64_t kPostInActivity = 1;
    static constexpr std::uint64_t kActivityNotice = 2;
    // The answers of the draft question.
    static constexpr std::size_t kDraftCancelButton = 0;
    static constexpr std::size_t kDraftSaveButton = 1;

    QVPostEditorViewController() = default;
    ~QVPostEditorViewController() override;

    // Set by the opener before the view loads.
    void setPostType(std::uint64_t postType) { postType_ = postType; }
    void setParentPublish(std::shared_ptr<QVPublishAtom> parent) { parentAtomForPublish_ = std::move(parent); }
    // Makes the editor's post from the draft at once; the form is filled when the view loads.
    void setDraftPublish(const std::shared_ptr<QVPublishAtom>& draft);

    std::uint64_t postType() const { return postType_; }
    const std::shared_ptr<QVPublishAtom>& parentAtomForPublish() const { return parentAtomForPublish_; }
    const std::shared_ptr<QVPublishAtom>& atomForPublish() const { return atomForPublish_; }
    bool isDraftPublish() const { return isDraftPublish_; }
    UINavigationBar* navigationBar() const { return navigationBar_; }
    QVBtn* saveButton() const { return saveButton_.get(); }
    // The draft question while it shows.
    UIAlertView* saveDraftAlert() const;

    void viewDidLoad() override;
    // The draft question goes with the editor.
    void viewWillDisappear(bool animated) override;

    // Leaving: the back button and the left-edge swipe.
    void cancelAction() override;
    void showSaveDraftAlertDialog();
    void alertViewClickedButtonAtIndex(UIAlertView* alertView, std::size_t buttonIndex) override;
    // The editor's own first step, then the observations end and the screen pops.
    virtual void popViewController();

    virtual void saveAction() = 0;

protected:
    // The editor's new post (usually through QVPostPreparation::newPost).
    virtual void initPublishAtom() = 0;
    // The editor's part of opening a draft, on its copy of the post.
    virtual void adoptDraft() {}
    virtual void setupNav() = 0;
    virtual void setupUI() = 0;
    virtual void updateDraft() = 0;
    // Writes the form into the post; whether there is anything worth keeping.
    virtual bool checkNeedShowSaveDraftAlertDialog() = 0;
    // The editor's first step of leaving.
    virtual void willLeave() {}

    void setAtomForPublish(std::shared_ptr<QVPublishAtom> atom) { atomForPublish_ = std::move(atom); }
    // This editor, weakly, as its own class: what a chooser's callback holds.
    template <class Editor>
    std::weak_ptr<Editor> weakEditor() {
        return std::static_pointer_cast<Editor>(shared_from_this());
    }
    // Moves `view` so that its top is at `y`.
    static void placeAt(UIView& view, double y);
    // The 64 pt bar with `title`, the back button (cancelAction) and "POST_SAVE" (saveAction).
    UINavigationBar* setupEditorBar(const std::string& title);
    // After the post was handed to the send queue: the draft it came from leaves the draft box;
    // then a main-flow editor posts `mainFlowBroadcast` for the main screen, which closes it,
    // and an editor inside an activity pops itself.
    void finishPublishing(const char* mainFlowBroadcast);

private:
    std::uint64_t postType_ = kMainFlowPost;
    std::shared_ptr<QVPublishAtom> parentAtomForPublish_;
    std::shared_ptr<QVPublishAtom> atomForPublish_;
    bool isDraftPublish_ = false;
    UINavigationBar* navigationBar_ = nullptr;
    std::shared_ptr<QVBtn> saveButton_;
    std::shared_ptr<UIAlertView> saveDraftAlert_;
};

}  // namespace quelto
