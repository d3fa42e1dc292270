#include "BaseUI-Kit/QVCollectionViewCell.h"

namespace quelto {

// Dropping the controller ends all its observations.
void QVCollectionViewCell::base_cleanKVO() { kvoController_.reset(); }

void QVCollectionViewCell::base_setupKVO() {
    base_cleanKVO();
    kvoController_ = std::make_unique<KVOController>();
}

}  // namespace quelto
