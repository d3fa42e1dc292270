/*
 * Lays out the row through the inherited stackKindCard, given updateActivityCard.
 */
#include "feed/QVActivityCell.h"

namespace quelto {

void QVActivityCell::updateUI() {
    stackKindCard(&QVActivityCell::updateActivityCard);
}

}  // namespace quelto
