// Exported port counts and the dimension checks the block uses when it precomputes port sizes.
#pragma once

#include <cstdint>
#include <memory>

#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/Export.hpp>
#include <soqcos/Instance.hpp>

namespace soqcos {

// The kind of a dimension constraint: the underlying integer of the constraint's `Type`
// enumeration, whose members the host defines.
enum SysObjDimsConstraintType : std::int32_t {};

// The object's public getNumInputs (getNumOutputs) with `obj` (the object) as the only input,
// truncated toward zero. Errors of the called method propagate.
SOQCOS_EXPORT int getNumInputs(Instance* inst, qcos::COSValue obj);
SOQCOS_EXPORT int getNumOutputs(Instance* inst, qcos::COSValue obj);

// Raises "QUARN:system:DimsConstraintNotSameAsPreCompSize" (port + 1, b, a) when a != b.
// `port` is 0-based.
SOQCOS_EXPORT void CheckDimsMatchDimsConstraint(unsigned port, unsigned a, unsigned b);
// Raises "QUARN:system:DimsConstraintNotSubMultOfPreCompSize" (port + 1, b, a) when a / b is not
// a whole number. With b == 0 the quotient is infinite for a > 0 (passes) and not a number for
// a == 0 (raises).
SOQCOS_EXPORT void CheckDimsMultipleOfDimsConstraint(unsigned port, unsigned a, unsigned b);

// The `Type` of the constraint object (the array's first element) as its underlying integer.
// A constraint array without an object element is an internal error
// (foundation::core::except::InternalError).
SOQCOS_EXPORT SysObjDimsConstraintType getSysObjTypeEnumFromDimsConstraint(
    std::unique_ptr<qxArray, matrix::detail::qxDestroy_deleter>& constraint);

} // namespace soqcos
