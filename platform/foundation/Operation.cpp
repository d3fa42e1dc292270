/*
 * Takes an operation through its states; one cancelled beforehand only becomes finished.
 */
#include "foundation/Operation.h"

namespace quelto {

void Operation::start() {
    if (!isCancelled()) {
        executing_.store(true);
        main();
        executing_.store(false);
    }
    finished_.store(true);
}

}  // namespace quelto
