// "quarn.system.mixin.NondirectCore": an object's step split into an output half (outputImpl)
// and an update half (updateImpl). The per-object method cache through which the halves are
// called, and the calls of the author's halves that the public methods, the step and the block
// diagram share.
#pragma once

#include <cstddef>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>

#include "core/ClassInfos.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/Instance.hpp"
#include "mixins/MixinData.hpp"

namespace soqcos {

// ---- the per-object method cache ----

// The methods called through the cache, one slot each: the rows of mixins/NondirectSlots.def, in
// their order, with kNondirectSlotNames[slot] the method name of a slot.
#define MIXIN_SLOTS_DEF "mixins/NondirectSlots.def"
#define MIXIN_SLOT_ENUM NondirectSlot
#define MIXIN_SLOT_COUNT kNondirectSlotCount
#define MIXIN_SLOT_NAMES kNondirectSlotNames
#include "mixins/MixinSlots.inc"
static_assert(kNondirectSlotCount == 3, "outputImpl, updateImpl, isInputDirectFeedthroughImpl");

// The method name of a slot.
constexpr const char* nondirectSlotName(NondirectSlot slot) {
    return kNondirectSlotNames[static_cast<std::size_t>(slot)];
}

// Per-object data of the mixin.
using NondirectMethodCache = MixinSlotCache<NondirectSlot, kNondirectSlotCount>;

// The class ID of "quarn.system.mixin.NondirectCore", kept by its define hook (empty before).
const qcos::COSNameID& nondirectClassID();

// Whether the class derives from the mixin (false for a null class and before the mixin is
// defined).
bool derivesFromNondirect(const qcos::COSClass* cls);

// The object's mixin cache. An object without one (its class does not derive from the mixin)
// raises foundation::core::except::InternalError.
NondirectMethodCache& nondirectCacheOf(const impl::Instance& instance);

// ---- the public methods (mixins/NondirectOutputUpdate.cpp) ----

// output(obj, inputs...) -> outputs...: the life cycle of a step (set-up on the first call, the
// count checks, the changes of tunable properties and inputs), then the author's outputImpl.
void nondirectOutputBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                         const qcos::COSValue* inArgs);
// update(obj, inputs...): the same life cycle without outputs, then the author's updateImpl.
void nondirectUpdateBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                         const qcos::COSValue* inArgs);

// ---- the calls of the author's methods ----

namespace nondirect {

// The author's method of `slot`, resolved into the object's mixin cache (first call) or read
// from it. No such method raises "QUARN:system:methodNotFound".
const qcos::COSMethodInfo* resolveMethod(impl::Instance& instance, NondirectSlot slot);

// One call of the author's outputImpl for `count` outputs: the answers are held, read by their
// declared types, until they are handed over; those not handed over are destroyed with the
// holder (also when a later step of the caller raises).
class OutputImplCall {
public:
    OutputImplCall(impl::Instance& instance, int count);
    OutputImplCall(const OutputImplCall&) = delete;
    OutputImplCall& operator=(const OutputImplCall&) = delete;

    // Runs the method with the arguments as given; returns the number of outputs it answered,
    // never more than the room (max(count, 1)) nor fewer than 0.
    int invoke(int nInArgs, const qcos::COSValue* inArgs);
    const qcos::COSMethodInfo* method() const { return method_; }
    impl::detail::CallOutputs& answers() { return answers_; }
    int room() const { return room_; }
    // Hands the first `n` answers (n at most what the method answered) to outArgs as arrays
    // owned by the caller; an answer the method left unset is null.
    void handOver(int n, qcos::COSValue* outArgs);

private:
    const qcos::COSMethodInfo* method_;
    int count_;
    int room_;
    impl::detail::CallOutputs answers_;
};

// The author's updateImpl with the first `nInArgs` arguments, cut to what an authored method
// declares, asked for the outputs it declares; its results are destroyed (also when it raises).
void callUpdateImpl(impl::Instance& instance, int nInArgs, const qcos::COSValue* inArgs);

// The author's isInputDirectFeedthroughImpl with the inputs less the parameter inputs (cut to
// what an authored method declares) and the query flags raised (in-query-call, tunable-read
// guard, in-Impl-call; restored on every way out). The first nOutArgs answers are handed over as
// arrays owned by the caller (an answer not given is null); the others are destroyed. An authored
// method that declares fewer outputs than nOutArgs raises
// "QUARN:system:invalidImplMethodNumOutArgs". With no output asked for or declared, the method
// is not called and nothing is written.
void callIsInputDirectFeedthroughImpl(impl::Instance& instance, int& nOutArgs,
                                      qcos::COSValue* outArgs, int nInArgs,
                                      const qcos::COSValue* inArgs);

} // namespace nondirect

} // namespace soqcos
