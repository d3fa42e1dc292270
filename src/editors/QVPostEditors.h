#pragma once
// Where the screens open the post editors: the blog editor (new, or on a blog draft) and the
// chooser of the kind of post inside an activity, which the activity's pages open (the author's
// buttons for the activity's author, the member's for anyone else), the activity editor and the
// vote editor. Main thread only.

#include <cstdint>
#include <memory>

namespace quelto {

class QVPublishAtom;
class UINavigationController;
class UIViewController;

class QVPostEditors {
public:
    // A new blog editor of `postType` (0 a blog, 1 a post inside `parent`, 2 a notice of it).
    static void pushBlogEditor(UINavigationController& navigation, std::uint64_t postType,
                               const std::shared_ptr<QVPublishAtom>& parent);
    // The editor of a draft's kind, on that draft.
    static void pushDraftEditor(UINavigationController& navigation, const std::shared_ptr<QVPublishAtom>& draft);
    // The chooser over `page`, for writing inside `activity`: a blog opens the blog editor
    // inside it, a notice the notice editor, a vote the vote editor.
    static void openActivityChooser(UIViewController& page, const std::shared_ptr<QVPublishAtom>& activity);

    // The activity editor, new or on a draft; the vote editor of `postType` (0 main flow, 1
    // inside `parent`), new or on a draft.
    static void pushActivityEditor(UINavigationController& navigation, const std::shared_ptr<QVPublishAtom>& draft);
    static void pushVoteEditor(UINavigationController& navigation, std::uint64_t postType,
                               const std::shared_ptr<QVPublishAtom>& parent, const std::shared_ptr<QVPublishAtom>& draft);
};

}  // namespace quelto
