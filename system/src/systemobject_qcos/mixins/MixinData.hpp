// The per-object data the mixin classes keep: a cache of method infos, one slot per method called
// through it, and the class-info hook bodies that make, destroy, empty and find it.
#pragma once

#include <cstddef>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>
#include <qcos/COSValue.hpp>
#include <qcos/om.hpp>
#include <soqcos/Instance.hpp>

#include "core/Instance.hpp"

namespace soqcos {

// Per-object data of a mixin: each slot is filled on the first call of its method and used by
// every later call, until a redefinition of the class empties them all. `Slot` is the mixin's
// enumeration of the methods it calls, `N` their number.
template <typename Slot, std::size_t N> struct MixinSlotCache {
    const qcos::COSMethodInfo* slots[N] = {};

    const qcos::COSMethodInfo*& operator[](Slot slot) {
        return slots[static_cast<std::size_t>(slot)];
    }
};

namespace mixin {

// createInstanceData: a new, empty cache (an allocation failure throws).
template <typename Cache> void* createCache() { return new Cache{}; }

// destroyInstanceData.
template <typename Cache> void destroyCache(void* data) { delete static_cast<Cache*>(data); }

// updateInstance (a redefinition of the class): the cache is emptied, so that every slot is
// resolved anew.
template <typename Cache> void emptyCache(void* data) {
    if (data != nullptr) {
        *static_cast<Cache*>(data) = Cache{};
    }
}

// Declares the superclass "handle" on `builder`, as every built-in class of the library does
// (in the define hook).
inline void declareHandleSuperclass(qcos::COSClass* builder) {
    builder->addSuperclass(qcos::COSNameID("handle"), true, 0, true);
}

// The object's cache of the mixin `classID` (empty before the mixin is defined). An object
// without one (its class does not derive from the mixin) raises
// foundation::core::except::InternalError with the text `describeMissing()` gives.
template <typename Cache, typename DescribeMissing>
Cache& cacheOf(const impl::Instance& instance, const qcos::COSNameID& classID,
               DescribeMissing&& describeMissing) {
    const qcos::COSInterface* object = instance.getObjectInterface().get();
    void* data = object != nullptr && !classID.isEmpty() ? object->getObjectData(classID) : nullptr;
    if (data == nullptr) {
        throw foundation::core::except::InternalError(describeMissing());
    }
    return *static_cast<Cache*>(data);
}

} // namespace mixin

} // namespace soqcos
