// Host-function calls by name, port counts through the public methods, and dimension checks.
#include "core/HostCalls.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <dvsv/Diagnostic.hpp>
#include <foundation/except.hpp>
#include <qcos/om.hpp>
#include <sysobj/ErrorHandling.hpp>

#include "core/CatalogMessages.hpp"
#include "core/ImplCallSupport.hpp"
#include "core/MethodCache.hpp"
#include "core/ValueChecks.hpp"

namespace soqcos {

// ---- host functions ----

void callHostFunction(int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                      const qcos::COSValue* inArgs, const char* name) {
    // A negative count is taken as 0 for the size; cast directly to size_t it would ask for an
    // enormous vector. Only array pointers are copied into the list.
    std::vector<qxArray*> inputs(static_cast<std::size_t>(std::max(nInArgs, 0)));
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        inputs[i] = inArgs[i].array();
    }
    std::vector<qxArray*> outputs(static_cast<std::size_t>(std::max(nOutArgs, 0)));
    // An empty list is passed as a null pointer, since data() of an empty vector need not be null.
    dvsvDiagnosticImpl* diagnostic =
        dvsvFEVAL_NoThrow(nOutArgs, outputs.empty() ? nullptr : outputs.data(), nInArgs,
                          inputs.empty() ? nullptr : inputs.data(), name, true, nullptr);
    if (diagnostic != nullptr) {
        // The two pointer arrays are freed as the exception leaves; the outputs are all null.
        dvsvThrowIExceptionFromDiagnostic(diagnostic, nullptr);
    }
    // outArgs is written only once the call has succeeded, so a failing host function leaves the
    // caller's values as they were.
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        outArgs[i] = qcos::COSValue(outputs[i]);
    }
}

// ---- port counts ----

namespace {

// Calls the count method of `slot` for one output and reads it as a double. The public count
// methods answer a "double scalar"; an author override may answer an array, which is read and
// destroyed.
template <MethodSlot slot> int callCountMethod(impl::Instance* instance, qcos::COSValue obj) {
    constexpr const char* name = methodSlotName(slot);
    const qcos::COSMethodInfo*& cached = methodCacheSlot(*instance, slot);
    // The method is resolved before the call because its signature decides how much output room to
    // make. `cached` refers to the cache slot itself, so the result is there for later calls too.
    resolveMethodByName(instance->getObjectInterface(), name, cached);
    const qcos::COSMethodInfo* method = cached;
    const qcos::COSMethodSignature* sig = method->getSignature();
    // A missing signature counts as 0 outputs, and the room below is at least one. A method that
    // declares 3 outputs gets room for 3 although only one is asked for.
    const int declared = sig != nullptr ? sig->getNumOutputs() : 0;
    std::vector<qcos::COSValue> out(static_cast<std::size_t>(std::max(declared, 1)));
    int nOut = 1;
    const qcos::COSValue in[1] = {obj};
    callCachedMethod<slot>(instance, nOut, out.data(), 1, in, name);

    double value = 0.0;
    // The call may change nOut, so the loop is bounded by both the count and the room. If nOut
    // comes back as 0, nothing is read and the count is 0.
    for (int i = 0; i < nOut && i < static_cast<int>(out.size()); ++i) {
        const qcos::COSValue v = out[static_cast<std::size_t>(i)];
        if (impl::detail::isRawScalarOutput(method, i)) {
            if (i == 0) {
                value = v.scalarDouble();
            }
            continue;
        }
        // The holder takes each array output, also those after the first, so none leaks. The
        // number is copied out before the array is destroyed at the end of the pass.
        const matrix::unique_array array(v.array());
        if (i == 0) {
            value = qxGetScalar(array.get());
        }
    }
    return truncateToInt(value);
}

// The object as the array of one object (an owning reference, destroyed by the holder).
matrix::unique_array objectArrayOf(impl::Instance* instance) {
    return matrix::unique_array(omCreateQCOSScalar(instance->getObjectInterface()));
}

} // namespace

int callGetNumInputs(impl::Instance* instance, qcos::COSValue obj) {
    return callCountMethod<MethodSlot::getNumInputs>(instance, obj);
}

int callGetNumOutputs(impl::Instance* instance, qcos::COSValue obj) {
    return callCountMethod<MethodSlot::getNumOutputs>(instance, obj);
}

int callGetNumInputs(impl::Instance* instance) {
    // The holder must outlive the call, which only borrows the array through get(); the array is
    // destroyed on return or exception.
    const matrix::unique_array obj = objectArrayOf(instance);
    return callGetNumInputs(instance, qcos::COSValue(obj.get()));
}

int callGetNumOutputs(impl::Instance* instance) {
    const matrix::unique_array obj = objectArrayOf(instance);
    return callGetNumOutputs(instance, qcos::COSValue(obj.get()));
}

int getNumInputs(Instance* inst, qcos::COSValue obj) {
    impl::Instance& instance = systemObjectOf(inst, "getNumInputs");
    systemObjectOf(1, &obj, "getNumInputs");
    return callGetNumInputs(&instance, obj);
}

int getNumOutputs(Instance* inst, qcos::COSValue obj) {
    impl::Instance& instance = systemObjectOf(inst, "getNumOutputs");
    systemObjectOf(1, &obj, "getNumOutputs");
    return callGetNumOutputs(&instance, obj);
}

// ---- dimension checks ----

void CheckDimsMatchDimsConstraint(unsigned port, unsigned a, unsigned b) {
    // The port is counted from 0 here and from 1 in the message, so port 0 is reported as 1. It is
    // widened before the addition, so the largest unsigned port does not wrap to 0. The message
    // takes b before a.
    if (a != b) {
        sysObjHandleError(QUARN::system::DimsConstraintNotSameAsPreCompSize(
                              static_cast<std::int64_t>(port) + 1, b, a),
                          true);
    }
}

void CheckDimsMultipleOfDimsConstraint(unsigned port, unsigned a, unsigned b) {
    bool whole;
    if (b == 0) {
        // a / 0 is infinite (equal to its nearest "integer") for a > 0 and not a number for 0.
        whole = a > 0;
    } else {
        // Doubles hold 32-bit values exactly, so the quotient is whole just when b divides a: 6 /
        // 3 gives 2 and passes, 7 / 3 gives about 2.33 and is reported, and 0 / 5 gives 0 and
        // passes.
        const double quotient = static_cast<double>(a) / static_cast<double>(b);
        whole = quotient == std::round(quotient);
    }
    if (!whole) {
        sysObjHandleError(QUARN::system::DimsConstraintNotSubMultOfPreCompSize(
                              static_cast<std::int64_t>(port) + 1, b, a),
                          true);
    }
}

// The holder comes by reference but is only read through, so the caller still owns the constraint
// afterwards.
SysObjDimsConstraintType getSysObjTypeEnumFromDimsConstraint(
    std::unique_ptr<qxArray, matrix::detail::qxDestroy_deleter>& constraint) {
    if (omGetLiveArrayElement(constraint.get(), 0) == nullptr) {
        throw foundation::core::except::InternalError(
            "a dimension constraint must be an object with the property Type");
    }
    const matrix::unique_array type(qxGetPropertyShared(constraint.get(), 0, "Type"));
    // The number behind the enumeration value is read from its underlying array. A null or empty
    // one is refused first, so the scalar read below has an element to read.
    const matrix::unique_array underlying(omGetUnderlyingArray(type.get()));
    if (underlying == nullptr || qxGetNumberOfElements(underlying.get()) == 0) {
        throw foundation::core::except::InternalError(
            "the Type of a dimension constraint must be an enumeration value");
    }
    return static_cast<SysObjDimsConstraintType>(
        static_cast<std::int32_t>(qxGetScalarInt(underlying.get())));
}

} // namespace soqcos
