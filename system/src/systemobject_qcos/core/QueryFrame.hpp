// The flags an author's query method runs under: the in-query-call flag (so that a property set
// by the method is refused) and, unless the query leaves it, the tunable-write guard while the
// object runs in the System block, and the in-Impl-call flag always.
#pragma once

#include <cstdint>

#include <sysobj/SysObj.hpp>

#include "core/FlagGuard.hpp"

namespace soqcos::impl::detail {

// Raises the flags for its length. The in-query-call and in-Impl-call flags get their values at
// entry back on every way out; the tunable-write guard follows its own rule (0 on exit, in the
// System block only). Outside the System block the in-query-call flag keeps whatever value it
// has.
class [[nodiscard]] QueryFrame {
public:
    explicit QueryFrame(sysobj::SysObj& sysObj)
        : queryCall_(sysObj.inQueryCall,
                     sysObj.inSystemBlock != 0 ? std::uint8_t{1} : sysObj.inQueryCall),
          tunableWrite_(sysObj), implCall_(sysObj.inImplCall, std::uint8_t{1}) {}
    QueryFrame(const QueryFrame&) = delete;
    QueryFrame& operator=(const QueryFrame&) = delete;

private:
    // Restored in the reverse order: the in-Impl-call flag first.
    soqcos::detail::SaveAndRestore<std::uint8_t> queryCall_;
    soqcos::detail::TunableWriteRefusal tunableWrite_;
    soqcos::detail::SaveAndRestore<std::uint8_t> implCall_;
};

// The same flags without the tunable-write guard, for author queries that leave it as it is: the
// in-query-call flag while the object runs in the System block, and the in-Impl-call flag always;
// each gets its value at entry back on every way out.
class [[nodiscard]] QueryFrameWithoutTunableWrite {
public:
    explicit QueryFrameWithoutTunableWrite(sysobj::SysObj& sysObj)
        : queryCall_(sysObj.inQueryCall,
                     sysObj.inSystemBlock != 0 ? std::uint8_t{1} : sysObj.inQueryCall),
          implCall_(sysObj.inImplCall, std::uint8_t{1}) {}
    QueryFrameWithoutTunableWrite(const QueryFrameWithoutTunableWrite&) = delete;
    QueryFrameWithoutTunableWrite& operator=(const QueryFrameWithoutTunableWrite&) = delete;

private:
    // Restored in the reverse order: the in-Impl-call flag first.
    soqcos::detail::SaveAndRestore<std::uint8_t> queryCall_;
    soqcos::detail::SaveAndRestore<std::uint8_t> implCall_;
};

} // namespace soqcos::impl::detail
