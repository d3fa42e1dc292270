#pragma once
// The base of table cells that observe their model: a cell restarts its observations when it
// is given a new model (base_setupKVO), so nothing of a previous model survives reuse, and
// ends them before it goes.

#include <memory>
#include <string>

#include "foundation/KVOController.h"
#include "ui/UITableViewCell.h"

namespace quelto {

class QVTableViewCell : public UITableViewCell {
public:
    using UITableViewCell::UITableViewCell;
    ~QVTableViewCell() override;

    KVOController* kvoController() const { return kvoController_.get(); }
    virtual void awakeFromNib() {}
    virtual void base_cleanKVO();
    virtual void base_setupKVO();

private:
    std::unique_ptr<KVOController> kvoController_;
};

}  // namespace quelto
