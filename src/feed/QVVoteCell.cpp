/*
 * Builds a vote's feed row by passing updateVoteCard to stackKindCard.
 */
#include "feed/QVVoteCell.h"

namespace quelto {

void QVVoteCell::updateUI() {
    stackKindCard(&QVVoteCell::updateVoteCard);
}

}  // namespace quelto
