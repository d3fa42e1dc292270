#pragma once
// A screen's deletion of the post it shows, without a confirmation: behind the screen's waiting
// view, the screen leaves once the server deleted the post, and a refusal says so with the
// toast of the post's kind. Nothing is sent without a network. The answer reaches the screen
// only while it lives. Main thread only.

#include <memory>

namespace quelto {

class QVPublishAtom;
class QVViewController;

class PostDeletion {
public:
    // An activity (`activity`) goes through its own request.
    static void deleteShownPost(QVViewController& screen, const std::shared_ptr<QVPublishAtom>& post, bool activity);
};

}  // namespace quelto
