#pragma once
// What the application conversation page tells the screen that opened it: the application it
// showed has been approved there.

namespace quelto {

class ArrpoveResultDelegate {
public:
    virtual ~ArrpoveResultDelegate() = default;
    virtual void approveSuccess() = 0;
};

}  // namespace quelto
