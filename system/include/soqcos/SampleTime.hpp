// Exported sample-time services of the two sample-time mixins: the block diagram asks an object
// its sample time and reads the kind, times and exclusions of a SampleTimeSpecification object.
#pragma once

#include <cstdint>
#include <vector>

#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/Export.hpp>
#include <soqcos/Instance.hpp>
#include <sysobj/SysObj.hpp>

namespace soqcos {

// The kind of a sample time, as the `Type` of a SampleTimeSpecification object states it.
enum SysObjStsType : std::int32_t {
    kStsInherited = -1, // "Inherited", and any text that names no kind
    kStsFixedInMinorStep = 0,
    kStsDiscrete = 1,
    kStsControllable = 2,
    kStsDiscretePeriodic = 3,
    kStsDiscreteVariable = 4,
};

// ---- "SampleTimeCore" ----

// The object's public getSampleTime, through the object's sample-time method cache. While the
// object runs inside the System block the in-query-call flag is raised for the call (and put
// back on every way out). inArgs[0] is the object; outArgs[0] becomes the SampleTimeSpecification
// object, owned by the caller. Errors of the method propagate. An Instance without System object
// data, or an object without the mixin, is an internal error
// (foundation::core::except::InternalError).
SOQCOS_EXPORT void sampleTimeCallGetSampleTime(Instance* instance, int& nOutArgs,
                                               qcos::COSValue* outArgs, int nInArgs,
                                               const qcos::COSValue* inArgs);

// The kind and times a SampleTimeSpecification object states, read from its properties:
//   "Fixed In Minor Step"                 kind 0, sample time 0, offset 1
//   "Discrete", "Discrete Periodic"       kind 1, `SampleTime`, `OffsetTime`
//   "Controllable", "Discrete Variable"   kind 2, `TickTime`; the offset is not written
//   any other text                        kind -1, sample time -1, offset -1
// A time is element 0 of its property: a double as it is, a single converted (and then
// `valueClass` is qxSINGLE_CLASS); a property of another class leaves its output unwritten.
// `valueClass` starts as qxDOUBLE_CLASS. Errors of the property reads propagate (a value that
// is not an object: "quarnhost:qx:invalidIndex").
SOQCOS_EXPORT void getSampleAndOffsetTimeFromSTS(qcos::COSValue& spec, SysObjStsType& kind,
                                                 double& sampleTime, double& offsetTime,
                                                 qxClassID& valueClass);

// Appends the exclusions the `Disallow` of a SampleTimeSpecification states: one
// sysobj::SysObj::kDisallowControllable for each text (a char array, or each element of a cell
// array) that is exactly "Controllable" or "Discrete Variable". Nothing else appends; the
// vector is not cleared first.
SOQCOS_EXPORT void getExclusionsFromSTS(qcos::COSValue& spec,
                                        std::vector<sysobj::SysObj::StsDisallowST>& exclusions);

// The name ID of "quarn.system.mixin.SampleTimeCore" (empty before the class is defined).
SOQCOS_EXPORT qcos::COSNameID getSampleTimeClassID();

// ---- "SampleTimeInternalCore" ----

// The object's public getSampleTime of the internal mixin (a double sample time), through the
// object's method cache of that mixin; no flag of the object is changed. Otherwise as
// sampleTimeCallGetSampleTime.
SOQCOS_EXPORT void internalSampleTimeCallGetSampleTime(Instance* instance, int& nOutArgs,
                                                       qcos::COSValue* outArgs, int nInArgs,
                                                       const qcos::COSValue* inArgs);

// The name ID of "quarn.system.mixin.SampleTimeInternalCore" (empty before the class is
// defined).
SOQCOS_EXPORT qcos::COSNameID getSampleTimeInternalClassID();

} // namespace soqcos
