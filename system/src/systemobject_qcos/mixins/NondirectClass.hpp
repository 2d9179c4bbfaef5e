// "quarn.system.mixin.NondirectCore": an object's step split into an output half (outputImpl)
// and an update half (updateImpl). The per-object method cache through which the halves are
// called, the class's method table, and the calls of the author's halves that the public
// methods, the step and the block diagram share.
#pragma once

#include <cstddef>
#include <memory>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>

#include "core/ClassInfos.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/Instance.hpp"
#include "mixins/MixinData.hpp"

namespace soqcos {

// ---- the per-object method cache ----

// The author's methods called through the cache, one slot each.
enum class NondirectSlot : std::size_t {
    outputImpl = 0,
    updateImpl = 1,
    isInputDirectFeedthroughImpl = 2,
};
constexpr std::size_t kNondirectSlotCount = 3;

// The method name of a slot.
const char* nondirectSlotName(NondirectSlot slot);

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

// ---- the method table ----

// One method of the class: what the host sees of it and its body.
struct NondirectMethodRow {
    using Body = void (*)(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                          const qcos::COSValue* inArgs);
    enum Attributes : unsigned {
        kNone = 0,
        kSealed = 1u << 0, // isSealed answers true
        kHidden = 1u << 1, // isVisible answers false
    };
    static constexpr int kDefaultAccess = -1; // keep qcos::COSMethodInfo's default (public)

    const char* name;
    std::unique_ptr<qcos::COSMethodSignature> (*signature)();
    int access;
    unsigned attributes;
    Body body;
};

constexpr int kNondirectMethodCount = 6;
// The rows in order of registration.
const NondirectMethodRow* nondirectMethodTable();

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
