// Pieces the two sample-time mixins share: the per-object method cache, the method-info base,
// the frame the author's getSampleTimeImpl runs in, and the time fields the block diagram and
// the author read and write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/MethodInfoBases.hpp>
#include <sysobj/SysObj.hpp>

#include "core/FlagGuard.hpp"
#include "core/Instance.hpp"
#include "mixins/MixinData.hpp"

namespace soqcos {

class CommonCI;

namespace sampletime {

// An object's method cache of one sample-time mixin, kept by the class-object system under the
// mixin's class name ID. Each slot is filled on the first call of its method; the class infos'
// hooks make, destroy and empty it with those of mixins/MixinData.hpp.
struct MethodCache {
    static constexpr std::size_t kGetSampleTimeImpl = 0; // the author's getSampleTimeImpl
    static constexpr std::size_t kGetSampleTime = 1;     // the public getSampleTime
    const qcos::COSMethodInfo* slots[2] = {nullptr, nullptr};
};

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

// Member attributes of a mixin method.
struct MethodAttributes {
    int access = qcos::kAccessPublic;
    bool sealed = true;
    bool hidden = true;
};

// Base of the mixins' method infos: each derived method info gives its name, signature and
// attributes, and its invoke is the method's body.
class MixinMethodInfo : public CommonMI {
public:
    MixinMethodInfo(const char* name, const CommonCI* owner,
                    std::unique_ptr<qcos::COSMethodSignature> signature,
                    MethodAttributes attributes);
    int getMemberAccess() const override { return attributes_.access; }
    bool isSealed() const override { return attributes_.sealed; }
    bool isVisible() const override { return !attributes_.hidden; }

private:
    MethodAttributes attributes_;
};

// The signatures of the mixin methods; each starts with "obj" : "quarn.system.SystemImpl
// scalar".
std::unique_ptr<qcos::COSMethodSignature> objectToVarArgOut();            // obj -> outputs...
std::unique_ptr<qcos::COSMethodSignature> objectToTime();                 // obj -> "time"
std::unique_ptr<qcos::COSMethodSignature> objectAndOne(const char* name); // obj, name -> ()

} // namespace sampletime
} // namespace soqcos
