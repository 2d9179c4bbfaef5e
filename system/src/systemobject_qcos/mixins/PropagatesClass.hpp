// "quarn.system.mixin.PropagatesCore": the per-object method cache through which its methods are
// called, the class's method table, and the calls the block diagram makes while it compiles a
// model (sizes, data types, complexities and state descriptions of a System object).
#pragma once

#include <cstddef>
#include <memory>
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

// The methods called by name through the cache, one slot each.
enum class PropagatesSlot : std::size_t {
    getOutputSizeImpl = 0,
    isOutputFixedSizeImpl = 1,
    outputSizeNeedsInputSizeOnlyImpl = 2,
    getOutputDataTypeImpl = 3,
    getInputDataTypeImpl = 4,
    isOutputComplexImpl = 5,
    getDiscreteStateSpecificationImpl = 6,
    getContinuousStateSizeImpl = 7,
    getTunablePropertiesSpecificationImpl = 8,
    getOutputSize = 9,
    isOutputFixedSize = 10,
    getOutputDataType = 11,
    isOutputComplex = 12,
    getDiscreteStateSpecification = 13,
    getTunablePropertiesSpecification = 14,
};
constexpr std::size_t kPropagatesSlotCount = 15;

// The method name of a slot.
const char* propagatesSlotName(PropagatesSlot slot);

// Per-object data of the mixin.
using PropagatesMethodCache = MixinSlotCache<PropagatesSlot, kPropagatesSlotCount>;

// The class ID of "quarn.system.mixin.PropagatesCore", kept by its define hook (empty before).
const qcos::COSNameID& propagatesClassID();

// The object's mixin cache. An object without one (its class does not derive from the mixin)
// raises foundation::core::except::InternalError.
PropagatesMethodCache& propagatesCacheOf(const impl::Instance& instance);

// ---- the method table ----

// One method of the class: what the host sees of it and its body.
struct PropagatesMethodRow {
    using Body = void (*)(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                          const qcos::COSValue* inArgs);
    enum Attributes : unsigned {
        kNone = 0,
        kAbstract = 1u << 0, // isAbstract answers true
        kSealed = 1u << 1,   // isSealed answers true
        kHidden = 1u << 2,   // isVisible answers false
    };
    static constexpr int kDefaultAccess = -1; // keep qcos::COSMethodInfo's default (public)

    const char* name;
    std::unique_ptr<qcos::COSMethodSignature> (*signature)();
    int access;
    unsigned attributes;
    Body body; // null: the method does nothing (the abstract methods)
};

constexpr int kPropagatesMethodCount = 26;
// The rows in order of registration.
const PropagatesMethodRow* propagatesMethodTable();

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
