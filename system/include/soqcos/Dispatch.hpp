// Exported call of a System object's method by name through its method cache.
#pragma once

#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <soqcos/Export.hpp>
#include <soqcos/Instance.hpp>

namespace soqcos {

// Calls the object's method `name` with the host's public client. When `cacheSlot` is empty the
// class's first method of that name is looked up and kept there (a failed look-up raises
// "QUARN:system:methodNotFound" and leaves the slot empty); a filled slot is used without any
// look-up. `inArgs[0]` is the object. Errors of the method propagate unchanged; on return
// `nOutArgs` and `outArgs` hold what the method produced.
SOQCOS_EXPORT void callMethodDirect(Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                                    int nInArgs, const qcos::COSValue* inArgs, const char* name,
                                    const qcos::COSMethodInfo*& cacheSlot);

} // namespace soqcos
