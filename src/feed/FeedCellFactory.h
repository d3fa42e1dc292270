#pragma once
// Which feed cell shows a post: activities and votes have their own rows, every other kind
// the plain one. The class name is the reuse identifier, so a table reuses a row only for a
// post of the same kind.

#include <memory>
#include <string_view>

namespace quelto {

class QVCellCard;
class QVPublishAtom;

class FeedCellFactory {
public:
    static std::string_view reuseIdentifier(const QVPublishAtom& post);
    // A new cell of the class `post` is shown with, named by its reuse identifier.
    static std::shared_ptr<QVCellCard> make(const QVPublishAtom& post);
};

}  // namespace quelto
