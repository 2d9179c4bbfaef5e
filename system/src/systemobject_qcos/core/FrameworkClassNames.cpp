// The accessors of FrameworkClassNames.def.
#include "core/FrameworkClassNames.hpp"

namespace soqcos::frameworkClass {

// Each row of the .def file becomes one function. Its local static is built once, on the first
// call, and the returned reference stays valid until the program's statics are destroyed.
#define FRAMEWORK_CLASS(accessor, fullName)                                                        \
    const qcos::COSNameID& accessor() {                                                            \
        static const qcos::COSNameID id(fullName);                                                 \
        return id;                                                                                 \
    }
#include "core/FrameworkClassNames.def"
#undef FRAMEWORK_CLASS

} // namespace soqcos::frameworkClass
