// Data-type questions the state library answers about host arrays.
#pragma once

#include <qx/qxArray.hpp>

namespace sysobj {

class DataTypeManager {
public:
    // True when `a` is an object array whose class is an enumeration class. Null, non-object
    // arrays and objects of unknown classes give false. Never throws for those.
    static bool isDTypeIdFromQxArrayEnum(const qxArray* a);
};

// True when `a` is a fixed-point object: an object array whose class is, or derives from,
// "embedded.fi". Null gives false.
bool isFi(const qxArray* a);

} // namespace sysobj
