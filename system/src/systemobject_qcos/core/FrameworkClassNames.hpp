// The name IDs of the framework's classes, one accessor per row of FrameworkClassNames.def:
// the one place that spells those names. Each accessor interns its name on first use.
#pragma once

#include <qcos/COSValue.hpp>

namespace soqcos::frameworkClass {

#define FRAMEWORK_CLASS(accessor, fullName) const qcos::COSNameID& accessor();
#include "core/FrameworkClassNames.def"
#undef FRAMEWORK_CLASS

} // namespace soqcos::frameworkClass
