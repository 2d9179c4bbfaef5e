// "SampleTimeCore": the sample-time mixin whose sample time is a SampleTimeSpecification object
// ("quarn.system.SampleTimeSpecification"). The pieces of its getSampleTime that the exported
// functions share.
#pragma once

#include <string>
#include <vector>

#include <qx/qxArray.hpp>
#include <soqcos/SampleTime.hpp>
#include <sysobj/SysObj.hpp>

namespace soqcos {

// The host-language class "quarn.system.SampleTimeSpecification".
constexpr const char* kSampleTimeSpecificationClass = "quarn.system.SampleTimeSpecification";

// The kind the `Type` text of a SampleTimeSpecification names (exact, case-sensitive): "Fixed In
// Minor Step" 0, "Discrete" 1, "Controllable" 2, "Discrete Periodic" 3, "Discrete Variable" 4;
// "Inherited" and any other text -1.
SysObjStsType parseSampleTimeType(const std::string& text);

// The kind of sample and offset times the block diagram cached: controllable (2) when the
// offset is at most -20; else discrete (1) for a positive sample time, fixed in minor step (0)
// for 0, and inherited (-1) otherwise.
SysObjStsType sampleTimeKindFromTimes(double sampleTime, double offsetTime);

// A new SampleTimeSpecification object (owned by the caller) of the kind, built by the class's
// constructor:
//   -1     'Type' 'Inherited', 'Disallow' 'Controllable' when `exclusions` is exactly one 0,
//          else '<missing>'
//   0      'Type' 'Fixed In Minor Step'
//   1, 3   'Type' 'Discrete', 'SampleTime' sampleTime, 'OffsetTime' offsetTime
//   2, 4   'Type' 'Controllable', 'TickTime' sampleTime
// Times are 1-by-1 arrays of `valueClass` when it is qxSINGLE_CLASS, else double. Any other
// kind gives null. Errors of the constructor propagate; an array that cannot be allocated
// raises foundation::core::except::bad_alloc.
qxArray* buildSampleTimeSpecification(SysObjStsType kind, qxClassID valueClass, double sampleTime,
                                      double offsetTime,
                                      const std::vector<sysobj::SysObj::StsDisallowST>& exclusions);

} // namespace soqcos
