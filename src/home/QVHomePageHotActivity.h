#pragma once
// One item of the home banner: an activity when it has one, else an advertisement.

#include <memory>

#include "core/JsonFields.h"

namespace quelto {

class QVHomePageAdvertise;
class QVPublishAtom;

class QVHomePageHotActivity {
public:
    std::shared_ptr<QVPublishAtom> activity;
    std::shared_ptr<QVHomePageAdvertise> advertise;

    static const JsonFields<QVHomePageHotActivity>& jsonFields();
};

}  // namespace quelto
