// The hidden query "getGlobalNames": the global variables an object's author methods use, asked
// of the host's run-time search for a class written in a ".q" file, otherwise of the author's
// getGlobalNamesImpl.
#pragma once

#include <array>
#include <string>

#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

#include "core/Instance.hpp"
#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Table row "getGlobalNames" (obj -> "flag" : "any"), sealed and hidden. For a class whose file
// ends in ".q" it answers the first list of "findRuntimeGlobals" and records the other two for
// outputImpl and updateImpl (a Nondirect class) or the first of them for stepImpl; for any
// other class it answers getGlobalNamesImpl's list. The runtime-globals flag of the SysObj
// records which of the two answered.
CommonMI* createUserGetGlobalNamesMI(const CommonCI& owner, const SystemInterfaceMethodRow& row);

namespace impl {

// The three lists of "findRuntimeGlobals": all globals, those of stepImpl (or outputImpl),
// those of updateImpl.
using RuntimeGlobalLists = std::array<matrix::unique_array, 3>;

// True unless the function dispatcher finds the class with a defining file whose extension
// (after its last ".") is "q".
bool isClassFileNotPlainSource(const std::string& className);
// The object's "findRuntimeGlobals" with the object, for three outputs (each read by its
// declared type; one it does not give is null).
RuntimeGlobalLists callFindRuntimeGlobals(Instance& instance, const qcos::COSValue* inArgs);
// Each list must be text: a string array without missing or empty elements, or a cell array of
// char rows of at least one character; else "QUARN:system:invalidStringContents"
// ("findRuntimeGlobals"). The lists are destroyed before the error.
void validateGlobalNamesResult(RuntimeGlobalLists& lists);
// The author's getGlobalNamesImpl with the object (flags as for the other author queries),
// its answer checked by the same rules with "getGlobalNamesImpl".
matrix::unique_array callGetGlobalNamesImpl(Instance& instance, const qcos::COSValue* inArgs);
// Records the names of a checked list for `methodName` unless names are recorded for it
// already. A name that is not a valid variable name raises
// "QUARN:system:invalidGlobalNamesStringInfer" (methodName) and records nothing. A list the
// checks above would refuse stops the process (diag::terminate).
void cacheGlobalsForMethod(const qxArray* names, const std::string& methodName,
                           sysobj::SysObj& sysObj);

} // namespace impl

} // namespace soqcos
