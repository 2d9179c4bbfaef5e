// The block diagram's calls of the two halves of a System object whose class uses the Nondirect
// mixin (outputImpl and updateImpl), and the mixin's class ID.
#pragma once

#include <qcos/COSValue.hpp>
#include <soqcos/Export.hpp>

namespace soqcos {

// Each call takes the object as inArgs[0] and its inputs after it; the parameter inputs at the
// end are not passed on. Changed tunable properties are processed first (outputImpl only); the
// in-Impl-call flag is raised for the call (the tunable-write guard too, inside the System
// block) and restored on every way out, and the object's global variables are moved around the
// author's method. Errors of the called methods propagate; a call without an object with System
// object data raises foundation::core::except::InternalError.

// outputImpl for nOutArgs outputs (room for max(nOutArgs, 1)): on return nOutArgs is the number
// of outputs the method answered, each an array owned by the caller.
SOQCOS_EXPORT void nondirectCallOutputImpl(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                           const qcos::COSValue* inArgs);
// updateImpl; its results are discarded, nOutArgs and outArgs are left alone.
SOQCOS_EXPORT void nondirectCallUpdateImpl(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                           const qcos::COSValue* inArgs);

// The class ID of "quarn.system.mixin.NondirectCore"; empty before the class is defined.
SOQCOS_EXPORT qcos::COSNameID getNondirectClassID();

} // namespace soqcos
