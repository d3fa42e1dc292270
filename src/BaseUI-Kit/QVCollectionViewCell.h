#pragma once
// The base of collection cells that observe their model, as QVTableViewCell is for tables.

#include <memory>

#include "foundation/KVOController.h"
#include "ui/UICollectionViewCell.h"

namespace quelto {

class QVCollectionViewCell : public UICollectionViewCell {
public:
    using UICollectionViewCell::UICollectionViewCell;

    KVOController* kvoController() const { return kvoController_.get(); }
    void base_cleanKVO();
    void base_setupKVO();

private:
    std::unique_ptr<KVOController> kvoController_;
};

}  // namespace quelto
