// Pieces shared by the Impl callers: ownership of a call's outputs, the class record and class of
// an object, and how their errors are raised.
#pragma once

#include <cstdint>
#include <vector>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <resource_core/BaseMsgID.hpp>

#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"

namespace soqcos::impl::detail {

// True when output i of the method is declared with a scalar type, so that its value is the
// scalar itself and not an array (a variable output list takes the type of its last entry).
bool isRawScalarOutput(const qcos::COSMethodInfo* method, int i);
// A new array holding the raw scalar output i of the method.
qxArray* rawScalarAsArray(const qcos::COSMethodInfo* method, int i, qcos::COSValue value);

// The output values of one call of `method`, room for max(count, 1). Every array output still
// held is destroyed when the holder ends, by return or by exception. Room that cannot be
// allocated raises foundation::core::except::bad_alloc.
class CallOutputs {
public:
    CallOutputs(const qcos::COSMethodInfo* method, int count);
    ~CallOutputs();
    CallOutputs(const CallOutputs&) = delete;
    CallOutputs& operator=(const CallOutputs&) = delete;

    qcos::COSValue* data() { return values_; }
    // Output i as an array owned by the caller (a raw scalar output becomes a new array); the
    // holder forgets it.
    qxArray* takeArray(int i);

private:
    // Calls with few outputs (every call on the step path) keep them inline, without a heap
    // allocation.
    static constexpr std::size_t kInline = 4;
    const qcos::COSMethodInfo* method_;
    std::size_t count_;
    // Whether the method declares any raw scalar output, asked once for the whole call: without
    // one, no slot needs asking.
    bool anyRawScalar_;
    qcos::COSValue inline_[kInline];
    std::vector<qcos::COSValue> heap_;
    qcos::COSValue* values_;
};

// The object's class record; an empty record (nothing authored, counts not fixed) when the
// object has none.
const MetaClass& recordOf(const Instance& instance);
// The class of the object's class record (the object's class when it has no record).
const qcos::COSClass* recordClass(const Instance& instance);

// The arguments an author method is handed: the call's `nInArgs` less the parameter inputs (a
// negative number of them counts as none), never fewer than the object.
int withoutParameterInputs(const sysobj::SysObj& sysObj, int nInArgs);
// A number of fixed inputs with the parameter inputs: added to a count that is not negative,
// subtracted from a negative (variable) one. Formed in 64 bits so that the unfixed count (the
// most negative int32) cannot overflow.
std::int64_t withParameterInputs(std::int32_t fixed, std::int32_t params);

// Raises `msg` with the object's class name beside it.
[[noreturn]] void raise(const Instance& instance, const resource_core::BaseMsgID& msg);

// Replaces outArgs[0] (the answer of `method`, called `name`) by its conversion to a logical
// scalar, owned by the caller; raises "QUARN:system:invalidLogicalReturn" (name) when it does
// not convert or when the method gave no answer. nOutArgs becomes 1.
void convertLogicalAnswer(Instance& instance, const qcos::COSMethodInfo* method, const char* name,
                          int& nOutArgs, qcos::COSValue* outArgs);

} // namespace soqcos::impl::detail
