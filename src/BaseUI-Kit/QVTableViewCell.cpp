#include "BaseUI-Kit/QVTableViewCell.h"

namespace quelto {

QVTableViewCell::~QVTableViewCell() { QVTableViewCell::base_cleanKVO(); }

// Dropping the controller ends all its observations.
void QVTableViewCell::base_cleanKVO() { kvoController_.reset(); }

void QVTableViewCell::base_setupKVO() {
    base_cleanKVO();
    kvoController_ = std::make_unique<KVOController>();
}

}  // namespace quelto
