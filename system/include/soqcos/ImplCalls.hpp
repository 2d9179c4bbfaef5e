// Exported calls of a System object's getNumInputsImpl and processTunedPropertiesImpl with the
// library's call discipline (flags raised for the call, signature and result checks).
#pragma once

#include <qcos/COSValue.hpp>
#include <soqcos/Export.hpp>
#include <soqcos/Instance.hpp>

namespace soqcos {

// The number of inputs the author's getNumInputsImpl (or its default) gives. Errors of the
// checks and of the method propagate.
SOQCOS_EXPORT int callGetNumInputsImpl(Instance* instance, qcos::COSValue obj);
// The author's processTunedPropertiesImpl; the tunables-changed mark is cleared when it returns.
SOQCOS_EXPORT void callProcessTunedPropertiesImpl(Instance* instance, qcos::COSValue obj);

} // namespace soqcos
