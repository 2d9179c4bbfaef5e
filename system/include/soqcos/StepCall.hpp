// The block's direct call of a System object's stepImpl.
#pragma once

#include <qcos/COSValue.hpp>
#include <soqcos/Export.hpp>

namespace soqcos {

// Calls the author's stepImpl of the object in inArgs[0] with the inputs less the parameter
// inputs, after the changed tunable properties are processed. The in-Impl-call flag is raised
// for the call (the tunable-write guard too, in the System block) and restored on every way
// out; errors of the called methods propagate.
SOQCOS_EXPORT void callStepImpl(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                const qcos::COSValue* inArgs);

} // namespace soqcos
