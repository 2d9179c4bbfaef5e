// Pieces the two sample-time mixins share: the per-object method cache, the frame the author's
// getSampleTimeImpl runs in, the time fields the block diagram and the author read and write,
// the methods both declare alike and the signatures of their method tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <sysobj/SysObj.hpp>

#include "core/FlagGuard.hpp"
#include "core/Instance.hpp"
#include "mixins/MixinData.hpp"

namespace soqcos {

namespace sampletime {

// The methods called through the cache, one slot each: the rows of mixins/SampleTimeSlots.def, in
// their order, with kSlotNames[slot] the method name of a slot.
#define MIXIN_SLOTS_DEF "mixins/SampleTimeSlots.def"
#define MIXIN_SLOT_ENUM Slot
#define MIXIN_SLOT_COUNT kSlotCount
#define MIXIN_SLOT_NAMES kSlotNames
#include "mixins/MixinSlots.inc"
static_assert(kSlotCount == 2, "getSampleTimeImpl and getSampleTime");

// The method name of a slot.
constexpr const char* slotName(Slot slot) { return kSlotNames[static_cast<std::size_t>(slot)]; }

// The names of the methods both mixins declare.
constexpr const char* kGetSampleTime = slotName(Slot::getSampleTime);
constexpr const char* kGetSampleTimeImpl = slotName(Slot::getSampleTimeImpl);
constexpr const char* kGetCurrentTime = "getCurrentTime";
constexpr const char* kSetCurrentTime = "setCurrentTime";
constexpr const char* kSetSampleTime = "setSampleTime";

// An object's method cache of one sample-time mixin, kept by the class-object system under the
// mixin's class name ID. Each slot is filled on the first call of its method; the class infos'
// hooks (SampleTimeMixinCI) make, destroy and empty it.
using MethodCache = MixinSlotCache<Slot, kSlotCount>;

// The object's method cache of the mixin `classID`; an InternalError naming `method` when the
// object has none (its class does not derive from the mixin).
MethodCache& methodCacheOf(const impl::Instance& instance, const qcos::COSNameID& classID,
                           const char* method);

// getSampleTime answers one value: a request for none is made a request for one, and more than
// one raises "QUARN:system:invalidPropagatorNumOutRequested" (class name, "getSampleTimeImpl",
// the count asked for, 1).
void requestOneSampleTime(const impl::Instance& instance, int& nOutArgs);

// The author's getSampleTimeImpl through its cache slot with the caller's arguments; its first
// answer, read by its declared type, is returned (owned by the caller; null when it gave none)
// and any further answers are destroyed. While it runs the in-Impl-call flag is set, and the
// in-query-call flag too when the object runs inside the System block; both get their values
// back on every way out. Errors of the author's method propagate.
qxArray* callAuthorGetSampleTimeImpl(impl::Instance& instance, MethodCache& cache, int nOutArgs,
                                     int nInArgs, const qcos::COSValue* inArgs);

// Element `i` of a time value (the argument after the object of `method`), converted to
// double. A value that is not numeric, or has no element `i`, is refused before anything is
// read: "quarnhost:cos:invalidArgumentType" (`method`, 2, "nonempty numeric").
double timeElement(const qxArray* value, std::size_t i, const char* method);

// The current time as the getCurrentTime methods answer it: a new 1-by-1 double when a time
// was set (the field is not negative), else a new 0-by-0 double.
qxArray* currentTimeValue(const sysobj::SysObj& sysObj);
// setCurrentTime: element 0 of `value` (checked by timeElement) becomes the current time; a
// refused value leaves it as it was.
void setCurrentTime(impl::Instance& instance, const qxArray* value, const char* method);

// Checks that a setter got its value after the object: fewer inputs raise the host's
// not-enough-inputs error for `method`.
void requireValue(const impl::Instance& instance, int nInArgs, const char* method);

// setCurrentTime(obj, time), the same in both mixins: element 0 of the time (checked by
// timeElement) becomes the current time.
void setCurrentTimeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                        const qcos::COSValue* inArgs);

// The signatures of the mixin methods; each starts with "obj" : "quarn.system.SystemImpl
// scalar".
std::unique_ptr<qcos::COSMethodSignature> objectToVarArgOut();            // obj -> outputs...
std::unique_ptr<qcos::COSMethodSignature> objectToTime();                 // obj -> "time"
std::unique_ptr<qcos::COSMethodSignature> objectAndOne(const char* name); // obj, name -> ()
// objectAndOne(name) in the form a method table holds.
template <const char* name> std::unique_ptr<qcos::COSMethodSignature> objectAndOne() {
    return objectAndOne(name);
}

} // namespace sampletime
} // namespace soqcos
