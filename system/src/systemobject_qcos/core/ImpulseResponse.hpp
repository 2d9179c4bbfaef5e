// The impulse-response length that set-up asks of the author and keeps in the SysObj.
#pragma once

#include <qcos/COSValue.hpp>

#include "core/Instance.hpp"

namespace soqcos::impl {

// The author's getImpulseResponseLengthImpl (or its default) called the way set-up calls it:
// with the call's inputs less the parameter inputs, fitted to the method's signature, inside
// the query frame (in the System block the in-query-call flag and the tunable-write guard are
// raised; the in-Impl-call flag always). The answer must be +Inf or an integer from 0 to
// 2147483647 ("QUARN:system:invalidImpulseResponseLength" otherwise, an empty answer
// included).
double queryImpulseResponseLengthForSetup(Instance& instance, int nInArgs,
                                          const qcos::COSValue* inArgs);

} // namespace soqcos::impl
