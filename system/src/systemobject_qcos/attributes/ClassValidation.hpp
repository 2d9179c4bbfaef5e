// The first definition hook of the custom meta-class: refuses forbidden class and property
// definitions, registers the custom property records and switches on custom set and get.
#pragma once

#include <qcos/COSClass.hpp>

namespace soqcos {

// Checks the class being defined by `builder`. Errors are raised through sysObjHandleError and
// end the definition; records filled before the error stay as they are.
void validateClassDefinition(qcos::COSClass* builder);

} // namespace soqcos
