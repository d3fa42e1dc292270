/*
 * Maps a post's type bits to a cell class name, and that name to a new cell. Creation goes through
 * the same mapping as the reuse identifier, so a cell's class and its name can't drift apart.
 */
#include "feed/FeedCellFactory.h"

#include <string>

#include "feed/QVActivityCell.h"
#include "feed/QVVoteCell.h"
#include "publishing/QVPublishAtom.h"

namespace quelto {

namespace {

constexpr std::string_view kActivityCell = "QVActivityCell";
constexpr std::string_view kVoteCell = "QVVoteCell";
constexpr std::string_view kPlainCell = "QVCellCard";

}  // namespace

std::string_view FeedCellFactory::reuseIdentifier(const QVPublishAtom& post) {
    const std::int32_t kind = post.getAtomType();
    // The type is a set of bits, and activity is tested first: a post with both bits set gets the
    // activity row.
    if ((kind & QVPublishAtom::kAtomActivity) != 0) {
        return kActivityCell;
    }
    if ((kind & QVPublishAtom::kAtomVote) != 0) {
        return kVoteCell;
    }
    return kPlainCell;
}

std::shared_ptr<QVCellCard> FeedCellFactory::make(const QVPublishAtom& post) {
    const std::string_view identifier = reuseIdentifier(post);
    const auto style = UITableViewCellStyle::Default;
    if (identifier == kActivityCell) {
        return std::make_shared<QVActivityCell>(style, std::string(identifier));
    }
    if (identifier == kVoteCell) {
        return std::make_shared<QVVoteCell>(style, std::string(identifier));
    }
    // Reached by any identifier not matched above, so a new kind of row needs a branch here as
    // well as in reuseIdentifier.
    return std::make_shared<QVCellCard>(style, std::string(identifier));
}

}  // namespace quelto
