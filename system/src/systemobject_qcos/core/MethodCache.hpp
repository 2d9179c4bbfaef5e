// Calls of a System object's methods by name through its per-object method cache, the tests of
// which methods a class authors, and the operations on properties whose names end in "Set".
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#include <string>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>
#include <soqcos/Dispatch.hpp>

#include "core/Instance.hpp"
#include "core/MetaRecords.hpp"

namespace soqcos {

// ---- the slot table ----

// One enumerator per row of MethodSlots.def, named after its method.
enum class MethodSlot : std::size_t {
#define SLOT(index, name) name = index, // NOLINT(bugprone-macro-parentheses): an enumerator
#include "core/MethodSlots.def"
#undef SLOT
};

namespace detail {
struct MethodSlotNameTable {
    const char* names[kMethodCacheSlots] = {};
};
constexpr MethodSlotNameTable makeMethodSlotNameTable() {
    MethodSlotNameTable table{};
#define SLOT(index, name) table.names[index] = #name;
#include "core/MethodSlots.def"
#undef SLOT
    return table;
}
constexpr std::size_t kMethodSlotRows = 0
#define SLOT(index, name) +1 // NOLINT(bugprone-macro-parentheses): one term of the sum
#include "core/MethodSlots.def"
#undef SLOT
    ;
constexpr bool slotIndicesFit() {
    bool fit = true;
#define SLOT(index, name) fit = fit && (index) < kMethodCacheSlots;
#include "core/MethodSlots.def"
#undef SLOT
    return fit;
}
} // namespace detail

static_assert(detail::kMethodSlotRows == 54, "54 named slots; 8 of the 62 are reserved");
static_assert(detail::slotIndicesFit(), "every slot lies inside the method cache");

inline constexpr detail::MethodSlotNameTable kMethodSlotNames = detail::makeMethodSlotNameTable();

// The method name of a slot; null for a reserved slot.
constexpr const char* methodSlotName(MethodSlot slot) {
    return kMethodSlotNames.names[static_cast<std::size_t>(slot)];
}

// The object's cache entry for `slot`.
inline const qcos::COSMethodInfo*& methodCacheSlot(impl::Instance& instance, MethodSlot slot) {
    return instance.getMethodCache()[static_cast<std::size_t>(slot)];
}

// ---- dispatch ----

// When `cacheSlot` is empty: looks the first method called `name` up on the object's class and
// stores it. No such method: raises "QUARN:system:methodNotFound" (argument: the name; the class
// name beside it) and leaves the slot empty. A filled slot is used as it is.
void resolveMethodByName(const qcos::COSInterfacePtr& object, const char* name,
                         const qcos::COSMethodInfo*& cacheSlot);

// Resolves `name` into `cacheSlot` and invokes it with the public client; `inArgs[0]` is the
// object. Errors of the method propagate unchanged.
void callMethodDirect(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                      const qcos::COSValue* inArgs, const char* name,
                      const qcos::COSMethodInfo*& cacheSlot);

// The call of the method of `slot` through the object's own Instance and that slot. `name`
// must be the slot's method name.
template <MethodSlot slot>
void callCachedMethod(impl::Instance* instance, int& nOutArgs, qcos::COSValue* outArgs, int nInArgs,
                      const qcos::COSValue* inArgs, const char* name) {
    static_assert(methodSlotName(slot) != nullptr, "a reserved slot is never used");
    assert(std::strcmp(name, methodSlotName(slot)) == 0 && "each method has its own slot");
    Instance* handle = instance != nullptr ? getInstance(instance->getObjectInterface()) : nullptr;
    if (handle == nullptr || handle->getImpl() == nullptr) {
        throw foundation::core::except::InternalError(
            std::string("the method ") + name +
            " was called through an object without System object data");
    }
    callMethodDirect(handle->getImpl(), nOutArgs, outArgs, nInArgs, inArgs, name,
                     methodCacheSlot(*handle->getImpl(), slot));
}

// ---- authored methods ----

// True when the class has a method `name` whose first definition belongs to a class outside the
// framework's own classes.
bool isMethodAuthored(const qcos::COSClass* cls, const std::string& name);
// The signature of the first method `name` when it is authored; else null.
const qcos::COSMethodSignature* getAuthoredMethodSignature(const qcos::COSClass* cls,
                                                           const char* name);
// Declared inputs (object included) of an authored method; -1 when the method is not authored
// or takes varargin.
int getAuthoredMethodNumInputs(const qcos::COSClass* cls, const char* name);
// Declared outputs of an authored method; -1 when not authored or giving varargout.
int getAuthoredMethodNumOutputs(const qcos::COSClass* cls, const char* name);
// True when the class is one of the framework's own (defined here or in its host-language files).
bool isFrameworkClass(const qcos::COSClass* cls);
// "quarn.System", the host-language base class that authors derive from.
const qcos::COSNameID& getSystemClassID();

// ---- properties whose names end in "Set" ----

// The property's name is at least as long as "Set" and ends with it (case-sensitive).
bool endsWithSetSuffix(const impl::MetaProperty& property);
// `name` without its last three characters; a shorter name is returned whole.
std::string stripSetSuffix(const std::string& name);

namespace detail {
// True when the property's factory default exists, is not empty and is of class `className`.
bool hasSetDefaultOfClass(const impl::MetaProperty& property, const std::string& className);
} // namespace detail

// Calls `callback(impl::MetaProperty&)` for each property the class itself declares whose name
// ends in "Set" and whose factory default is a non-empty value of class `className`. Iterates a
// copy of the record's own table, so the callback may add records.
template <class Callback>
void forEachSetProperty(const impl::MetaClass& record, const std::string& className,
                        Callback callback) {
    const impl::PropertyStateMap own = copyOwnPropertyStates(record);
    for (const auto& entry : own) {
        impl::MetaProperty* property = entry.second;
        if (property != nullptr && endsWithSetSuffix(*property) &&
            detail::hasSetDefaultOfClass(*property, className)) {
            callback(*property);
        }
    }
}

} // namespace soqcos
