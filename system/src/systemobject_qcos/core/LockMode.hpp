// The lock-mode conflict check, the per-input mutability records made at setup, the
// direct-feedthrough records and the format initialisation of an unlocked object.
#pragma once

#include <cstdint>

#include <qcos/COSClass.hpp>
#include <qcos/COSValue.hpp>
#include <sysobj/SysObj.hpp>

#include "core/Instance.hpp"

namespace soqcos::impl {

// A declared number of inputs or outputs (of the step method) is fixed when it is 0 or more.
constexpr bool isFixedCount(std::int32_t count) { return count >= 0; }

// Whether `cls` is known and derives from the class `id`.
bool derivesFrom(const qcos::COSClass* cls, const qcos::COSNameID& id);

// Whether `cls` is a System class with the Nondirect mixin, whose inputs' direct feedthrough is
// asked of the object at set-up.
bool isNondirectSystemClass(const qcos::COSClass* cls);

// Refuses a class that mixes the "mutable" and the legacy "locked" method styles
// ("QUARN:system:lockModeConflictInheritance", "...Methods" or "...MethodsNoSub"), then records
// the lock style, the strict-defaults flag and the variable-count flags in the SysObj.
void checkLockModeConflicts(Instance& instance);

// The number of inputs whose formats are recorded, of `nin` passed: one for a strict object
// without a fixed count, else the fixed count, or the inputs passed when the count is not fixed,
// the inputs are a variable list or fewer were passed.
std::int32_t recordedInputCount(const sysobj::SysObj& sysObj, bool strict, int nin);

// Ask the author, input by input, whether the size (complexity, data type) may change after
// setup and record the answers in the SysObj. `count` is the number of inputs passed. The
// in-query-call flag is raised for the whole.
void lockInputSize(Instance& instance, qcos::COSValue obj, int count);
void lockInputComplexity(Instance& instance, qcos::COSValue obj, int count);
void lockInputDataType(Instance& instance, qcos::COSValue obj, int count);

// Records for each of the *count inputs whether it is direct feedthrough, from the object's
// public isInputDirectFeedthrough with the caller's arguments. An empty answer raises
// "QUARN:system:DirectFeedthroughUnknown" unless the inputs are varargin (then all false).
void initDirectFeedthrough(Instance& instance, const qcos::COSValue* inArgs, int* count,
                           int nInArgs);

// The format initialisation that step runs on an unlocked object without strict
// defaults: the per-input records, the cached counts, the feedthrough, multirate and
// dimension-mode flags. No output is produced; only the number of outputs asked for counts.
void initInputSpecs(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                    const qcos::COSValue* inArgs);

} // namespace soqcos::impl
