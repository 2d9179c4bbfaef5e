// Where a property access comes from, as SysObj::propertySetOrigin records it: the custom get
// and set share one reading of it.
#pragma once

#include <cstdint>

#include <qcos/COSClass.hpp>
#include <sysobj/SysObj.hpp>

#include "core/ImplCalls.hpp"

namespace soqcos {

// Values of SysObj::propertySetOrigin.
constexpr std::int32_t kOriginOrdinary = 0;   // an ordinary assignment or read
constexpr std::int32_t kOriginFramework = 1;  // a set that the framework makes itself
constexpr std::int32_t kOriginThroughSet = 2; // an access through `set` or `get`

// An access from outside the object: an ordinary one by an external client, or any access
// through `set` or `get`.
inline bool isAccessFromOutside(const sysobj::SysObj& sysObj, const qcos::COSClient* client) {
    const std::int32_t origin = sysObj.propertySetOrigin;
    return (origin == kOriginOrdinary && isExternalClient(client)) || origin == kOriginThroughSet;
}

} // namespace soqcos
