#pragma once
// Told by the application thread when it approved the application it shows (the name is
// spelt so).

namespace quelto {

class ArrpoveResultDelegate {
public:
    virtual ~ArrpoveResultDelegate() = default;
    virtual void approveSuccess() {}
};

}  // namespace quelto
