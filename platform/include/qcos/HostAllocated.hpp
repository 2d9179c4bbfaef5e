// Base of the descriptions that the class-object system keeps and destroys (class, property,
// method, package and data-type infos, type conversions).
#pragma once

#include <cstddef>

namespace qcos {

// Allocated from the host's heap (an exhausted heap raises the foundation allocation
// exception), so that the host can destroy what another module made. Never copied.
class HostAllocated {
public:
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;

    HostAllocated(const HostAllocated&) = delete;
    HostAllocated& operator=(const HostAllocated&) = delete;

protected:
    HostAllocated() = default;
    ~HostAllocated() = default;
};

} // namespace qcos
