// "quarn.system.mixin.PropagatesCore": the per-object method cache through which its methods are
// called and the calls the block diagram makes while it compiles a
// model (sizes, data types, complexities and state descriptions of a System object).
#pragma once

#include <cstddef>
#include <string>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>

#include "core/ClassInfos.hpp"
#include "core/Instance.hpp"
#include "mixins/MixinData.hpp"

namespace soqcos {

// ---- the per-object method cache ----

// The methods called through the cache, one slot each: the rows of mixins/PropagatesSlots.def, in
// their order, with kPropagatesSlotNames[slot] the method name of a slot.
#define MIXIN_SLOTS_DEF "mixins/PropagatesSlots.def"
#define MIXIN_SLOT_ENUM PropagatesSlot
#define MIXIN_SLOT_COUNT kPropagatesSlotCount
#define MIXIN_SLOT_NAMES kPropagatesSlotNames
#include "mixins/MixinSlots.inc"
static_assert(kPropagatesSlotCount == 15, "nine ...Impl methods and six public methods");

// The method name of a slot.
constexpr const char* propagatesSlotName(PropagatesSlot slot) {
    return kPropagatesSlotNames[static_cast<std::size_t>(slot)];
}

// Per-object data of the mixin.
using PropagatesMethodCache = MixinSlotCache<PropagatesSlot, kPropagatesSlotCount>;

// The class ID of "quarn.system.mixin.PropagatesCore", kept by its define hook (empty before).
const qcos::COSNameID& propagatesClassID();

// The object's mixin cache. An object without one (its class does not derive from the mixin)
// raises foundation::core::except::InternalError.
PropagatesMethodCache& propagatesCacheOf(const impl::Instance& instance);

// ---- the calls, one per public method (mixins/PropagationQueries.cpp) ----
// Each takes the object as inArgs[0] and the method's further inputs after it, runs the
// author's ...Impl method with the flags of a query raised, and checks its answers.

void getOutputSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                       const qcos::COSValue* inArgs);
void isOutputFixedSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                           const qcos::COSValue* inArgs);
void outputSizeNeedsInputSizeOnlyBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                      const qcos::COSValue* inArgs);
void getOutputDataTypeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                           const qcos::COSValue* inArgs);
void getInputDataTypeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                          const qcos::COSValue* inArgs);
void isOutputComplexBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                         const qcos::COSValue* inArgs);
void getDiscreteStateSpecificationBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                       const qcos::COSValue* inArgs);
void getContinuousStateSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                const qcos::COSValue* inArgs);
void getTunablePropertiesSpecificationBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                           const qcos::COSValue* inArgs);

// ---- the propagated port values (mixins/PropagatedValues.cpp) ----
// (obj, index) -> what the block diagram propagated to that port, or [] when nothing yet.

void propagatedInputSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                             const qcos::COSValue* inArgs);
void propagatedOutputSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                              const qcos::COSValue* inArgs);
void propagatedInputFixedSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                  const qcos::COSValue* inArgs);
void propagatedOutputFixedSizeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                   const qcos::COSValue* inArgs);
void propagatedInputDataTypeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                 const qcos::COSValue* inArgs);
void propagatedOutputDataTypeBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                  const qcos::COSValue* inArgs);
void propagatedInputComplexityBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                   const qcos::COSValue* inArgs);
void propagatedOutputComplexityBody(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                                    const qcos::COSValue* inArgs);

// ---- helpers of the queries, reachable for tests ----

namespace propagates {

// Takes ownership of `size`: the author's size answer as a 1-by-n double row (a scalar a gives
// [a 1]; trailing ones beyond the second element are dropped; a column becomes a row). A value
// that is not a non-empty real numeric vector of whole numbers from 0 to 2^31-1 (or null) raises
// "QUARN:system:sizeMustBeNonnegativeIntScalarCodegen" (class name, method name, "2^31-1").
qxArray* normalizeSizeResult(qxArray* size, const std::string& className,
                             const std::string& methodName);
// A data type a discrete state may have: an output data type, or any name the data-type manager
// resolves (a registered enumeration, for instance).
bool isValidDiscreteStateDataType(const qxArray* type);
// A char array whose text is exactly "double", "single" or empty.
bool isValidTunablePropertyType(const qxArray* type);

// The author's method of `slot` through the object's mixin cache, with the query flags raised
// for its length (the in-query-call flag only inside the System block; the in-Impl-call flag
// unless `raiseImplFlag` is false) and restored on every way out.
void callPropagatesImpl(impl::Instance& instance, PropagatesSlot slot, int& nOutArgs,
                        qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs,
                        bool raiseImplFlag = true);
// The object's public method of `slot` through its mixin cache, with all its checks.
void callPropagatesMethod(impl::Instance& instance, PropagatesSlot slot, int& nOutArgs,
                          qcos::COSValue* outArgs, int nInArgs, const qcos::COSValue* inArgs);

} // namespace propagates

// ---- the calls the System interface's elaboration makes (internal forms of the exports) ----
void propCallGetOutputSize(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                           int nInArgs, const qcos::COSValue* inArgs);
void propCallGetOutputDataType(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                               int nInArgs, const qcos::COSValue* inArgs);
void propCallIsOutputComplex(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                             int nInArgs, const qcos::COSValue* inArgs);
void propCallIsOutputFixedSize(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs,
                               int nInArgs, const qcos::COSValue* inArgs);

} // namespace soqcos
