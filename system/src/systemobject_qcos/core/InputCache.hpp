// The input-cache bracket around the author code of one call: while it is open, an object whose
// class has source sets keeps the call's argument pointers for its source-set policies.
#pragma once

#include <cstdint>
#include <vector>

#include <qcos/COSValue.hpp>
#include <qx/qxArray.hpp>

#include "core/Instance.hpp"

namespace soqcos::impl {

// Plug-in data key of the cache in the object's store.
constexpr std::int32_t kInputCacheKey = kObjectInputCacheKey;

struct InputCache {
    std::vector<const qxArray*> inputs; // the outermost open call's arguments, object first
    std::uint32_t depth = 0;            // open brackets
};

// Opens a bracket on construction and closes it on destruction (also when an exception
// passes). For a class without source sets (or without a class record) it does nothing and
// creates no cache. A bracket opened inside another keeps the outer call's arguments.
// Inside the System block, opening a bracket also writes each parameter input into its paired
// property (see syncInputsToPairedProperties); when that fails, the bracket is closed again
// before the error leaves.
class [[nodiscard]] InputCacheBracket {
public:
    InputCacheBracket(Instance& instance, int nInArgs, const qcos::COSValue* inArgs);
    ~InputCacheBracket();
    InputCacheBracket(const InputCacheBracket&) = delete;
    InputCacheBracket& operator=(const InputCacheBracket&) = delete;

private:
    void close() noexcept;

    InputCache* cache_ = nullptr; // null when the bracket does nothing or is closed
};

} // namespace soqcos::impl
